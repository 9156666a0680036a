/*
 * Checks what a font becomes when it is written as hex, BDF, the two binary arrangements, text or
 * a C header, and which family names and array names are accepted, changed or refused. Glyph tests
 * start from the identity font, whose cells hold their own set and jamo numbers, so a wrong cell
 * shows in the digits. Hex is compared with the composed glyphs, and the BDF test then takes its
 * expected bitmaps from the hex output. The C header tests collect the written pieces in a string,
 * split it into lines and read the array back into bytes.
 */
#include "jamofont/formats/font_export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/model/composition.hpp"
#include "jamofont/formats/text_form.hpp"
#include "test_fonts.hpp"

namespace {

using font_export::Format;

// The length is passed along with the pointer, so a zero byte stays in the string instead of
// ending it and a comparison covers the whole output.
std::string text_of(const std::vector<std::byte>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The reverse of text_of, so that a form made as text can stand beside the byte vectors of the
// other formats.
std::vector<std::byte> bytes_of(const std::string& text)
{
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return std::vector<std::byte>(first, first + text.size());
}

// Splits at line feeds and drops them. Text that ends in a line feed gives no empty last line,
// while a last line without one gets a marker that makes comparisons fail: a, line feed, b gives
// "a" and "b<no line feed>". Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    // The loop has no step of its own, as `at` moves past each line feed in the body. The npos
    // case has to leave by break, because npos + 1 wraps to 0 and the text would be read from the
    // start again.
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
    // The space, 19 initials, 21 vowels and 27 finals make 68 points, and 11172 syllables follow,
    // 11240 in all. Tests index by this order: line i of the hex output belongs to points[i], and
    // syllable i is at 68 + i.
    std::vector<char32_t> points{0x20};
    for (char32_t c = 0x1100; c <= 0x1112; ++c) points.push_back(c);
    for (char32_t c = 0x1161; c <= 0x1175; ++c) points.push_back(c);
    for (char32_t c = 0x11A8; c <= 0x11C2; ++c) points.push_back(c);
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) points.push_back(c);
    return points;
}

// Counts hex digits, not rows. A blank row is four digits, so zeros(16) is the four blank rows
// between two jamo and zeros(64) a whole blank glyph.
std::string zeros(std::size_t count) { return std::string(count, '0'); }

// Glyphs of the identity font, as the 64 digits of their 16 rows: the
// initial's cell is (set + 1, jamo + 1) in row 0, the vowel's in row 5 and
// the final's in row 10.
const struct {
    // Row r starts at digit 4 * r, so rows 0, 5 and 10 start at digits 0, 20 and 40. For 힣,
    // initial 18 of set 5 gives 06 and hex 13, vowel 20 of set 3 gives 04 and 15, and final 26 of
    // set 1, counted from 0, gives 02 and 1B.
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

// Case doesn't matter and one leading dot may be there or not. A second dot, a trailing space, a
// file name in front or a mere beginning such as "bd" gives no format, so a name has to match as a
// whole.
TEST(FontExport, FormatsAreNamedByTheirExtensions)
{
    const struct {
        std::string_view name;
        std::optional<Format> format;
    } cases[] = {
        {"bdf", Format::bdf},   {".bdf", Format::bdf},   {"BDF", Format::bdf},
        {".Hex", Format::hex},  {"hfn", Format::compact}, {".HFN", Format::compact},
        {"fnt", Format::filled}, {".fNt", Format::filled}, {"txt", Format::text},
        {".TXT", Format::text}, {"h", Format::c_header}, {".H", Format::c_header},
        {"hpp", {}}, {"c", {}},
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
    // Asserted before the loop because points is indexed by line number. A line is four digits of
    // code point, a colon and 64 digits of bitmap, 69 characters, or 70 with its line feed.
    ASSERT_EQ(lines.size(), 11240u);
    EXPECT_EQ(hex.size(), 11240u * 70);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%04X:", unsigned(points[i]));
        // The prefix covers the colon at position 4, so the search for foreign characters below
        // can start at 5. Lower-case hex digits count as foreign there.
        ASSERT_EQ(lines[i].substr(0, 5), prefix) << i;
        ASSERT_EQ(lines[i].size(), 69u) << lines[i];
        ASSERT_EQ(lines[i].find_first_not_of("0123456789ABCDEF", 5), std::string::npos) << lines[i];
    }
    for (const auto& known : known_glyphs) {
        char line[80];
        std::snprintf(line, sizeof line, "%04X:%s\n", unsigned(known.code_point),
                      known.digits.c_str());
        // The text searched for runs from code point to line feed, so the right digits under
        // another code point, or with more digits after them, don't pass.
        EXPECT_NE(hex.find(line), std::string::npos) << line;
    }
    // Every syllable is the composed glyph.
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        // The expected digits are the composed glyph's bytes in order, two digits each, so 32
        // bytes make 64 digits. This relies on the composer being right; the known glyphs above
        // were worked out by hand and don't.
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
    // SWIDTH is in thousandths of the point size: 16 pixels at 75 to the inch are 15.36 points,
    // and 15.36 / 16 * 1000 = 960. The -2 in BBX puts two rows below the baseline, in step with
    // FONT_ASCENT 14 and FONT_DESCENT 2 in the header.
    std::string record = std::string(head) +
                         "SWIDTH 960 0\nDWIDTH 16 0\nBBX 16 16 0 -2\nBITMAP\n";
    for (std::size_t row = 0; row < 16; ++row) record += digits.substr(4 * row, 4) + "\n";
    return record + "ENDCHAR\n";
}

// Compares the output from first byte to last: the header, then one record after another, then the
// closing line.
TEST(FontExport, BdfHasTheHeaderAndARecordForEveryGlyph)
{
    const font_file::Font font = test_fonts::identity_font();
    const std::string bdf = text_of(font_export::font_bytes(font, Format::bdf));
    // The counts must agree with what follows them: 17 properties before ENDPROPERTIES and 11240
    // records. POINT_SIZE and AVERAGE_WIDTH are in tenths, so 16 appears as 160. No family is
    // passed here, so this is also the check of the default family.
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
        // Cuts glyph i's digits out of the hex text by position: lines are 70 bytes long and the
        // first 5 are the code point and colon.
        const std::string record = bdf_record(points[i], hex.substr(i * 70 + 5, 64));
        // Stops at the first mismatch, since `at` is the sum of the lengths matched so far. Those
        // lengths vary with the decimal code point: ENCODING 32 is three digits shorter than
        // ENCODING 44032.
        ASSERT_EQ(bdf.compare(at, record.size(), record), 0)
            << "glyph " << i << ":\n" << bdf.substr(at, record.size());
        at += record.size();
    }
    // Nothing may follow the closing line, nor may a record beyond the expected ones come before
    // it.
    EXPECT_EQ(bdf.substr(at), "ENDFONT\n");

    // Ties the BDF to digits that come from neither the hex output nor the composer.
    for (const auto& known : known_glyphs)
        EXPECT_NE(bdf.find(bdf_record(known.code_point, known.digits)), std::string::npos)
            << bdf_record(known.code_point, known.digits);
}

// The family is what follows the last slash or backslash, less its last extension: "a.b/c.d.bdf"
// gives "c.d", as the dot in the directory doesn't count. A name that only starts with a dot stays
// whole, and "-" gives the family kept for output without a name.
TEST(FontFamily, AFontIsNamedAfterItsFileUnlessTold)
{
    const struct {
        std::string_view output, family;
    } cases[] = {
        {"gulim16.bdf", "gulim16"},  {"fonts/my font.bdf", "my font"},
        {"a.b/c.d.bdf", "c.d"},      {"한글.bdf", "한글"},
        {".hidden", ".hidden"},      {"plain", "plain"},
        {"-", font_family::unnamed}, {"d\\win.bdf", "win"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font_family::default_family(c.output), c.family) << c.output;
}

// nullopt means the family is accepted. Spaces, Hangul and the marks an X name can't hold are
// accepted too, as the next test shows how the X name replaces those marks.
TEST(FontFamily, ANameTheFormatCantCarryIsRefusedWithTheReason)
{
    // Exactly at the limit, so it passes here, and one byte more is refused at the end of the
    // test. The limit counts bytes, not characters, so Hangul in UTF-8 uses it up three times as
    // fast.
    const std::string longest(font_family::max_bytes, 'x');
    for (const std::string_view family :
         {std::string_view("Hangul 8x4x4"), std::string_view("한글 글꼴"),
          std::string_view("a-b,c*d?"), std::string_view(longest)})
        EXPECT_EQ(font_family::refusal(family), std::nullopt) << family;
    const struct {
        std::string_view family, why;
    } refused[] = {
        {"", "a family needs a name, not an empty one"},
        {"say \"hi\"", "a family can't hold '\"', which BDF readers take back in different ways"},
        {"a\nb",
         "a family can't hold control characters or characters that change the text's "
         "direction"},
        {"a\u202eb",
         "a family can't hold control characters or characters that change the "
         "text's direction"},
        {"\xff", "a family must be UTF-8 text"},
    };
    for (const auto& r : refused) EXPECT_EQ(font_family::refusal(r.family), r.why) << r.family;
    EXPECT_EQ(font_family::refusal(longest + "x"),
              "a family of 199 bytes is longer than the 198 that a BDF font's X name leaves it");
}

// The family goes unchanged into FAMILY_NAME but altered into the X name, where hyphens separate
// the fields and a hyphen inside the family would shift those after it. In "my-font, *bold?" the
// comma, the space and the star give three spaces in a row.
TEST(FontExport, ABdfsFamilyIsInItsPropertiesAndItsXName)
{
    const font_file::Font font = test_fonts::identity_font();
    const std::string longest(font_family::max_bytes, 'x');
    const struct {
        std::string_view family, xlfd;
    } cases[] = {
        {"한글 글꼴", "한글 글꼴"},
        {"my-font, *bold?", "my font   bold "},  // what an X name can't hold, as spaces
        {longest, longest},
    };
    for (const auto& c : cases) {
        const std::string bdf = text_of(font_export::font_bytes(font, Format::bdf, c.family));
        // The first 4096 bytes hold the lines looked at even with the longest family in them
        // twice. The cut may fall inside a later line, which isn't examined.
        const std::vector<std::string> lines = lines_of(bdf.substr(0, 4096));
        ASSERT_GT(lines.size(), 7u);
        EXPECT_EQ(lines[1], "FONT -jamofont-" + std::string(c.xlfd) +
                                "-Medium-R-Normal--16-160-75-75-C-160-ISO10646-1");
        // Takes off the 5 characters of "FONT ". The longest family lands exactly on the limit: 10
        // bytes of "-jamofont-", 198 of family and 47 of the remaining fields make 255.
        EXPECT_LE(lines[1].size() - 5, 255u) << "an X name is at most 255 bytes";
        EXPECT_EQ(lines[6], "FAMILY_NAME \"" + std::string(c.family) + "\"");
        // The rest as with any other family.
        std::string plain = text_of(font_export::font_bytes(font, Format::bdf));
        // Only the FONT and FAMILY_NAME lines may depend on the family, so from WEIGHT_NAME on the
        // two files must be equal, glyph records included.
        EXPECT_EQ(bdf.substr(bdf.find("WEIGHT_NAME")), plain.substr(plain.find("WEIGHT_NAME")));
    }
    EXPECT_TRUE(font_export::names_family(Format::bdf));
    for (const Format other :
         {Format::hex, Format::compact, Format::filled, Format::text, Format::c_header})
        EXPECT_FALSE(font_export::names_family(other));
}

// The last record is spelled out in full rather than built by bdf_record, so a mistake shared by
// helper and writer would show. ENDFONT right behind it proves that it is the last.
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

// Writing in pieces and making the whole at once must agree. The binary and text formats are also
// held against the functions that make those forms directly; BDF, hex and the C header have only
// font_bytes to compare with.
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
        {Format::c_header, font_export::font_bytes(font, Format::c_header)},
    };
    for (const auto& c : cases) {
        std::vector<std::byte> joined;
        std::size_t pieces = 0;
        // The sink returns true to ask for more. A piece must hold something and stay within
        // piece_size, and joining the pieces in the order they come must give the file.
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
            // The division rounds down, so output shorter than one piece still needs a piece, and
            // longer output needs more than the number of full pieces it contains.
            EXPECT_GT(pieces, c.whole.size() / font_export::piece_size);
        }
    }
}

// A sink that returns false stands for a failed write, such as a full disk. write_font must pass
// the failure on by returning false.
TEST(FontExport, AFailedPieceEndsTheWriting)
{
    const font_file::Font font = test_fonts::identity_font();
    for (const Format format :
         {Format::bdf, Format::hex, Format::compact, Format::text, Format::c_header}) {
        int calls = 0;
        EXPECT_FALSE(font_export::write_font(font, format, [&](std::span<const std::byte>) {
            ++calls;
            return false;
        }));
        // One call means that nothing was offered after the refusal, so a caller's file doesn't
        // get later bytes behind a gap.
        EXPECT_EQ(calls, 1) << int(format);
    }
}

// A character C can't have in a name becomes an underscore and its code point in at least four hex
// digits, with another underscore before ordinary text: "my-font v2" gives "my_002D_font_0020_v2".
// Stems that start wrongly or clash with a known name get "font" or "font_" in front. Reserved
// patterns look at the next letter's case, so "island" is changed and "Island" is not. The
// composer's names have no array name at all, in whatever case they are tried here.
TEST(CHeader, ArrayNamesAreCNames)
{
    const struct {
        std::string_view stem;
        // nullopt is a refusal, unlike the empty stem, which still gives a name.
        std::optional<std::string_view> name;
    } cases[] = {
        {"my_font", "my_font"},
        {"MyFont2", "MyFont2"},
        {"my-font v2", "my_002D_font_0020_v2"},
        {"font.min", "font_002E_min"},
        // Each character that is not in C names by its code point, apart from the next.
        {"\xed\x95\x9c\xea\xb8\x80", "font_D55C_AE00"},  // 한글
        {"\xea\xb8\x80\xea\xbc\xb4", "font_AE00_AF34"},  // 글꼴
        {"a\xed\x95\x9c"
         "1",
         "a_D55C_1"},
        {"a\xff", "a_xFF"},  // a byte that is not UTF-8
        {"a\xc3\xbf", "a_00FF"},
        {"\xf0\x9f\x98\x80", "font_1F600"},
        {"8x4x4", "font_8x4x4"},
        {"_private", "font__private"},
        {"", "font_"},
        {"int", "font_int"},
        {"class", "font_class"},
        {"typeof", "font_typeof"},
        {"main", "font_main"},
        {"PROGMEM", "font_PROGMEM"},
        // The C library's, avr-libc's and Arduino's names and reserved patterns, and macros.
        {"NULL", "font_NULL"},
        {"EOF", "font_EOF"},
        {"errno", "font_errno"},
        {"stdin", "font_stdin"},
        {"size_t", "font_size_t"},
        {"uint8_t", "font_uint8_t"},
        {"strlen", "font_strlen"},
        {"isdigit", "font_isdigit"},
        {"PORTB", "font_PORTB"},
        {"SREG", "font_SREG"},
        {"F_CPU", "font_F_CPU"},
        {"setup", "font_setup"},
        {"Serial", "font_Serial"},
        {"integer", "integer"},
        {"island", "font_island"},
        {"Island", "Island"},
        // The composer's.
        {"jamo_compose", std::nullopt},
        {"JAMO_FONT", std::nullopt},
        {"Jamo_Font", std::nullopt},
        {"jamo", std::nullopt},
        {"jamofont", "jamofont"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> name = font_export::c_name(c.stem);
        // Compares presence first, so that a refusal where a name was due is reported and the
        // strings are read only when both exist.
        EXPECT_EQ(name.has_value(), c.name.has_value()) << c.stem;
        if (name && c.name) {
            EXPECT_EQ(*name, *c.name) << c.stem;
        }
    }
}

// Fills in what the comment at the top of the header quotes: the file's own name, the source font
// and the command. `declare` isn't set, so the tests that use this as it is get the static array.
font_export::CHeader header_named(std::string array_name, font_file::Arrangement arrangement)
{
    return {array_name + ".h", array_name, "F.hfn", "jamofont export F.hfn -o " + array_name + ".h",
            arrangement};
}

// Also expects the writing to succeed, so a test that calls this needs no check of its own for
// that.
std::string c_header_text(const font_file::Font& font, const font_export::CHeader& header)
{
    std::string text;
    EXPECT_TRUE(font_export::write_c_header(font, header, [&](std::span<const std::byte> piece) {
        text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return true;
    }));
    return text;
}

// The array's bytes read back, each line of 16 after the comment that names its cell.
struct ReadHeader {
    // In file order and without marks between cells; a cell's bytes are found by position, 32 to a
    // cell.
    std::vector<std::byte> bytes;
    std::vector<std::string> cell_comments;
};
// `first` is the line after the one that opens the array. Reading stops at the closing "};", or at
// the end of the text if there is none, in which case the byte comparison in the caller decides.
ReadHeader read_array(const std::vector<std::string>& lines, std::size_t first)
{
    ReadHeader read;
    for (std::size_t i = first; i < lines.size() && lines[i] != "};"; ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("    /* ")) {
            read.cell_comments.push_back(line);
            continue;
        }
        // Four spaces of indent, then 16 values of six characters such as "0x00, ", less the space
        // after the last: 4 + 96 - 1 = 99. A cell therefore takes two lines.
        EXPECT_EQ(line.size(), 4 + 16 * 6 - 1) << line;
        // The values start at 4, 10, 16 and so on up to 94. The bound asks for the four characters
        // of a value to be inside the line, so a short line ends the loop early instead of being
        // read past its end.
        for (std::size_t at = 4; at + 4 < line.size() + 1; at += 6) {
            EXPECT_EQ(line.substr(at, 2), "0x") << line;
            read.bytes.push_back(std::byte(std::stoul(line.substr(at + 2, 2), nullptr, 16)));
        }
    }
    return read;
}

// Checks the fixed lines around the array word for word and then the array itself, once for each
// arrangement. A cell is 32 bytes, so 360 cells make 11520 and 344 make 11008; the 16 cells
// between them are the leading cells, one for each set.
TEST(CHeader, HoldsTheFontInEitherArrangement)
{
    const font_file::Font font = test_fonts::identity_font();
    for (const auto arrangement : {font_file::Arrangement::filled, font_file::Arrangement::compact}) {
        const bool filled = arrangement == font_file::Arrangement::filled;
        const std::string text = c_header_text(font, header_named("my_font", arrangement));
        const std::vector<std::string> lines = lines_of(text);
        const std::string size = filled ? "11520" : "11008";
        EXPECT_EQ(lines[0], "/* my_font.h: an 8x4x4 Hangul bitmap font, from F.hfn.");
        EXPECT_EQ(lines[1], " * Arrangement: " + std::string(filled ? "filled" : "compact") +
                                ", " + size + " bytes (" + (filled ? "360" : "344") +
                                " cells of 32).");
        EXPECT_EQ(lines[2], " * Made by: jamofont export F.hfn -o my_font.h");
        // The guard and both macros are the array name in capitals. PROGMEM gets an empty
        // definition where the AVR header didn't supply one, so that the same declaration compiles
        // on other machines.
        const std::vector<std::string> head = {
            "#ifndef MY_FONT_H", "#define MY_FONT_H", "",
            "#ifdef __AVR__", "#include <avr/pgmspace.h>", "#endif",
            "#ifndef PROGMEM", "#define PROGMEM", "#endif", "",
            "#define MY_FONT_SIZE " + size + "u",
            "#define MY_FONT_CELLS " + std::string(filled ? "360u" : "344u"), "",
            "static const unsigned char my_font[MY_FONT_SIZE] PROGMEM = {"};
        // Searched for rather than counted to, so the opening comment may grow without changing
        // this test. The assertion below has to come before `start` is used.
        const auto start = std::find(lines.begin(), lines.end(), head[0]);
        ASSERT_NE(start, lines.end());
        ASSERT_LE(std::size_t(lines.end() - start), lines.size());
        EXPECT_EQ(std::vector<std::string>(start, start + head.size()), head);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{"};", "", "#endif /* MY_FONT_H */"}));

        const ReadHeader read = read_array(lines, std::size_t(start - lines.begin()) + head.size());
        EXPECT_EQ(read.bytes, font_file::arrangement_bytes(font, arrangement));
        // A comment for each cell, in the order of the file.
        ASSERT_EQ(read.cell_comments.size(), filled ? 360u : 344u);
        // A filled set has its leading cell in front, so its jamo move up by one and the set is
        // one cell longer. Vowel set 2, vowel 9 is at 8 * 20 + 2 * 22 + 1 + 9 = 214 when filled
        // and at 8 * 19 + 2 * 21 + 9 = 203 when compact.
        const std::size_t lead = filled ? 1 : 0;
        EXPECT_EQ(read.cell_comments[0], filled ? "    /* initial set 0: leading */"
                                                : "    /* initial set 0: ㄱ */");
        EXPECT_EQ(read.cell_comments[lead + 15], "    /* initial set 0: ㅋ */");
        EXPECT_EQ(read.cell_comments[7 * (19 + lead) + lead + 18], "    /* initial set 7: ㅎ */");
        EXPECT_EQ(read.cell_comments[8 * (19 + lead) + 2 * (21 + lead) + lead + 9],
                  "    /* vowel set 2: ㅘ */");
        EXPECT_EQ(read.cell_comments[8 * (19 + lead) + 4 * (21 + lead) + lead + 2],
                  "    /* final set 0: ㄳ */");
        EXPECT_EQ(read.cell_comments.back(), "    /* final set 3: ㅎ */");
    }
}

TEST(CHeader, ALeadingCellIsKeptInTheFilledArrangement)
{
    font_file::Font font = test_fonts::identity_font();
    // Set 13 counts through all groups: 8 initial sets, then 4 vowel sets, so it is the second
    // final set. One byte with ink is enough to tell a kept leading cell from one written as
    // blank.
    font.leading_cells[13][0] = std::byte{0xA5};
    const std::string text =
        c_header_text(font, header_named("f", font_file::Arrangement::filled));
    const std::vector<std::string> lines = lines_of(text);
    const auto start = std::find(lines.begin(), lines.end(),
                                 "static const unsigned char f[F_SIZE] PROGMEM = {");
    ASSERT_NE(start, lines.end());
    EXPECT_EQ(read_array(lines, std::size_t(start - lines.begin()) + 1).bytes,
              font_file::arrangement_bytes(font, font_file::Arrangement::filled));
}

// With `declare` set, a file that includes the header gets only an extern declaration, and the one
// that defines F_DEFINE first gets the bytes as well. The array then exists once in a program,
// where a static one would be repeated in each file that includes it.
TEST(CHeader, DeclaredItIsDefinedInTheFileThatAsks)
{
    const font_file::Font font = test_fonts::identity_font();
    font_export::CHeader header = header_named("f", font_file::Arrangement::filled);
    header.declare = true;
    const std::vector<std::string> lines = lines_of(c_header_text(font, header));
    const auto start =
        std::find(lines.begin(), lines.end(), "extern const unsigned char f[F_SIZE] PROGMEM;");
    ASSERT_NE(start, lines.end());
    ASSERT_GE(lines.end() - start, 3);
    EXPECT_EQ(start[1], "#ifdef F_DEFINE");
    EXPECT_EQ(start[2], "const unsigned char f[F_SIZE] PROGMEM = {");
    // The values begin three lines on, after the declaration, the #ifdef and the line that opens
    // the definition.
    EXPECT_EQ(read_array(lines, std::size_t(start - lines.begin()) + 3).bytes,
              font_file::arrangement_bytes(font, font_file::Arrangement::filled));
    // Two #endif lines close the file here: the first ends F_DEFINE's part, the last the include
    // guard.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"};", "#endif", "", "#endif /* F_H */"}));
}

// The names are quoted inside a C comment, so text that would close it, open another or start a
// new line has to be altered. A backslash goes between star and slash in either order, and control
// characters become \x and two digits, which keeps the first comment line a single line.
TEST(CHeader, NamesCannotEndOrSpoilTheComment)
{
    const font_file::Font font = test_fonts::identity_font();
    font_export::CHeader header = header_named("f", font_file::Arrangement::compact);
    header.file_name = "a*/b.h";
    header.source_name = "x/*y\n#error\x1b[2J.hfn";
    // The literal is split so that this source holds no trigraph itself: two question marks and a
    // slash mean a backslash to older C compilers. The header breaks the sequence up with a
    // backslash for the same reason.
    header.command = "jamofont export 'what?" "?/' -o f.h";
    const std::vector<std::string> lines = lines_of(c_header_text(font, header));
    EXPECT_EQ(lines[0], "/* a*\\/b.h: an 8x4x4 Hangul bitmap font, from x/\\*y\\x0A#error\\x1B[2J.hfn.");
    EXPECT_EQ(lines[2], " * Made by: jamofont export 'what?\\?/' -o f.h");
}

}  // namespace
