// An 8x4x4 font as TrueType, and as WOFF2 for the web: every cell a glyph
// of its own, every syllable a composite of its cells.  The table layout is
// described at the top of truetype_export.cpp and in doc/truetype.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/files/font_file.hpp"
#include "jamofont/formats/latin_font.hpp"
#include "jamofont/model/composition.hpp"

namespace truetype_export {

// What the font says of itself besides its glyphs.
struct Naming {
    std::string family;  // UTF-8, as font_family::refusal passes it
    // The font's date, in seconds since 1970-01-01 UTC: SOURCE_DATE_EPOCH
    // where the build gives one, else a fixed date, so that the same font
    // gives the same bytes on every run and host.
    std::int64_t date = 0;
};

// SOURCE_DATE_EPOCH's value: decimal seconds from 0 to 2^32 - 1, as the
// reproducible-builds convention writes them; nothing for anything else.
std::optional<std::int64_t> source_date(std::string_view text);

// The glyphs: .notdef, the space, the 344 cells (the initial sets, the
// vowel sets, the final sets, each in the font's order), the syllables.
inline constexpr std::uint16_t notdef_glyph = 0, space_glyph = 1, first_cell_glyph = 2;
inline constexpr std::uint16_t cell_count = 344;
inline constexpr std::uint16_t first_syllable_glyph = first_cell_glyph + cell_count;
inline constexpr std::uint16_t glyph_count =
    first_syllable_glyph + std::uint16_t(composition::syllable_count);
std::uint16_t glyph_of(const composition::Cell& cell);

// Units: 1,024 an em, 64 a pixel of the 16-pixel cell, whose baseline is 2
// pixels above its bottom row, as in the BDF export.
inline constexpr int units_per_em = 1024, units_per_pixel = 64;
inline constexpr int ascent = 14 * units_per_pixel, descent = 2 * units_per_pixel;

// With `latin`, glyphs of other code points (in code point order) follow
// the syllables, each with its own advance; a U+0020 among them is the space.
std::vector<std::byte> ttf_bytes(const font_file::Font& font, const Naming& naming,
                                 std::span<const latin_font::Glyph> latin = {});
// The TrueType font as WOFF2, by Google's encoder; nothing if it fails.
std::optional<std::vector<std::byte>> woff2_bytes(std::span<const std::byte> ttf);

}  // namespace truetype_export
