#include "jamofont/fit/legibility.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "jamofont/model/composition.hpp"
#include "noise_font.hpp"

namespace {

using composition::Glyph;
using legibility::Misreading;

constexpr std::size_t per_initial = composition::syllables_per_initial,
                      per_vowel = composition::syllables_per_vowel;
// ㅔ, ㅏ, ㅐ and ㅣ; ㅔ and ㅐ take the same sets of the initial and the
// final, and ㅏ those of the initial (its final's set does not matter: no
// final is drawn).
constexpr std::size_t vowel_e = 5, vowel_a = 0, vowel_ae = 1, vowel_i = 20;

void set_pixel(Glyph& glyph, std::size_t x, std::size_t y)
{
    glyph[2 * y + x / 8] |= std::byte(0x80 >> (x % 8));
}

Glyph bar(std::size_t row, std::size_t from, std::size_t to)
{
    Glyph glyph{};
    for (std::size_t x = from; x <= to; ++x) set_pixel(glyph, x, row);
    return glyph;
}

syllable_font::SyllableFont source_of(const font_file::Font& font)
{
    syllable_font::SyllableFont source;
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        source.present[i] = true;
        source.glyphs[i] = composition::syllable_glyph(font, i);
    }
    return source;
}

// A font of bars: vowel v a vertical bar in column 2(v mod 8), rows
// 4(v div 8) to 4(v div 8) + 3, in every set; no initials or finals drawn.
// ㅔ's bar and ㅐ's are eight columns apart.
font_file::Font vowel_bars()
{
    font_file::Font font{};
    font.arrangement = font_file::Arrangement::compact;
    for (auto& set : font.glyphs.vowels)
        for (std::size_t v = 0; v < 21; ++v)
            for (std::size_t y = 4 * (v / 8); y < 4 * (v / 8) + 4; ++y)
                set_pixel(set[v], 2 * (v % 8), y);
    return font;
}

TEST(Legibility, DistanceForgivesAStrokeMovedByOnePixel)
{
    const Glyph stroke = bar(5, 2, 11);  // 10 pixels
    struct Case {
        const char* what;
        Glyph other;
        std::size_t distance;
    };
    Glyph longer = stroke, gap = stroke, apart = stroke;
    set_pixel(longer, 12, 5);
    set_pixel(gap, 13, 5);
    set_pixel(apart, 14, 5);
    const std::vector<Case> cases{
        {"the same", stroke, 0},
        {"moved down one row", bar(6, 2, 11), 0},
        {"moved diagonally by one pixel", bar(6, 3, 12), 0},
        {"a pixel longer, beside its end", longer, 0},
        {"moved two rows: 1 a pixel, each way", bar(7, 2, 11), 20},
        {"a pixel two from its end", gap, 1},
        {"moved three rows: 4 a pixel, each way", bar(8, 2, 11), 80},
        {"a pixel three from its end", apart, 4},
        {"nothing", Glyph{}, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(legibility::distance(stroke, c.other), c.distance) << c.what;
        EXPECT_EQ(legibility::distance(c.other, stroke), c.distance) << c.what << ", reversed";
    }
}

TEST(Legibility, AVowelDrawnAsAnotherReadsAsTheSyllablesOfThatVowel)
{
    const font_file::Font noise = noise_font::make(font_file::Arrangement::compact);
    EXPECT_TRUE(legibility::misreadings(source_of(noise), noise).empty())
        << "the font draws its source";

    // ㅔ and ㅏ both drawn as ㅐ: ㅔ's bar eight columns from ㅐ's (4 a
    // pixel, both ways: 32), ㅏ's two (1 a pixel: 8).
    const font_file::Font font = vowel_bars();
    const syllable_font::SyllableFont source = source_of(font);
    font_file::Font made = font;
    for (auto& set : made.glyphs.vowels) set[vowel_e] = set[vowel_a] = set[vowel_ae];
    const std::vector<Misreading> misread = legibility::misreadings(source, made);
    // Every syllable of ㅔ, then every one of ㅏ, each in code point order,
    // each taken for its ㅐ twin, which it draws exactly; nothing else.
    ASSERT_EQ(misread.size(), 2 * 19u * 28u);
    for (std::size_t n = 0; n < misread.size(); ++n) {
        const Misreading& m = misread[n];
        const bool of_e = n < 19 * 28;
        EXPECT_EQ(m.syllable / per_vowel % 21, of_e ? vowel_e : vowel_a) << n;
        if (n % (19 * 28)) {
            EXPECT_LT(misread[n - 1].syllable, m.syllable) << n;
        }
        EXPECT_EQ(m.taken_for, m.syllable - m.syllable / per_vowel % 21 * per_vowel +
                                   vowel_ae * per_vowel);
        EXPECT_EQ(m.own_distance, of_e ? 32u : 8u) << n;
        EXPECT_EQ(m.other_distance, 0u);
    }
    // 텐 (ㅌ ㅔ ㄴ) is among them, named as the report names it.
    const std::size_t ten = 16 * per_initial + vowel_e * per_vowel + 4;
    std::size_t named = 0;
    for (const Misreading& m : misread) {
        if (m.syllable != ten) continue;
        EXPECT_EQ(legibility::misreading_text(m), "텐 may read as 탠");
        ++named;
    }
    EXPECT_EQ(named, 1u);
    EXPECT_EQ(legibility::misreading_text({ten, ten + (vowel_i - vowel_e) * per_vowel, 2, 1}),
              "텐 may read as 틴");
}

TEST(Legibility, OnlyTheSyllablesTheSourceShowsAreJudgedOrTakenFor)
{
    const font_file::Font font = vowel_bars();
    font_file::Font made = font;
    for (auto& set : made.glyphs.vowels) set[vowel_e] = set[vowel_ae];
    syllable_font::SyllableFont source = source_of(font);
    // Shown: the ㅔ syllables of ㅌ alone, whose ㅐ twins are not shown.
    for (std::size_t s = 0; s < composition::syllable_count; ++s)
        source.present[s] = s / per_initial == 16 && s / per_vowel % 21 == vowel_e;
    EXPECT_TRUE(legibility::misreadings(source, made).empty());
    // And with the twin of 텐 shown, 텐 alone reads as it.
    const std::size_t ten = 16 * per_initial + vowel_e * per_vowel + 4;
    source.present[ten - (vowel_e - vowel_ae) * per_vowel] = true;
    const std::vector<Misreading> misread = legibility::misreadings(source, made);
    ASSERT_EQ(misread.size(), 1u);
    EXPECT_EQ(misread[0].syllable, ten);
}

TEST(Legibility, AStrokeMovedOnePixelIsNoMisreadingMovedOntoAnotherIs)
{
    const font_file::Font font = vowel_bars();
    const syllable_font::SyllableFont source = source_of(font);
    // ㅏ (vowel 0) one column right, between its own column and ㅐ's: it
    // still reads as itself.
    font_file::Font moved = font;
    for (auto& set : moved.glyphs.vowels) {
        set[0] = Glyph{};
        for (std::size_t y = 0; y < 4; ++y) set_pixel(set[0], 1, y);
    }
    EXPECT_TRUE(legibility::misreadings(source, moved).empty());
    // Two columns right it is ㅐ's bar: every ㅏ syllable reads as its ㅐ one.
    font_file::Font onto = font;
    for (auto& set : onto.glyphs.vowels) set[0] = set[1];
    const std::vector<Misreading> misread = legibility::misreadings(source, onto);
    ASSERT_EQ(misread.size(), 19u * 28u);
    for (const Misreading& m : misread) {
        EXPECT_EQ(m.syllable / per_vowel % 21, 0u);
        EXPECT_EQ(m.taken_for, m.syllable + per_vowel);
    }
}

}  // namespace
