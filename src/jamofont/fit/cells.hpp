// The 344 cells of an 8x4x4 font, numbered as the font stores them
// (initials, then vowels, then finals, set by set), and the cells that
// compose each syllable.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "common/font_layout.hpp"
#include "jamofont/model/composition.hpp"

namespace font_fit {

inline constexpr std::size_t cell_count = 344;
inline constexpr std::size_t vowel_base =
    font_layout::initial_sets * font_layout::initial_cells;  // 152
inline constexpr std::size_t final_base =
    vowel_base + font_layout::vowel_sets * font_layout::vowel_cells;  // 236
static_assert(cell_count == final_base + font_layout::final_sets * font_layout::final_cells);

// The groups of cells: 0 initial consonants, 1 vowels, 2 finals.
struct Group {
    std::size_t base, sets, cells;
};
inline constexpr Group groups[] = {{0, font_layout::initial_sets, font_layout::initial_cells},
                                   {vowel_base, font_layout::vowel_sets, font_layout::vowel_cells},
                                   {final_base, font_layout::final_sets, font_layout::final_cells}};
inline std::size_t group_of(std::size_t cell)
{
    return cell < vowel_base ? 0 : cell < final_base ? 1 : 2;
}

const composition::Glyph& cell_glyph(const font_layout::CompactFont& glyphs, std::size_t cell);
composition::Glyph& cell_glyph(font_layout::CompactFont& glyphs, std::size_t cell);

// A syllable's jamo and the cells that compose it.
struct SyllableCells {
    composition::Jamo jamo;
    std::array<std::size_t, 3> cells;  // initial, vowel and final cells
    std::size_t cell_count;            // 2, or 3 with a final
};
SyllableCells syllable_cells(std::size_t index);

// The cells that compose the syllable U+AC00 + `index`: two, or three with a
// final.
std::vector<std::size_t> cells_of(std::size_t index);

}  // namespace font_fit
