// A font whose every pixel is drawn at random, the same each run: any
// pixel misplaced, any bit order confused, shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "jamofont/font_file.hpp"

namespace noise_font {

inline font_file::Font make(font_file::Arrangement arrangement, bool with_leading_cells = false,
                            std::uint32_t seed = 1)
{
    font_file::Font font{};
    font.arrangement = arrangement;
    std::uint32_t state = seed * 2654435761u + 1;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return std::byte(state & 0xFF);
    };
    for (std::byte& byte : std::span(reinterpret_cast<std::byte*>(&font.glyphs),
                                     sizeof font.glyphs))
        byte = next();
    if (with_leading_cells)
        for (auto& cell : font.leading_cells)
            for (std::byte& byte : cell) byte = next();
    return font;
}

// Pixel (x, y) of a cell flipped.
inline void flip(font_layout::GlyphCell& cell, std::size_t x, std::size_t y)
{
    cell[y * 2 + x / 8] ^= std::byte(0x80 >> (x % 8));
}

}  // namespace noise_font
