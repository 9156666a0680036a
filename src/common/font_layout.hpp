// The two arrangements of an 8x4x4 Hangul bitmap font.
//
// A compact font (.hfn) holds three groups of glyph sets back to back:
// initial consonants, vowels and final consonants.  A filled font (.fnt)
// holds the same sets in the same order, each led by one empty cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace font_layout {

inline constexpr std::size_t cell_size = 32;  // one 16x16 bitmap

using GlyphCell = std::array<std::byte, cell_size>;

// One drawing of every jamo of a class, in the font's own jamo order.
template <std::size_t Cells>
using GlyphSet = std::array<GlyphCell, Cells>;

// The consecutive sets of one jamo class.
template <std::size_t Sets, std::size_t Cells>
using JamoGroup = std::array<GlyphSet<Cells>, Sets>;

// 19, 21 and 27 are the initial consonants, vowels and final consonants
// of modern Hangul; 8, 4 and 4 are the sets of each.
inline constexpr std::size_t initial_sets = 8, initial_cells = 19;
inline constexpr std::size_t vowel_sets = 4, vowel_cells = 21;
inline constexpr std::size_t final_sets = 4, final_cells = 27;
inline constexpr std::size_t set_count = initial_sets + vowel_sets + final_sets;

struct CompactFont {
    JamoGroup<initial_sets, initial_cells> initial_consonants;
    JamoGroup<vowel_sets, vowel_cells> vowels;
    JamoGroup<final_sets, final_cells> final_consonants;
};

struct FilledFont {
    JamoGroup<initial_sets, initial_cells + 1> initial_consonants;
    JamoGroup<vowel_sets, vowel_cells + 1> vowels;
    JamoGroup<final_sets, final_cells + 1> final_consonants;
};

inline constexpr std::size_t compact_font_size = 11008;
inline constexpr std::size_t filled_font_size = 11520;

static_assert(sizeof(GlyphCell) == cell_size);
static_assert(sizeof(CompactFont) == compact_font_size, "no padding between groups");
static_assert(sizeof(FilledFont) == filled_font_size, "no padding between groups");
static_assert(filled_font_size == compact_font_size + set_count * cell_size);
static_assert(sizeof(CompactFont::initial_consonants) == 4864);
static_assert(sizeof(CompactFont::vowels) == 2688);
static_assert(sizeof(CompactFont::final_consonants) == 3456);

// Where the filled font's sets begin, each with its leading cell.
inline constexpr std::array<std::size_t, set_count> filled_set_offsets = [] {
    std::array<std::size_t, set_count> offsets{};
    std::size_t next = 0, set = 0;
    for (const auto& [sets, cells] : {std::array<std::size_t, 2>{initial_sets, initial_cells},
                                      std::array<std::size_t, 2>{vowel_sets, vowel_cells},
                                      std::array<std::size_t, 2>{final_sets, final_cells}})
        for (std::size_t s = 0; s < sets; ++s, next += (cells + 1) * cell_size)
            offsets[set++] = next;
    return offsets;
}();
static_assert(filled_set_offsets[8] == 5120 && filled_set_offsets[12] == 7936 &&
              filled_set_offsets[15] + (final_cells + 1) * cell_size == filled_font_size);

// Leads every set of the filled font; never written.
inline constexpr GlyphCell empty_cell{};

// The compact font is read as its three groups.
inline constexpr std::size_t read_piece_count = 3;
using ReadPieces = std::array<std::span<std::byte>, read_piece_count>;

inline ReadPieces compact_font_pieces(CompactFont& font)
{
    return {std::as_writable_bytes(std::span(font.initial_consonants)),
            std::as_writable_bytes(std::span(font.vowels)),
            std::as_writable_bytes(std::span(font.final_consonants))};
}

// The filled font is written as an empty cell, then one compact set, for
// each of the sets in turn: each set goes out from where it was read.
inline constexpr std::size_t write_piece_count = 2 * set_count;
using WritePieces = std::array<std::span<const std::byte>, write_piece_count>;

template <std::size_t Sets, std::size_t Cells>
constexpr std::size_t add_group(WritePieces& pieces, std::size_t next,
                                const JamoGroup<Sets, Cells>& group)
{
    for (const GlyphSet<Cells>& set : group) {
        pieces[next++] = std::as_bytes(std::span(empty_cell));
        pieces[next++] = std::as_bytes(std::span(set));
    }
    return next;
}

inline WritePieces filled_font_pieces(const CompactFont& font)
{
    WritePieces pieces{};
    std::size_t next = 0;
    next = add_group(pieces, next, font.initial_consonants);
    next = add_group(pieces, next, font.vowels);
    next = add_group(pieces, next, font.final_consonants);
    return pieces;
}

// The 8x4x4 rules: which set of each group draws a syllable.  Jamo are
// numbered in Unicode order from 0: initial consonants from U+1100, vowels
// from U+1161, final consonants from U+11A8.
inline constexpr std::size_t initial_kiyeok = 0, initial_khieukh = 15;  // U+1100, U+110F

// By vowel: ㅏ ㅐ ㅑ ㅒ ㅓ ㅔ ㅕ ㅖ ㅗ ㅘ ㅙ ㅚ ㅛ ㅜ ㅝ ㅞ ㅟ ㅠ ㅡ ㅢ ㅣ
inline constexpr std::array<std::uint8_t, vowel_cells> initial_set_without_final{
    0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0};
inline constexpr std::array<std::uint8_t, vowel_cells> initial_set_with_final{
    5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5};
inline constexpr std::array<std::uint8_t, vowel_cells> final_set_by_vowel{
    0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1};

struct SetChoice {
    std::size_t initial_set, vowel_set, final_set;
};

// `initial` and `vowel` as numbered above; `has_final` whether the
// syllable has a final consonant (whose set is then `final_set`).
constexpr SetChoice choose_sets(std::size_t initial, std::size_t vowel, bool has_final)
{
    const std::size_t vowel_set =
        (initial == initial_kiyeok || initial == initial_khieukh ? 0 : 1) + (has_final ? 2 : 0);
    return {has_final ? initial_set_with_final[vowel] : initial_set_without_final[vowel],
            vowel_set, final_set_by_vowel[vowel]};
}

}  // namespace font_layout
