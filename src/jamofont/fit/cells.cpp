/*
 * Turns a cell number into its glyph in the font's tables, and a syllable index into its cell
 * numbers; both rely on the same numbering, group base plus set times cells per set plus jamo.
 */
#include "jamofont/fit/cells.hpp"

#include <utility>

namespace font_fit {

using font_layout::final_cells;
using font_layout::initial_cells;
using font_layout::vowel_cells;

const composition::Glyph& cell_glyph(const font_layout::CompactFont& glyphs, std::size_t c)
{
    return c < vowel_base ? glyphs.initial_consonants[c / initial_cells][c % initial_cells]
           : c < final_base
               ? glyphs.vowels[(c - vowel_base) / vowel_cells][(c - vowel_base) % vowel_cells]
               : glyphs.final_consonants[(c - final_base) / final_cells]
                                        [(c - final_base) % final_cells];
}
composition::Glyph& cell_glyph(font_layout::CompactFont& glyphs, std::size_t c)
{
    // Without as_const this overload would call itself forever; the cast only restores the write
    // access `glyphs` came with.
    return const_cast<composition::Glyph&>(cell_glyph(std::as_const(glyphs), c));
}

SyllableCells syllable_cells(std::size_t index)
{
    SyllableCells s;
    s.jamo = composition::jamo_of(index);
    const std::size_t final_consonant = s.jamo.final_consonant;
    const font_layout::SetChoice sets =
        font_layout::choose_sets(s.jamo.initial, s.jamo.vowel, final_consonant != 0);
    // Final 0 means none, so final 1 takes its set's first cell. Without a final the third entry
    // still names that cell, and readers must stop at `cell_count`.
    s.cells = {
        sets.initial_set * initial_cells + s.jamo.initial,
        vowel_base + sets.vowel_set * vowel_cells + s.jamo.vowel,
        final_base + sets.final_set * final_cells + (final_consonant ? final_consonant - 1 : 0)};
    s.cell_count = final_consonant ? 3 : 2;
    return s;
}

std::vector<std::size_t> cells_of(std::size_t index)
{
    const SyllableCells s = syllable_cells(index);
    return {s.cells.begin(), s.cells.begin() + std::ptrdiff_t(s.cell_count)};
}

}  // namespace font_fit
