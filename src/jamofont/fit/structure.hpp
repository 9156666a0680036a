// A made font's cells against the source's drawings of their jamo, as a
// reader sees a stroke: a cell cut into more parts than every source drawing
// of its jamo, a loop opened or closed against every one of them (ㅇ, ㅁ, ㅂ,
// ㅎ), or two jamo joined where every source syllable that uses both cells
// keeps a gap between them (ㄲ before ㅐ).  The import names them beneath
// its report, and the fit redraws the cells that have them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "common/font_layout.hpp"
#include "jamofont/fit/cells.hpp"
#include "jamofont/model/bitmap.hpp"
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

using CellDrawings = std::array<bitmap::Bits, cell_count>;

// The source's drawing of a cell's jamo in a syllable: the parts of the
// source's glyph that the cell's drawing, grown by a pixel (a stroke moved
// by one is the same stroke), covers more than the syllable's other cells
// do.  What those drawings show of each jamo is measured once, against the
// cells as they are drawn then; a cell may then be judged drawn otherwise.
class SourceStructure {
public:
    // `want`: the source's glyph of every syllable, by index; `shown`: the
    // syllables the source draws.
    SourceStructure(std::span<const bitmap::Bits> want, std::span<const std::size_t> shown,
                    const CellDrawings& drawn);

    // Cell c drawn as `x`, the others as in `drawn`: its defects, and
    // those of the jamo it is joined to (listed under the consonant).  A
    // cell none of whose syllables the font composes otherwise than the
    // source draws them has none.  By defect (cut, loops, gaps), then by
    // the other cell.
    std::vector<StructureDefect> defects_of(std::size_t c, const bitmap::Bits& x,
                                            const CellDrawings& drawn) const;

    // Syllable n's part that is cell c's jamo, as above.
    bitmap::Bits drawing_in(std::size_t c, std::size_t n, const CellDrawings& drawn) const;

private:
    struct Seen {
        std::size_t users = 0, most_parts = 0, fewest_loops = 0, most_loops = 0;
    };
    std::span<const bitmap::Bits> want_;
    std::array<Seen, cell_count> seen_{};
    std::array<std::vector<std::size_t>, cell_count> users_;
    // By syllable, whether the source keeps its initial, and its final,
    // apart from its vowel; by pair of cells (consonant * cell_count +
    // vowel), whether every syllable that uses both does.
    std::vector<std::array<bool, 2>> apart_;
    // By syllable and cell (initial, vowel, final), whether the syllable
    // measures the cell's jamo: only one that does names a defect.
    std::vector<std::array<bool, 3>> measures_;
    std::vector<bool> kept_apart_;
};

// By cell, then as defects_of orders them.
std::vector<StructureDefect> structure_defects(const syllable_font::SyllableFont& source,
                                               const font_layout::CompactFont& glyphs);

}  // namespace font_fit
