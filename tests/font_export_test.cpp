#include "jamofont/font_export.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/composition.hpp"
#include "jamofont/text_form.hpp"
#include "test_fonts.hpp"

namespace {

using font_export::Format;

std::string text_of(const std::vector<std::byte>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::byte> bytes_of(const std::string& text)
{
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return std::vector<std::byte>(first, first + text.size());
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no line feed>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The code points both formats hold, in order.
std::vector<char32_t> exported_code_points()
{
    std::vector<char32_t> points{0x20};
    for (char32_t c = 0x1100; c <= 0x1112; ++c) points.push_back(c);
    for (char32_t c = 0x1161; c <= 0x1175; ++c) points.push_back(c);
    for (char32_t c = 0x11A8; c <= 0x11C2; ++c) points.push_back(c);
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) points.push_back(c);
    return points;
}

std::string zeros(std::size_t count) { return std::string(count, '0'); }

// Glyphs of the identity font, as the 64 digits of their 16 rows: the
// initial's cell is (set + 1, jamo + 1) in row 0, the vowel's in row 5 and
// the final's in row 10.
const struct {
    char32_t code_point;
    std::string digits;
} known_glyphs[] = {
    {0x0020, zeros(64)},
    {0x1100, "0101" + zeros(60)},                                    // ㄱ, set 0
    {0x1175, zeros(20) + "0115" + zeros(40)},                        // ㅣ, set 0
    {0x11C2, zeros(40) + "011B" + zeros(20)},                        // final ㅎ, set 0
    {0xAC00, "0101" + zeros(16) + "0101" + zeros(40)},               // 가: sets 0, 0
    {0xD7A3, "0613" + zeros(16) + "0415" + zeros(16) + "021B" + zeros(20)},  // 힣: sets 5, 3, 1
};

TEST(FontExport, FormatsAreNamedByTheirExtensions)
{
    const struct {
        std::string_view name;
        std::optional<Format> format;
    } cases[] = {
        {"bdf", Format::bdf},   {".bdf", Format::bdf},   {"BDF", Format::bdf},
        {".Hex", Format::hex},  {"hfn", Format::compact}, {".HFN", Format::compact},
        {"fnt", Format::filled}, {".fNt", Format::filled}, {"txt", Format::text},
        {".TXT", Format::text},
        {"", {}},  {".", {}},  {"..bdf", {}},  {"bd", {}},  {"bdfx", {}},  {"pcf", {}},
        {"png", {}},  {"font.bdf", {}},  {"b\xc4\x8f", {}},  {"bdf ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font_export::format_named(c.name), c.format) << '"' << c.name << '"';
}

TEST(FontExport, HexHoldsEveryGlyphInOrder)
{
    const font_file::Font font = test_fonts::identity_font();
    const std::string hex = text_of(font_export::font_bytes(font, Format::hex));
    const std::vector<std::string> lines = lines_of(hex);
    const std::vector<char32_t> points = exported_code_points();
    ASSERT_EQ(lines.size(), 11240u);
    EXPECT_EQ(hex.size(), 11240u * 70);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%04X:", unsigned(points[i]));
        ASSERT_EQ(lines[i].substr(0, 5), prefix) << i;
        ASSERT_EQ(lines[i].size(), 69u) << lines[i];
        ASSERT_EQ(lines[i].find_first_not_of("0123456789ABCDEF", 5), std::string::npos) << lines[i];
    }
    for (const auto& known : known_glyphs) {
        char line[80];
        std::snprintf(line, sizeof line, "%04X:%s\n", unsigned(known.code_point),
                      known.digits.c_str());
        EXPECT_NE(hex.find(line), std::string::npos) << line;
    }
    // Every syllable is the composed glyph.
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        const composition::Glyph glyph = composition::syllable_glyph(font, i);
        std::string digits;
        for (const std::byte b : glyph) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", std::to_integer<unsigned>(b));
            digits += pair;
        }
        ASSERT_EQ(lines[68 + i].substr(5), digits) << i;
    }
}

// One glyph's record, as BDF 2.1 writes it.
std::string bdf_record(char32_t code_point, const std::string& digits)
{
    char head[64];
    std::snprintf(head, sizeof head, "STARTCHAR uni%04X\nENCODING %u\n", unsigned(code_point),
                  unsigned(code_point));
    std::string record = std::string(head) +
                         "SWIDTH 960 0\nDWIDTH 16 0\nBBX 16 16 0 -2\nBITMAP\n";
    for (std::size_t row = 0; row < 16; ++row) record += digits.substr(4 * row, 4) + "\n";
    return record + "ENDCHAR\n";
}

TEST(FontExport, BdfHasTheHeaderAndARecordForEveryGlyph)
{
    const font_file::Font font = test_fonts::identity_font();
    const std::string bdf = text_of(font_export::font_bytes(font, Format::bdf));
    const std::string header =
        "STARTFONT 2.1\n"
        "FONT -jamofont-Hangul 8x4x4-Medium-R-Normal--16-160-75-75-C-160-ISO10646-1\n"
        "SIZE 16 75 75\n"
        "FONTBOUNDINGBOX 16 16 0 -2\n"
        "STARTPROPERTIES 17\n"
        "FOUNDRY \"jamofont\"\n"
        "FAMILY_NAME \"Hangul 8x4x4\"\n"
        "WEIGHT_NAME \"Medium\"\n"
        "SLANT \"R\"\n"
        "SETWIDTH_NAME \"Normal\"\n"
        "ADD_STYLE_NAME \"\"\n"
        "PIXEL_SIZE 16\n"
        "POINT_SIZE 160\n"
        "RESOLUTION_X 75\n"
        "RESOLUTION_Y 75\n"
        "SPACING \"C\"\n"
        "AVERAGE_WIDTH 160\n"
        "CHARSET_REGISTRY \"ISO10646\"\n"
        "CHARSET_ENCODING \"1\"\n"
        "FONT_ASCENT 14\n"
        "FONT_DESCENT 2\n"
        "DEFAULT_CHAR 32\n"
        "ENDPROPERTIES\n"
        "CHARS 11240\n";
    ASSERT_EQ(bdf.substr(0, header.size()), header);

    // The records follow in order, each the composed glyph, and nothing else.
    const std::string hex = text_of(font_export::font_bytes(font, Format::hex));
    const std::vector<char32_t> points = exported_code_points();
    std::size_t at = header.size();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string record = bdf_record(points[i], hex.substr(i * 70 + 5, 64));
        ASSERT_EQ(bdf.compare(at, record.size(), record), 0)
            << "glyph " << i << ":\n" << bdf.substr(at, record.size());
        at += record.size();
    }
    EXPECT_EQ(bdf.substr(at), "ENDFONT\n");

    for (const auto& known : known_glyphs)
        EXPECT_NE(bdf.find(bdf_record(known.code_point, known.digits)), std::string::npos)
            << bdf_record(known.code_point, known.digits);
}

TEST(FontExport, RecordsOfTheHighestCodePointsAreExact)
{
    const std::string bdf =
        text_of(font_export::font_bytes(test_fonts::identity_font(), Format::bdf));
    EXPECT_NE(bdf.find("STARTCHAR uniD7A3\n"
                       "ENCODING 55203\n"
                       "SWIDTH 960 0\n"
                       "DWIDTH 16 0\n"
                       "BBX 16 16 0 -2\n"
                       "BITMAP\n"
                       "0613\n0000\n0000\n0000\n0000\n"
                       "0415\n0000\n0000\n0000\n0000\n"
                       "021B\n0000\n0000\n0000\n0000\n0000\n"
                       "ENDCHAR\n"
                       "ENDFONT\n"),
              std::string::npos);
}

TEST(FontExport, PiecesMakeTheSameBytes)
{
    const font_file::Font font = test_fonts::identity_font();
    const struct {
        Format format;
        std::vector<std::byte> whole;
    } cases[] = {
        {Format::bdf, font_export::font_bytes(font, Format::bdf)},
        {Format::hex, font_export::font_bytes(font, Format::hex)},
        {Format::compact, font_file::arrangement_bytes(font, font_file::Arrangement::compact)},
        {Format::filled, font_file::arrangement_bytes(font, font_file::Arrangement::filled)},
        {Format::text, bytes_of(text_form::text_form(font))},
    };
    for (const auto& c : cases) {
        std::vector<std::byte> joined;
        std::size_t pieces = 0;
        EXPECT_TRUE(font_export::write_font(font, c.format, [&](std::span<const std::byte> piece) {
            EXPECT_FALSE(piece.empty());
            EXPECT_LE(piece.size(), font_export::piece_size);
            joined.insert(joined.end(), piece.begin(), piece.end());
            ++pieces;
            return true;
        }));
        EXPECT_EQ(joined, c.whole) << int(c.format);
        EXPECT_EQ(font_export::font_bytes(font, c.format), c.whole) << int(c.format);
        if (c.format == Format::bdf || c.format == Format::text) {
            EXPECT_GT(pieces, c.whole.size() / font_export::piece_size);
        }
    }
}

TEST(FontExport, AFailedPieceEndsTheWriting)
{
    const font_file::Font font = test_fonts::identity_font();
    for (const Format format : {Format::bdf, Format::hex, Format::compact, Format::text}) {
        int calls = 0;
        EXPECT_FALSE(font_export::write_font(font, format, [&](std::span<const std::byte>) {
            ++calls;
            return false;
        }));
        EXPECT_EQ(calls, 1) << int(format);
    }
}

}  // namespace
