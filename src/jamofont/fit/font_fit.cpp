// The fit of an 8x4x4 font to a font of precomposed syllables.
//
// Objective.  A made font must redraw the source's syllables, but above all
// each syllable it composes must read as itself, and each cell must be the
// drawing of its own jamo, since the font will compose syllables the source
// never showed (a KS X 1001 font shows 2,350 of the 11,172).  The OR cannot
// tell which cell a pixel belongs to, and a search for fewest wrong pixels
// alone moves ink into the wrong cells, or drops a stroke that the source
// draws a pixel apart from syllable to syllable (no pixel of it is in most
// of them): then the syllables that use the cell read as others.  So the
// fit is built from what the syllables share, and each syllable is then
// charged, in integers, a cost that forgives a stroke moved by one pixel:
//   each differing pixel 1, and each pixel of the source with no ink of the
//   made syllable within one pixel of it, or of ink with no source ink
//   within one pixel, `far_weight` more (a chamfer distance, cut at one);
// a syllable drawn exactly earns `exact_worth`.  Constraints: no cell holds
// a speck (an 8-connected part of one or two pixels), none a loose part of
// three unless the source draws its syllables with a part that small there
// (in one in four of them, give or take a pixel), and no cell is empty
// whose jamo the source draws.
//
// Method.
//   1. Taking apart: what a vowel-and-final context shares under the
//      different initials is the vowel's and the final's (with what three
//      in four of them hold next to that: a stroke some initials draw a
//      pixel longer), the rest of each syllable its initial's; what a vowel shares under the finals is the
//      vowel's.  A context under fewer than three other initials (a
//      KS X 1001 font has many) shares their ink too; there, the initials are
//      the majority drawn from the contexts that are known, and the context
//      what lies clear of them.  Each cell is the majority of its parts.
//   2. A source that some font draws exactly (the export of a font) gets,
//      from there, a font that draws it exactly, specks and all; the rest
//      is for the other sources.
//   3. Refinement: each cell in turn becomes whichever candidate (what one of
//      its syllables leaves for it, or the majority of those) draws most
//      of its syllables exactly, then at least cost, then with least ink:
//      the medoid of its real drawings under the cost above.  A candidate
//      with a part that may not stay is none: its stroke, cut from what
//      held it, would be dropped later.
//   4. Tidying: specks that touch a neighbouring jamo's stroke in most
//      syllables are dropped.
//   5. Local search, with the cost and constraints above: one pixel
//      flipped, two neighbouring pixels flipped, one part taken away, or a
//      piece added (a part of what a syllable lacks there, with the ink
//      around it that joins it to a stroke: the stem of ㅜ or ㅛ under a bar
//      that the initial's cell draws, which pixel by pixel would be a speck
//      on the way); a cell is tried again once a cell it shares a syllable
//      with changed.  No pixel or pair may cut one of a cell's strokes,
//      join two or open a loop: leave it more 8-connected parts than it
//      has and than the real drawing of step 3 had, fewer than both, or
//      fewer loops than both (a piece may stand apart, as it joins another
//      cell's stroke in its syllables, or join two, as it mends a stroke
//      the cell lacks).  Each costs few pixels where the source draws a
//      stroke a pixel apart from syllable to syllable, but a reader sees
//      another jamo: ㅁ opened on one side is ㄷ.  A cell
//      with a syllable in a context under few initials takes no pixel that
//      step 1 gave to another jamo in all of its syllables: there the OR
//      says least about whose a pixel is.  Parts that may not stay
//      then go; a cell left empty takes what its syllables leave it, their
//      majority, what they share, what their other cells draw of most of
//      them (the jamo as those draw it) or the same jamo of the nearest
//      set; the search runs again, and what may not stay goes unless it is
//      all a cell has.
//   6. Mending: a syllable nearer another's source glyph than its own (the
//      measure of legibility.hpp) has a cell it uses given a part of what
//      it lacks that grows one of the cell's strokes (a stroke apart may be
//      another jamo's), or ink its glyph lacks taken away (opening no
//      loop, as in 5), when that leaves fewer of the cell's syllables
//      reading as others, each worth `reading_worth` wrong pixels, at a
//      smaller cost.
//   In 5 and 6 a syllable counts by its use in Korean text
//   (syllable_use.hpp), so the pixels go where a reader meets them; the
//   medoids of 3 are the real drawings of all syllables alike (weighed
//   there, they drew the rare ones worse, and the syllables the source
//   lacks).
//   7. Cells that no syllable shows are drawn as the same jamo in the set
//      nearest their own, moved by a pixel where the two sets draw their
//      other jamo a pixel apart, judged on the jamo of about the same width
//      that both sets show: a set may place wide jamo (compound finals)
//      otherwise than narrow ones.
// With a reader (`import --read-with`, in font_import.cpp), the fit runs
// again with the syllables that the reader lost weighed more (`lost`), and
// the reader then redraws cells as `redrawings` offers them: as one real
// syllable draws the jamo, in place of the blend.
//
// Everything is integers and fixed orders: the same source gives the same
// bytes on every host.  A bitmap is 256 bits in four words.
#include "jamofont/fit/font_fit.hpp"
#include "jamofont/model/bitmap.hpp"
#include "jamofont/fit/legibility.hpp"
#include "jamofont/fit/syllable_use.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace font_fit {
namespace {

using font_layout::final_cells;
using font_layout::final_sets;
using font_layout::initial_cells;
using font_layout::initial_sets;
using font_layout::vowel_cells;
using font_layout::vowel_sets;
using composition::syllable_count;

using bitmap::Bits;
using bitmap::bits_of;
using bitmap::full;
using bitmap::glyph_of;
using bitmap::grow;
using bitmap::loop_count;
using bitmap::part_count;
using bitmap::reached;
using bitmap::shifted;
using bitmap::width_of;

// A cell's strokes as a reader tells them apart: its 8-connected parts and
// its loops.
struct Strokes {
    std::size_t parts, loops;
};
Strokes strokes_of(const Bits& x) { return {part_count(x), loop_count(x)}; }

// A speck: an 8-connected part of one or two pixels, which no cell holds.
// A loose part: one of three pixels, which a cell holds only where the
// source draws its syllables with a part that small there.
constexpr int speck_size = 2, loose_size = 3;

// Whether a part may stay in a cell whose loose parts must lie in `allowed`.
bool may_stay(const Bits& part, const Bits& allowed)
{
    const int size = part.count();
    return size > loose_size || (size > speck_size && !(part & ~allowed).any());
}

// A part of `x` that may not stay.
bool has_loose_part(const Bits& x, const Bits& allowed)
{
    for (Bits rest = x; rest.any();) {
        const Bits part = reached(rest.lowest(), rest, grow);
        if (!may_stay(part, allowed)) return true;
        rest &= ~part;
    }
    return false;
}

Bits without_loose_parts(const Bits& x, const Bits& allowed)
{
    Bits clean;
    for (const Bits& part : bitmap::parts(x))
        if (may_stay(part, allowed)) clean |= part;
    return clean;
}

// The loose parts of a bitmap together.
Bits loose_parts(const Bits& x)
{
    Bits loose;
    for (const Bits& part : bitmap::parts(x))
        if (part.count() <= loose_size) loose |= part;
    return loose;
}

// Pixels set in more than half of the bitmaps.
class Majority {
public:
    void add(const Bits& x)
    {
        ++n_;
        for (int i = 0; i < 256; ++i) counts_[i] += x.test(i) ? 1 : 0;
    }
    Bits result() const
    {
        Bits b;
        for (int i = 0; i < 256; ++i)
            if (2 * counts_[i] > n_) b.flip(i);
        return b;
    }

private:
    std::array<std::uint32_t, 256> counts_{};
public:
    std::uint32_t size() const { return n_; }
private:
    std::uint32_t n_ = 0;
};

// The 344 cells, numbered group by group, set by set, in the font's order.
constexpr std::size_t vowel_base = initial_sets * initial_cells;         // 152
constexpr std::size_t final_base = vowel_base + vowel_sets * vowel_cells;  // 236
static_assert(cell_count == final_base + final_sets * final_cells);
// A vowel-and-final context under fewer other initials than this is not
// taken apart by what they share.
constexpr std::size_t sparse_context = 3;
// What a pixel far from the source's ink costs more than a wrong one, and
// what a syllable drawn exactly is worth in wrong pixels.
constexpr long far_weight = 3, exact_worth = 8;
// What a syllable that no longer reads as another is worth in wrong pixels.
constexpr long reading_worth = 24;
constexpr std::size_t kiyeok = font_layout::initial_kiyeok, khieukh = font_layout::initial_khieukh;

struct Group {
    std::size_t base, sets, cells;
};
constexpr Group groups[] = {{0, initial_sets, initial_cells},
                            {vowel_base, vowel_sets, vowel_cells},
                            {final_base, final_sets, final_cells}};

std::size_t group_of(std::size_t cell) { return cell < vowel_base ? 0 : cell < final_base ? 1 : 2; }

struct Syllable {
    std::size_t initial, vowel, final_consonant;  // final 0 for none
    std::array<std::size_t, 3> cells;             // initial, vowel and final cells
    std::size_t cell_count;                       // 2 or 3
};

Syllable syllable_of(std::size_t index)
{
    Syllable s;
    const composition::Jamo jamo = composition::jamo_of(index);
    s.initial = jamo.initial, s.vowel = jamo.vowel, s.final_consonant = jamo.final_consonant;
    const font_layout::SetChoice sets =
        font_layout::choose_sets(s.initial, s.vowel, s.final_consonant != 0);
    s.cells = {sets.initial_set * initial_cells + s.initial,
               vowel_base + sets.vowel_set * vowel_cells + s.vowel,
               final_base + sets.final_set * final_cells + (s.final_consonant ? s.final_consonant - 1 : 0)};
    s.cell_count = s.final_consonant ? 3 : 2;
    return s;
}

// What a candidate cell gives its syllables, the greater the better.
struct Score {
    std::size_t exact;
    long wrong, ink;  // negated
    friend auto operator<=>(const Score&, const Score&) = default;
};

class Fitter {
public:
    Fitter(const syllable_font::SyllableFont& source, std::span<const unsigned> lost)
    {
        for (std::size_t n = 0; n < syllable_count; ++n) {
            if (!source.present[n]) continue;
            shown_.push_back(n);
            info_[n] = syllable_of(n);
            want_[n] = bits_of(source.glyphs[n]);
            weight_[n] = long(syllable_use::weight(n));
            // At most 200 times lost, to keep every cost well within 31 bits.
            if (n < lost.size())
                weight_[n] = weight_[n] * (20 + lost_weight * std::min(long(lost[n]), 200L)) / 20;
            grown_want_[n] = grow(want_[n]);
            for (std::size_t k = 0; k < info_[n].cell_count; ++k)
                users_[info_[n].cells[k]].push_back(n);
        }
        // Where a cell may hold a loose part: where one in four or more of
        // its syllables has one in the source, give or take a pixel.
        for (std::size_t c = 0; c < cell_count; ++c) {
            std::array<std::uint32_t, 256> near_loose{};
            for (const std::size_t n : users_[c]) grow(loose_parts(want_[n])).for_each([&](int i) { ++near_loose[i]; });
            for (int i = 0; i < 256; ++i)
                if (near_loose[i] && 4 * near_loose[i] >= users_[c].size()) loose_ink_[c].flip(i);
        }
    }

    // What a syllable drawn as `got` costs: each pixel wrong, and more for
    // each pixel of the source with no ink within a pixel of it (a stroke
    // lost, where one moved by a pixel costs only its pixels) and for each
    // of ink with no source ink within a pixel (a stroke where none is).
    // The two kinds of far pixel lie apart (one where only the source has
    // ink, the other where only `got` has), so one count takes both.
    long cost(std::size_t n, const Bits& got) const
    {
        const int far = ((want_[n] & ~grow(got)) | (got & ~grown_want_[n])).count();
        return long(far_weight * far + (got ^ want_[n]).count());
    }

    Bits drawn(std::size_t n) const
    {
        const Syllable& s = info_[n];
        Bits b = cell_[s.cells[0]] | cell_[s.cells[1]];
        if (s.cell_count == 3) b |= cell_[s.cells[2]];
        return b;
    }
    Bits drawn_without(std::size_t n, std::size_t cell) const
    {
        const Syllable& s = info_[n];
        Bits b;
        for (std::size_t k = 0; k < s.cell_count; ++k)
            if (s.cells[k] != cell) b |= cell_[s.cells[k]];
        return b;
    }

    void take_apart();
    void refine();
    void tidy();
    void search();
    void keep_strokes();
    bool changes_strokes(std::size_t c, const Strokes& now, const Bits& next) const;
    bool opens_loop(std::size_t c, std::size_t loops_now, const Bits& next) const;
    void mend_misreadings();
    void drop_specks(bool keep_every_jamo);
    void keep_every_jamo();
    std::array<Bits, cell_count> largest_font() const;
    bool exact_font_exists() const;
    void make_exact();
    struct Nearest {
        std::size_t set;  // the group's count of sets when no other set draws the jamo
        Bits drawing;     // that set's drawing of it, moved as the sets differ
    };
    Nearest nearest_set(std::size_t g, std::size_t set, std::size_t jamo, int reach) const;
    std::vector<FilledInCell> fill_in();
    Fit result() const;
    void load(const font_layout::CompactFont& glyphs);
    std::vector<Bits> redrawings_of(std::size_t c, std::span<const std::size_t> syllables) const;

private:
    Bits own(std::size_t cell, std::size_t n) const
    {
        return group_of(cell) == 0 ? initial_part_[n] : want_[n] & ~initial_part_[n];
    }

    std::vector<std::size_t> shown_;
    std::array<Syllable, syllable_count> info_{};
    std::array<Bits, syllable_count> want_{}, grown_want_{}, initial_part_{};
    std::array<long, syllable_count> weight_{};
    std::array<Bits, cell_count> loose_ink_{};
    // Cells with a syllable in a context under few initials.
    std::array<bool, cell_count> sparse_{};
    std::array<std::vector<std::size_t>, cell_count> users_;
    std::array<Bits, cell_count> cell_{};
    // Each cell's strokes as the refinement drew it, one real drawing.
    std::array<Strokes, cell_count> drawn_strokes_{};
};

// A first estimate of every jamo's part in every syllable.  What a vowel and
// final have in common under the other initials is theirs; ㄱ and ㅋ take
// vowels of their own, usually a pixel off, so their initial is what lies
// clear of that.  The vowel is what that has in common under all finals.
void Fitter::take_apart()
{
    constexpr std::size_t contexts = vowel_cells * (final_cells + 1);
    const auto context_of = [&](std::size_t n) {
        return info_[n].vowel * (final_cells + 1) + info_[n].final_consonant;
    };
    const auto own_vowel = [&](std::size_t n) {
        return info_[n].initial != kiyeok && info_[n].initial != khieukh;
    };
    std::array<Bits, contexts> rest;
    std::array<std::size_t, contexts> under{};
    rest.fill(full);
    for (const std::size_t n : shown_)
        if (own_vowel(n)) rest[context_of(n)] &= want_[n], ++under[context_of(n)];
    const auto known = [&](std::size_t context) { return under[context] >= sparse_context; };
    // A stroke of the vowel or final that some initials draw a pixel
    // longer or shorter is still theirs: what three in four of a known
    // context's syllables hold, where it touches what all of them hold.
    {
        const auto counts = std::make_unique<std::array<std::array<std::uint16_t, 256>, contexts>>();
        for (const std::size_t n : shown_)
            if (own_vowel(n)) want_[n].for_each([&](int i) { ++(*counts)[context_of(n)][std::size_t(i)]; });
        for (std::size_t i = 0; i < contexts; ++i) {
            if (!known(i)) continue;
            Bits most;
            for (int p = 0; p < 256; ++p)
                if (4 * std::size_t((*counts)[i][std::size_t(p)]) >= 3 * under[i]) most.flip(p);
            rest[i] |= most & grow(rest[i]);
        }
    }
    for (const std::size_t n : shown_) {
        const Bits& context = rest[context_of(n)];
        initial_part_[n] = want_[n] & ~(own_vowel(n) ? context : grow(context));
    }
    for (std::size_t c = 0; c < vowel_base; ++c) {
        Majority m, all;
        for (const std::size_t n : users_[c]) {
            if (known(context_of(n))) m.add(initial_part_[n]);
            all.add(initial_part_[n]);
        }
        cell_[c] = m.size() ? m.result() : all.result();
    }
    // A context under few initials shares their ink too: there, the
    // initials are what the others drew, and the rest what lies clear of them.
    std::array<Bits, contexts> sparse;
    sparse.fill(full);
    for (const std::size_t n : shown_) {
        if (known(context_of(n))) continue;
        for (std::size_t k = 0; k < info_[n].cell_count; ++k) sparse_[info_[n].cells[k]] = true;
        initial_part_[n] = want_[n] & cell_[info_[n].cells[0]];
        if (own_vowel(n)) sparse[context_of(n)] &= want_[n] & ~initial_part_[n];
    }
    for (std::size_t i = 0; i < contexts; ++i)
        if (under[i] && !known(i)) rest[i] = sparse[i];
    std::array<Bits, vowel_cells> vowel;
    vowel.fill(full);
    for (std::size_t v = 0; v < vowel_cells; ++v)
        for (std::size_t t = 1; t <= final_cells; ++t) vowel[v] &= rest[v * (final_cells + 1) + t];
    for (std::size_t c = final_base; c < cell_count; ++c) {
        Majority m;
        for (const std::size_t n : users_[c]) m.add(rest[context_of(n)] & ~vowel[info_[n].vowel]);
        cell_[c] = m.result();
    }
    for (std::size_t c = vowel_base; c < final_base; ++c) {
        Majority m;
        for (const std::size_t n : users_[c]) m.add(want_[n] & ~drawn_without(n, c));
        cell_[c] = m.result();
    }
}

// Each cell in turn redrawn as whichever candidate draws most of its
// syllables exactly, then with fewest wrong pixels, then with least ink:
// what one of its syllables leaves for it, or the majority of those.
void Fitter::refine()
{
    std::vector<Bits> want, got, candidates;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t c = 0; c < cell_count; ++c) {
            const std::vector<std::size_t>& users = users_[c];
            if (users.empty()) continue;
            want.clear(), got.clear(), candidates.clear();
            Majority m;
            for (const std::size_t n : users) {
                want.push_back(want_[n]);
                got.push_back(drawn_without(n, c));
                candidates.push_back(want.back() & ~got.back() & own(c, n));
                m.add(candidates.back());
            }
            candidates.push_back(m.result());
            // Only candidates that leave no part that may not stay: a
            // stroke cut from what holds it (a stem whose bar another cell
            // draws) would be dropped later, and its jamo with it.
            std::erase_if(candidates, [&](const Bits& x) { return has_loose_part(x, loose_ink_[c]); });
            if (candidates.empty()) continue;
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            const auto score_of = [&](const Bits& x) {
                Score score{0, 0, -x.count()};
                for (std::size_t i = 0; i < want.size(); ++i) {
                    const long wrong = cost(users[i], got[i] | x);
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
            // Only a better cell replaces one, so that the passes end.
            if (best != cell_[c] && best_score > score_of(cell_[c])) {
                cell_[c] = best;
                changed = true;
            }
        }
    }
}

// Specks dropped where they belong to a neighbouring jamo's stroke.
void Fitter::tidy()
{
    for (std::size_t c = 0; c < cell_count; ++c) {
        const std::vector<std::size_t>& users = users_[c];
        for (const Bits& part : bitmap::parts(cell_[c])) {
            if (may_stay(part, loose_ink_[c])) continue;
            std::size_t touching = 0;
            for (const std::size_t n : users)
                touching += (grow(part) & drawn_without(n, c) & ~part).any() ? 1 : 0;
            if (2 * touching > users.size() && cell_[c] != part) cell_[c] &= ~part;
        }
    }
}

// The strokes each cell has now, which the search's pixels keep.
void Fitter::keep_strokes()
{
    for (std::size_t c = 0; c < cell_count; ++c) drawn_strokes_[c] = strokes_of(cell_[c]);
}

// Whether a cell whose strokes are `now`, drawn as `next`, has them
// changed: one cut in two (more parts than it had as drawn and than it
// has), two joined (fewer than both), or a loop opened (fewer loops than
// both).  Only ink taken away can cut one or open one (ink added apart is
// a speck, which no cell holds), only ink added join two.  Each costs few
// pixels where the source draws a stroke a pixel apart from syllable to
// syllable, but the reader sees another jamo: two strokes where there was
// one, one where there were two, ㄷ or ㄴ where there was ㅁ.
bool Fitter::changes_strokes(std::size_t c, const Strokes& now, const Bits& next) const
{
    const std::size_t parts = part_count(next);
    const bool cuts = parts > drawn_strokes_[c].parts && parts > now.parts && (cell_[c] & ~next).any();
    const bool joins = parts < drawn_strokes_[c].parts && parts < now.parts && (next & ~cell_[c]).any();
    return cuts || joins || opens_loop(c, now.loops, next);
}
bool Fitter::opens_loop(std::size_t c, std::size_t loops_now, const Bits& next) const
{
    if (!(cell_[c] & ~next).any()) return false;
    const std::size_t loops = loop_count(next);
    return loops < drawn_strokes_[c].loops && loops < loops_now;
}

// Changes to one cell at a time, kept while they gain: a syllable drawn
// exactly is worth `exact_worth`, less the cost of every syllable (wrong
// pixels, and far ones dearer), leaving no loose part and no empty cell:
// one pixel flipped, two neighbouring pixels flipped (a stroke grown or cut
// by two, which one pixel alone could not do without leaving a loose part
// for a while), or one part of the cell taken away; no pixel or pair cuts
// a stroke, joins two or opens a loop.  Pixels are tried where they touch the cell's ink
// or a syllable's ink that its other cells leave undrawn.
void Fitter::search()
{
    std::array<long, 256> gain_pixels;
    std::array<long, 256> drawn_by_others, free_fault;
    std::array<long, 256> far_lacking, near_ink, drawn_exact, one_fault;
    std::vector<Bits> got, pieces;
    std::vector<long> before;
    const auto gain_of = [&](std::size_t c, const Bits& change) {
        long gain = 0;
        const Bits next = cell_[c] ^ change;
        for (std::size_t u = 0; u < got.size(); ++u) {
            if (!(change & ~got[u]).any()) continue;
            const long after = cost(users_[c][u], got[u] | next);
            gain += weight_[users_[c][u]] *
                    (before[u] - after + exact_worth * ((after == 0) - (before[u] == 0)));
        }
        return gain;
    };
    // A cell is tried again once a cell that shares a syllable with it changed.
    std::array<bool, cell_count> stale;
    stale.fill(true);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t c = 0; c < cell_count; ++c) {
            if (users_[c].empty() || !stale[c]) continue;
            stale[c] = false;
            for (;;) {
                got.clear(), before.clear();
                // By pixel, for the pairs: users whose other cells draw it,
                // and users that lack or have too much of it while it is free.
                drawn_by_others.fill(0), free_fault.fill(0);
                // And for a pixel added: the users whose source pixel there
                // has no ink within a pixel, those whose other cells or
                // source put ink within a pixel of it, those drawn exactly
                // with it drawn by others, and those for which it is the one
                // fault.
                far_lacking.fill(0), near_ink.fill(0), drawn_exact.fill(0), one_fault.fill(0);
                long exact_users = 0, users = 0;
                Bits reach = grow(cell_[c]);
                for (const std::size_t n : users_[c]) {
                    got.push_back(drawn_without(n, c));
                    const Bits drawn_now = got.back() | cell_[c];
                    before.push_back(cost(n, drawn_now));
                    const Bits err = drawn_now ^ want_[n];
                    const bool exact = before.back() == 0;
                    const long w = weight_[n];
                    users += w;
                    exact_users += exact ? w : 0;
                    got.back().for_each([&](int i) {
                        drawn_by_others[i] += w;
                        if (exact) drawn_exact[i] += w;
                    });
                    (err & ~got.back()).for_each([&](int i) { free_fault[i] += w; });
                    if (err.count() == 1) (err & ~got.back()).for_each([&](int i) { one_fault[i] += w; });
                    (want_[n] & ~grow(drawn_now)).for_each([&](int i) { far_lacking[i] += w; });
                    (got.back() | grown_want_[n]).for_each([&](int i) { near_ink[i] += w; });
                    reach |= want_[n] & ~got.back();
                }
                for (int i = 0; i < 256; ++i)
                    gain_pixels[i] = 2 * free_fault[i] - (users - drawn_by_others[i]);
                long best_gain = 0;
                Bits best_change;
                // Where the taking apart rested on few initials, the cell
                // takes no pixel that it gave none of the cell's syllables.
                Bits allowed = full;
                if (sparse_[c]) {
                    allowed = Bits{};
                    for (const std::size_t n : users_[c]) allowed |= own(c, n);
                }
                const std::vector<Bits> cell_parts = bitmap::parts(cell_[c]);
                const Strokes strokes_now{cell_parts.size(), loop_count(cell_[c])};
                // A piece may stand apart in the cell (in its syllables it
                // joins another cell's stroke) or join two of its strokes
                // (it mends one the cell lacks).
                const auto consider = [&](const Bits& change, bool is_piece = false) {
                    if ((change & ~cell_[c] & ~allowed).any()) return;
                    const Bits next = cell_[c] ^ change;
                    if (!next.any()) return;
                    const long g = gain_of(c, change);
                    if (g <= best_gain || has_loose_part(next, loose_ink_[c]) ||
                        (!is_piece && changes_strokes(c, strokes_now, next)))
                        return;
                    best_gain = g, best_change = change;
                };
                // A pixel added gains what the counts say: no syllable needs
                // to be drawn for it.  One taken away is drawn.
                reach.for_each([&](int i) {
                    Bits change;
                    change.flip(i);
                    if (cell_[c].test(i)) return consider(change);
                    if (!allowed.test(i)) return;
                    const int x = i % 16, y = i / 16;
                    long covered = 0;
                    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, 15); ++ny)
                        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, 15); ++nx)
                            covered += far_lacking[std::size_t(ny * 16 + nx)];
                    const long g = gain_pixels[i] + far_weight * (covered - (users - near_ink[i])) +
                                   exact_worth * (one_fault[i] - (exact_users - drawn_exact[i]));
                    if (g <= best_gain || has_loose_part(cell_[c] ^ change, loose_ink_[c]) ||
                        changes_strokes(c, strokes_now, cell_[c] ^ change))
                        return;
                    best_gain = g, best_change = change;
                });
                // Pairs, right and down and both diagonals, whose pixels
                // together promise fewer wrong pixels.
                for (int i = 0; i < 256; ++i) {
                    const int x = i % 16, y = i / 16;
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {-1, 1}}) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || nx > 15 || ny > 15) continue;
                        const int j = ny * 16 + nx;
                        if (gain_pixels[i] + gain_pixels[j] <= 0) continue;
                        Bits change;
                        change.flip(i), change.flip(j);
                        consider(change);
                    }
                }
                for (const Bits& part : cell_parts) consider(part);
                // Pieces: each part of the ink a syllable lacks that the
                // first estimate gave this cell's jamo, with the syllable's
                // ink around it that joins it to a stroke (a stem under a
                // bar another cell draws), added at once: pixel by pixel it
                // would be a speck on the way.
                pieces.clear();
                for (std::size_t u = 0; u < got.size(); ++u) {
                    const std::size_t n = users_[c][u];
                    const Bits lacking = want_[n] & ~got[u] & ~cell_[c] & own(c, n);
                    if (!lacking.any()) continue;
                    for (const Bits& part : bitmap::parts(lacking))
                        pieces.push_back((part | (grow(part) & want_[n])) & ~cell_[c]);
                }
                std::sort(pieces.begin(), pieces.end());
                pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
                for (const Bits& piece : pieces) consider(piece, true);
                if (!best_change.any()) break;
                cell_[c] ^= best_change;
                changed = true;
                for (const std::size_t n : users_[c])
                    for (std::size_t k = 0; k < info_[n].cell_count; ++k)
                        if (info_[n].cells[k] != c) stale[info_[n].cells[k]] = true;
            }
        }
    }
}

// Syllables that may read as another, mended: where a composed syllable is
// nearer another's source glyph (one that differs from it in one jamo) than
// its own, a cell it uses is given a piece of what it lacks of its own glyph
// that grows one of the cell's strokes, or loses ink its glyph lacks, when
// that leaves fewer of the cell's syllables (by use) reading as others at a
// cost in pixels below their worth.
void Fitter::mend_misreadings()
{
    using legibility::Shape;
    std::vector<Shape> shapes(syllable_count);
    for (const std::size_t n : shown_) shapes[n] = legibility::shape_of(want_[n]);
    // The syllables the source shows that differ from each in one jamo.
    std::vector<char> is_shown(syllable_count);
    for (const std::size_t n : shown_) is_shown[n] = 1;
    std::vector<std::vector<std::size_t>> neighbours(syllable_count);
    for (const std::size_t n : shown_)
        legibility::for_each_one_jamo_apart(n, [&](std::size_t m) {
            if (is_shown[m]) neighbours[n].push_back(m);
        });
    // Whether a syllable drawn as `got` is nearer a neighbour's source glyph
    // than its own, the report's measure.
    const auto misread = [&](std::size_t n, const Bits& got) {
        if (got == want_[n]) return false;
        const Shape shape = legibility::shape_of(got);
        const std::size_t own = legibility::distance(shape, shapes[n]);
        for (const std::size_t m : neighbours[n]) {
            const std::size_t there = legibility::one_way(shape, shapes[m]);
            if (there < own && there + legibility::one_way(shapes[m], shape) < own) return true;
        }
        return false;
    };
    // Each syllable's state, kept until one of its cells changes.
    std::vector<char> read_wrong(syllable_count), known(syllable_count);
    const auto misread_now = [&](std::size_t n) {
        if (!known[n]) read_wrong[n] = misread(n, drawn(n)), known[n] = 1;
        return read_wrong[n] != 0;
    };
    std::vector<Bits> changes, others;
    std::vector<long> cost_now, could_gain;
    // A cell is tried again once a cell that shares a syllable with it changed.
    std::array<bool, cell_count> stale;
    stale.fill(true);
    for (int pass = 0; pass < 3; ++pass) {
        bool changed = false;
        for (std::size_t c = 0; c < cell_count; ++c) {
            if (!stale[c]) continue;
            stale[c] = false;
            const std::vector<std::size_t>& users = users_[c];
            changes.clear(), others.clear(), cost_now.clear();
            // A user's cost: its wrong pixels, less what exact is worth.
            const auto cost_of = [&](std::size_t n, const Bits& got) {
                const long wrong = cost(n, got);
                return weight_[n] * (wrong - exact_worth * (wrong == 0));
            };
            bool any_misread = false;
            for (const std::size_t n : users) {
                others.push_back(drawn_without(n, c));
                const Bits got = others.back() | cell_[c];
                cost_now.push_back(cost_of(n, got));
                if (!misread_now(n)) continue;
                any_misread = true;
                const Bits extra = cell_[c] & ~want_[n] & ~others.back();
                if (extra.any()) changes.push_back(extra);
                for (const Bits& part : bitmap::parts(extra)) changes.push_back(part);
                const Bits lacking = want_[n] & ~got;
                // Only a piece that grows one of the cell's strokes: a
                // stroke apart from them may be another jamo's, which this
                // cell would then draw in the syllables the source lacks.
                for (const Bits& part : bitmap::parts(lacking)) {
                    const Bits piece = (part | (grow(part) & want_[n] & ~others.back())) & ~cell_[c];
                    if ((grow(piece) & cell_[c]).any()) changes.push_back(piece);
                }
            }
            if (!any_misread) continue;
            // What the users from each on could gain at most, and what
            // their readings mended would be worth.
            could_gain.assign(users.size() + 1, 0);
            long mendable = 0;
            for (std::size_t u = users.size(); u-- > 0;) {
                const std::size_t n = users[u];
                could_gain[u] = could_gain[u + 1] + cost_now[u] + weight_[n] * exact_worth;
                if (read_wrong[n]) mendable += weight_[n] * reading_worth;
            }
            std::sort(changes.begin(), changes.end());
            changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
            long best_gain = 0;
            Bits best = cell_[c];
            const std::size_t loops_now = loop_count(cell_[c]);
            for (const Bits& change : changes) {
                if (!change.any()) continue;
                const Bits next = cell_[c] ^ change;
                // Ink taken away may not open a loop, as in the search.
                if (!next.any() || has_loose_part(next, loose_ink_[c]) || opens_loop(c, loops_now, next))
                    continue;
                // The pixels first, while what is left could still win (a
                // user gains at most its cost and what exact is worth);
                // then the readings.
                long gain = 0, could_mend = mendable;
                bool beaten = false;
                for (std::size_t u = 0; u < users.size() && !beaten; ++u) {
                    if (!(change & ~others[u]).any()) continue;
                    gain += cost_now[u] - cost_of(users[u], others[u] | next);
                    beaten = gain + could_gain[u + 1] + could_mend <= best_gain;
                }
                if (beaten || gain + could_mend <= best_gain) continue;
                for (std::size_t u = 0; u < users.size() && gain + could_mend > best_gain; ++u) {
                    if (!(change & ~others[u]).any()) continue;
                    const std::size_t n = users[u];
                    const bool wrong_after = misread(n, others[u] | next);
                    if (read_wrong[n]) could_mend -= weight_[n] * reading_worth;
                    gain += weight_[n] * reading_worth * (long(read_wrong[n] != 0) - long(wrong_after));
                }
                if (gain > best_gain) best_gain = gain, best = next;
            }
            if (best == cell_[c]) continue;
            cell_[c] = best, changed = true;
            for (const std::size_t n : users) {
                known[n] = 0;
                for (std::size_t k = 0; k < info_[n].cell_count; ++k) stale[info_[n].cells[k]] = true;
            }
        }
        if (!changed) break;
    }
}

// Whatever parts may not stay and the search could not take away at a gain
// go anyway.
void Fitter::drop_specks(bool keep_every_jamo)
{
    for (std::size_t c = 0; c < cell_count; ++c) {
        const Bits clean = without_loose_parts(cell_[c], loose_ink_[c]);
        // Once every jamo has ink again, none is emptied for it.
        if (clean.any() || !keep_every_jamo) cell_[c] = clean;
    }
}

// A jamo the source draws with ink keeps some: a cell left empty, its ink
// all drawn by its neighbours, takes what its syllables leave it, else the
// majority of its part of them, else what they all share, else what their
// other cells draw of most of them (the jamo as those cells draw it, which
// costs its syllables nothing), else the same jamo in the nearest set,
// whose cell may hold another jamo's stroke that two syllables share there
// (ㄱ's and ㅋ's, in the vowel cells only they use).
void Fitter::keep_every_jamo()
{
    for (std::size_t c = 0; c < cell_count; ++c) {
        if (cell_[c].any() || users_[c].empty()) continue;
        Majority leftovers, parts, drawn_by_others;
        Bits shared = full;
        for (const std::size_t n : users_[c]) {
            const Bits others = drawn_without(n, c);
            leftovers.add(want_[n] & ~others);
            drawn_by_others.add(want_[n] & others);
            parts.add(want_[n] & own(c, n));
            shared &= want_[n];
        }
        const std::size_t g = group_of(c), set = (c - groups[g].base) / groups[g].cells,
                          jamo = (c - groups[g].base) % groups[g].cells;
        // Unmoved: the search that follows moves it as its syllables want.
        const Bits nearest = nearest_set(g, set, jamo, 0).drawing;
        // Without specks if it can be; a jamo of two pixels is still drawn.
        const Bits candidates[] = {leftovers.result(), parts.result(), shared,
                                   drawn_by_others.result(), nearest};
        for (const bool clean : {true, false})
            for (const Bits& candidate : candidates)
                if (!cell_[c].any())
                    cell_[c] = clean ? without_loose_parts(candidate, loose_ink_[c]) : candidate;
    }
}

// When some font draws every syllable exactly, so does the largest such
// font: each cell what all its syllables share.  Then the fit is cut down
// to that and given back, pixel by pixel, what syllables still lack, each
// time in the cell that gives it to most of them.  Specks stay, since
// such a source (an exported font) may hold them.
std::array<Bits, cell_count> Fitter::largest_font() const
{
    std::array<Bits, cell_count> largest;
    largest.fill(full);
    for (const std::size_t n : shown_)
        for (std::size_t k = 0; k < info_[n].cell_count; ++k) largest[info_[n].cells[k]] &= want_[n];
    return largest;
}

bool Fitter::exact_font_exists() const
{
    const std::array<Bits, cell_count> largest = largest_font();
    for (const std::size_t n : shown_) {
        const Syllable& s = info_[n];
        Bits most;
        for (std::size_t k = 0; k < s.cell_count; ++k) most |= largest[s.cells[k]];
        if (most != want_[n]) return false;
    }
    return true;
}

void Fitter::make_exact()
{
    const std::array<Bits, cell_count> largest = largest_font();
    for (std::size_t c = 0; c < cell_count; ++c)
        if (!users_[c].empty()) cell_[c] &= largest[c];
    // Pixel by pixel, the syllables that lack it, and the cells that may give it.
    std::vector<std::size_t> lacking;
    std::array<std::size_t, cell_count> gain{};
    for (int i = 0; i < 256; ++i) {
        lacking.clear();
        for (const std::size_t n : shown_)
            if (want_[n].test(i) && !drawn(n).test(i)) lacking.push_back(n);
        while (!lacking.empty()) {
            for (const std::size_t n : lacking)
                for (std::size_t k = 0; k < info_[n].cell_count; ++k)
                    if (largest[info_[n].cells[k]].test(i)) ++gain[info_[n].cells[k]];
            // Among equal gains, a cell whose stroke the pixel touches, so
            // that no speck is made where none need be.
            const auto touches = [&](std::size_t c) { return grow(cell_[c]).test(i); };
            std::size_t best = 0;
            for (std::size_t c = 1; c < cell_count; ++c)
                if (gain[c] > gain[best] || (gain[c] == gain[best] && touches(c) && !touches(best)))
                    best = c;
            if (gain[best] == 0) break;  // cannot be, since some font draws them all
            gain.fill(0);
            cell_[best].flip(i);
            std::erase_if(lacking, [&](std::size_t n) { return drawn(n).test(i); });
        }
    }
    // Specks where the source needs none.  One that other cells draw in
    // every syllable of its own goes; one that is needed is joined to its
    // stroke, or grown, by pixels that all those syllables hold, which no
    // syllable can then have too many of.
    for (std::size_t c = 0; c < cell_count; ++c)
        for (const Bits& part : bitmap::parts(cell_[c])) {
            if (part.count() > 2) continue;
            const bool needed = std::any_of(users_[c].begin(), users_[c].end(), [&](std::size_t n) {
                return (drawn_without(n, c) & part) != part;
            });
            const Bits rest = cell_[c] & ~part;
            // Never the whole cell: its jamo is still drawn.
            if (!needed && rest.any()) {
                cell_[c] = rest;
                continue;
            }
            const Bits free = largest[c] & ~cell_[c];
            const Bits bridge = grow(part) & free & grow(rest);
            if (bridge.any()) {
                cell_[c] |= bridge.lowest();
                continue;
            }
            Bits grown = part;
            while (grown.count() <= 2 && (grow(grown) & free & ~grown).any())
                grown |= (grow(grown) & free & ~grown).lowest();
            if (grown.count() > 2) cell_[c] |= grown;
        }
}

// The set of a cell's group nearest its own that shows its jamo with ink,
// and its drawing moved by up to `reach` pixels each way: the fewest
// differing pixels a jamo over the jamo both sets show, the other set's
// moved alike, then the smaller move, then the set nearest by number, then
// the lower.  Only jamo of about this one's width say how near the sets
// are: a set may place wide jamo (compound finals) otherwise than narrow
// ones.  No move cuts the drawing at the cell's edge.
Fitter::Nearest Fitter::nearest_set(std::size_t g, std::size_t set, std::size_t jamo,
                                    int reach) const
{
    const std::size_t base = groups[g].base, sets = groups[g].sets, cells = groups[g].cells;
    const auto shown = [&](std::size_t s, std::size_t j) {
        return !users_[base + s * cells + j].empty();
    };
    Nearest best{sets, {}};
    std::array<std::size_t, 4> best_key{};
    for (std::size_t other = 0; other < sets; ++other) {
        const Bits& candidate = cell_[base + other * cells + jamo];
        if (other == set || !shown(other, jamo) || !candidate.any()) continue;
        const int width = width_of(candidate);
        std::vector<std::size_t> alike;
        for (std::size_t j = 0; j < cells; ++j)
            if (j != jamo && shown(set, j) && shown(other, j) &&
                std::abs(width_of(cell_[base + other * cells + j]) - width) <= 1)
                alike.push_back(j);
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const Bits moved = shifted(candidate, dx, dy);
                if (moved.count() != candidate.count()) continue;
                std::size_t distance = 0;
                for (const std::size_t j : alike)
                    distance += std::size_t(
                        (cell_[base + set * cells + j] ^ shifted(cell_[base + other * cells + j], dx, dy))
                            .count());
                // In thousandths of a pixel; sets with no such jamo in common come last.
                const std::size_t apart = alike.empty() ? std::numeric_limits<std::size_t>::max()
                                                        : 1000 * distance / alike.size();
                const std::array<std::size_t, 4> key{
                    apart, std::size_t(std::abs(dx) + std::abs(dy)),
                    other > set ? other - set : set - other, other};
                if (best.set == sets || key < best_key) best = {other, moved}, best_key = key;
            }
    }
    return best;
}

// A cell no syllable shows is drawn as the same jamo in the nearest set,
// moved by a pixel where the two sets draw their other jamo a pixel apart:
// only the syllables the source lacks use it, and they are drawn as that
// set draws its jamo.
std::vector<FilledInCell> Fitter::fill_in()
{
    std::vector<FilledInCell> filled;
    for (std::size_t g = 0; g < 3; ++g) {
        const std::size_t base = groups[g].base, sets = groups[g].sets, cells = groups[g].cells;
        for (std::size_t set = 0; set < sets; ++set)
            for (std::size_t jamo = 0; jamo < cells; ++jamo) {
                if (!users_[base + set * cells + jamo].empty()) continue;
                const Nearest from = nearest_set(g, set, jamo, 1);
                if (from.set == sets) continue;  // no set shows this jamo
                cell_[base + set * cells + jamo] = from.drawing;
                filled.push_back({g, set, jamo, from.set});
            }
    }
    return filled;
}

Fit Fitter::result() const
{
    Fit fit;
    fit.syllables = shown_.size();
    for (const std::size_t n : shown_) {
        const int wrong = (drawn(n) ^ want_[n]).count();
        fit.exact += wrong == 0;
        fit.differing_pixels += std::size_t(wrong);
    }
    for (std::size_t c = 0; c < cell_count; ++c) cell_glyph(fit.glyphs, c) = glyph_of(cell_[c]);
    return fit;
}

void Fitter::load(const font_layout::CompactFont& glyphs)
{
    for (std::size_t c = 0; c < cell_count; ++c)
        cell_[c] = bits_of(cell_glyph(glyphs, c));
}

std::vector<Bits> Fitter::redrawings_of(std::size_t c, std::span<const std::size_t> syllables) const
{
    std::vector<Bits> drawings;
    const auto offer = [&](const Bits& x) {
        if (x.any() && x != cell_[c] && !has_loose_part(x, loose_ink_[c]) &&
            std::find(drawings.begin(), drawings.end(), x) == drawings.end())
            drawings.push_back(x);
    };
    for (const std::size_t n : syllables) offer(want_[n] & ~drawn_without(n, c));
    for (const std::size_t n : syllables) offer(want_[n] & cell_[c]);
    return drawings;
}

}  // namespace

Fit fit_font(const syllable_font::SyllableFont& source, std::span<const unsigned> lost)
{
    const auto fitter = std::make_unique<Fitter>(source, lost);
    fitter->take_apart();
    // Refinement and the search are for sources no font draws exactly; the
    // others are made exact at once from the first estimate.
    if (fitter->exact_font_exists()) {
        fitter->make_exact();
    } else {
        fitter->refine();
        fitter->tidy();
        fitter->keep_strokes();
        fitter->search();
        fitter->drop_specks(false);
        fitter->keep_every_jamo();
        fitter->search();
        fitter->drop_specks(true);
        fitter->mend_misreadings();
    }
    std::vector<FilledInCell> filled = fitter->fill_in();
    Fit fit = fitter->result();
    fit.filled_in = std::move(filled);
    return fit;
}

const composition::Glyph& cell_glyph(const font_layout::CompactFont& glyphs, std::size_t c)
{
    return c < vowel_base ? glyphs.initial_consonants[c / initial_cells][c % initial_cells]
           : c < final_base
               ? glyphs.vowels[(c - vowel_base) / vowel_cells][(c - vowel_base) % vowel_cells]
               : glyphs.final_consonants[(c - final_base) / final_cells][(c - final_base) % final_cells];
}
composition::Glyph& cell_glyph(font_layout::CompactFont& glyphs, std::size_t c)
{
    return const_cast<composition::Glyph&>(cell_glyph(std::as_const(glyphs), c));
}

std::vector<std::size_t> cells_of(std::size_t index)
{
    const Syllable s = syllable_of(index);
    return {s.cells.begin(), s.cells.begin() + std::ptrdiff_t(s.cell_count)};
}

std::vector<composition::Glyph> redrawings(const syllable_font::SyllableFont& source,
                                           const font_layout::CompactFont& glyphs,
                                           std::size_t cell,
                                           std::span<const std::size_t> syllables)
{
    const auto fitter = std::make_unique<Fitter>(source, std::span<const unsigned>{});
    fitter->load(glyphs);
    std::vector<composition::Glyph> drawings;
    for (const Bits& x : fitter->redrawings_of(cell, syllables)) drawings.push_back(glyph_of(x));
    return drawings;
}

void count_again(const syllable_font::SyllableFont& source, Fit& fit)
{
    const auto fitter = std::make_unique<Fitter>(source, std::span<const unsigned>{});
    fitter->load(fit.glyphs);
    const Fit counted = fitter->result();
    fit.exact = counted.exact;
    fit.differing_pixels = counted.differing_pixels;
}

}  // namespace font_fit
