// Takes the precomposed syllables of a bitmap font apart into the 344
// cells of an 8x4x4 font: each syllable says that the OR of its two or
// three cells, chosen by the rules of font_layout.hpp, should draw it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "common/font_layout.hpp"
#include "jamofont/fit/cells.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace font_fit {

// A cell that no syllable of the source shows, drawn as the same jamo of
// another set of its group.  Group 0 initial consonants, 1 vowels, 2 finals.
struct FilledInCell {
    std::size_t group, set, jamo, from_set;
    friend bool operator==(const FilledInCell&, const FilledInCell&) = default;
};

struct Fit {
    font_layout::CompactFont glyphs;
    std::size_t syllables = 0;            // read from the source
    std::size_t exact = 0;                // of those, composed exactly as the source draws them
    std::size_t differing_pixels = 0;     // over those syllables
    std::vector<FilledInCell> filled_in;  // by group, set and jamo
};

// Deterministic: the same source gives the same bytes on every host.
// `more_weight`, by syllable, is how many twentieths more than its use in
// text each syllable weighs (empty: none; at most 600), so that the pixels
// go to the syllables a reader loses.
Fit fit_font(const syllable_font::SyllableFont& source, std::span<const unsigned> more_weight = {});

// The cells numbered, cell_glyph and cells_of: cells.hpp.

// Other drawings of `cell` for a reader to choose among: what each of
// `syllables` (which the source draws) leaves for it in `glyphs`, the
// source's glyph less the syllable's other cells; then the cell cut to each
// syllable's glyph (a blend of strokes drawn a pixel apart is wider than
// any one of them, and in a bold font fills the gap to the next jamo).
// In that order, each once, where a cell of the fit may hold it (not
// empty, no speck, no loose part where the source's syllables have none),
// and not the cell as it is.
std::vector<composition::Glyph> redrawings(const syllable_font::SyllableFont& source,
                                           const font_layout::CompactFont& glyphs, std::size_t cell,
                                           std::span<const std::size_t> syllables);

// `fit` counted again (its exact syllables and differing pixels) once its
// glyphs have changed.
void count_again(const syllable_font::SyllableFont& source, Fit& fit);

}  // namespace font_fit
