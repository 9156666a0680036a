/*
 * Checks how `font_fit` tells that a font's cells have lost the structure of the source's
 * drawings: a stroke cut, a loop opened or closed, a gap filled. A small font with three drawn
 * cells is composed into all its syllables to act as the source, and altered drawings are then
 * judged against it. The first test compares whole fonts through `structure_defects`; the second
 * builds a `SourceStructure` once and asks it about single cells with a drawing that the font does
 * not have.
 */
#include "jamofont/fit/structure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "jamofont/fit/cells.hpp"
#include "jamofont/model/bitmap.hpp"
#include "jamofont/model/composition.hpp"

#include "fit_checks.hpp"

namespace {

using font_fit::Defect;
using font_fit::StructureDefect;

using fit_checks::picture;

// 디 and 미: ㄷ or ㅁ at the left, ㅣ at the right, a gap of three columns.
const bitmap::Bits tikeut = picture({"", "", "  #####", "  #", "  #", "  #", "  #", "  #####"});
// The same as ㄷ but for column 6 in rows 3 to 6, which closes the loop. The tests turn one into
// the other by that side alone.
const bitmap::Bits mieum =
    picture({"", "", "  #####", "  #   #", "  #   #", "  #   #", "  #   #", "  #####"});
// Column 11, rows 1 to 9. ㄷ and ㅁ end at column 6, so a bridge over columns 7 to 10 joins them to
// it.
const bitmap::Bits i_vowel =
    picture({"", "           #", "           #", "           #", "           #", "           #",
             "           #", "           #", "           #", "           #"});
// Initial, vowel and final, counted from 0 in the usual order of the jamo; a final of 0 means
// none.
constexpr std::size_t di = composition::syllable_index({3, 20, 0});
constexpr std::size_t mi = composition::syllable_index({6, 20, 0});

font_file::Font drawn(const bitmap::Bits& initial_t, const bitmap::Bits& initial_m,
                      const bitmap::Bits& vowel)
{
    // Cells not set here stay blank. `cells[0]` is the initial and `cells[1]` the vowel; the vowel
    // is stored through 디 alone and serves 미 as well, as both take it from the same cell.
    font_file::Font font{};
    font.arrangement = font_file::Arrangement::compact;
    const font_fit::SyllableCells d = font_fit::syllable_cells(di),
                                  m = font_fit::syllable_cells(mi);
    font_fit::cell_glyph(font.glyphs, d.cells[0]) = bitmap::glyph_of(initial_t);
    font_fit::cell_glyph(font.glyphs, m.cells[0]) = bitmap::glyph_of(initial_m);
    font_fit::cell_glyph(font.glyphs, d.cells[1]) = bitmap::glyph_of(vowel);
    return font;
}

// Every syllable the font composes, as an import reads them.
std::unique_ptr<syllable_font::SyllableFont> syllables_of(const font_file::Font& font)
{
    // Kept on the heap, as it holds a glyph for each syllable. Marking them all present makes even
    // the syllables of blank cells part of the source.
    auto source = std::make_unique<syllable_font::SyllableFont>();
    for (std::size_t n = 0; n < composition::syllable_count; ++n) {
        source->present[n] = true;
        source->glyphs[n] = composition::syllable_glyph(font, n);
    }
    return source;
}

// The source draws ㄷ, ㅁ and ㅣ as above; the made font draws them so.
TEST(Structure, NamesTheCellsWhoseStrokesDifferFromEverySourceDrawing)
{
    const auto source = syllables_of(drawn(tikeut, mieum, i_vowel));
    const std::size_t t = font_fit::syllable_cells(di).cells[0];
    const std::size_t m = font_fit::syllable_cells(mi).cells[0];
    const std::size_t v = font_fit::syllable_cells(di).cells[1];
    bitmap::Bits cut = tikeut, open = mieum, bridged = i_vowel;
    // A bit's index is row * 16 + column. This clears row 5, column 2, in the middle of ㄷ's stem,
    // and leaves its top and bottom as two pieces.
    cut.flip(5 * 16 + 2);
    // Clears column 6 in rows 4 and 5, a hole in the right side large enough to open the loop.
    open.flip(4 * 16 + 6), open.flip(5 * 16 + 6);
    // Fills row 2 from column 7 to 10, between the top strokes, which end at column 6, and the
    // vowel at 11.
    for (int x = 7; x <= 10; ++x) bridged.flip(2 * 16 + x);
    struct Case {
        const char* what;
        bitmap::Bits t, m, v;
        std::vector<std::pair<std::size_t, Defect>> found;
    };
    // The order of `found` counts, since the lists are compared whole: the bridge is expected
    // under ㄷ first and ㅁ second. One change to the shared vowel thus gives two defects, one for
    // each consonant it touches.
    const Case cases[] = {
        {"as the source draws them", tikeut, mieum, i_vowel, {}},
        {"ㄷ's stem cut", cut, mieum, i_vowel, {{t, Defect::cut}}},
        {"ㅁ open on the right", tikeut, open, i_vowel, {{m, Defect::loop_opened}}},
        {"ㄷ closed into ㅁ", mieum, mieum, i_vowel, {{t, Defect::loop_closed}}},
        {"ㅣ reaching ㄷ and ㅁ at their tops",
         tikeut,
         mieum,
         bridged,
         {{t, Defect::gap_filled}, {m, Defect::gap_filled}}},
    };
    for (const Case& c : cases) {
        const font_file::Font made = drawn(c.t, c.m, c.v);
        std::vector<std::pair<std::size_t, Defect>> found;
        for (const StructureDefect& d : font_fit::structure_defects(*source, made.glyphs)) {
            found.emplace_back(d.cell, d.defect);
            // A filled gap lies between two cells, so it is listed under the consonant and names
            // the vowel as the other. The remaining defects belong to one cell and here differ
            // from the source by exactly 1.
            if (d.defect == Defect::gap_filled) {
                EXPECT_EQ(d.other_cell, v) << c.what;
            } else {
                EXPECT_EQ(d.by, 1u) << c.what;
            }
            // The syllable named shows the jamo.
            const std::vector<std::size_t> cells = font_fit::cells_of(d.syllable);
            EXPECT_NE(std::find(cells.begin(), cells.end(), d.cell), cells.end()) << c.what;
        }
        EXPECT_EQ(found, c.found) << c.what;
    }
}

// A cell judged drawn otherwise than the font draws it: its own defects,
// and a gap it fills listed under the consonant it joins.
TEST(Structure, JudgesACellDrawnOtherwise)
{
    // The font and the source are the same here, so a defect can come only from the drawing handed
    // to `defects_of`.
    const font_file::Font made = drawn(tikeut, mieum, i_vowel);
    const auto source = syllables_of(made);
    const auto want = std::make_unique<std::array<bitmap::Bits, composition::syllable_count>>();
    std::vector<std::size_t> shown;
    // The comma joins two steps under one loop: the syllable's wanted bits, and its index in the
    // list of those shown, here the full set.
    for (std::size_t n = 0; n < composition::syllable_count; ++n)
        (*want)[n] = bitmap::bits_of(source->glyphs[n]), shown.push_back(n);
    font_fit::CellDrawings cells;
    for (std::size_t c = 0; c < font_fit::cell_count; ++c)
        cells[c] = bitmap::bits_of(font_fit::cell_glyph(made.glyphs, c));
    const font_fit::SourceStructure structure(*want, shown, cells);
    const std::size_t t = font_fit::syllable_cells(di).cells[0];
    const std::size_t m = font_fit::syllable_cells(mi).cells[0];
    const std::size_t v = font_fit::syllable_cells(di).cells[1];
    // 디 shows ㄷ and ㅣ together, and the part belonging to the initial's cell must come back
    // without the vowel.
    EXPECT_EQ(structure.drawing_in(t, di, cells), tikeut);
    EXPECT_TRUE(structure.defects_of(t, tikeut, cells).empty());
    bitmap::Bits cut = tikeut, bridged = i_vowel;
    cut.flip(5 * 16 + 2);
    for (int x = 7; x <= 10; ++x) bridged.flip(2 * 16 + x);
    // `cells` still holds the uncut ㄷ; the altered drawing is passed beside it, so candidates can
    // be judged without changing the font.
    const std::vector<StructureDefect> of_t = structure.defects_of(t, cut, cells);
    ASSERT_EQ(of_t.size(), 1u);
    EXPECT_EQ(of_t[0].defect, Defect::cut);
    std::vector<std::pair<std::size_t, std::size_t>> joined;
    // The question is about the vowel's cell, but the answers stand under ㄷ and ㅁ with the vowel
    // as `other_cell`, the same form as in the test above.
    for (const StructureDefect& d : structure.defects_of(v, bridged, cells)) {
        EXPECT_EQ(d.defect, Defect::gap_filled);
        joined.emplace_back(d.cell, d.other_cell);
    }
    EXPECT_EQ(joined, (std::vector<std::pair<std::size_t, std::size_t>>{{t, v}, {m, v}}));
}

}  // namespace
