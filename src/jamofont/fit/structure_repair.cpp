// Step 7 of the fit: cells whose strokes differ from every source drawing
// of their jamo (structure.hpp) mended where that costs next to nothing.
// A cut stroke, a loop opened or closed, or a consonant run into its vowel
// costs few pixels where the source draws a stroke a pixel apart from
// syllable to syllable, so the steps before, which weigh pixels, leave
// some; but the reader sees another jamo: 니 in two pieces, ㄲ fused with
// ㅐ.  Each such cell is tried
//   moved by a pixel each way; with the pixels beside its strokes that one
//   of its syllables draws as this jamo (one pixel out, or two), which may
//   bridge a cut; and without its pixels beside a jamo it must not touch
//   that one of its syllables lacks;
// each also clear by a pixel of every jamo it is joined to, and rid of
// parts that may not stay.  One is kept when it leaves the cell fewer
// defects, no more of its syllables (by use) reading as others
// (readings.hpp), and a cost by use at most `pixels_per_user` more for
// each of its syllables: the one that costs least, with each defect worth
// `defect_worth` wrong pixels in every syllable that shows it.
// Drawn at any cost, as one real syllable draws the jamo, the cells would
// keep every stroke, but the fonts read far worse, under every reader
// (doc/fit_record.md): the blend of drawings a pixel apart is what reads.
#include <algorithm>
#include <span>
#include <utility>

#include "jamofont/fit/fitting.hpp"
#include "jamofont/fit/readings.hpp"
#include "jamofont/fit/structure.hpp"

namespace font_fit {
namespace {

using bitmap::grow;

// What a syllable showing a defect is worth in wrong pixels, and what a
// mend may cost each syllable of the cell.
constexpr long defect_worth = 24, pixels_per_user = 1;

// Cell c's users and what their other cells draw.
struct Users {
    std::span<const std::size_t> syllables;
    std::vector<Bits> others;
};

// What cell c drawn as `x` costs its users in pixels, weighed by use.
long pixels_of(const Target& target, const Users& users, const Bits& x)
{
    long pixels = 0;
    for (std::size_t u = 0; u < users.syllables.size(); ++u)
        pixels += target.weighed_cost(users.syllables[u], users.others[u] | x);
    return pixels;
}

// ... in syllables that read as others: only those whose glyph `x` changes
// are read again, the others are as `readings` last found them.
long misread_of(const Target& target, const Readings& readings, const Users& users, const Bits& now,
                const Bits& x)
{
    long misread = 0;
    for (std::size_t u = 0; u < users.syllables.size(); ++u) {
        const std::size_t n = users.syllables[u];
        const Bits got = users.others[u] | x;
        const bool wrong =
            got == (users.others[u] | now) ? readings.read_wrong(n) : readings.misread(n, got);
        if (wrong) misread += target.weight[n] * reading_worth;
    }
    return misread;
}

// ... and in defects: one of the cell's own strokes shows in all its
// syllables, a gap filled in those of the jamo it joins.
long defect_worth_of(const Target& target, std::size_t c, const Users& users,
                     const std::vector<StructureDefect>& defects)
{
    long worth = 0;
    for (const std::size_t n : users.syllables) {
        const SyllableCells& s = target.syllables[n];
        const auto* const end = s.cells.begin() + long(s.cell_count);
        for (const StructureDefect& d : defects) {
            const std::size_t other = d.cell == c ? d.other_cell : d.cell;
            if (d.defect != Defect::gap_filled || std::find(s.cells.begin(), end, other) != end)
                worth += target.weight[n] * defect_worth;
        }
    }
    return worth;
}

// The drawings that cell c may take, as the header says.
std::vector<Bits> drawings_for(const Draft& draft, const SourceStructure& structure, std::size_t c,
                               const std::vector<StructureDefect>& defects)
{
    const Target& target = draft.target;
    const Bits& x = draft.cell[c];
    // The ink of the jamo c is joined to where it must not be.
    Bits keep_clear;
    for (const StructureDefect& d : defects)
        if (d.defect == Defect::gap_filled)
            keep_clear |= draft.cell[d.cell == c ? d.other_cell : d.cell];
    std::vector<Bits> bases;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        bases.push_back(bitmap::shifted(x, dx, dy));
    for (const std::size_t n : target.users[c]) {
        const Bits drawing = structure.drawing_in(c, n, draft.cell);
        const Bits one_out = x | (drawing & grow(x));
        bases.push_back(one_out);
        bases.push_back(x | (drawing & grow(one_out)));
        bases.push_back(x & ~(grow(keep_clear) & ~target.want[n]));
    }
    std::vector<Bits> drawings;
    for (const Bits& base : bases)
        for (const Bits& next : {base, base & ~grow(keep_clear)}) {
            const Bits clean = without_loose_parts(next, target.loose_ink[c]);
            if (clean.any() && clean != x) drawings.push_back(clean);
        }
    std::sort(drawings.begin(), drawings.end());
    drawings.erase(std::unique(drawings.begin(), drawings.end()), drawings.end());
    return drawings;
}

}  // namespace

void repair_structure(Draft& draft, Readings& readings)
{
    const Target& target = draft.target;
    Users users;
    for (int pass = 0; pass < 3; ++pass) {
        const SourceStructure structure(target.want, target.shown, draft.cell);
        bool changed = false;
        for (std::size_t c = 0; c < cell_count; ++c) {
            const std::vector<StructureDefect> now =
                structure.defects_of(c, draft.cell[c], draft.cell);
            if (now.empty()) continue;
            const Bits& cell = draft.cell[c];
            users.syllables = target.users[c];
            users.others.clear();
            for (const std::size_t n : users.syllables) {
                users.others.push_back(draft.drawn_without(n, c));
                readings.misread_now(draft, n);
            }
            const long pixels_now = pixels_of(target, users, cell);
            const long misread_now = misread_of(target, readings, users, cell, cell);
            const long most_pixels = pixels_now + pixels_per_user * long(users.syllables.size());
            long least = pixels_now + misread_now + defect_worth_of(target, c, users, now);
            Bits best = cell;
            // The cheap tests first.
            for (const Bits& x : drawings_for(draft, structure, c, now)) {
                const std::vector<StructureDefect> defects = structure.defects_of(c, x, draft.cell);
                if (defects.size() >= now.size()) continue;
                const long pixels = pixels_of(target, users, x);
                if (pixels > most_pixels) continue;
                const long misread = misread_of(target, readings, users, cell, x);
                if (misread > misread_now) continue;
                const long cost = pixels + misread + defect_worth_of(target, c, users, defects);
                if (cost < least) least = cost, best = x;
            }
            if (best == draft.cell[c]) continue;
            draft.cell[c] = best, changed = true;
            for (const std::size_t n : users.syllables) readings.forget(n);
        }
        if (!changed) break;
    }
}

}  // namespace font_fit
