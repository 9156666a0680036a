#include "jamofont/fit/structure.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "jamofont/fit/cells.hpp"
#include "jamofont/fit/syllable_use.hpp"
#include "jamofont/model/bitmap.hpp"

namespace font_fit {

namespace {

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
bool joins(const bitmap::Bits& x, const bitmap::Bits& a, const bitmap::Bits& b)
{
    bool joined = false;
    bitmap::for_each_part(x, [&](const bitmap::Bits& part) {
        joined = joined || ((part & a).any() && (part & b).any());
    });
    return joined;
}

struct Seen {
    std::size_t users = 0, most_parts = 0;
    std::size_t fewest_loops = std::numeric_limits<std::size_t>::max(), most_loops = 0;
    // The most used that the font composes otherwise than the source draws
    // it: a syllable composed exactly shows no defect.
    std::size_t example = none;
};

}  // namespace

std::vector<StructureDefect> structure_defects(const syllable_font::SyllableFont& source,
                                               const font_layout::CompactFont& glyphs)
{
    std::array<bitmap::Bits, cell_count> drawn;
    for (std::size_t c = 0; c < cell_count; ++c) drawn[c] = bitmap::bits_of(cell_glyph(glyphs, c));
    std::array<Seen, cell_count> seen{};
    // By pair of cells (the consonant's, then the vowel's or the other's):
    // syllables that use both, those whose source keeps them apart, and the
    // most used of those.
    struct Pair {
        std::size_t users = 0, apart = 0, example = none;
    };
    std::vector<Pair> pairs(cell_count * cell_count);
    for (std::size_t s = 0; s < composition::syllable_count; ++s) {
        if (!source.present[s]) continue;
        const SyllableCells cells = syllable_cells(s);
        const bitmap::Bits glyph = bitmap::bits_of(source.glyphs[s]);
        bitmap::Bits composed;
        for (std::size_t k = 0; k < cells.cell_count; ++k) composed |= drawn[cells.cells[k]];
        const bool differs = composed != glyph;
        // Each part of the source's glyph goes to the cell whose drawing,
        // grown by a pixel (a stroke moved by one is the same stroke),
        // covers most of it; the first of those where two cover as much.
        std::array<bitmap::Bits, 3> own{};
        bitmap::for_each_part(glyph, [&](const bitmap::Bits& part) {
            std::size_t best = 0;
            int most = 0;
            for (std::size_t k = 0; k < cells.cell_count; ++k) {
                const int covered = (part & bitmap::grow(drawn[cells.cells[k]])).count();
                if (covered > most) most = covered, best = k;
            }
            if (most > 0) own[best] |= part;
        });
        for (std::size_t k = 0; k < cells.cell_count; ++k) {
            const std::size_t c = cells.cells[k];
            // A jamo whose strokes all join another's is no measure of it.
            if (!drawn[c].any() || !own[k].any()) continue;
            Seen& cell = seen[c];
            const std::size_t loops = bitmap::loop_count(own[k]);
            cell.most_parts = std::max(cell.most_parts, bitmap::part_count(own[k]));
            cell.fewest_loops = std::min(cell.fewest_loops, loops);
            cell.most_loops = std::max(cell.most_loops, loops);
            ++cell.users;
            if (differs && more_used(s, cell.example)) cell.example = s;
        }
        // The vowel with the initial, and with the final.
        for (const std::size_t k : {std::size_t(0), std::size_t(2)}) {
            if (k >= cells.cell_count) continue;
            const bitmap::Bits& a = drawn[cells.cells[k]];
            const bitmap::Bits& b = drawn[cells.cells[1]];
            Pair& pair = pairs[cells.cells[k] * cell_count + cells.cells[1]];
            ++pair.users;
            if (!joins(glyph, glyph & a & ~b, glyph & b & ~a) && (glyph & a & ~b).any() &&
                (glyph & b & ~a).any()) {
                ++pair.apart;
                if (differs && more_used(s, pair.example)) pair.example = s;
            }
        }
    }
    // A cell's part that a syllable's other cells cover is not seen there:
    // a stroke is cut where a syllable shows more of the cell's parts than
    // the source's drawing with the most.
    std::array<std::vector<bitmap::Bits>, cell_count> parts;
    for (std::size_t c = 0; c < cell_count; ++c) parts[c] = bitmap::parts(drawn[c]);
    struct Cut {
        std::size_t by = 0, example = none;
    };
    std::array<Cut, cell_count> cuts{};
    for (std::size_t s = 0; s < composition::syllable_count; ++s) {
        if (!source.present[s]) continue;
        const SyllableCells cells = syllable_cells(s);
        bitmap::Bits composed;
        for (std::size_t k = 0; k < cells.cell_count; ++k) composed |= drawn[cells.cells[k]];
        if (composed == bitmap::bits_of(source.glyphs[s])) continue;
        for (std::size_t k = 0; k < cells.cell_count; ++k) {
            const std::size_t c = cells.cells[k];
            if (seen[c].example == none || parts[c].size() <= seen[c].most_parts) continue;
            bitmap::Bits others;
            for (std::size_t j = 0; j < cells.cell_count; ++j)
                if (j != k) others |= drawn[cells.cells[j]];
            std::size_t shown = 0;
            for (const bitmap::Bits& part : parts[c]) shown += (part & ~others).any() ? 1 : 0;
            if (shown <= seen[c].most_parts) continue;
            Cut& cut = cuts[c];
            const std::size_t by = shown - seen[c].most_parts;
            if (by > cut.by || (by == cut.by && more_used(s, cut.example))) cut = {by, s};
        }
    }
    std::vector<StructureDefect> found;
    for (std::size_t c = 0; c < cell_count; ++c) {
        const Seen& cell = seen[c];
        if (cell.example == none) continue;
        const std::size_t loops = bitmap::loop_count(drawn[c]);
        if (cuts[c].by > 0) found.push_back({c, Defect::cut, cuts[c].by, 0, cuts[c].example});
        if (loops < cell.fewest_loops)
            found.push_back({c, Defect::loop_opened, cell.fewest_loops - loops, 0, cell.example});
        if (loops > cell.most_loops)
            found.push_back({c, Defect::loop_closed, loops - cell.most_loops, 0, cell.example});
        for (std::size_t v = 0; v < cell_count; ++v) {
            const Pair& pair = pairs[c * cell_count + v];
            if (pair.example == none || pair.apart < pair.users) continue;
            const bitmap::Bits& a = drawn[c];
            const bitmap::Bits& b = drawn[v];
            if (joins(a | b, a & ~b, b & ~a))
                found.push_back({c, Defect::gap_filled, 0, v, pair.example});
        }
    }
    return found;
}

}  // namespace font_fit
