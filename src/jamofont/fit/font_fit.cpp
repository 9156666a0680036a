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
//   1. Taking apart (take_apart.cpp): what a vowel-and-final context shares under the
//      different initials is the vowel's and the final's (with what three
//      in four of them hold next to that: a stroke some initials draw a
//      pixel longer), the rest of each syllable its initial's; what a vowel shares under the finals
//      is the vowel's.  A context under fewer than three other initials (a KS X 1001 font has many)
//      shares their ink too; there, the initials are the majority drawn from the contexts that are
//      known, and the context what lies clear of them.  Each cell is the majority of its parts.
//   2. (exact_fit.cpp) A source that some font draws exactly (the export of a font) gets,
//      from there, a font that draws it exactly, specks and all; the rest
//      is for the other sources.
//   3. Refinement (refinement.cpp): each cell in turn becomes whichever candidate (what one of
//      its syllables leaves for it, or the majority of those) draws most
//      of its syllables exactly, then at least cost, then with least ink:
//      the medoid of its real drawings under the cost above.  A candidate
//      with a part that may not stay is none: its stroke, cut from what
//      held it, would be dropped later.
//   4. Tidying: specks that touch a neighbouring jamo's stroke in most
//      syllables are dropped.
//   5. Local search (search.cpp), with the cost and constraints above: one pixel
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
//   6. Mending (mending.cpp): a syllable nearer another's source glyph than its own (the
//      measure of legibility.hpp) has a cell it uses given a part of what
//      it lacks that grows one of the cell's strokes (a stroke apart may be
//      another jamo's), or ink its glyph lacks taken away (opening no
//      loop, as in 5), when that leaves fewer of the cell's syllables
//      reading as others, each worth `reading_worth` wrong pixels, at a
//      smaller cost.
//   7. Mending strokes (structure_repair.cpp): a cell whose strokes differ
//      from every source drawing of its jamo (structure.hpp: a stroke cut,
//      a loop opened or closed, a gap to the vowel filled) is moved by a
//      pixel, given the pixels beside its strokes that one of its syllables
//      draws as the jamo, or cleared of those beside a jamo it must not
//      touch, when that leaves it fewer such defects, no more syllables
//      reading as others, and costs each of its syllables at most a pixel.
//      Drawn at any cost as one real syllable draws the jamo, the cells
//      would keep every stroke, but the fonts read far worse to every
//      reader tried: the blend is what reads, where it keeps its strokes.
//   In 5, 6 and 7 a syllable counts by its use in Korean text
//   (syllable_use.hpp), so the pixels go where a reader meets them; the
//   medoids of 3 are the real drawings of all syllables alike (weighed
//   there, they drew the rare ones worse, and the syllables the source
//   lacks).
//   8. (fill_in.cpp) Cells that no syllable shows are drawn as the same jamo in the set
//      nearest their own, moved by a pixel where the two sets draw their
//      other jamo a pixel apart, judged on the jamo of about the same width
//      that both sets show: a set may place wide jamo (compound finals)
//      otherwise than narrow ones.
// With a reader (`import --read-with`, in guided_fit.cpp), the fit runs
// again with the syllables that the reader lost weighed more, and
// the reader then redraws cells as `redrawings` offers them: as one real
// syllable draws the jamo, in place of the blend, where that adds no
// defect of structure.
//
// Everything is integers and fixed orders: the same source gives the same
// bytes on every host.  The steps share the state of fitting.hpp; the
// cost is Target::cost there, and what a cell may hold cell_parts.hpp.
// This unit runs them and reports the figures.
#include "jamofont/fit/font_fit.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "jamofont/fit/fitting.hpp"
#include "jamofont/fit/readings.hpp"
#include "jamofont/fit/structure.hpp"

namespace font_fit {
namespace {

// The figures of the report: the syllables read, those drawn exactly, and
// the pixels that differ.
Fit result(const Draft& draft)
{
    const Target& target = draft.target;
    Fit fit;
    fit.syllables = target.shown.size();
    for (const std::size_t n : target.shown) {
        const int wrong = (draft.drawn(n) ^ target.want[n]).count();
        fit.exact += wrong == 0;
        fit.differing_pixels += std::size_t(wrong);
    }
    for (std::size_t c = 0; c < cell_count; ++c)
        cell_glyph(fit.glyphs, c) = bitmap::glyph_of(draft.cell[c]);
    return fit;
}

// A draft of the cells of `glyphs`.
std::unique_ptr<Draft> draft_of(const Target& target, const font_layout::CompactFont& glyphs)
{
    auto draft = std::make_unique<Draft>(target);
    for (std::size_t c = 0; c < cell_count; ++c)
        draft->cell[c] = bitmap::bits_of(cell_glyph(glyphs, c));
    return draft;
}

}  // namespace

Fit fit_font(const syllable_font::SyllableFont& source, std::span<const unsigned> lost)
{
    const auto target = std::make_unique<Target>(source, lost);
    const auto draft = std::make_unique<Draft>(*target);
    take_apart(*draft);
    // Refinement and the search are for sources no font draws exactly; the
    // others are made exact at once from the first estimate.
    if (exact_font_exists(*target)) {
        make_exact(*draft);
    } else {
        refine(*draft);
        tidy(*draft);
        keep_strokes(*draft);
        search(*draft);
        drop_specks(*draft, false);
        keep_every_jamo(*draft);
        search(*draft);
        drop_specks(*draft, true);
        Readings readings(*target);
        mend_misreadings(*draft, readings);
        repair_structure(*draft, readings);
    }
    std::vector<FilledInCell> filled = fill_in(*draft);
    Fit fit = result(*draft);
    fit.filled_in = std::move(filled);
    return fit;
}

std::vector<composition::Glyph> redrawings(const syllable_font::SyllableFont& source,
                                           const font_layout::CompactFont& glyphs, std::size_t cell,
                                           std::span<const std::size_t> syllables)
{
    const auto target = std::make_unique<Target>(source, std::span<const unsigned>{});
    const auto draft = draft_of(*target, glyphs);
    const Bits& now = draft->cell[cell];
    // No drawing that cuts, opens, closes or joins more of the jamo's
    // strokes than the cell does: the reader would choose it for the
    // syllables of its text, and the others would pay.
    const SourceStructure structure(target->want, target->shown, draft->cell);
    const std::size_t defects_now = structure.defects_of(cell, now, draft->cell).size();
    std::vector<Bits> drawings;
    const auto offer = [&](const Bits& x) {
        if (x.any() && x != now && !has_loose_part(x, target->loose_ink[cell]) &&
            std::find(drawings.begin(), drawings.end(), x) == drawings.end() &&
            structure.defects_of(cell, x, draft->cell).size() <= defects_now)
            drawings.push_back(x);
    };
    for (const std::size_t n : syllables) offer(target->want[n] & ~draft->drawn_without(n, cell));
    for (const std::size_t n : syllables) offer(target->want[n] & now);
    std::vector<composition::Glyph> glyphs_offered;
    for (const Bits& x : drawings) glyphs_offered.push_back(bitmap::glyph_of(x));
    return glyphs_offered;
}

void count_again(const syllable_font::SyllableFont& source, Fit& fit)
{
    const auto target = std::make_unique<Target>(source, std::span<const unsigned>{});
    const Fit counted = result(*draft_of(*target, fit.glyphs));
    fit.exact = counted.exact;
    fit.differing_pixels = counted.differing_pixels;
}

}  // namespace font_fit
