// Step 8 of the fit: cells that no syllable shows, drawn as the same jamo
// in the set nearest their own; and that nearest set, which the search
// also takes for a jamo left empty.
#include <cstdlib>
#include <limits>

#include "jamofont/fit/fitting.hpp"

namespace font_fit {
namespace {

// The cells of one group of a draft, by set and jamo.
struct GroupCells {
    const Draft& draft;
    const Group& group;
    const Bits& at(std::size_t set, std::size_t jamo) const
    {
        return draft.cell[group.base + set * group.cells + jamo];
    }
    bool shown(std::size_t set, std::size_t jamo) const
    {
        return !draft.target.users[group.base + set * group.cells + jamo].empty();
    }
};

// The jamo other than `jamo` that both sets show, drawn in `other` within a
// column of `width`: only those say how near the sets are.
std::vector<std::size_t> alike_jamo(const GroupCells& cells, std::size_t set, std::size_t other,
                                    std::size_t jamo, int width)
{
    std::vector<std::size_t> alike;
    for (std::size_t j = 0; j < cells.group.cells; ++j)
        if (j != jamo && cells.shown(set, j) && cells.shown(other, j) &&
            std::abs(bitmap::width_of(cells.at(other, j)) - width) <= 1)
            alike.push_back(j);
    return alike;
}

// How far apart the two sets draw the `alike` jamo, `other`'s moved by
// (dx, dy), in thousandths of a pixel a jamo; sets with no such jamo in
// common come last.
std::size_t apart(const GroupCells& cells, std::size_t set, std::size_t other,
                  const std::vector<std::size_t>& alike, int dx, int dy)
{
    if (alike.empty()) return std::numeric_limits<std::size_t>::max();
    std::size_t distance = 0;
    for (const std::size_t j : alike)
        distance +=
            std::size_t((cells.at(set, j) ^ bitmap::shifted(cells.at(other, j), dx, dy)).count());
    return 1000 * distance / alike.size();
}

}  // namespace

// The set of a cell's group nearest its own that shows its jamo with ink,
// and its drawing moved by up to `reach` pixels each way: the fewest
// differing pixels a jamo over the jamo both sets show, the other set's
// moved alike, then the smaller move, then the set nearest by number, then
// the lower.  Only jamo of about this one's width say how near the sets
// are: a set may place wide jamo (compound finals) otherwise than narrow
// ones.  No move cuts the drawing at the cell's edge.
Nearest nearest_set(const Draft& draft, std::size_t g, std::size_t set, std::size_t jamo, int reach)
{
    const GroupCells cells{draft, groups[g]};
    const std::size_t sets = groups[g].sets;
    Nearest best{sets, {}};
    std::array<std::size_t, 4> best_key{};
    for (std::size_t other = 0; other < sets; ++other) {
        const Bits& candidate = cells.at(other, jamo);
        if (other == set || !cells.shown(other, jamo) || !candidate.any()) continue;
        const std::vector<std::size_t> alike =
            alike_jamo(cells, set, other, jamo, bitmap::width_of(candidate));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const Bits moved = bitmap::shifted(candidate, dx, dy);
                if (moved.count() != candidate.count()) continue;
                const std::array<std::size_t, 4> key{apart(cells, set, other, alike, dx, dy),
                                                     std::size_t(std::abs(dx) + std::abs(dy)),
                                                     other > set ? other - set : set - other,
                                                     other};
                if (best.set == sets || key < best_key) best = {other, moved}, best_key = key;
            }
    }
    return best;
}

// A cell no syllable shows is drawn as the same jamo in the nearest set,
// moved by a pixel where the two sets draw their other jamo a pixel apart:
// only the syllables the source lacks use it, and they are drawn as that
// set draws its jamo.
std::vector<FilledInCell> fill_in(Draft& draft)
{
    std::vector<FilledInCell> filled;
    for (std::size_t g = 0; g < 3; ++g) {
        const std::size_t base = groups[g].base, sets = groups[g].sets, cells = groups[g].cells;
        for (std::size_t set = 0; set < sets; ++set)
            for (std::size_t jamo = 0; jamo < cells; ++jamo) {
                if (!draft.target.users[base + set * cells + jamo].empty()) continue;
                const Nearest from = nearest_set(draft, g, set, jamo, 1);
                if (from.set == sets) continue;  // no set shows this jamo
                draft.cell[base + set * cells + jamo] = from.drawing;
                filled.push_back({g, set, jamo, from.set});
            }
    }
    return filled;
}

}  // namespace font_fit
