// The fit's working state, which its steps share (font_fit.cpp runs them in
// order and says why): the source as the fit weighs it, fixed once read,
// and the cells as drawn so far.  A bitmap is 256 bits in four words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "jamofont/fit/cell_parts.hpp"
#include "jamofont/fit/cells.hpp"
#include "jamofont/fit/font_fit.hpp"
#include "jamofont/model/bitmap.hpp"
#include "jamofont/model/composition.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace font_fit {

using bitmap::Bits;
using Cells = std::array<Bits, cell_count>;
using composition::syllable_count;

// What a pixel far from the source's ink costs more than a wrong one, and
// what a syllable drawn exactly is worth in wrong pixels.
inline constexpr long far_weight = 3, exact_worth = 8;

// Pixels set in more than half of the bitmaps.
class Majority {
public:
    void add(const Bits& x)
    {
        ++n_;
        x.for_each([&](int i) { ++counts_[i]; });
    }
    Bits result() const
    {
        Bits b;
        for (int i = 0; i < 256; ++i)
            if (2 * counts_[i] > n_) b.flip(i);
        return b;
    }
    std::uint32_t size() const { return n_; }

private:
    std::array<std::uint32_t, 256> counts_{};
    std::uint32_t n_ = 0;
};

// The syllables the source draws, their glyphs and weights, each cell's
// users, and the cost of a syllable drawn otherwise.
struct Target {
    Target(const syllable_font::SyllableFont& source, std::span<const unsigned> lost);

    // What a syllable drawn as `got` costs: each pixel wrong, and more for
    // each pixel of the source with no ink within a pixel of it (a stroke
    // lost, where one moved by a pixel costs only its pixels) and for each
    // of ink with no source ink within a pixel (a stroke where none is).
    // The two kinds of far pixel lie apart (one where only the source has
    // ink, the other where only `got` has), so one count takes both.
    long cost(std::size_t n, const Bits& got) const
    {
        const int far = ((want[n] & ~bitmap::grow(got)) | (got & ~grown_want[n])).count();
        return long(far_weight * far + (got ^ want[n]).count());
    }
    // The same weighed by use, less what exact is worth.
    long weighed_cost(std::size_t n, const Bits& got) const
    {
        const long wrong = cost(n, got);
        return weight[n] * (wrong - exact_worth * (wrong == 0));
    }

    std::vector<std::size_t> shown;  // the syllables the source draws, in order
    std::array<SyllableCells, syllable_count> syllables{};
    std::array<Bits, syllable_count> want{}, grown_want{};   // the source's glyph, and grown
    std::array<long, syllable_count> weight{};               // by use, and by `lost`
    std::array<std::vector<std::size_t>, cell_count> users;  // the shown syllables using each cell
    // Where a cell may hold a loose part.
    std::array<Bits, cell_count> loose_ink{};
};

class Readings;

// The cells as drawn so far, with what the first steps found that the
// later ones keep to.
struct Draft {
    explicit Draft(const Target& source) : target(source) {}

    Bits drawn(std::size_t n) const
    {
        const SyllableCells& s = target.syllables[n];
        Bits b = cell[s.cells[0]] | cell[s.cells[1]];
        if (s.cell_count == 3) b |= cell[s.cells[2]];
        return b;
    }
    Bits drawn_without(std::size_t n, std::size_t c) const
    {
        const SyllableCells& s = target.syllables[n];
        Bits b;
        for (std::size_t k = 0; k < s.cell_count; ++k)
            if (s.cells[k] != c) b |= cell[s.cells[k]];
        return b;
    }
    // Syllable n's part that the taking apart gave cell c's jamo.
    Bits own(std::size_t c, std::size_t n) const
    {
        return group_of(c) == 0 ? initial_part[n] : target.want[n] & ~initial_part[n];
    }
    // Whether drawing cell c as `next` changes its strokes (cell_parts.hpp).
    bool changes_strokes(std::size_t c, const Strokes& now, const Bits& next) const
    {
        return font_fit::changes_strokes(drawn_strokes[c], cell[c], now, next);
    }
    bool opens_loop(std::size_t c, std::size_t loops_now, const Bits& next) const
    {
        return font_fit::opens_loop(drawn_strokes[c], cell[c], loops_now, next);
    }

    const Target& target;
    Cells cell{};
    // Each syllable's initial as the taking apart found it.
    std::array<Bits, syllable_count> initial_part{};
    // Cells with a syllable in a context under few initials.
    std::array<bool, cell_count> sparse{};
    // Each cell's strokes as the refinement drew it, one real drawing.
    std::array<Strokes, cell_count> drawn_strokes{};
};

// The steps, in the order of font_fit.cpp's method.
void take_apart(Draft& draft);                 // 1, take_apart.cpp
bool exact_font_exists(const Target& target);  // 2, exact_fit.cpp
void make_exact(Draft& draft);
void refine(Draft& draft);  // 3 and 4, refinement.cpp
void tidy(Draft& draft);
void keep_strokes(Draft& draft);
void search(Draft& draft);  // 5, search.cpp
void drop_specks(Draft& draft, bool keep_every_jamo);
void keep_every_jamo(Draft& draft);
// 6 and 7 share what syllables read as others (readings.hpp).
void mend_misreadings(Draft& draft, Readings& readings);  // 6, mending.cpp
void repair_structure(Draft& draft, Readings& readings);  // 7, structure_repair.cpp
std::vector<FilledInCell> fill_in(Draft& draft);          // 8, fill_in.cpp

// The set of group g nearest `set` that shows `jamo` with ink
// (fill_in.cpp), and its drawing moved by up to `reach` pixels each way.
struct Nearest {
    std::size_t set;  // the group's count of sets when no other set draws the jamo
    Bits drawing;     // that set's drawing of it, moved as the sets differ
};
Nearest nearest_set(const Draft& draft, std::size_t g, std::size_t set, std::size_t jamo,
                    int reach);

}  // namespace font_fit
