// Step 5 of the fit: the local search, changes to one cell at a time kept
// while they gain, and what comes of it: the parts that may not stay
// dropped, and every jamo that the source draws given ink again.
#include <algorithm>
#include <memory>
#include <utility>

#include "jamofont/fit/fitting.hpp"

namespace font_fit {
namespace {

using bitmap::grow;

// What a cell's syllables say of each pixel, by their weights, for the
// changes that can be judged without drawing them.
struct Tallies {
    // For the pairs: users whose other cells draw it, and users that lack
    // or have too much of it while it is free.
    std::array<long, 256> drawn_by_others, free_fault;
    // For a pixel added: the users whose source pixel there has no ink
    // within a pixel, those whose other cells or source put ink within a
    // pixel of it, those drawn exactly with it drawn by others, and those
    // for which it is the one fault.
    std::array<long, 256> far_lacking, near_ink, drawn_exact, one_fault;
    long users, exact_users;
    // What a pair's pixels promise: fewer wrong pixels where positive.
    std::array<long, 256> gain_pixels;
    // The pixels tried alone: those that touch the cell's ink or a
    // syllable's ink that its other cells leave undrawn.
    Bits reach;
};

// The change to one cell that gains most.
class CellSearch {
public:
    explicit CellSearch(const Draft& draft) : draft_(draft), target_(draft.target) {}

    // None when no change gains.
    Bits best_change(std::size_t c);

private:
    void tally();
    long gain_of(const Bits& change) const;
    long pixel_gain(int i) const;
    void consider(const Bits& change, bool is_piece = false);
    void try_pixels();
    void try_pairs();
    void try_pieces();

    const Draft& draft_;
    const Target& target_;
    std::size_t c_ = 0;
    // By user of the cell: what its other cells draw, and its cost now.
    std::vector<Bits> got_;
    std::vector<long> before_;
    // What the users from each on could gain at most: a user drawn exactly
    // nothing, another its cost and what exact is worth.
    std::vector<long> could_gain_;
    Tallies tallies_;
    Bits allowed_;
    Strokes strokes_now_{};
    std::vector<Bits> pieces_;
    long best_gain_ = 0;
    Bits best_;
};

Bits CellSearch::best_change(std::size_t c)
{
    c_ = c;
    tally();
    best_gain_ = 0, best_ = {};
    // Where the taking apart rested on few initials, the cell takes no
    // pixel that it gave none of the cell's syllables.
    allowed_ = bitmap::full;
    if (draft_.sparse[c]) {
        allowed_ = Bits{};
        for (const std::size_t n : target_.users[c]) allowed_ |= draft_.own(c, n);
    }
    const std::vector<Bits> cell_parts = bitmap::parts(draft_.cell[c]);
    strokes_now_ = {cell_parts.size(), bitmap::loop_count(draft_.cell[c])};
    try_pixels();
    try_pairs();
    for (const Bits& part : cell_parts) consider(part);
    try_pieces();
    return best_;
}

void CellSearch::tally()
{
    Tallies& t = tallies_;
    got_.clear(), before_.clear();
    t.drawn_by_others.fill(0), t.free_fault.fill(0);
    t.far_lacking.fill(0), t.near_ink.fill(0), t.drawn_exact.fill(0), t.one_fault.fill(0);
    t.exact_users = 0, t.users = 0;
    const Bits& cell = draft_.cell[c_];
    t.reach = grow(cell);
    for (const std::size_t n : target_.users[c_]) {
        got_.push_back(draft_.drawn_without(n, c_));
        const Bits& got = got_.back();
        const Bits drawn_now = got | cell;
        before_.push_back(target_.cost(n, drawn_now));
        const Bits err = drawn_now ^ target_.want[n];
        const bool exact = before_.back() == 0;
        const long w = target_.weight[n];
        t.users += w;
        t.exact_users += exact ? w : 0;
        got.for_each([&](int i) {
            t.drawn_by_others[i] += w;
            if (exact) t.drawn_exact[i] += w;
        });
        (err & ~got).for_each([&](int i) { t.free_fault[i] += w; });
        if (err.count() == 1) (err & ~got).for_each([&](int i) { t.one_fault[i] += w; });
        (target_.want[n] & ~grow(drawn_now)).for_each([&](int i) { t.far_lacking[i] += w; });
        (got | target_.grown_want[n]).for_each([&](int i) { t.near_ink[i] += w; });
        t.reach |= target_.want[n] & ~got;
    }
    could_gain_.assign(got_.size() + 1, 0);
    for (std::size_t u = got_.size(); u-- > 0;) {
        const long w = target_.weight[target_.users[c_][u]];
        could_gain_[u] = could_gain_[u + 1] + (before_[u] > 0 ? w * (before_[u] + exact_worth) : 0);
    }
    for (int i = 0; i < 256; ++i)
        t.gain_pixels[i] = 2 * t.free_fault[i] - (t.users - t.drawn_by_others[i]);
}

// What `change` gains the cell's users, drawn: a syllable drawn exactly is
// worth `exact_worth`, less the cost of every syllable.  Once what is left
// could not make it the best, no more than the best.
long CellSearch::gain_of(const Bits& change) const
{
    long gain = 0;
    const Bits next = draft_.cell[c_] ^ change;
    for (std::size_t u = 0; u < got_.size() && gain + could_gain_[u] > best_gain_; ++u) {
        if (!(change & ~got_[u]).any()) continue;
        const std::size_t n = target_.users[c_][u];
        const long after = target_.cost(n, got_[u] | next);
        gain += target_.weight[n] *
                (before_[u] - after + exact_worth * ((after == 0) - (before_[u] == 0)));
    }
    return gain;
}

// What pixel i added gains, from the tallies alone: no syllable needs to be
// drawn for it.
long CellSearch::pixel_gain(int i) const
{
    const Tallies& t = tallies_;
    const int x = i % 16, y = i / 16;
    long covered = 0;
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, 15); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, 15); ++nx)
            covered += t.far_lacking[std::size_t(ny * 16 + nx)];
    return t.gain_pixels[i] + far_weight * (covered - (t.users - t.near_ink[i])) +
           exact_worth * (t.one_fault[i] - (t.exact_users - t.drawn_exact[i]));
}

// `change` kept as the best when it gains more than the best so far and
// leaves the cell with ink, no part that may not stay, and its strokes as
// they are.  A piece may stand apart in the cell (in its syllables it joins
// another cell's stroke) or join two of its strokes (it mends one the cell
// lacks).
void CellSearch::consider(const Bits& change, bool is_piece)
{
    const Bits& cell = draft_.cell[c_];
    if ((change & ~cell & ~allowed_).any()) return;
    const Bits next = cell ^ change;
    if (!next.any()) return;
    const long g = gain_of(change);
    if (g <= best_gain_ || has_loose_part(next, target_.loose_ink[c_]) ||
        (!is_piece && draft_.changes_strokes(c_, strokes_now_, next)))
        return;
    best_gain_ = g, best_ = change;
}

// One pixel flipped.  A pixel added gains what the tallies say; one taken
// away is drawn.
void CellSearch::try_pixels()
{
    const Bits& cell = draft_.cell[c_];
    tallies_.reach.for_each([&](int i) {
        Bits change;
        change.flip(i);
        if (cell.test(i)) return consider(change);
        if (!allowed_.test(i)) return;
        const long g = pixel_gain(i);
        if (g <= best_gain_ || has_loose_part(cell ^ change, target_.loose_ink[c_]) ||
            draft_.changes_strokes(c_, strokes_now_, cell ^ change))
            return;
        best_gain_ = g, best_ = change;
    });
}

// Two neighbouring pixels flipped, right and down and both diagonals, whose
// pixels together promise fewer wrong pixels: a stroke grown or cut by two,
// which one pixel alone could not do without leaving a loose part for a
// while.
void CellSearch::try_pairs()
{
    for (int i = 0; i < 256; ++i) {
        const int x = i % 16, y = i / 16;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {-1, 1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || nx > 15 || ny > 15) continue;
            const int j = ny * 16 + nx;
            if (tallies_.gain_pixels[i] + tallies_.gain_pixels[j] <= 0) continue;
            Bits change;
            change.flip(i), change.flip(j);
            consider(change);
        }
    }
}

// Pieces: each part of the ink a syllable lacks that the first estimate
// gave this cell's jamo, with the syllable's ink around it that joins it to
// a stroke (a stem under a bar another cell draws), added at once: pixel by
// pixel it would be a speck on the way.
void CellSearch::try_pieces()
{
    const Bits& cell = draft_.cell[c_];
    pieces_.clear();
    for (std::size_t u = 0; u < got_.size(); ++u) {
        const std::size_t n = target_.users[c_][u];
        const Bits lacking = target_.want[n] & ~got_[u] & ~cell & draft_.own(c_, n);
        if (!lacking.any()) continue;
        for (const Bits& part : bitmap::parts(lacking))
            pieces_.push_back((part | (grow(part) & target_.want[n])) & ~cell);
    }
    std::sort(pieces_.begin(), pieces_.end());
    pieces_.erase(std::unique(pieces_.begin(), pieces_.end()), pieces_.end());
    for (const Bits& piece : pieces_) consider(piece, true);
}

}  // namespace

// Changes to one cell at a time, kept while they gain, leaving no loose
// part and no empty cell: one pixel flipped, two neighbouring pixels
// flipped, one part of the cell taken away, or a piece added; no pixel or
// pair cuts a stroke, joins two or opens a loop.  A cell is tried again
// once a cell that shares a syllable with it changed.
void search(Draft& draft)
{
    const Target& target = draft.target;
    const auto cell_search = std::make_unique<CellSearch>(draft);
    std::array<bool, cell_count> stale;
    stale.fill(true);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t c = 0; c < cell_count; ++c) {
            if (target.users[c].empty() || !stale[c]) continue;
            stale[c] = false;
            for (Bits change; (change = cell_search->best_change(c)).any();) {
                draft.cell[c] ^= change;
                changed = true;
                for (const std::size_t n : target.users[c]) {
                    const SyllableCells& s = target.syllables[n];
                    for (std::size_t k = 0; k < s.cell_count; ++k)
                        if (s.cells[k] != c) stale[s.cells[k]] = true;
                }
            }
        }
    }
}

// Whatever parts may not stay and the search could not take away at a gain
// go anyway.
void drop_specks(Draft& draft, bool keep_every_jamo)
{
    for (std::size_t c = 0; c < cell_count; ++c) {
        const Bits clean = without_loose_parts(draft.cell[c], draft.target.loose_ink[c]);
        // Once every jamo has ink again, none is emptied for it.
        if (clean.any() || !keep_every_jamo) draft.cell[c] = clean;
    }
}

// A jamo the source draws with ink keeps some: a cell left empty, its ink
// all drawn by its neighbours, takes what its syllables leave it, else the
// majority of its part of them, else what they all share, else what their
// other cells draw of most of them (the jamo as those cells draw it, which
// costs its syllables nothing), else the same jamo in the nearest set,
// whose cell may hold another jamo's stroke that two syllables share there
// (ㄱ's and ㅋ's, in the vowel cells only they use).
void keep_every_jamo(Draft& draft)
{
    const Target& target = draft.target;
    for (std::size_t c = 0; c < cell_count; ++c) {
        if (draft.cell[c].any() || target.users[c].empty()) continue;
        Majority leftovers, parts, drawn_by_others;
        Bits shared = bitmap::full;
        for (const std::size_t n : target.users[c]) {
            const Bits others = draft.drawn_without(n, c);
            leftovers.add(target.want[n] & ~others);
            drawn_by_others.add(target.want[n] & others);
            parts.add(target.want[n] & draft.own(c, n));
            shared &= target.want[n];
        }
        const std::size_t g = group_of(c), set = (c - groups[g].base) / groups[g].cells,
                          jamo = (c - groups[g].base) % groups[g].cells;
        // Unmoved: the search that follows moves it as its syllables want.
        const Bits nearest = nearest_set(draft, g, set, jamo, 0).drawing;
        // Without specks if it can be; a jamo of two pixels is still drawn.
        const Bits candidates[] = {leftovers.result(), parts.result(), shared,
                                   drawn_by_others.result(), nearest};
        for (const bool clean : {true, false})
            for (const Bits& candidate : candidates)
                if (!draft.cell[c].any())
                    draft.cell[c] =
                        clean ? without_loose_parts(candidate, target.loose_ink[c]) : candidate;
    }
}

}  // namespace font_fit
