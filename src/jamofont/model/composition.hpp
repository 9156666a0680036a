// Hangul text composed with an 8x4x4 font: each syllable is the bitwise OR
// of one cell from each group, chosen by the rules in font_layout.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/files/font_file.hpp"
#include "common/font_layout.hpp"

namespace composition {

// A 16x16 bitmap: 16 rows top to bottom, 2 bytes a row, the most
// significant bit the leftmost pixel.
using Glyph = font_layout::GlyphCell;
inline constexpr std::size_t glyph_width = 16, glyph_height = 16;
bool pixel(const Glyph& glyph, std::size_t x, std::size_t y);

inline constexpr char32_t first_syllable = 0xAC00, last_syllable = 0xD7A3;
inline constexpr std::size_t syllable_count = 11172;  // 19 x 21 x 28
inline constexpr char32_t first_initial = 0x1100, first_vowel = 0x1161, first_final = 0x11A8;

// A character of U+0800-U+FFFF (every jamo and syllable) as UTF-8.
std::string utf8_text(char32_t c);

// A syllable's jamo: `initial` 0-18, `vowel` 0-20, `final_consonant` 1-27
// or 0 for none.  U+AC00 + index counts finals fastest, then vowels.
struct Jamo {
    std::size_t initial, vowel, final_consonant;
    friend bool operator==(const Jamo&, const Jamo&) = default;
};
inline constexpr std::size_t syllables_per_vowel = font_layout::final_cells + 1;  // 28
inline constexpr std::size_t syllables_per_initial =
    font_layout::vowel_cells * syllables_per_vowel;  // 588
constexpr Jamo jamo_of(std::size_t index)
{
    return {index / syllables_per_initial, index % syllables_per_initial / syllables_per_vowel,
            index % syllables_per_vowel};
}
constexpr std::size_t syllable_index(const Jamo& jamo)
{
    return jamo.initial * syllables_per_initial + jamo.vowel * syllables_per_vowel +
           jamo.final_consonant;
}
static_assert(syllable_index(jamo_of(syllable_count - 1)) == syllable_count - 1 &&
              jamo_of(syllable_count - 1) == Jamo{18, 20, 27});

// A cell of the font: its group, its set in the group, its place in the set.
enum class Group { initial, vowel, final_consonant };
struct Cell {
    Group group;
    std::size_t set, index;
    friend bool operator==(const Cell&, const Cell&) = default;
};
const Glyph& cell_glyph(const font_file::Font& font, const Cell& cell);

// The cells a syllable is the OR of, chosen by the 8x4x4 rules: the
// initial's, the vowel's and, where it has one, the final's.
struct SyllableCells {
    std::array<Cell, 3> cells;
    std::size_t count;  // 2 or 3
};

// `initial` 0-18, `vowel` 0-20, `final_consonant` 1-27 or 0 for none.
SyllableCells syllable_cells(std::size_t initial, std::size_t vowel, std::size_t final_consonant);
// Those of U+AC00 + `index`.
SyllableCells syllable_cells(std::size_t index);

// The Hangul compatibility jamo (U+3131-U+3163), letters written alone,
// each drawn as one cell, the one a reader expects alone: a consonant that
// begins syllables from the initial set used with a vowel at its right and
// no final (ㄱ of 가), a consonant cluster that only ends them from the
// final set used under ㅏ (ㄳ of 갃), a vowel from the set used after ㅇ
// without a final (ㅏ of 아).  Nothing for any other character.
inline constexpr char32_t first_compatibility_jamo = 0x3131, last_compatibility_jamo = 0x3163;
std::optional<Cell> compatibility_jamo_cell(char32_t c);

// `initial` 0-18, `vowel` 0-20, `final_consonant` 1-27 or 0 for none.
Glyph compose_syllable(const font_file::Font& font, std::size_t initial, std::size_t vowel,
                       std::size_t final_consonant);
// The glyph of U+AC00 + `index`.
Glyph syllable_glyph(const font_file::Font& font, std::size_t index);

// A conjoining jamo (U+1100-U+1112, U+1161-U+1175, U+11A8-U+11C2) on its
// own, drawn from set 0 of its group; false for any other character.
bool jamo_glyph(const font_file::Font& font, char32_t jamo, Glyph& glyph);

// What a line of text is made of.
struct TextCell {
    enum class Kind { glyph, space, unknown } kind;
    Glyph glyph;  // empty unless kind is glyph
};
using TextLine = std::vector<TextCell>;

struct ComposedText {
    std::vector<TextLine> lines;  // at least one, perhaps empty
    // One warning for each distinct character that has no glyph, in the
    // order they first occur: "no glyph for U+0041 'A'", and for a byte
    // that is not UTF-8 "invalid UTF-8 byte 0xFF".
    std::vector<std::string> warnings;
};

// Decodes UTF-8 text and composes it: precomposed syllables, and conjoining
// sequences of an initial, a vowel and an optional final, become one cell;
// a space is an empty cell; a line feed (or CR LF) starts a new line.
ComposedText compose_text(const font_file::Font& font, std::string_view utf8);

}  // namespace composition
