// The TrueType and WOFF2 exports as FreeType draws them, monochrome, at 16
// pixels an em and at 32: every syllable and compatibility jamo must be the
// model's composition, pixel for pixel (at 32, each pixel a 2x2 square).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jamofont/formats/truetype_export.hpp"
#include "jamofont/model/composition.hpp"
#include "noise_font.hpp"

namespace {

using composition::Glyph;

class FreeTypeFace {
public:
    explicit FreeTypeFace(const std::vector<std::byte>& bytes) : bytes_(bytes)
    {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                                     FT_Long(bytes_.size()), 0, &face_),
                  0);
    }
    ~FreeTypeFace()
    {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    bool loaded() const { return face_ != nullptr; }
    FT_Face face() const { return face_; }

    // The character drawn at `ppem`, as a square of `ppem` pixels whose top
    // is the ascent, its pixels row by row; nothing if FreeType refuses it.
    std::optional<std::vector<bool>> draw(char32_t c, unsigned ppem) const
    {
        if (FT_Set_Pixel_Sizes(face_, 0, ppem) != 0) return std::nullopt;
        if (FT_Load_Char(face_, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return std::nullopt;
        const FT_GlyphSlot slot = face_->glyph;
        if (slot->advance.x != FT_Pos(ppem) * 64) return std::nullopt;
        std::vector<bool> square(std::size_t(ppem) * ppem);
        const FT_Bitmap& bitmap = slot->bitmap;
        const int ascent = int(ppem) * 14 / 16;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const unsigned char byte = bitmap.buffer[row * unsigned(bitmap.pitch) + column / 8];
                if (!(byte >> (7 - column % 8) & 1)) continue;
                const int x = slot->bitmap_left + int(column),
                          y = ascent - slot->bitmap_top + int(row);
                // Ink outside the square is wrong; mark it where it can't match.
                if (x < 0 || y < 0 || x >= int(ppem) || y >= int(ppem)) return std::nullopt;
                square[std::size_t(y) * ppem + std::size_t(x)] = true;
            }
        return square;
    }

private:
    std::vector<std::byte> bytes_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

std::vector<bool> expected(const Glyph& glyph, unsigned scale)
{
    const std::size_t side = 16 * scale;
    std::vector<bool> square(side * side);
    for (std::size_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < side; ++x)
            square[y * side + x] = composition::pixel(glyph, x / scale, y / scale);
    return square;
}

// Every character of the font drawn at 16 and 32 ppem; the characters that
// differ from the model, in words, at most a few.
std::vector<std::string> differences(const font_file::Font& font,
                                     const std::vector<std::byte>& bytes)
{
    const FreeTypeFace face(bytes);
    if (!face.loaded()) return {"FreeType can't open the font"};
    std::vector<std::string> wrong;
    const auto check = [&](char32_t c, const Glyph& glyph) {
        for (const unsigned scale : {1u, 2u}) {
            if (wrong.size() >= 5) return;
            const std::optional<std::vector<bool>> drawn = face.draw(c, 16 * scale);
            if (!drawn || *drawn != expected(glyph, scale))
                wrong.push_back("U+" + std::to_string(unsigned(c)) + " at " +
                                std::to_string(16 * scale) + " ppem");
        }
    };
    for (std::size_t i = 0; i < composition::syllable_count; ++i)
        check(composition::first_syllable + char32_t(i), composition::syllable_glyph(font, i));
    for (char32_t c = composition::first_compatibility_jamo;
         c <= composition::last_compatibility_jamo; ++c)
        check(c, composition::cell_glyph(font, *composition::compatibility_jamo_cell(c)));
    check(U' ', Glyph{});
    return wrong;
}

font_file::Font sample_in(font_file::Arrangement arrangement)
{
    std::string error;
    const std::optional<font_file::Font> sample = font_file::load_font(JAMOPAD_SAMPLE_FONT, error);
    EXPECT_TRUE(sample) << error;
    return *font_file::parse_font(font_file::arrangement_bytes(*sample, arrangement));
}

// The sample and a font whose cells all differ, read from either arrangement.
font_file::Font font_of(int which)
{
    using font_file::Arrangement;
    switch (which) {
        case 0:
            return sample_in(Arrangement::compact);
        case 1:
            return sample_in(Arrangement::filled);
        case 2:
            return noise_font::make(Arrangement::compact);
        default:
            return noise_font::make(Arrangement::filled, true);
    }
}

class TrueTypeDrawn : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(SampleAndNoise, TrueTypeDrawn, ::testing::Range(0, 4));

TEST_P(TrueTypeDrawn, EveryCharacterIsTheModelsComposition)
{
    const font_file::Font font = font_of(GetParam());
    const std::vector<std::byte> ttf = truetype_export::ttf_bytes(font, {"Test", 0});
    EXPECT_EQ(differences(font, ttf), std::vector<std::string>{}) << "TrueType";
    const std::optional<std::vector<std::byte>> woff2 = truetype_export::woff2_bytes(ttf);
    ASSERT_TRUE(woff2);
    EXPECT_EQ(differences(font, *woff2), std::vector<std::string>{}) << "WOFF2";
}

TEST(TrueTypeFreeType, TheSameFontInEitherArrangementIsTheSameBytes)
{
    EXPECT_EQ(truetype_export::ttf_bytes(sample_in(font_file::Arrangement::compact), {"A", 7}),
              truetype_export::ttf_bytes(sample_in(font_file::Arrangement::filled), {"A", 7}));
}

TEST(TrueTypeFreeType, NamesAndMetricsAsFreeTypeReadsThem)
{
    const std::vector<std::byte> ttf =
        truetype_export::ttf_bytes(sample_in(font_file::Arrangement::compact), {"Hangul Test", 0});
    const FreeTypeFace face(ttf);
    ASSERT_TRUE(face.loaded());
    EXPECT_EQ(std::string(face.face()->family_name), "Hangul Test");
    EXPECT_EQ(std::string(face.face()->style_name), "Regular");
    EXPECT_EQ(face.face()->num_glyphs, truetype_export::glyph_count);
    EXPECT_EQ(face.face()->units_per_EM, 1024);
    EXPECT_EQ(face.face()->ascender, 896);
    EXPECT_EQ(face.face()->descender, -128);
    EXPECT_EQ(face.face()->height, 1024);
    EXPECT_TRUE(FT_IS_FIXED_WIDTH(face.face()));
}

}  // namespace
