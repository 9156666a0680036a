// A font whose every pixel is drawn at random, the same each run: any
// pixel misplaced, any bit order confused, shows.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "jamofont/files/font_file.hpp"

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

// How many pixels two fonts' bytes in one arrangement differ in.
inline std::size_t differing_pixels(const font_file::Font& a, const font_file::Font& b,
                                    font_file::Arrangement arrangement)
{
    const auto before = font_file::arrangement_bytes(a, arrangement);
    const auto after = font_file::arrangement_bytes(b, arrangement);
    std::size_t bits = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        bits += std::popcount(std::to_integer<unsigned>(before[i] ^ after[i]));
    return bits;
}

// A font read back is the font, in its arrangement, byte for byte.
inline void expect_same_font(const std::optional<font_file::Font>& read_font,
                             const font_file::Font& font, const std::string& error)
{
    ASSERT_TRUE(read_font) << error;
    EXPECT_EQ(read_font->arrangement, font.arrangement);
    EXPECT_EQ(font_file::arrangement_bytes(*read_font, font.arrangement),
              font_file::arrangement_bytes(font, font.arrangement));
}

}  // namespace noise_font
