#include "jamofont/fit/structure.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "jamofont/fit/syllable_use.hpp"

namespace font_fit {

namespace {

using bitmap::Bits;

// No syllable yet.
constexpr std::size_t none = composition::syllable_count;

// Of two syllables that show a defect, the one a reader meets more often.
bool more_used(std::size_t a, std::size_t b)
{
    if (b == none) return true;
    const unsigned wa = syllable_use::weight(a), wb = syllable_use::weight(b);
    return wa != wb ? wa > wb : a < b;
}

// Whether one 8-connected part of `x` holds pixels of both `a` and `b`.
bool joins(const Bits& x, const Bits& a, const Bits& b)
{
    bool joined = false;
    bitmap::for_each_part(
        x, [&](const Bits& part) { joined = joined || ((part & a).any() && (part & b).any()); });
    return joined;
}

// Whether the jamo drawn as `a` and `b` are apart in `glyph`: each has ink
// the other lacks, and no part of the glyph holds both.
bool apart_in(const Bits& glyph, const Bits& a, const Bits& b)
{
    const Bits only_a = glyph & a & ~b, only_b = glyph & b & ~a;
    return only_a.any() && only_b.any() && !joins(glyph, only_a, only_b);
}

// The partner of a syllable's cell k in the pairs that keep a gap: the
// vowel for a consonant, and for the vowel each consonant; with the index
// of the pair in apart_ (0 initial, 1 final).
template <typename F>
void for_each_pair(const SyllableCells& cells, std::size_t k, F f)
{
    if (k != 1) {
        f(cells.cells[1], k == 0 ? 0 : 1, cells.cells[k], cells.cells[1]);
        return;
    }
    f(cells.cells[0], 0, cells.cells[0], cells.cells[1]);
    if (cells.cell_count == 3) f(cells.cells[2], 1, cells.cells[2], cells.cells[1]);
}

// Which of a syllable's cells each part of its glyph goes to: the cell whose
// drawing, grown by a pixel, covers most of it; the first where two cover
// as much.
std::array<Bits, 3> parts_by_cell(const Bits& glyph, const SyllableCells& cells,
                                  const CellDrawings& drawn)
{
    std::array<Bits, 3> own{};
    std::array<Bits, 3> grown{};
    for (std::size_t k = 0; k < cells.cell_count; ++k)
        grown[k] = bitmap::grow(drawn[cells.cells[k]]);
    bitmap::for_each_part(glyph, [&](const Bits& part) {
        std::size_t best = 0;
        int most = 0;
        for (std::size_t k = 0; k < cells.cell_count; ++k) {
            const int covered = (part & grown[k]).count();
            if (covered > most) most = covered, best = k;
        }
        if (most > 0) own[best] |= part;
    });
    return own;
}

}  // namespace

SourceStructure::SourceStructure(std::span<const Bits> want, std::span<const std::size_t> shown,
                                 const CellDrawings& drawn)
    : want_(want),
      apart_(composition::syllable_count),
      measures_(composition::syllable_count),
      kept_apart_(cell_count * cell_count)
{
    for (Seen& cell : seen_) cell.fewest_loops = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> pair_users(cell_count * cell_count),
        pair_apart(cell_count * cell_count);
    for (const std::size_t s : shown) {
        const SyllableCells cells = syllable_cells(s);
        const Bits& glyph = want[s];
        const std::array<Bits, 3> own = parts_by_cell(glyph, cells, drawn);
        for (std::size_t k = 0; k < cells.cell_count; ++k) {
            const std::size_t c = cells.cells[k];
            users_[c].push_back(s);
            // A jamo whose strokes all join another's is no measure of it.
            if (!drawn[c].any() || !own[k].any()) continue;
            measures_[s][k] = true;
            Seen& cell = seen_[c];
            const std::size_t loops = bitmap::loop_count(own[k]);
            cell.most_parts = std::max(cell.most_parts, bitmap::part_count(own[k]));
            cell.fewest_loops = std::min(cell.fewest_loops, loops);
            cell.most_loops = std::max(cell.most_loops, loops);
            ++cell.users;
        }
        for (const std::size_t k : {std::size_t(0), std::size_t(2)}) {
            if (k >= cells.cell_count) continue;
            const std::size_t pair = cells.cells[k] * cell_count + cells.cells[1];
            ++pair_users[pair];
            if (apart_in(glyph, drawn[cells.cells[k]], drawn[cells.cells[1]]))
                ++pair_apart[pair], apart_[s][k == 0 ? 0 : 1] = true;
        }
    }
    for (std::size_t p = 0; p < pair_users.size(); ++p)
        kept_apart_[p] = pair_users[p] > 0 && pair_apart[p] == pair_users[p];
}

Bits SourceStructure::drawing_in(std::size_t c, std::size_t n, const CellDrawings& drawn) const
{
    const SyllableCells cells = syllable_cells(n);
    const std::array<Bits, 3> own = parts_by_cell(want_[n], cells, drawn);
    for (std::size_t k = 0; k < cells.cell_count; ++k)
        if (cells.cells[k] == c) return own[k];
    return {};
}

std::vector<StructureDefect> SourceStructure::defects_of(std::size_t c, const Bits& x,
                                                         const CellDrawings& drawn) const
{
    const Seen& cell = seen_[c];
    std::vector<StructureDefect> found;
    if (cell.users == 0 || !x.any()) return found;
    const auto drawing = [&](std::size_t d) -> const Bits& { return d == c ? x : drawn[d]; };
    // A cell's part that a syllable's other cells cover is not seen there:
    // a stroke is cut where a syllable shows more of the cell's parts than
    // the source's drawing with the most.
    const std::vector<Bits> parts = bitmap::parts(x);
    std::size_t example = none, cut_by = 0, cut_example = none;
    // The partners that every syllable using both keeps apart, and the most
    // used such syllable that shows them.
    std::vector<std::pair<std::size_t, std::size_t>> partners;
    for (const std::size_t s : users_[c]) {
        const SyllableCells cells = syllable_cells(s);
        Bits composed, others;
        std::size_t k_here = 0;
        for (std::size_t k = 0; k < cells.cell_count; ++k) {
            composed |= drawing(cells.cells[k]);
            if (cells.cells[k] == c)
                k_here = k;
            else
                others |= drawing(cells.cells[k]);
        }
        // A syllable composed exactly shows no defect.
        if (composed == want_[s]) continue;
        if (measures_[s][k_here] && more_used(s, example)) example = s;
        if (parts.size() > cell.most_parts) {
            std::size_t shown = 0;
            for (const Bits& part : parts) shown += (part & ~others).any() ? 1 : 0;
            if (shown > cell.most_parts) {
                const std::size_t by = shown - cell.most_parts;
                if (by > cut_by || (by == cut_by && more_used(s, cut_example)))
                    cut_by = by, cut_example = s;
            }
        }
        for_each_pair(
            cells, k_here,
            [&](std::size_t partner, std::size_t side, std::size_t consonant, std::size_t vowel) {
                if (!apart_[s][side] || !kept_apart_[consonant * cell_count + vowel]) return;
                auto at = std::find_if(partners.begin(), partners.end(),
                                       [&](const auto& p) { return p.first == partner; });
                if (at == partners.end())
                    partners.emplace_back(partner, s);
                else if (more_used(s, at->second))
                    at->second = s;
            });
    }
    if (example == none) return found;
    if (cut_by > 0) found.push_back({c, Defect::cut, cut_by, 0, cut_example});
    const std::size_t loops = bitmap::loop_count(x);
    if (loops < cell.fewest_loops)
        found.push_back({c, Defect::loop_opened, cell.fewest_loops - loops, 0, example});
    if (loops > cell.most_loops)
        found.push_back({c, Defect::loop_closed, loops - cell.most_loops, 0, example});
    std::sort(partners.begin(), partners.end());
    for (const auto& [partner, s] : partners) {
        const Bits& other = drawn[partner];
        if (!joins(x | other, x & ~other, other & ~x)) continue;
        if (group_of(c) == 1)
            found.push_back({partner, Defect::gap_filled, 0, c, s});
        else
            found.push_back({c, Defect::gap_filled, 0, partner, s});
    }
    return found;
}

std::vector<StructureDefect> structure_defects(const syllable_font::SyllableFont& source,
                                               const font_layout::CompactFont& glyphs)
{
    CellDrawings drawn;
    for (std::size_t c = 0; c < cell_count; ++c) drawn[c] = bitmap::bits_of(cell_glyph(glyphs, c));
    const auto want = std::make_unique<std::array<Bits, composition::syllable_count>>();
    std::vector<std::size_t> shown;
    for (std::size_t s = 0; s < composition::syllable_count; ++s)
        if (source.present[s]) (*want)[s] = bitmap::bits_of(source.glyphs[s]), shown.push_back(s);
    const SourceStructure structure(*want, shown, drawn);
    std::vector<StructureDefect> found;
    for (std::size_t c = 0; c < cell_count; ++c)
        for (const StructureDefect& d : structure.defects_of(c, drawn[c], drawn))
            if (d.cell == c) found.push_back(d);
    return found;
}

}  // namespace font_fit
