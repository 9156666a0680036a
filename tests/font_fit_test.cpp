#include "jamofont/fit/font_fit.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "jamofont/model/bitmap.hpp"
#include "jamofont/model/composition.hpp"
#include "fit_checks.hpp"
#include "test_fonts.hpp"

namespace {

using composition::syllable_count;
using font_fit::FilledInCell;
using font_fit::fit_font;
using test_fonts::identity_font;

font_file::Font font_of(const font_layout::CompactFont& glyphs)
{
    font_file::Font font{};
    font.arrangement = font_file::Arrangement::compact;
    font.glyphs = glyphs;
    return font;
}

// Every syllable the font composes, as an import reads them.
std::unique_ptr<syllable_font::SyllableFont> syllables_of(const font_file::Font& font)
{
    auto source = std::make_unique<syllable_font::SyllableFont>();
    for (std::size_t n = 0; n < syllable_count; ++n) {
        source->present[n] = true;
        source->glyphs[n] = composition::syllable_glyph(font, n);
    }
    return source;
}

std::size_t syllables_composed_otherwise(const font_file::Font& a, const font_file::Font& b)
{
    std::size_t otherwise = 0;
    for (std::size_t n = 0; n < syllable_count; ++n)
        otherwise += composition::syllable_glyph(a, n) != composition::syllable_glyph(b, n);
    return otherwise;
}

// Cells of strokes that overlap from group to group and set to set, drawn
// by a fixed generator: `ink` pixels in 16 of each cell.
font_file::Font scattered_font(std::uint32_t seed, unsigned ink)
{
    font_file::Font font{};
    font.arrangement = font_file::Arrangement::compact;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&font.glyphs);
    for (std::size_t i = 0; i < sizeof font.glyphs; ++i) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 24) % 16 < ink) byte |= std::uint8_t(1 << bit);
        }
        bytes[i] = byte;
    }
    return font;
}

TEST(FontFit, TakesApartAFontWhoseCellsAllDiffer)
{
    // Every syllable says which cells drew it.  A set's number may go to
    // either of two cells that always come together (an initial's set
    // follows from its vowel), but every jamo's own number stays in its cell.
    const font_file::Font original = identity_font();
    const auto source = syllables_of(original);
    const font_fit::Fit fit = fit_font(*source);
    EXPECT_EQ(fit.syllables, syllable_count);
    EXPECT_EQ(fit.exact, syllable_count);
    EXPECT_EQ(fit.differing_pixels, 0u);
    EXPECT_TRUE(fit.filled_in.empty());
    const font_file::Font made = font_of(fit.glyphs);
    for (std::size_t n = 0; n < syllable_count; n += 7)
        EXPECT_EQ(test_fonts::cells_of(composition::syllable_glyph(made, n)),
                  test_fonts::cells_of(composition::syllable_glyph(original, n)))
            << n;
    const auto own_number = [](const auto& group, std::size_t g) {
        for (std::size_t s = 0; s < group.size(); ++s)
            for (std::size_t j = 0; j < group[s].size(); ++j)
                if (group[s][j][test_fonts::id_byte_of_group[g] + 1] != std::byte(j + 1)) return false;
        return true;
    };
    EXPECT_TRUE(own_number(fit.glyphs.initial_consonants, 0));
    EXPECT_TRUE(own_number(fit.glyphs.vowels, 1));
    EXPECT_TRUE(own_number(fit.glyphs.final_consonants, 2));
}

TEST(FontFit, ComposesAnyFontsSyllablesExactlyAgain)
{
    struct Case {
        const char* what;
        font_file::Font font;
    };
    const Case cases[] = {
        {"cells of single pixels", identity_font()},
        {"sparse overlapping cells", scattered_font(1, 2)},
        {"dense overlapping cells", scattered_font(2, 7)},
    };
    for (const Case& c : cases) {
        const auto source = syllables_of(c.font);
        const font_fit::Fit fit = fit_font(*source);
        EXPECT_EQ(fit.exact, syllable_count) << c.what;
        EXPECT_EQ(fit.differing_pixels, 0u) << c.what;
        EXPECT_EQ(syllables_composed_otherwise(font_of(fit.glyphs), c.font), 0u) << c.what;
    }
}

TEST(FontFit, DrawsACellNoSyllableShowsFromTheNearestSet)
{
    // The identity font without the syllables of initial ㄹ (5) in set 3.
    const font_file::Font original = identity_font();
    const auto source = syllables_of(original);
    std::size_t left_out = 0;
    for (std::size_t n = 0; n < syllable_count; ++n) {
        const std::size_t initial = n / 588, vowel = n / 28 % 21;
        if (font_layout::choose_sets(initial, vowel, n % 28 != 0).initial_set == 3 && initial == 5)
            source->present[n] = false, ++left_out;
    }
    ASSERT_GT(left_out, 0u);
    const font_fit::Fit fit = fit_font(*source);
    EXPECT_EQ(fit.syllables, syllable_count - left_out);
    EXPECT_EQ(fit.exact, fit.syllables);
    ASSERT_EQ(fit.filled_in.size(), 1u);
    const FilledInCell filled = fit.filled_in[0];
    EXPECT_EQ(filled, (FilledInCell{0, 3, 5, filled.from_set}));
    EXPECT_NE(filled.from_set, 3u);
    EXPECT_EQ(fit.glyphs.initial_consonants[3][5], fit.glyphs.initial_consonants[filled.from_set][5]);
    // Its syllables are drawn with every part.
    const font_file::Font made = font_of(fit.glyphs);
    const test_fonts::Cells cells = test_fonts::cells_of(composition::compose_syllable(made, 5, 0, 1));
    EXPECT_EQ(cells.initial.jamo, 5);
    EXPECT_EQ(cells.vowel.jamo, 0);
    EXPECT_EQ(cells.final_consonant.jamo, 0);
}

TEST(FontFit, MovesACellNoSyllableShowsWhereItsSetDrawsTheOthers)
{
    // A font whose groups never overlap (initials top left, vowels top
    // right, finals below), and whose initial set 3 draws each initial a
    // pixel lower than set 0 does.  Without the syllables of ㄹ in set 3, set
    // 3's ㄹ is set 0's moved down, and its syllables are drawn as the font
    // draws them.
    font_file::Font original = scattered_font(4, 3);
    const auto keep = [](auto& group, int top, int bottom, int left, int right) {
        bitmap::Bits inside;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) inside.flip(16 * y + x);
        for (auto& set : group)
            for (auto& cell : set) cell = bitmap::glyph_of(bitmap::bits_of(cell) & inside);
    };
    keep(original.glyphs.initial_consonants, 1, 6, 1, 7);
    keep(original.glyphs.vowels, 1, 7, 9, 14);
    keep(original.glyphs.final_consonants, 9, 14, 1, 14);
    for (std::size_t j = 0; j < original.glyphs.initial_consonants[3].size(); ++j)
        original.glyphs.initial_consonants[3][j] =
            bitmap::glyph_of(bitmap::shifted(bitmap::bits_of(original.glyphs.initial_consonants[0][j]), 0, 1));
    const auto source = syllables_of(original);
    std::vector<std::size_t> left_out;
    for (std::size_t n = 0; n < syllable_count; ++n) {
        const std::size_t initial = n / 588, vowel = n / 28 % 21;
        if (font_layout::choose_sets(initial, vowel, n % 28 != 0).initial_set == 3 && initial == 5)
            source->present[n] = false, left_out.push_back(n);
    }
    ASSERT_FALSE(left_out.empty());
    const font_fit::Fit fit = fit_font(*source);
    EXPECT_EQ(fit.exact, fit.syllables);
    ASSERT_EQ(fit.filled_in.size(), 1u);
    EXPECT_EQ(fit.filled_in[0], (FilledInCell{0, 3, 5, 0}));
    const font_file::Font made = font_of(fit.glyphs);
    for (const std::size_t n : left_out)
        EXPECT_EQ(composition::syllable_glyph(made, n), composition::syllable_glyph(original, n)) << n;
}

TEST(FontFit, CountsWhatTheMadeFontComposes)
{
    // One syllable in five of a font, with a pixel flipped in one in 97 of
    // those: no font draws them all.
    const auto source = syllables_of(scattered_font(3, 3));
    for (std::size_t n = 0; n < syllable_count; ++n) source->present[n] = n % 5 == 0;
    for (std::size_t n = 0; n < syllable_count; n += 5 * 97) source->glyphs[n][n % 32] ^= std::byte{0x10};
    const font_fit::Fit fit = fit_font(*source);
    const font_file::Font made = font_of(fit.glyphs);
    std::size_t exact = 0, differing = 0;
    for (std::size_t n = 0; n < syllable_count; n += 5) {
        const composition::Glyph got = composition::syllable_glyph(made, n);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            wrong += std::size_t(std::popcount(std::to_integer<unsigned>(got[i] ^ source->glyphs[n][i])));
        exact += wrong == 0, differing += wrong;
    }
    EXPECT_EQ(fit.syllables, (syllable_count + 4) / 5);
    EXPECT_EQ(fit.exact, exact);
    EXPECT_EQ(fit.differing_pixels, differing);
    EXPECT_LT(fit.exact, fit.syllables);
    // Cells of random dots: the made font drops what is a speck, yet keeps
    // every jamo.
    fit_checks::expect_clean(fit, *source);
}

void set_pixel(composition::Glyph& glyph, int x, int y)
{
    glyph[std::size_t(2 * y + x / 8)] |= std::byte(0x80 >> (x % 8));
}

TEST(FontFit, KeepsALoosePartOfThreePixelsWhereTheSourceDrawsOne)
{
    // Every initial but ㄱ and ㅋ as a block under ㅏ and ㅣ; ㅎ with a loose
    // bar of three pixels above its block, as bitmap fonts draw its top.
    // One syllable has a stray pixel, so that no font draws them all.
    constexpr std::size_t hieuh = 18;
    auto source = std::make_unique<syllable_font::SyllableFont>();
    for (std::size_t initial = 0; initial < 19; ++initial) {
        if (initial == font_layout::initial_kiyeok || initial == font_layout::initial_khieukh) continue;
        for (const std::size_t vowel : {std::size_t{0}, std::size_t{20}}) {
            const std::size_t n = (initial * 21 + vowel) * 28;
            composition::Glyph& glyph = source->glyphs[n];
            for (int y = 3; y < 7; ++y)
                for (int x = 1; x < 6; ++x) set_pixel(glyph, x, y);
            if (initial == hieuh)
                for (int x = 2; x < 5; ++x) set_pixel(glyph, x, 1);
            const int stem = vowel == 0 ? 12 : 10;
            for (int y = 1; y < 15; ++y) set_pixel(glyph, stem, y);
            if (vowel == 0) set_pixel(glyph, 13, 7), set_pixel(glyph, 14, 7);
            source->present[n] = true;
        }
    }
    set_pixel(source->glyphs[(2 * 21) * 28], 8, 15);
    const font_fit::Fit fit = fit_font(*source);
    EXPECT_LT(fit.exact, fit.syllables);
    fit_checks::expect_clean(fit, *source);
    // Kept as it is drawn, not joined to the block.
    const font_file::Font made = font_of(fit.glyphs);
    for (const std::size_t vowel : {std::size_t{0}, std::size_t{20}}) {
        const std::size_t n = (hieuh * 21 + vowel) * 28;
        EXPECT_EQ(composition::syllable_glyph(made, n), source->glyphs[n]) << n;
    }
}

TEST(FontFit, OffersWhatEachSyllableLeavesACellWhereACellMayHoldIt)
{
    // ㄴ before ㅏ, ㅐ, ㅑ and ㅣ (one cell): a block a column further right
    // in 내 and 냐, and in 니 with a speck; the font's vowels as drawn.
    constexpr std::size_t nieun = 2, nieun_cell = nieun;  // initial set 0
    auto source = std::make_unique<syllable_font::SyllableFont>();
    font_layout::CompactFont glyphs{};
    const auto block = [](composition::Glyph& glyph, int left) {
        for (int y = 3; y < 7; ++y)
            for (int x = left; x < left + 5; ++x) set_pixel(glyph, x, y);
    };
    std::vector<std::size_t> syllables;
    for (const std::size_t vowel : {0, 1, 2, 20}) {
        const std::size_t n = (nieun * 21 + vowel) * 28;
        composition::Glyph& glyph = source->glyphs[n];
        block(glyph, vowel == 1 || vowel == 2 ? 2 : 1);
        if (vowel == 20) set_pixel(glyph, 8, 14), set_pixel(glyph, 9, 14);
        composition::Glyph& stem = font_fit::cell_glyph(glyphs, font_fit::cells_of(n)[1]);
        for (int y = 1; y < 15; ++y) set_pixel(stem, 12 + int(vowel % 3), y);
        glyph = bitmap::glyph_of(bitmap::bits_of(glyph) | bitmap::bits_of(stem));
        source->present[n] = true;
        syllables.push_back(n);
    }
    block(font_fit::cell_glyph(glyphs, nieun_cell), 1);
    ASSERT_EQ(font_fit::cells_of(syllables[0])[0], nieun_cell);

    // 나's block is the cell as it is, 냐's the same as 내's, 니's has a speck.
    // Then the cell cut to each glyph: to 내's (and 냐's), a column narrower;
    // to 나's and 니's, the cell as it is.
    composition::Glyph moved{}, narrowed{};
    block(moved, 2);
    for (int y = 3; y < 7; ++y)
        for (int x = 2; x < 6; ++x) set_pixel(narrowed, x, y);
    syllables.push_back(syllables[0]);
    EXPECT_EQ(font_fit::redrawings(*source, glyphs, nieun_cell, syllables),
              (std::vector<composition::Glyph>{moved, narrowed}));

    font_fit::Fit fit;
    fit.glyphs = glyphs;
    font_fit::cell_glyph(fit.glyphs, nieun_cell) = moved;
    font_fit::count_again(*source, fit);
    EXPECT_EQ(fit.exact, 2u);                  // 내 and 냐
    EXPECT_EQ(fit.differing_pixels, 8u + 10u);  // a column each side of four rows, and the speck
}

TEST(FontFit, OffersNoDrawingThatCutsAStrokeTheCellKeeps)
{
    // ㄴ whole in 나 and 니; the font's ㅣ also draws a pixel of ㄴ's foot,
    // so what 니 leaves for ㄴ is ㄴ cut in two, which 나 would show.
    constexpr std::size_t na = (2 * 21 + 0) * 28, ni = (2 * 21 + 20) * 28;
    auto source = std::make_unique<syllable_font::SyllableFont>();
    font_layout::CompactFont glyphs{};
    composition::Glyph nieun{}, a_stem{}, i_stem{};
    for (int y = 2; y <= 9; ++y) set_pixel(nieun, 2, y);
    for (int x = 3; x <= 9; ++x) set_pixel(nieun, x, 9);
    for (int y = 1; y < 15; ++y) set_pixel(a_stem, 12, y), set_pixel(i_stem, 13, y);
    font_fit::cell_glyph(glyphs, font_fit::cells_of(na)[0]) = nieun;
    font_fit::cell_glyph(glyphs, font_fit::cells_of(na)[1]) = a_stem;
    composition::Glyph& i_cell = font_fit::cell_glyph(glyphs, font_fit::cells_of(ni)[1]);
    i_cell = i_stem;
    set_pixel(i_cell, 4, 9);
    source->glyphs[na] = bitmap::glyph_of(bitmap::bits_of(nieun) | bitmap::bits_of(a_stem));
    source->glyphs[ni] = bitmap::glyph_of(bitmap::bits_of(nieun) | bitmap::bits_of(i_stem));
    source->present[na] = source->present[ni] = true;
    ASSERT_EQ(font_fit::cells_of(ni)[0], font_fit::cells_of(na)[0]);
    EXPECT_EQ(font_fit::redrawings(*source, glyphs, font_fit::cells_of(na)[0],
                                   std::vector<std::size_t>{ni, na}),
              std::vector<composition::Glyph>{});
}

TEST(FontFit, RefillsAVowelCellItsInitialsDrewAsTheyDrawTheVowel)
{
    // ㅜ under every initial, each initial a bar of its own; the vowel drawn
    // alike under twelve of them and lower under five: nothing is shared by
    // all, so the initials' cells take the whole of their syllables and the
    // vowel's cell is left empty.  ㄱ and ㅋ, whose vowel cell is their own,
    // share a stroke and draw ㅜ elsewhere.  The emptied cell takes ㅜ as the
    // initials' cells drew it, not what ㄱ's and ㅋ's vowel cell holds.
    constexpr std::size_t u = 13;
    const auto lower = [](std::size_t initial) { return initial >= 13 && initial != 15; };
    auto source = std::make_unique<syllable_font::SyllableFont>();
    bitmap::Bits vowel;
    for (int x = 2; x <= 13; ++x) vowel.flip(9 * 16 + x);
    for (int y = 10; y <= 14; ++y) vowel.flip(y * 16 + 8);
    for (std::size_t initial = 0; initial < 19; ++initial) {
        const std::size_t n = (initial * 21 + u) * 28;
        composition::Glyph& glyph = source->glyphs[n];
        for (int x = 1; x <= 5; ++x) set_pixel(glyph, x + int(initial % 3) * 2, 1 + int(initial % 6));
        if (initial == font_layout::initial_kiyeok || initial == font_layout::initial_khieukh) {
            for (int y = 2; y <= 5; ++y) set_pixel(glyph, 12, y);
            for (int x = 1; x <= 10; ++x) set_pixel(glyph, x, 10);
            for (int y = 11; y <= 14; ++y) set_pixel(glyph, 3, y);
        } else if (lower(initial)) {
            for (int x = 9; x <= 14; ++x) set_pixel(glyph, x, 12);
            for (int y = 13; y <= 15; ++y) set_pixel(glyph, 11, y);
        } else {
            glyph = bitmap::glyph_of(bitmap::bits_of(glyph) | vowel);
        }
        source->present[n] = true;
    }
    // 뉴, whose ㄴ lacks the first pixel of 누's: no font draws them all.
    constexpr std::size_t nieun = 2, yu = 17;
    composition::Glyph& nyu = source->glyphs[(nieun * 21 + yu) * 28];
    for (int x = 6; x <= 9; ++x) set_pixel(nyu, x, 3);
    for (int x = 2; x <= 13; ++x) set_pixel(nyu, x, 9);
    for (int y = 10; y <= 14; ++y) set_pixel(nyu, 6, y), set_pixel(nyu, 10, y);
    source->present[(nieun * 21 + yu) * 28] = true;
    const font_fit::Fit fit = fit_font(*source);
    const bitmap::Bits refilled = bitmap::bits_of(fit.glyphs.vowels[1][u]);
    EXPECT_TRUE(refilled.any());
    EXPECT_FALSE((refilled & ~vowel).any());
    const font_file::Font made = font_of(fit.glyphs);
    for (std::size_t initial = 0; initial < 19; ++initial) {
        const std::size_t n = (initial * 21 + u) * 28;
        if (!lower(initial) && initial != nieun) {
            EXPECT_EQ(composition::syllable_glyph(made, n), source->glyphs[n]) << initial;
        }
    }
    fit_checks::expect_clean(fit, *source);
}

// A source where one initial is drawn as `whole` under five rare vowels
// and as `changed` under three of the most used syllables (with ㅏ, ㅐ and
// ㅣ); the other initials of ㄴ, ㄷ, ㅁ and ㅂ are bars of their own, each
// vowel a stem with a tick of its own.  Drawn as `changed`, the initial
// would draw the three exactly at a cost to the five that their use
// outweighs; but a reader takes it for another jamo, so it stays whole, as
// most of its syllables draw it.
void expect_drawn_whole(std::size_t initial, const bitmap::Bits& whole, const bitmap::Bits& changed)
{
    const std::vector<std::size_t> most_used = {0, 1, 20}, rare = {2, 3, 4, 6, 7};
    auto source = std::make_unique<syllable_font::SyllableFont>();
    for (const std::size_t other : {std::size_t{2}, std::size_t{3}, std::size_t{6}, std::size_t{7}}) {
        for (const auto* vowels : {&most_used, &rare}) {
            for (const std::size_t vowel : *vowels) {
                const std::size_t n = (other * 21 + vowel) * 28;
                bitmap::Bits glyph;
                for (int y = 1; y <= 14; ++y) glyph.flip(y * 16 + 11);
                glyph.flip(int(2 + vowel % 10) * 16 + 12), glyph.flip(int(2 + vowel % 10) * 16 + 13);
                if (other != initial) {
                    for (int x = 1; x <= 6; ++x) glyph.flip(int(other) * 16 + x);
                } else {
                    glyph |= vowels == &most_used ? changed : whole;
                }
                source->glyphs[n] = bitmap::glyph_of(glyph);
                source->present[n] = true;
            }
        }
    }
    const font_fit::Fit fit = fit_font(*source);
    EXPECT_EQ(bitmap::bits_of(fit.glyphs.initial_consonants[0][initial]), whole);
    fit_checks::expect_clean(fit, *source);
}

// ㄷ: two bars and the stem on their left, rows 3 to 10 and columns 2 to 7.
bitmap::Bits tikeut_drawn()
{
    bitmap::Bits tikeut;
    for (int x = 2; x <= 7; ++x) tikeut.flip(3 * 16 + x), tikeut.flip(10 * 16 + x);
    for (int y = 4; y <= 9; ++y) tikeut.flip(y * 16 + 2);
    return tikeut;
}

TEST(FontFit, KeepsAStrokeWholeThatTheMostUsedSyllablesDrawCut)
{
    // ㄷ's stem cut in two: two strokes where there was one.
    const bitmap::Bits tikeut = tikeut_drawn();
    bitmap::Bits cut = tikeut;
    cut.flip(6 * 16 + 2), cut.flip(7 * 16 + 2);
    expect_drawn_whole(3, tikeut, cut);
}

TEST(FontFit, KeepsALoopClosedThatTheMostUsedSyllablesDrawOpen)
{
    // ㅁ's right side open: still one stroke, but ㄷ to a reader.
    bitmap::Bits mieum = tikeut_drawn();
    for (int y = 4; y <= 9; ++y) mieum.flip(y * 16 + 7);
    bitmap::Bits open = mieum;
    open.flip(4 * 16 + 7), open.flip(5 * 16 + 7), open.flip(6 * 16 + 7);
    expect_drawn_whole(6, mieum, open);
}
using fit_checks::picture;

// The strokes a reader tells apart, which the search keeps: 8-connected
// parts of ink, and loops of 4-connected background that do not reach the
// cell's edge.
TEST(Bitmap, CountsPartsAndLoopsAsAReaderSeesThem)
{
    struct Case {
        const char* what;
        bitmap::Bits x;
        std::size_t parts, loops;
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0},
        {"ㅁ", picture({"", "  ######", "  #    #", "  #    #", "  ######"}), 1, 1},
        {"ㅁ open on one side is ㄷ", picture({"", "  ######", "  #", "  #", "  ######"}), 1, 0},
        {"ㅂ, open at the top", picture({"#   #", "#   #", "#####", "#   #", "#####"}), 1, 1},
        {"ㅁ over ㅁ", picture({"#####", "#   #", "#####", "#   #", "#####"}), 1, 2},
        {"a corner touching diagonally is one part", picture({"#", " #"}), 1, 0},
        {"a diagonal ring lets no background through", picture({" # ", "# #", " # "}), 1, 1},
        {"pixels at a row's right end and the next row's left are apart",
         picture({"               #", "#"}), 2, 0},
        {"a frame along the cell's edge holds its inside",
         picture({"################", "#              #", "#              #", "#              #",
                  "#              #", "#              #", "#              #", "#              #",
                  "#              #", "#              #", "#              #", "#              #",
                  "#              #", "#              #", "#              #", "################"}),
         1, 1},
        {"the whole cell", bitmap::full, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitmap::part_count(c.x), c.parts) << c.what;
        EXPECT_EQ(bitmap::parts(c.x).size(), c.parts) << c.what;
        EXPECT_EQ(bitmap::loop_count(c.x), c.loops) << c.what;
        bitmap::Bits together;
        for (const bitmap::Bits& part : bitmap::parts(c.x)) {
            EXPECT_FALSE((together & part).any()) << c.what;
            together |= part;
        }
        EXPECT_EQ(together, c.x) << c.what;
    }
}
}  // namespace
