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
    // Three tiles of two cells, 34 font pixels wide and 23 high with their
    // label, 6 apart, within a margin of 8; at scale 4.
    ASSERT_EQ(image.width, (8 + 3 * 34 + 2 * 6 + 8) * 4);
    ASSERT_EQ(image.height, (8 + 23 + 8) * 4);

    const std::array<std::uint8_t, 3> black{0, 0, 0}, red{220, 0, 0}, blue{0, 64, 255},
        ground{236, 236, 236};
    const composition::Glyph made = composition::syllable_glyph(font, 42);
    const composition::Glyph& wanted = source.glyphs[42];
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            const bool in_source = composition::pixel(wanted, x, y),
                       in_font = composition::pixel(made, x, y);
            // The middle of the font pixel, on the left and on the right.
            const std::size_t top = (8 + 7 + y) * 4 + 2;
            EXPECT_EQ(image.at((8 + x) * 4 + 2, top),
                      in_source ? (in_font ? black : red) : ground)
                << x << "," << y;
            EXPECT_EQ(image.at((8 + 18 + x) * 4 + 2, top),
                      in_font ? (in_source ? black : blue) : ground)
                << x << "," << y;
        }
    // The label above: "AC2A 40" in grey digits, or where it may read as
    // another (noise syllables are alike), "AC2A>" and that one in dark red.
    const bool misread = diff_picture::shown_syllables(source, font)[0].taken_for.has_value();
    std::size_t label_pixels = 0;
    for (std::size_t y = 8 * 4; y < 13 * 4; ++y)
        for (std::size_t x = 8 * 4; x < (8 + 34) * 4; ++x)
            label_pixels += image.at(x, y) == (misread ? std::array<std::uint8_t, 3>{160, 0, 0}
                                                       : std::array<std::uint8_t, 3>{96, 96, 96});
    EXPECT_GT(label_pixels, 0u);
    // The second tile is 9, the third 4000: each differs in its first two pixels.
    for (const std::size_t tile : {1, 2}) {
        const std::size_t left = 8 + tile * 40;
        EXPECT_NE(image.at((left + 0) * 4 + 2, (8 + 7) * 4 + 2), black);
        EXPECT_NE(image.at((left + 2) * 4 + 2, (8 + 7) * 4 + 2), red);
        EXPECT_NE(image.at((left + 2) * 4 + 2, (8 + 7) * 4 + 2), blue);
    }
    const composition::Glyph ninth = composition::syllable_glyph(font, 9);
    EXPECT_EQ(image.at((8 + 40) * 4 + 2, (8 + 7) * 4 + 2),
              composition::pixel(ninth, 0, 0) ? ground : red);
}

TEST(DiffPicture, WhatMayReadAsAnotherFirstLabelledWithIt)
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
    EXPECT_EQ(diff_picture::shown_syllables(source, made), expected);
    // Its label, "D150>D0E0", in dark red: wider than "D150 12", into the gap.
    const Decoded image = decode(diff_picture::diff_png(source, made));
    std::size_t rightmost = 0;
    for (std::size_t y = 8 * 4; y < 13 * 4; ++y)
        for (std::size_t x = 8 * 4; x < (8 + 40) * 4; ++x)
            if (image.at(x, y) == std::array<std::uint8_t, 3>{160, 0, 0}) rightmost = x / 4;
    EXPECT_EQ(rightmost, 8u + 9 * 4 - 2);
}

TEST(DiffPicture, SixtyFourAtMostInRowsOfEight)
{
    const font_file::Font font = noise_font::make(font_file::Arrangement::compact, false, 4);
    syllable_font::SyllableFont source = source_of(font);
    for (std::size_t i = 0; i < 200; ++i) flip_pixels(source.glyphs[i * 50], 1 + i % 7);
    const Decoded image = decode(diff_picture::diff_png(source, font));
    EXPECT_EQ(image.width, (8 + 8 * 34 + 7 * 6 + 8) * 4);
    EXPECT_EQ(image.height, (8 + 8 * 23 + 7 * 6 + 8) * 4);
}

}  // namespace
