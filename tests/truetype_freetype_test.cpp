// The TrueType and WOFF2 exports as FreeType draws them, monochrome, at 16
// pixels an em and at 32: every syllable and compatibility jamo must be the
// model's composition, pixel for pixel (at 32, each pixel a 2x2 square).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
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
    // is the ascent, its pixels row by row; nothing if FreeType refuses it,
    // or if it does not advance by `advance` pixels (by default, `ppem`).
    std::optional<std::vector<bool>> draw(char32_t c, unsigned ppem,
                                          std::optional<unsigned> advance = {}) const
    {
        if (FT_Set_Pixel_Sizes(face_, 0, ppem) != 0) return std::nullopt;
        if (FT_Get_Char_Index(face_, c) == 0) return std::nullopt;
        if (FT_Load_Char(face_, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return std::nullopt;
        const FT_GlyphSlot slot = face_->glyph;
        if (slot->advance.x != FT_Pos(advance.value_or(ppem)) * 64) return std::nullopt;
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
// differ from the model, in words, at most a few.  The space is the
// model's unless another font gave it.
std::vector<std::string> differences(const font_file::Font& font,
                                     const std::vector<std::byte>& bytes, bool space = true)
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
    if (space) check(U' ', Glyph{});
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

// A --latin font's glyphs beside the cells: each character drawn as its
// own bitmap, advancing by its own width.
std::vector<std::string> latin_differences(const font_file::Font& font,
                                           const std::vector<latin_font::Glyph>& latin)
{
    const std::vector<std::byte> ttf = truetype_export::ttf_bytes(font, {"Test", 0}, latin);
    const FreeTypeFace face(ttf);
    if (!face.loaded()) return {"FreeType can't open the font"};
    std::vector<std::string> wrong;
    for (const latin_font::Glyph& glyph : latin)
        for (const unsigned scale : {1u, 2u}) {
            const std::optional<std::vector<bool>> drawn =
                face.draw(glyph.code_point, 16 * scale, unsigned(glyph.advance) * scale);
            if ((!drawn || *drawn != expected(glyph.bits, scale)) && wrong.size() < 5)
                wrong.push_back("U+" + std::to_string(unsigned(glyph.code_point)) + " at " +
                                std::to_string(16 * scale) + " ppem");
        }
    return wrong;
}

// Unifont's own lines for 'A'..'z', read here as the format says: 8 pixels
// a row, 2 hex digits, 16 rows.
TEST(TrueTypeFreeType, UnifontsLatinIsDrawnAsItsBits)
{
    std::ifstream file(JAMOPAD_UNIFONT_HEX);
    ASSERT_TRUE(file) << JAMOPAD_UNIFONT_HEX;
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    std::vector<latin_font::Glyph> expected_glyphs;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const unsigned code = unsigned(std::stoul(line.substr(0, line.find(':')), nullptr, 16));
        if (code < 'A' || code > 'z') continue;
        const std::string bits = line.substr(line.find(':') + 1);
        ASSERT_EQ(bits.size(), 32u) << line;
        latin_font::Glyph glyph{char32_t(code), {}, 8};
        for (std::size_t row = 0; row < 16; ++row)
            glyph.bits[2 * row] = std::byte(std::stoul(bits.substr(2 * row, 2), nullptr, 16));
        expected_glyphs.push_back(glyph);
    }
    ASSERT_EQ(expected_glyphs.size(), std::size_t('z' - 'A' + 1));

    std::size_t missing = 99;
    std::string error;
    const std::optional<std::vector<latin_font::Glyph>> read =
        latin_font::read(text, "unifont.hex", {}, missing, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->size(), 0x7Fu - 0x20u);
    EXPECT_EQ(missing, 0u);
    for (const latin_font::Glyph& want : expected_glyphs) {
        const auto got = std::find_if(read->begin(), read->end(), [&](const auto& g) {
            return g.code_point == want.code_point;
        });
        ASSERT_NE(got, read->end());
        EXPECT_EQ(got->bits, want.bits) << unsigned(want.code_point);
        EXPECT_EQ(got->advance, 8);
    }
    const font_file::Font font = font_of(0);
    EXPECT_EQ(latin_differences(font, *read), std::vector<std::string>{});
    // The cells are as they were.
    const std::vector<std::byte> ttf = truetype_export::ttf_bytes(font, {"Test", 0}, *read);
    EXPECT_EQ(differences(font, ttf, false), std::vector<std::string>{});
}

// A BDF of two glyphs, placed by its BBX in the line FONT_ASCENT sets, and
// advancing by DWIDTH: a bar at the line's top-left and a wide one below.
TEST(TrueTypeFreeType, ABdfsGlyphsArePlacedByTheirBoxes)
{
    const std::string bdf =
        "STARTFONT 2.1\nFONT -x-t-medium-r-normal--16-160-75-75-c-80-iso10646-1\n"
        "SIZE 16 75 75\nFONTBOUNDINGBOX 16 16 0 -4\nSTARTPROPERTIES 2\n"
        "FONT_ASCENT 12\nFONT_DESCENT 4\nENDPROPERTIES\nCHARS 2\n"
        "STARTCHAR i\nENCODING 105\nSWIDTH 500 0\nDWIDTH 6 0\n"
        "BBX 2 3 1 9\nBITMAP\nC0\n80\nC0\nENDCHAR\n"
        "STARTCHAR w\nENCODING 119\nSWIDTH 1000 0\nDWIDTH 16 0\n"
        "BBX 16 1 0 -4\nBITMAP\nFFFF\nENDCHAR\nENDFONT\n";
    std::size_t missing = 0;
    std::string error;
    const std::optional<std::vector<latin_font::Glyph>> read =
        latin_font::read(bdf, "t.bdf", {{U'w', U'w'}}, missing, error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ(missing, 0x7Fu - 0x20u - 2u);
    Glyph i{}, w{};
    i[0] = i[4] = std::byte(0x60), i[2] = std::byte(0x40);  // rows 0-2, from column 1
    w[30] = w[31] = std::byte(0xFF);                        // the bottom row
    EXPECT_EQ((*read)[0].bits, i);
    EXPECT_EQ((*read)[0].advance, 6);
    EXPECT_EQ((*read)[1].bits, w);
    EXPECT_EQ((*read)[1].advance, 16);
    EXPECT_EQ(latin_differences(font_of(2), *read), std::vector<std::string>{});
}

}  // namespace
