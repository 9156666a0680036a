// Step 6 of the fit: syllables that may read as another, mended.  Where a
// composed syllable is nearer another's source glyph (one that differs from
// it in one jamo) than its own, a cell it uses is given a piece of what it
// lacks of its own glyph that grows one of the cell's strokes, or loses ink
// its glyph lacks, when that leaves fewer of the cell's syllables (by use)
// reading as others at a cost in pixels below their worth.
#include <algorithm>

#include "jamofont/fit/fitting.hpp"
#include "jamofont/fit/readings.hpp"

namespace font_fit {
namespace {

using bitmap::grow;
// The mending of one cell: by user, what its other cells draw and its cost
// now; the changes to try; what the users from each on could gain at most,
// and what their readings mended would be worth.
struct Mending {
    std::vector<Bits> others, changes;
    std::vector<long> cost_now, could_gain;
    long mendable = 0;
};

// The changes that may mend cell c's users that read as others: the ink
// they lack taken away, all or by part, and each part of what they lack
// that grows one of the cell's strokes (a stroke apart from them may be
// another jamo's, which this cell would then draw in the syllables the
// source lacks).  False when none of them reads as another.
bool find_changes(const Draft& draft, Readings& readings, std::size_t c, Mending& m)
{
    const Target& target = draft.target;
    const Bits& cell = draft.cell[c];
    m.changes.clear(), m.others.clear(), m.cost_now.clear();
    bool any_misread = false;
    for (const std::size_t n : target.users[c]) {
        m.others.push_back(draft.drawn_without(n, c));
        const Bits& others = m.others.back();
        const Bits got = others | cell;
        m.cost_now.push_back(target.weighed_cost(n, got));
        if (!readings.misread_now(draft, n)) continue;
        any_misread = true;
        const Bits extra = cell & ~target.want[n] & ~others;
        if (extra.any()) m.changes.push_back(extra);
        for (const Bits& part : bitmap::parts(extra)) m.changes.push_back(part);
        for (const Bits& part : bitmap::parts(target.want[n] & ~got)) {
            const Bits piece = (part | (grow(part) & target.want[n] & ~others)) & ~cell;
            if ((grow(piece) & cell).any()) m.changes.push_back(piece);
        }
    }
    if (!any_misread) return false;
    const std::vector<std::size_t>& users = target.users[c];
    m.could_gain.assign(users.size() + 1, 0);
    m.mendable = 0;
    for (std::size_t u = users.size(); u-- > 0;) {
        const std::size_t n = users[u];
        m.could_gain[u] = m.could_gain[u + 1] + m.cost_now[u] + target.weight[n] * exact_worth;
        if (readings.read_wrong(n)) m.mendable += target.weight[n] * reading_worth;
    }
    std::sort(m.changes.begin(), m.changes.end());
    m.changes.erase(std::unique(m.changes.begin(), m.changes.end()), m.changes.end());
    return true;
}

// What cell c drawn as `next` (by `change`) gains its users, when it beats
// `best_gain`, else `best_gain` or less.  The pixels first, while what is
// left could still win (a user gains at most its cost and what exact is
// worth); then the readings.
long gain_of(const Draft& draft, const Readings& readings, std::size_t c, const Mending& m,
             const Bits& change, const Bits& next, long best_gain)
{
    const Target& target = draft.target;
    const std::vector<std::size_t>& users = target.users[c];
    long gain = 0, could_mend = m.mendable;
    bool beaten = false;
    for (std::size_t u = 0; u < users.size() && !beaten; ++u) {
        if (!(change & ~m.others[u]).any()) continue;
        gain += m.cost_now[u] - target.weighed_cost(users[u], m.others[u] | next);
        beaten = gain + m.could_gain[u + 1] + could_mend <= best_gain;
    }
    if (beaten || gain + could_mend <= best_gain) return best_gain;
    for (std::size_t u = 0; u < users.size() && gain + could_mend > best_gain; ++u) {
        if (!(change & ~m.others[u]).any()) continue;
        const std::size_t n = users[u];
        const bool wrong_before = readings.read_wrong(n);
        const bool wrong_after = readings.misread(n, m.others[u] | next);
        if (wrong_before) could_mend -= target.weight[n] * reading_worth;
        gain += target.weight[n] * reading_worth * (long(wrong_before) - long(wrong_after));
    }
    return gain;
}

// Cell c as the change that gains most, or as it is.
Bits best_mend(const Draft& draft, const Readings& readings, std::size_t c, const Mending& m)
{
    const Bits& cell = draft.cell[c];
    long best_gain = 0;
    Bits best = cell;
    const std::size_t loops_now = bitmap::loop_count(cell);
    for (const Bits& change : m.changes) {
        if (!change.any()) continue;
        const Bits next = cell ^ change;
        // Ink taken away may not open a loop, as in the search.
        if (!next.any() || has_loose_part(next, draft.target.loose_ink[c]) ||
            draft.opens_loop(c, loops_now, next))
            continue;
        const long gain = gain_of(draft, readings, c, m, change, next, best_gain);
        if (gain > best_gain) best_gain = gain, best = next;
    }
    return best;
}

}  // namespace

void mend_misreadings(Draft& draft, Readings& readings)
{
    const Target& target = draft.target;
    Mending m;
    // A cell is tried again once a cell that shares a syllable with it changed.
    std::array<bool, cell_count> stale;
    stale.fill(true);
    for (int pass = 0; pass < 3; ++pass) {
        bool changed = false;
        for (std::size_t c = 0; c < cell_count; ++c) {
            if (!stale[c]) continue;
            stale[c] = false;
            if (!find_changes(draft, readings, c, m)) continue;
            const Bits best = best_mend(draft, readings, c, m);
            if (best == draft.cell[c]) continue;
            draft.cell[c] = best, changed = true;
            for (const std::size_t n : target.users[c]) {
                readings.forget(n);
                const SyllableCells& s = target.syllables[n];
                for (std::size_t k = 0; k < s.cell_count; ++k) stale[s.cells[k]] = true;
            }
        }
        if (!changed) break;
    }
}

}  // namespace font_fit
