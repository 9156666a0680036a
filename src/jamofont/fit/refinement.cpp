// Steps 3 and 4 of the fit: each cell redrawn as the medoid of its real
// drawings, then specks that belong to a neighbour's stroke dropped.
#include <algorithm>

#include "jamofont/fit/fitting.hpp"

namespace font_fit {
namespace {

// What a candidate cell gives its syllables, the greater the better.
struct Score {
    std::size_t exact;
    long wrong, ink;  // negated
    friend auto operator<=>(const Score&, const Score&) = default;
};

// What cell c's syllables leave for it, each the part of its own glyph that
// the taking apart gave the cell, and the majority of those; none that
// leaves a part that may not stay: a stroke cut from what holds it (a stem
// whose bar another cell draws) would be dropped later, and its jamo with
// it.  In order, each once.
std::vector<Bits> candidates_for(const Draft& draft, std::size_t c, std::span<const Bits> got)
{
    const Target& target = draft.target;
    std::vector<Bits> candidates;
    Majority m;
    for (std::size_t u = 0; u < got.size(); ++u) {
        const std::size_t n = target.users[c][u];
        candidates.push_back(target.want[n] & ~got[u] & draft.own(c, n));
        m.add(candidates.back());
    }
    candidates.push_back(m.result());
    std::erase_if(candidates,
                  [&](const Bits& x) { return has_loose_part(x, target.loose_ink[c]); });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

// Cell c redrawn as its best candidate; whether it changed.  Only a better
// cell replaces one, so that the passes end.
bool refine_cell(Draft& draft, std::size_t c, std::vector<Bits>& got)
{
    const Target& target = draft.target;
    const std::vector<std::size_t>& users = target.users[c];
    got.clear();
    for (const std::size_t n : users) got.push_back(draft.drawn_without(n, c));
    const std::vector<Bits> candidates = candidates_for(draft, c, got);
    if (candidates.empty()) return false;
    const auto score_of = [&](const Bits& x) {
        Score score{0, 0, -x.count()};
        for (std::size_t u = 0; u < users.size(); ++u) {
            const long wrong = target.cost(users[u], got[u] | x);
            score.exact += wrong == 0;
            score.wrong -= wrong;
        }
        return score;
    };
    Score best_score{};
    Bits best;
    bool first = true;
    for (const Bits& x : candidates) {
        const Score score = score_of(x);
        if (first || score > best_score || (score == best_score && x > best))
            best_score = score, best = x, first = false;
    }
    if (best == draft.cell[c] || !(best_score > score_of(draft.cell[c]))) return false;
    draft.cell[c] = best;
    return true;
}

}  // namespace

// Each cell in turn redrawn as whichever candidate draws most of its
// syllables exactly, then with fewest wrong pixels, then with least ink:
// what one of its syllables leaves for it, or the majority of those.
void refine(Draft& draft)
{
    std::vector<Bits> got;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t c = 0; c < cell_count; ++c)
            if (!draft.target.users[c].empty() && refine_cell(draft, c, got)) changed = true;
    }
}

// Specks dropped where they belong to a neighbouring jamo's stroke.
void tidy(Draft& draft)
{
    const Target& target = draft.target;
    for (std::size_t c = 0; c < cell_count; ++c) {
        const std::vector<std::size_t>& users = target.users[c];
        for (const Bits& part : bitmap::parts(draft.cell[c])) {
            if (may_stay(part, target.loose_ink[c])) continue;
            std::size_t touching = 0;
            for (const std::size_t n : users)
                touching += (bitmap::grow(part) & draft.drawn_without(n, c) & ~part).any() ? 1 : 0;
            if (2 * touching > users.size() && draft.cell[c] != part) draft.cell[c] &= ~part;
        }
    }
}

// The strokes each cell has now, which the search's pixels keep.
void keep_strokes(Draft& draft)
{
    for (std::size_t c = 0; c < cell_count; ++c) draft.drawn_strokes[c] = strokes_of(draft.cell[c]);
}

}  // namespace font_fit
