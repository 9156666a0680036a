// Step 2 of the fit: a source that some font draws exactly (the export of a
// font) gets a font that draws it exactly.  When some font draws every
// syllable exactly, so does the largest such font: each cell what all its
// syllables share.  Then the fit is cut down to that and given back, pixel
// by pixel, what syllables still lack, each time in the cell that gives it
// to most of them.  Specks stay, since such a source may hold them.
#include <algorithm>

#include "jamofont/fit/fitting.hpp"

namespace font_fit {
namespace {

using bitmap::grow;

Cells largest_font(const Target& target)
{
    Cells largest;
    largest.fill(bitmap::full);
    for (const std::size_t n : target.shown) {
        const SyllableCells& s = target.syllables[n];
        for (std::size_t k = 0; k < s.cell_count; ++k) largest[s.cells[k]] &= target.want[n];
    }
    return largest;
}

// Pixel i given to the syllables that lack it, each time by the cell that
// gives it to most of them.
void give_pixel(Draft& draft, const Cells& largest, int i, std::vector<std::size_t>& lacking)
{
    const Target& target = draft.target;
    std::array<std::size_t, cell_count> gain{};
    lacking.clear();
    for (const std::size_t n : target.shown)
        if (target.want[n].test(i) && !draft.drawn(n).test(i)) lacking.push_back(n);
    while (!lacking.empty()) {
        for (const std::size_t n : lacking) {
            const SyllableCells& s = target.syllables[n];
            for (std::size_t k = 0; k < s.cell_count; ++k)
                if (largest[s.cells[k]].test(i)) ++gain[s.cells[k]];
        }
        // Among equal gains, a cell whose stroke the pixel touches, so
        // that no speck is made where none need be.
        const auto touches = [&](std::size_t c) { return grow(draft.cell[c]).test(i); };
        std::size_t best = 0;
        for (std::size_t c = 1; c < cell_count; ++c)
            if (gain[c] > gain[best] || (gain[c] == gain[best] && touches(c) && !touches(best)))
                best = c;
        if (gain[best] == 0) break;  // cannot be, since some font draws them all
        gain.fill(0);
        draft.cell[best].flip(i);
        std::erase_if(lacking, [&](std::size_t n) { return draft.drawn(n).test(i); });
    }
}

// Specks where the source needs none.  One that other cells draw in every
// syllable of its own goes; one that is needed is joined to its stroke, or
// grown, by pixels that all those syllables hold, which no syllable can
// then have too many of.
void mend_specks(Draft& draft, const Cells& largest, std::size_t c)
{
    const std::vector<std::size_t>& users = draft.target.users[c];
    for (const Bits& part : bitmap::parts(draft.cell[c])) {
        if (part.count() > speck_size) continue;
        const bool needed = std::any_of(users.begin(), users.end(), [&](std::size_t n) {
            return (draft.drawn_without(n, c) & part) != part;
        });
        const Bits rest = draft.cell[c] & ~part;
        // Never the whole cell: its jamo is still drawn.
        if (!needed && rest.any()) {
            draft.cell[c] = rest;
            continue;
        }
        const Bits free = largest[c] & ~draft.cell[c];
        const Bits bridge = grow(part) & free & grow(rest);
        if (bridge.any()) {
            draft.cell[c] |= bridge.lowest();
            continue;
        }
        Bits grown = part;
        while (grown.count() <= speck_size && (grow(grown) & free & ~grown).any())
            grown |= (grow(grown) & free & ~grown).lowest();
        if (grown.count() > speck_size) draft.cell[c] |= grown;
    }
}

}  // namespace

bool exact_font_exists(const Target& target)
{
    const Cells largest = largest_font(target);
    for (const std::size_t n : target.shown) {
        const SyllableCells& s = target.syllables[n];
        Bits most;
        for (std::size_t k = 0; k < s.cell_count; ++k) most |= largest[s.cells[k]];
        if (most != target.want[n]) return false;
    }
    return true;
}

void make_exact(Draft& draft)
{
    const Cells largest = largest_font(draft.target);
    for (std::size_t c = 0; c < cell_count; ++c)
        if (!draft.target.users[c].empty()) draft.cell[c] &= largest[c];
    std::vector<std::size_t> lacking;
    for (int i = 0; i < 256; ++i) give_pixel(draft, largest, i, lacking);
    for (std::size_t c = 0; c < cell_count; ++c) mend_specks(draft, largest, c);
}

}  // namespace font_fit
