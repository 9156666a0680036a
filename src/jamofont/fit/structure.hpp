// A made font's cells against the source's drawings of their jamo, as a
// reader sees a stroke: a cell cut into more parts than every source drawing
// of its jamo, a loop opened or closed against every one of them (ㅇ, ㅁ, ㅂ,
// ㅎ), or two jamo joined where every source syllable that uses both cells
// keeps a gap between them (ㄲ before ㅐ).  The import names them beneath
// its report.
#pragma once

#include <cstddef>
#include <vector>

#include "common/font_layout.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace font_fit {

enum class Defect { cut, loop_opened, loop_closed, gap_filled };

struct StructureDefect {
    std::size_t cell;  // numbered as in cells.hpp
    Defect defect;
    // cut: the parts more than the source's drawing with the most;
    // loop_opened, loop_closed: the loops fewer or more.
    std::size_t by = 0;
    std::size_t other_cell = 0;  // gap_filled: the jamo it is joined to
    std::size_t syllable = 0;    // the most used of the syllables that show it
    friend bool operator==(const StructureDefect&, const StructureDefect&) = default;
};

// The source's drawing of a cell's jamo in a syllable: the parts of the
// source's glyph that the cell's drawing covers more than the syllable's
// other cells do.  By cell, then defect
// (cut, loops, gaps), then the other cell.
std::vector<StructureDefect> structure_defects(const syllable_font::SyllableFont& source,
                                               const font_layout::CompactFont& glyphs);

}  // namespace font_fit
