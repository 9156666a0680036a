#include "jamofont/pictures/diff_picture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "jamofont/model/composition.hpp"
#include "noise_font.hpp"

// The test's own decoder, to look at the picture.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

namespace {

using diff_picture::Difference;

// A source that the font composes exactly, where `shown` says.
syllable_font::SyllableFont source_of(const font_file::Font& font, bool shown = true)
{
    syllable_font::SyllableFont source;
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        source.present[i] = shown;
        source.glyphs[i] = composition::syllable_glyph(font, i);
    }
    return source;
}

// Flips the first `count` pixels, row by row.
void flip_pixels(composition::Glyph& glyph, std::size_t count)
{
    for (std::size_t p = 0; p < count; ++p) noise_font::flip(glyph, p % 16, p / 16);
}

TEST(DiffPicture, WorstFirstThenInCodePointOrder)
{
    const font_file::Font font = noise_font::make(font_file::Arrangement::compact);
    syllable_font::SyllableFont source = source_of(font);
    flip_pixels(source.glyphs[7], 3);
    flip_pixels(source.glyphs[100], 10);
    flip_pixels(source.glyphs[5], 3);
    flip_pixels(source.glyphs[11171], 256);
    flip_pixels(source.glyphs[200], 50);
    source.present[200] = false;  // not the source's: never compared
    const std::vector<Difference> expected{{11171, 256}, {100, 10}, {5, 3}, {7, 3}};
    EXPECT_EQ(diff_picture::worst_syllables(source, font), expected);
    EXPECT_EQ(diff_picture::worst_syllables(source, font, 2),
              std::vector<Difference>(expected.begin(), expected.begin() + 2));

    // Only the most_shown first of many that differ alike.
    syllable_font::SyllableFont many = source_of(font);
    for (std::size_t i = 0; i < 100; ++i) flip_pixels(many.glyphs[1000 + i * 3], 1);
    const std::vector<Difference> worst = diff_picture::worst_syllables(many, font);
    ASSERT_EQ(worst.size(), diff_picture::most_shown);
    for (std::size_t n = 0; n < worst.size(); ++n) EXPECT_EQ(worst[n], (Difference{1000 + n * 3, 1}));
}

TEST(DiffPicture, NothingToDrawWhenNothingDiffers)
{
    const font_file::Font font = noise_font::make(font_file::Arrangement::filled);
    EXPECT_TRUE(diff_picture::diff_png(source_of(font), font).empty());
    // Nor where the source shows nothing.
    const font_file::Font other = noise_font::make(font_file::Arrangement::filled, false, 2);
    EXPECT_TRUE(diff_picture::diff_png(source_of(font, false), other).empty());
}

struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 3> at(std::size_t x, std::size_t y) const
    {
        const std::uint8_t* p = &pixels[(y * std::size_t(width) + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Decoded decode(const std::vector<std::byte>& png)
{
    Decoded image;
    unsigned char* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), int(png.size()),
                              &image.width, &image.height, &image.channels, 3);
    if (!pixels) {
        ADD_FAILURE() << "not a PNG: " << stbi_failure_reason();
        return image;
    }
    image.pixels.assign(pixels, pixels + std::size_t(image.width) * std::size_t(image.height) * 3);
    stbi_image_free(pixels);
    return image;
}

using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb black{0, 0, 0}, red{220, 0, 0}, blue{0, 64, 255}, ground{236, 236, 236},
    white{255, 255, 255}, dark_red{160, 0, 0}, pale_red{255, 226, 226};

// Whether `glyph` is drawn at `place`, each pixel `scale` square, in `ink`
// on `paper`: looked at in the middle of each pixel.
::testing::AssertionResult drawn_at(const Decoded& image, diff_picture::Place place,
                                    const composition::Glyph& glyph, std::size_t scale,
                                    const Rgb& ink, const Rgb& paper)
{
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            const Rgb expected = composition::pixel(glyph, x, y) ? ink : paper;
            if (image.at(place.left + x * scale + scale / 2, place.top + y * scale + scale / 2) !=
                expected)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

TEST(DiffPicture, SourceBesideTheFontTheirDifferencesInColour)
{
    const font_file::Font font = noise_font::make(font_file::Arrangement::compact, false, 3);
    syllable_font::SyllableFont source = source_of(font);
    flip_pixels(source.glyphs[42], 40);  // the worst, drawn first
    flip_pixels(source.glyphs[4000], 2);
    flip_pixels(source.glyphs[9], 2);
    const std::vector<std::byte> png = diff_picture::diff_png(source, font);
    EXPECT_EQ(diff_picture::diff_png(source, font), png);
    const Decoded image = decode(png);
    ASSERT_EQ(image.channels, 3);  // RGB as written, not grey
    const std::vector<diff_picture::Shown> shown = diff_picture::shown_syllables(source, font);
    const diff_picture::Layout layout = diff_picture::diff_layout(shown);
    ASSERT_EQ(std::size_t(image.width), layout.width);
    ASSERT_EQ(std::size_t(image.height), layout.height);
    ASSERT_EQ(layout.source_panels.size(), 3u);

    for (std::size_t n = 0; n < shown.size(); ++n) {
        const std::size_t syllable = shown[n].syllable;
        const composition::Glyph made = composition::syllable_glyph(font, syllable);
        const composition::Glyph& wanted = source.glyphs[syllable];
        SCOPED_TRACE(syllable);
        for (std::size_t y = 0; y < 16; ++y)
            for (std::size_t x = 0; x < 16; ++x) {
                const bool in_source = composition::pixel(wanted, x, y),
                           in_font = composition::pixel(made, x, y);
                // The middle of the font pixel, in the source's panel and the font's.
                const auto at = [&](diff_picture::Place panel) {
                    return image.at(panel.left + x * 4 + 2, panel.top + y * 4 + 2);
                };
                EXPECT_EQ(at(layout.source_panels[n]), in_source ? (in_font ? black : red) : ground)
                    << x << "," << y;
                EXPECT_EQ(at(layout.made_panels[n]), in_font ? (in_source ? black : blue) : ground)
                    << x << "," << y;
            }
        // Labelled with itself as the source draws it, in black.
        EXPECT_TRUE(drawn_at(image, layout.labels[n], wanted, 2, black, white));
    }
    // 42 and 4000 show cells whose strokes differ from the source's (noise
    // cells, cut by the flipped pixels), in the order of their cells; then
    // the others, worst first, in code point order.
    EXPECT_EQ(shown[0].syllable, 42u);
    EXPECT_EQ(shown[1].syllable, 4000u);
    EXPECT_EQ(shown[2].syllable, 9u);
}

TEST(DiffPicture, TheLegendIsDrawnWithTheSourcesGlyphsOrTheFontsWhereItHasNone)
{
    const font_file::Font font = noise_font::make(font_file::Arrangement::compact, false, 6);
    syllable_font::SyllableFont source = source_of(font);
    flip_pixels(source.glyphs[42], 40);
    // "첫째 칸 원본": 첫 from the source, drawn otherwise than the font
    // composes it; 째 absent from the source, so the font's.
    const std::size_t cheot = U'첫' - 0xAC00, jjae = U'째' - 0xAC00;
    flip_pixels(source.glyphs[cheot], 256);
    source.present[jjae] = false;
    const Decoded image = decode(diff_picture::diff_png(source, font));
    EXPECT_TRUE(drawn_at(image, {32, 32}, source.glyphs[cheot], 2, black, white));
    EXPECT_TRUE(
        drawn_at(image, {32 + 34, 32}, composition::syllable_glyph(font, jjae), 2, black, white));
    // Below it, the colours' swatches: black, red and blue on the panels' grey.
    std::size_t red_pixels = 0, blue_pixels = 0;
    for (std::size_t y = 32 + 32 + 12; y < 32 + 64 + 12; ++y)
        for (std::size_t x = 0; x < std::size_t(image.width); ++x) {
            red_pixels += image.at(x, y) == red;
            blue_pixels += image.at(x, y) == blue;
        }
    EXPECT_EQ(red_pixels, 16u * 16);
    EXPECT_EQ(blue_pixels, 16u * 16);
}

TEST(DiffPicture, WhatMayReadAsAnotherFirstBesideThatOnesSourceGlyph)
{
    const font_file::Font font = noise_font::make(font_file::Arrangement::compact, false, 5);
    // ㅔ drawn as ㅐ: 텐 (ㅌ ㅔ ㄴ) composes as 탠.
    font_file::Font made = font;
    for (auto& set : made.glyphs.vowels) set[5] = set[1];
    syllable_font::SyllableFont source = source_of(font, false);
    const std::size_t ten = 16 * 588 + 5 * 28 + 4, taen = ten - 4 * 28;
    for (const std::size_t shown : {ten, taen, std::size_t(42)}) source.present[shown] = true;
    source.glyphs[42] = composition::syllable_glyph(made, 42);
    flip_pixels(source.glyphs[42], 200);  // differs far more than 텐
    const std::vector<Difference> worst = diff_picture::worst_syllables(source, made);
    ASSERT_EQ(worst.size(), 2u);
    ASSERT_EQ(worst[0].syllable, 42u);
    const std::vector<diff_picture::Shown> expected{{ten, worst[1].pixels, taen},
                                                    {42, 200, std::nullopt}};
    const std::vector<diff_picture::Shown> shown = diff_picture::shown_syllables(source, made);
    EXPECT_EQ(shown, expected);
    const diff_picture::Layout layout = diff_picture::diff_layout(shown);
    ASSERT_EQ(layout.headings.size(), 2u);  // the two sections
    ASSERT_TRUE(layout.taken_panels[0]);
    EXPECT_FALSE(layout.taken_panels[1]);
    EXPECT_GT(layout.source_panels[1].top, layout.source_panels[0].top);

    const Decoded image = decode(diff_picture::diff_png(source, made));
    // 텐's third panel is 탠 as the source draws it, on pale red; its label
    // "텐 > 탠", the second in dark red, right of the first.
    EXPECT_TRUE(drawn_at(image, *layout.taken_panels[0], source.glyphs[taen], 4, black, pale_red));
    EXPECT_TRUE(drawn_at(image, layout.labels[0], source.glyphs[ten], 2, black, white));
    const diff_picture::Place label = layout.labels[0];
    // 텐 (34 pixels), a space (16), ">" (16), a space.
    EXPECT_TRUE(drawn_at(image, {label.left + 34 + 16 + 16 + 16, label.top}, source.glyphs[taen], 2,
                         dark_red, white));
}

TEST(DiffPicture, SixtyFourAtMostInRowsOfEight)
{
    const font_file::Font font = noise_font::make(font_file::Arrangement::compact, false, 4);
    syllable_font::SyllableFont source = source_of(font);
    for (std::size_t i = 0; i < 200; ++i) flip_pixels(source.glyphs[i * 50], 1 + i % 7);
    const std::vector<diff_picture::Shown> shown = diff_picture::shown_syllables(source, font);
    ASSERT_EQ(shown.size(), 64u);
    const diff_picture::Layout layout = diff_picture::diff_layout(shown);
    const Decoded image = decode(diff_picture::diff_png(source, font));
    EXPECT_EQ(std::size_t(image.width), layout.width);
    EXPECT_EQ(std::size_t(image.height), layout.height);
    // Those that may read as another in rows of six, then the rest in rows of eight.
    std::size_t misread = 0;
    while (misread < shown.size() && shown[misread].taken_for) ++misread;
    for (std::size_t n = 1; n < shown.size(); ++n) {
        const std::size_t column = n < misread ? n % 6 : (n - misread) % 8;
        SCOPED_TRACE(n);
        EXPECT_EQ(layout.source_panels[n].left == layout.source_panels[0].left, column == 0);
    }
}

}  // namespace
