/*
 * Checks the BDF reader on fonts written as text, from samples shaped like real converters' output
 * to single glyph records. The helpers glyph and unicode_font build a font, replaced changes one
 * spot in it, read calls bdf_source::read_bdf and gathers what comes out, and picture and drawn
 * turn cells into text that a failed test can print. The expected pictures rest on one rule: a
 * box's top row is the ascent less its bottom offset less its height, plus the font's shift, where
 * positive values move right and down.
 */
#include "jamofont/formats/bdf_source.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/formats/font_export.hpp"
#include "test_fonts.hpp"

namespace {

using bdf_source::Charset;
using bdf_source::Details;
using syllable_font::SyllableFont;

// A glyph as 16 rows of '#' (ink) and '.'.
std::vector<std::string> picture(const composition::Glyph& glyph)
{
    // Rows are strings, not bits, so a failed comparison prints both cells as pictures.
    std::vector<std::string> rows;
    for (std::size_t y = 0; y < 16; ++y) {
        std::string row;
        for (std::size_t x = 0; x < 16; ++x) row += composition::pixel(glyph, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// A picture with ink only on the rows given, by row number.
std::vector<std::string> drawn(std::initializer_list<std::pair<std::size_t, std::string>> rows)
{
    // Starts from a blank 16x16 cell, so a test names just its inked rows. Row numbers must be
    // below 16, since the index is not checked, and each string must be 16 characters long to
    // match what picture returns.
    std::vector<std::string> out(16, std::string(16, '.'));
    for (const auto& [y, row] : rows) out[y] = row;
    return out;
}

// What one call of the reader gives back. An empty `font` means the text was refused, and `error`
// then holds the message; the tests look at `details` after a successful read.
struct Read {
    std::optional<SyllableFont> font;
    Details details;
    std::string error;
};

// The default name is the prefix that the expected messages carry, as in "font.bdf:24: ...".
Read read(std::string_view text, std::string_view name = "font.bdf")
{
    Read out;
    // The error and the details are written straight into `out` through references during the
    // call, and the font is its return value.
    out.font = bdf_source::read_bdf(text, name, out.error, out.details);
    return out;
}

// Changes the first occurrence of `from` and leaves later ones alone, so `from` has to be long
// enough to pick out the right spot: "F0\n90\n" rather than "F0".
std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    const std::size_t at = text.find(from);
    // A pattern that is missing fails the test here; otherwise a case could run on the unchanged
    // font and check nothing. EXPECT is used because ASSERT returns without a value, which a
    // function returning a string can't do.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A glyph record; `rows` are its BITMAP.
std::string glyph(std::string_view encoding, std::string_view bbx,
                  const std::vector<std::string>& rows = {})
{
    // The encoding is text rather than a number so that forms such as "-1 300" can be written. The
    // number and width of the rows are not checked against `bbx`, which lets tests build records
    // that disagree with themselves.
    std::string text = "STARTCHAR g\nENCODING " + std::string(encoding) +
                       "\nSWIDTH 960 0\nDWIDTH 16 0\nBBX " + std::string(bbx) + "\nBITMAP\n";
    for (const std::string& row : rows) text += row + "\n";
    return text + "ENDCHAR\n";
}

// A Unicode font whose baseline is at `ascent`.
std::string unicode_font(int ascent, const std::string& glyphs)
{
    // CHARS stays 1 however many records `glyphs` holds; tests pass two or three and expect them
    // to be read, so the reader must not go by that count. The font box, 16 high from -2, gives an
    // ascent of 14 by itself, but FONT_ASCENT is expected to win over it.
    return "STARTFONT 2.1\nFONT -Test-Gothic-Medium-R-Normal--16-160-75-75-C-160-ISO10646-1\n"
           "SIZE 16 75 75\nFONTBOUNDINGBOX 16 16 0 -2\nSTARTPROPERTIES 2\nFONT_ASCENT " +
           std::to_string(ascent) + "\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\n" + glyphs +
           "ENDFONT\n";
}

// As pcf2bdf writes Baekmuk Gulim 16: KS X 1001 codes, ascent 14 and
// descent 2 inside a font box 18 high, tight boxes, and records apart.
constexpr std::string_view gulim_like = R"(STARTFONT 2.1
FONT -Baekmuk-Gulim-Medium-R-Normal--16-160-75-75-M-160-KSC5601.1987-0
SIZE 16 75 75
FONTBOUNDINGBOX 16 18 0 -4

STARTPROPERTIES 5
FAMILY_NAME "Gulim"
CHARSET_REGISTRY "KSC5601.1987"
CHARSET_ENCODING "0"
FONT_DESCENT 2
FONT_ASCENT 14
ENDPROPERTIES

CHARS 4

STARTCHAR K+2121
ENCODING 8481
SWIDTH 960 0
DWIDTH 16 0
BBX 0 0 0 0
BITMAP
ENDCHAR

STARTCHAR K+3021
ENCODING 12321
SWIDTH 960 0
DWIDTH 16 0
BBX 3 2 2 11
BITMAP
E0
A0
ENDCHAR

STARTCHAR K+487E
ENCODING 18558
SWIDTH 960 0
DWIDTH 16 0
BBX 13 1 2 -2
BITMAP
fff8
ENDCHAR

STARTCHAR K+4921
ENCODING 18721
SWIDTH 960 0
DWIDTH 16 0
BBX 16 1 0 -4
BITMAP
FFFF
ENDCHAR

ENDFONT
)";

// As otf2bdf -p 16 -r 72 writes NanumGothic: ascent 14 and descent 3,
// advance 15, and a syllable that reaches a row below the cell.
constexpr std::string_view nanum_like = R"(STARTFONT 2.1
COMMENT
COMMENT Converted from OpenType font "NanumGothic.ttf" by "otf2bdf 3.0".
COMMENT
FONT -FreeType-NanumGothic-Medium-R-Normal--16-160-72-72-P-133-ISO10646-1
SIZE 16 72 72
FONTBOUNDINGBOX 16 16 0 -3
STARTPROPERTIES 4
CHARSET_REGISTRY "ISO10646"
CHARSET_ENCODING "1"
FONT_ASCENT 14
FONT_DESCENT 3
ENDPROPERTIES
CHARS 3
STARTCHAR 0041
ENCODING 65
SWIDTH 600 0
DWIDTH 9 0
BBX 9 20 0 -5
BITMAP
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
FF80
ENDCHAR
STARTCHAR AC00
ENCODING 44032
SWIDTH 937 0
DWIDTH 15 0
BBX 14 2 1 -3
BITMAP
8004
FFFC
ENDCHAR
STARTCHAR D7A3
ENCODING 55203
SWIDTH 937 0
DWIDTH 15 0
BBX 2 1 0 12
BITMAP
C0
ENDCHAR
ENDFONT
)";

TEST(BdfSource, OnlyWhatStartsWithStartfontLooksLikeBdf)
{
    EXPECT_TRUE(bdf_source::looks_like_bdf("STARTFONT 2.1\n"));
    // The keyword is enough to recognise the format; the version after it is left to read_bdf,
    // which has a refusal of its own for it.
    EXPECT_TRUE(bdf_source::looks_like_bdf("STARTFONT"));
    EXPECT_FALSE(bdf_source::looks_like_bdf(""));
    // One letter short of the keyword, so the comparison has to cope with a text shorter than what
    // it looks for.
    EXPECT_FALSE(bdf_source::looks_like_bdf("STARTFON"));
    EXPECT_FALSE(bdf_source::looks_like_bdf(" STARTFONT 2.1\n"));
    EXPECT_FALSE(bdf_source::looks_like_bdf("AC00:0000\n"));
    // The first byte of a PNG file is 0x89; the escape ends there because "P" is not a hexadecimal
    // digit.
    EXPECT_FALSE(bdf_source::looks_like_bdf("\x89PNG\r\n"));
}

TEST(BdfSource, AKsX1001FontGivesItsSyllablesAtTheirCodePoints)
{
    // The hanja 0x4921 has its ink on row 14 + 4 - 1 = 17. If it took part in the placement the
    // font would be pulled up, so the zero shift expected below also shows that ignored glyphs
    // have no say in it.
    const Read r = read(gulim_like);
    ASSERT_TRUE(r.font) << r.error;
    EXPECT_EQ(r.details.charset, Charset::ksx1001);
    EXPECT_EQ(r.details.ascent, 14);
    EXPECT_EQ(r.details.shift_x, 0);
    EXPECT_EQ(r.details.shift_y, 0);
    EXPECT_EQ(r.font->pixels_cut, 0u);
    // 0x3021 is U+AC00 and 0x487E, the last syllable, U+D79D; 0x2121 and
    // 0x4921 (a hanja below the cell) are passed over.
    EXPECT_EQ(r.font->count(), 2u);
    // Glyphs are indexed by code point less 0xAC00, so U+AC00 is 0 and U+D79D is 11165. These two
    // stop the test on failure, as the pictures below mean nothing for an absent syllable.
    ASSERT_TRUE(r.font->present[0]);
    ASSERT_TRUE(r.font->present[0xD79D - 0xAC00]);
    // BBX 3 2 2 11 with ascent 14 puts the top row at 14 - 11 - 2 = 1 and the left edge at column
    // 2. E0 is 111 in its first three bits, and A0 is 101.
    EXPECT_EQ(picture(r.font->glyphs[0]),
              drawn({{1, "..###..........."}, {2, "..#.#..........."}}));
    // BBX 13 1 2 -2 lands on row 14 + 2 - 1 = 15, the last of the cell: thirteen pixels from
    // column 2, given in lower-case hex.
    EXPECT_EQ(picture(r.font->glyphs[0xD79D - 0xAC00]), drawn({{15, "..#############."}}));
    // A syllable the font lacks must be a blank cell as well as marked absent, so code that reads
    // the glyphs without looking at `present` finds no stray ink.
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        if (!r.font->present[i]) {
            ASSERT_EQ(r.font->glyphs[i], composition::Glyph{}) << i;
        }
    }
}

TEST(BdfSource, ARowBelowTheCellMovesTheWholeFontUp)
{
    // U+AC00 has BBX 14 2 1 -3, so its rows are 14 + 3 - 2 = 15 and 16, and row 16 is outside the
    // cell. The letter A is 20 rows high and could not fit under any shift, yet nothing is cut,
    // because it is not a syllable.
    const Read r = read(nanum_like);
    ASSERT_TRUE(r.font) << r.error;
    EXPECT_EQ(r.details.charset, Charset::unicode);
    EXPECT_EQ(r.details.shift_x, 0);
    EXPECT_EQ(r.details.shift_y, -1);
    EXPECT_EQ(r.font->pixels_cut, 0u);
    EXPECT_EQ(r.font->count(), 2u);
    // The baseline at row 14, less one: the box 3 below it ends at row 16.
    EXPECT_EQ(picture(r.font->glyphs[0]),
              drawn({{14, ".#............#."}, {15, ".##############."}}));
    // U+D7A3 had no need to move: its row was 14 - 12 - 1 = 1. It goes up to row 0 with the rest,
    // because the shift belongs to the font and not to the glyph.
    EXPECT_EQ(picture(r.font->glyphs[0xD7A3 - 0xAC00]), drawn({{0, "##.............."}}));
}

// Each case gives a font and the shift and cut expected of it. The order of choice they pin down
// is: fewest pixels cut, then the smallest move from the declared placement, then up rather than
// down. For the tie, the ink lies on rows -1, 0, 15 and 16 with 2, 1, 1 and 2 pixels; staying cuts
// 4, and moving one row either way cuts 3, so the answer is -1 with 3 cut.
TEST(BdfSource, OnePlacementForTheWholeFont)
{
    const std::string ink_at_row_1 = glyph("44033", "2 1 7 12", {"C0"});  // with ascent 14
    const struct {
        const char* what;
        std::string text;
        int shift_x, shift_y;
        std::size_t cut;
    } cases[] = {
        {"ink within the cell keeps the declared ascent, with room to spare",
         unicode_font(14, glyph("44032", "4 2 1 0", {"F0", "90"}) + ink_at_row_1), 0, 0, 0},
        {"ascent plus descent 15: a row above the cell moves the font down",
         unicode_font(12, glyph("44032", "2 1 7 12", {"C0"}) + glyph("44033", "1 1 0 -3", {"80"})),
         0, 1, 0},
        {"a box left of the origin moves the font right",
         unicode_font(14, glyph("44032", "3 1 -1 0", {"E0"}) + ink_at_row_1), 1, 0, 0},
        {"both at once", unicode_font(13, glyph("44032", "3 1 -2 13", {"E0"}) + ink_at_row_1), 2, 1,
         0},
        {"a syllable 17 rows tall is cut once, whichever way: the declared ascent stays",
         unicode_font(14, glyph("44032", "1 17 0 -3", std::vector<std::string>(17, "80")) +
                              glyph("44033", "1 1 3 0", {"80"}) +
                              glyph("44034", "1 1 4 0", {"80"})),
         0, 0, 1},
        {"the fewest cut, not the declared ascent: 1 pixel on row 15 against 2 above the cell",
         unicode_font(14, glyph("44032", "2 1 4 14", {"C0"}) + glyph("44033", "1 1 9 -2", {"80"})),
         0, 1, 1},
        {"equal cuts up and down: up",
         unicode_font(14, glyph("44032", "2 2 4 13", {"C0", "40"}) +
                              glyph("44033", "2 2 4 -3", {"40", "C0"})),
         0, -1, 3},
        {"an empty syllable places nothing", unicode_font(14, glyph("44032", "0 0 0 0")), 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The whole font goes through the reader rather than a placement function alone, so these
        // cases also cover the counting of cut pixels.
        const Read r = read(c.text);
        ASSERT_TRUE(r.font) << c.what << ": " << r.error;
        EXPECT_EQ(r.details.shift_x, c.shift_x) << c.what;
        EXPECT_EQ(r.details.shift_y, c.shift_y) << c.what;
        EXPECT_EQ(r.font->pixels_cut, c.cut) << c.what;
    }
}

// Small random fonts, their placement against every shift tried, counted
// the other way round: by pixel, the shifts that keep it.
TEST(BdfSource, ThePlacementIsTheBestOfEveryShift)
{
    // A fixed seed keeps the engine's sequence the same from run to run, so a failing round can be
    // repeated by its number.
    std::mt19937 random(12);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 300; ++round) {
        // The ascent and the offsets below reach well beyond a normal 16-pixel font, so that many
        // rounds need a real shift or have to lose ink.
        const int ascent = between(-4, 24);
        std::string glyphs;
        std::vector<std::pair<int, int>> ink;  // where the declared placement puts it
        const int count = between(1, 6);
        for (int g = 0; g < count; ++g) {
            // Zero is within the range on purpose: an empty box has no ink and must not influence
            // the placement. Nine is the widest, so the four hex digits written for each row are
            // enough.
            const int width = between(0, 9), height = between(0, 9);
            const int left = between(-12, 20), bottom = between(-16, 16);
            glyphs += "STARTCHAR s\nENCODING " + std::to_string(0xAC00 + g) + "\nBBX " +
                      std::to_string(width) + " " + std::to_string(height) + " " +
                      std::to_string(left) + " " + std::to_string(bottom) + "\nBITMAP\n";
            for (int y = 0; y < height; ++y) {
                // All 16 bits are random, including those to the right of the box. The loop over x
                // stops at `width`, so such padding bits are not counted as ink, and the reader
                // has to ignore them too.
                const unsigned bits = unsigned(between(0, 0xFFFF));
                char row[8];
                std::snprintf(row, sizeof row, "%04X\n", bits);
                glyphs += row;
                for (int x = 0; x < width; ++x)
                    if (bits >> (15 - x) & 1)
                        ink.emplace_back(left + x, ascent - bottom - height + y);
            }
            glyphs += "ENDCHAR\n";
        }
        // Each pixel stays in its cell under a 16x16 block of shifts.
        std::vector<std::size_t> kept(129 * 129, 0);
        // A pixel at column x stays in the cell for dx from -x to 15 - x, and likewise for rows.
        // Ink here lies in columns -12 to 28 and rows -29 to 39, so the shifts that matter run
        // from -39 to 44 and the limits of 64 cut none of them off.
        for (const auto& [x, y] : ink)
            for (int dy = std::max(-64, -y); dy <= std::min(64, 15 - y); ++dy)
                for (int dx = std::max(-64, -x); dx <= std::min(64, 15 - x); ++dx)
                    ++kept[std::size_t(dy + 64) * 129 + std::size_t(dx + 64)];
        using Rank = std::tuple<std::size_t, int, int, int, int>;
        // The largest possible cut stands for "nothing tried yet", so the first real shift
        // replaces it.
        Rank best{SIZE_MAX, 0, 0, 0, 0};
        for (int dy = -64; dy <= 64; ++dy)
            for (int dx = -64; dx <= 64; ++dx) {
                // Ink that a shift does not keep is cut. The index lays the 129x129 shifts out row
                // by row, with 64 added to make them start at zero.
                const std::size_t cut =
                    ink.size() - kept[std::size_t(dy + 64) * 129 + std::size_t(dx + 64)];
                // Tuples compare from left to right: fewest cut, shortest move, least sideways,
                // then up, then left. Between one row down and one column right the row wins, as
                // its |dx| is 0; between one up and one down, dy = -1 wins.
                best = std::min(best, Rank{cut, std::abs(dx) + std::abs(dy), std::abs(dx), dy, dx});
            }
        // The reader sees just the text; `ink` was worked out beside it from the same numbers, so
        // the two counts are independent.
        const Read r = read(unicode_font(ascent, glyphs));
        const std::string what = "round " + std::to_string(round);
        // Losing more than half of the ink must be a refusal, while exactly half is still read. Of
        // 7 pixels, cutting 3 passes (6 > 7 is false) and cutting 4 does not. A font without ink
        // gives 0 > 0, so it is read, with no shift.
        if (std::get<0>(best) * 2 > ink.size()) {
            EXPECT_FALSE(r.font) << what;
            continue;
        }
        ASSERT_TRUE(r.font) << what << ": " << r.error;
        EXPECT_EQ(r.font->pixels_cut, std::get<0>(best)) << what;
        EXPECT_EQ(r.details.shift_x, std::get<4>(best)) << what;
        EXPECT_EQ(r.details.shift_y, std::get<3>(best)) << what;
    }
}

TEST(BdfSource, PlacedPixelsLandWhereTheShiftPutsThem)
{
    // Baseline at row 13; the first box starts 2 left of the origin and 2
    // rows above the cell.
    const Read r = read(unicode_font(
        13, glyph("44032", "9 2 -2 13", {"8080", "4100"}) + glyph("44033", "2 1 7 12", {"C0"})));
    ASSERT_TRUE(r.font) << r.error;
    // The pictures below are drawn for a shift of 2 and 2, so the test stops here if the placement
    // differs.
    ASSERT_EQ(r.details.shift_x, 2);
    ASSERT_EQ(r.details.shift_y, 2);
    // The box starts at column -2 and row 13 - 13 - 2 = -2, which the shift brings to 0 and 0. In
    // 8080 bits 0 and 8 from the left are set, and in 4100 bits 1 and 7, giving those same
    // columns.
    EXPECT_EQ(picture(r.font->glyphs[0]),
              drawn({{0, "#.......#......."}, {1, ".#.....#........"}}));
    // The second glyph was inside the cell already, at row 13 - 12 - 1 = 0 and columns 7 and 8,
    // and moves by the same 2 and 2.
    EXPECT_EQ(picture(r.font->glyphs[1]), drawn({{2, ".........##....."}}));
}

TEST(BdfSource, TheFontBoundingBoxGivesTheAscentWhenNoPropertySays)
{
    // The ascent of 99 is there to be removed by the next line; were it still used, the result
    // could not be 14.
    std::string text = unicode_font(99, glyph("44032", "1 1 0 0", {"80"}));
    text = replaced(text, "FONT_ASCENT 99\n", "");
    // A box 17 high that starts 3 below the baseline has its top at 17 - 3 = 14, which becomes the
    // ascent. Its height and its offset both have to be used to get there.
    text = replaced(text, "FONTBOUNDINGBOX 16 16 0 -2", "FONTBOUNDINGBOX 16 17 0 -3");
    const Read r = read(text);
    ASSERT_TRUE(r.font) << r.error;
    EXPECT_EQ(r.details.ascent, 14);
    EXPECT_EQ(picture(r.font->glyphs[0]), drawn({{13, "#..............."}}));
}

TEST(BdfSource, TheCharacterSetComesFromThePropertiesOrTheFontName)
{
    // Both records are the first syllable, U+AC00, as 44032 in Unicode and 12321 (0x3021) in KS X
    // 1001. Reading one by the other's rules would not set `present[0]`, so that check below
    // confirms the character set was applied and not just reported.
    const std::string unicode = glyph("44032", "1 1 0 0", {"80"});
    const std::string ksc = glyph("12321", "1 1 0 0", {"80"});
    // Neither FONT_ASCENT nor CHARS is written, so the font box supplies the ascent, and the fixed
    // property count of 1 may differ from the lines that follow it.
    const auto font = [](std::string_view name, std::string_view properties, const std::string& g) {
        return "STARTFONT 2.2\nFONT " + std::string(name) +
               "\nFONTBOUNDINGBOX 16 16 0 -2\nSTARTPROPERTIES 1\n" + std::string(properties) +
               "ENDPROPERTIES\n" + g + "ENDFONT\n";
    };
    // A case without a charset is one that must be refused, with exactly the error given; the
    // others leave the error empty.
    const struct {
        std::string text;
        std::optional<Charset> charset;
        std::string error;
    } cases[] = {
        {font("Test", "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n", unicode),
         Charset::unicode, ""},
        {font("Test", "CHARSET_REGISTRY \"ISO10646-1\"\n", unicode), Charset::unicode, ""},
        {font("-misc-fixed-medium-r-normal--16-150-75-75-c-160-iso10646-1", "", unicode),
         Charset::unicode, ""},
        {font("Test", "CHARSET_ENCODING \"-1\"\n", unicode), Charset::unicode, ""},
        {font("Test", "CHARSET_REGISTRY \"KSC5601.1987\"\nCHARSET_ENCODING \"0\"\n", ksc),
         Charset::ksx1001, ""},
        {font("-Baekmuk-Gulim-Medium-R-Normal--16-160-75-75-M-160-KSC5601.1987-0", "", ksc),
         Charset::ksx1001, ""},
        // The properties win over the name.
        {font("-misc-fixed-medium-r-normal--16-150-75-75-c-160-iso10646-1",
              "CHARSET_REGISTRY \"KSC5601.1987\"\nCHARSET_ENCODING \"0\"\n", ksc),
         Charset::ksx1001, ""},
        {font("Test", "CHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\n", unicode),
         std::nullopt,
         "font.bdf: its character set is ISO8859-1, which has no Hangul syllables; ISO10646 and "
         "KSC5601.1987-0 have"},
        {font("Test", "CHARSET_REGISTRY \"KSC5601.1987\"\nCHARSET_ENCODING \"1\"\n", ksc),
         std::nullopt,
         "font.bdf: its character set is KSC5601.1987-1; of KS X 1001, the GL codes of "
         "KSC5601.1987-0 are read"},
        {font("Test", "", unicode), std::nullopt,
         "font.bdf: it does not say its character set (no CHARSET_REGISTRY, nor an XLFD FONT "
         "name)"},
    };
    for (const auto& c : cases) {
        const Read r = read(c.text);
        // A font where a refusal was expected, or the reverse, ends the test here, before
        // `*c.charset` could be read from an empty optional.
        ASSERT_EQ(r.font.has_value(), c.charset.has_value()) << c.text << r.error;
        if (r.font) {
            EXPECT_EQ(r.details.charset, *c.charset) << c.text;
            EXPECT_TRUE(r.font->present[0]) << c.text;
            EXPECT_EQ(r.font->count(), 1u) << c.text;
        } else {
            EXPECT_EQ(r.error, c.error);
        }
    }
}

TEST(BdfSource, OtherGlyphsArePassedOverAsLongAsTheyAreBdf)
{
    // Rows shorter or longer than their boxes need, in any case, outside
    // the encoding or beyond the cell: none of it is a syllable's.
    const std::string text = unicode_font(
        14, "COMMENT a font with odd glyphs\n" + glyph("65", "16 2 0 0", {"f", "aBcDeF01"}) +
                glyph("-1 300", "8 1 0 0", {"FF"}) + glyph("12593", "40 1 -40 40", {"FFFFFFFFFF"}) +
                glyph("44032", "2 1 0 0", {"c0"}) + glyph("55204", "8 1 0 0", {"FF"}));
    const Read r = read(text);
    ASSERT_TRUE(r.font) << r.error;
    // The four others sit just around the syllables: a letter, a glyph outside the encoding, the
    // jamo U+3131, and U+D7A4, one past the last syllable.
    EXPECT_EQ(r.font->count(), 1u);
    // The jamo's box is far up and left of the cell, but ink that belongs to no syllable is not
    // counted as cut.
    EXPECT_EQ(r.font->pixels_cut, 0u);
    EXPECT_EQ(r.font->glyphs_ignored, 4u);
    EXPECT_EQ(picture(r.font->glyphs[0]), drawn({{13, "##.............."}}));
}

TEST(BdfSource, AKsX1001FontPassesOverGlyphsOutsideItsHangulRowsAndCountsThem)
{
    // ASCII beside the set, a code with a column out of range, a hanja,
    // and a glyph outside the encoding; the two syllables are read.
    std::string text = std::string(gulim_like);
    // In hex the codes are 0x20, 0x41 and 0x307F. The last has a first byte within the Hangul
    // rows, but its second byte is one past 0x7E, the end of a row, so checking the first byte
    // alone would let it in.
    const std::string others = glyph("32", "1 1 0 0", {"80"}) + glyph("65", "1 1 0 0", {"80"}) +
                               glyph("12415", "1 1 0 0", {"80"}) + glyph("-1", "1 1 0 0", {"80"});
    // The 8 is the length of "ENDFONT\n"; the records go in front of it because the font ends
    // there.
    text.replace(text.find("ENDFONT\n"), 8, others + "ENDFONT\n");
    const Read plain = read(gulim_like), r = read(text);
    ASSERT_TRUE(plain.font) << plain.error;
    ASSERT_TRUE(r.font) << r.error;
    EXPECT_EQ(r.font->count(), 2u);
    // Comparing whole glyph tables shows that the added records changed neither the syllables nor
    // their placement.
    EXPECT_EQ(r.font->glyphs, plain.font->glyphs);
    // 0x2121 and the hanja 0x4921 of the font itself, and the four.
    EXPECT_EQ(plain.font->glyphs_ignored, 2u);
    EXPECT_EQ(r.font->glyphs_ignored, 6u);
}

TEST(BdfSource, CarriageReturnsAndBlankLinesReadTheSame)
{
    std::string crlf;
    // Every line end of the font becomes a carriage return and a line feed, including those inside
    // bitmaps, where a leftover return would count as a bad hex digit.
    for (const char c : nanum_like) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Just the first ENDCHAR is followed by blank lines, one of them holding a tab; the BBX line
    // gets tabs, double spaces and trailing spaces between and after its numbers.
    std::string spaced = replaced(std::string(nanum_like), "ENDCHAR\n", "ENDCHAR\n\n\t\n");
    spaced = replaced(spaced, "BBX 14 2 1 -3", "BBX\t14  2 1\t-3  ");
    const Read plain = read(nanum_like);
    ASSERT_TRUE(plain.font) << plain.error;
    for (const std::string& text : {crlf, spaced}) {
        const Read r = read(text);
        ASSERT_TRUE(r.font) << r.error;
        EXPECT_EQ(r.font->glyphs, plain.font->glyphs);
        EXPECT_EQ(r.font->present, plain.font->present);
    }
}

// The lines of the font that the refusals below change.
//  1 STARTFONT 2.1              10 STARTCHAR A         18 ENCODING 44032
//  2 FONT -Test-...-ISO10646-1  11 ENCODING 65         19 DWIDTH 16 0
//  3 SIZE 16 75 75              12 BBX 8 2 0 0         20 BBX 4 2 1 0
//  4 FONTBOUNDINGBOX 16 16 0 -2 13 BITMAP              21 BITMAP
//  5 STARTPROPERTIES 2          14 FF                  22 F0
//  6 FONT_ASCENT 14             15 81                  23 90
//  7 FONT_DESCENT 2             16 ENDCHAR             24 ENDCHAR
//  8 ENDPROPERTIES              17 STARTCHAR AC00      25 ENDFONT
//  9 CHARS 2
constexpr std::string_view small_font = R"(STARTFONT 2.1
FONT -Test-Gothic-Medium-R-Normal--16-160-75-75-C-160-ISO10646-1
SIZE 16 75 75
FONTBOUNDINGBOX 16 16 0 -2
STARTPROPERTIES 2
FONT_ASCENT 14
FONT_DESCENT 2
ENDPROPERTIES
CHARS 2
STARTCHAR A
ENCODING 65
BBX 8 2 0 0
BITMAP
FF
81
ENDCHAR
STARTCHAR AC00
ENCODING 44032
DWIDTH 16 0
BBX 4 2 1 0
BITMAP
F0
90
ENDCHAR
ENDFONT
)";

TEST(BdfSource, RefusesBadFontsWithTheLineAtFault)
{
    const std::string base(small_font);
    const std::string duplicate =
        replaced(base, "ENDFONT\n", glyph("44032", "1 1 0 0", {"80"}) + "ENDFONT\n");
    // 0x2341 is a full-width A; 0x3021 the first syllable.
    const std::string ksc = replaced(
        replaced(replaced(base, "ISO10646-1", "KSC5601.1987-0"), "ENCODING 65", "ENCODING 9025"),
        "ENCODING 44032", "ENCODING 12321");
    // A row 20 pixels wide takes three bytes, six digits, of which the last four bits are padding.
    std::string big_rows;
    for (int row = 0; row < 21; ++row) big_rows += "FFFFF0\n";
    // Its case adds two of these, at 44033 and 44034, beside the one 4x2 syllable of the base
    // font, so the large size is that of two syllables in three.
    const std::string big_glyph =
        "STARTCHAR big\nENCODING 44033\nBBX 20 21 2 -3\nBITMAP\n" + big_rows + "ENDCHAR\n";
    // Most cases spoil one spot of small_font, and the expected line numbers count in the changed
    // text. Where a line is missing, the message names the line at which that was noticed, or the
    // last line when the text ran out. The letter A is not a syllable but its digits and row count
    // are still checked. In the last case the ink is on rows -88 and -87; a shift of 88 would
    // bring it in, so the refusal shows that the reader does not search that far.
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"empty", "", "font.bdf: empty file, not a BDF font"},
        {"not BDF", "AC00:" + std::string(64, '0') + "\n",
         "font.bdf:1: not a BDF font: no STARTFONT"},
        {"another version", replaced(base, "STARTFONT 2.1", "STARTFONT 3.0"),
         "font.bdf:1: BDF version '3.0'; 2.1 and 2.2 are read"},
        {"no ENDFONT", replaced(base, "ENDFONT\n", ""),
         "font.bdf:24: the font ends before ENDFONT"},
        {"cut inside a bitmap", base.substr(0, base.find("90\n")),
         "font.bdf:22: the font ends inside the glyph at line 17 (no ENDCHAR)"},
        {"cut before the bitmap", base.substr(0, base.find("BITMAP\nF0")),
         "font.bdf:20: the font ends inside the glyph at line 17 (no ENDCHAR)"},
        {"ENDCHAR missing", replaced(base, "81\nENDCHAR\n", "81\n"),
         "font.bdf:16: ENDCHAR missing for the glyph at line 10"},
        {"ENDCHAR missing before ENDFONT", replaced(base, "90\nENDCHAR\n", "90\n"),
         "font.bdf:24: ENDCHAR missing for the glyph at line 17"},
        {"ENDCHAR missing before the bitmap", replaced(base, "BITMAP\nFF\n81\nENDCHAR\n", ""),
         "font.bdf:13: ENDCHAR missing for the glyph at line 10"},
        {"a short bitmap", replaced(base, "F0\n90\n", "F0\n"),
         "font.bdf:23: the BITMAP has 1 row; its BBX is 2 high"},
        {"a long bitmap", replaced(base, "F0\n90\n", "F0\n90\n00\n"),
         "font.bdf:24: more BITMAP rows than its BBX height, 2"},
        {"bad hex in a syllable", replaced(base, "F0\n90\n", "F0\n9G\n"),
         "font.bdf:23: a BITMAP row holds 'G', which is not a hexadecimal digit"},
        {"bad hex elsewhere", replaced(base, "FF\n81\n", "FF\n8 1\n"),
         "font.bdf:15: a BITMAP row holds ' ', which is not a hexadecimal digit"},
        {"a control character", replaced(base, "FF\n81\n", std::string("FF\n") + '\x01' + "1\n"),
         "font.bdf:15: a BITMAP row holds '?', which is not a hexadecimal digit"},
        {"a short row", replaced(base, "BBX 4 2 1 0", "BBX 9 2 1 0"),
         "font.bdf:22: a BITMAP row of 2 digits; its BBX width 9 needs 4"},
        {"Unicode out of range", replaced(base, "ENCODING 65", "ENCODING 1114112"),
         "font.bdf:11: ENCODING 1114112 is out of range (0-1114111, or -1)"},
        {"negative", replaced(base, "ENCODING 65", "ENCODING -2"),
         "font.bdf:11: ENCODING -2 is out of range (0-1114111, or -1)"},
        {"beyond any integer", replaced(base, "ENCODING 65", "ENCODING 99999999999999999999999"),
         "font.bdf:11: ENCODING 99999999999999999999999 is out of range (0-1114111, or -1)"},
        {"not a number", replaced(base, "ENCODING 65", "ENCODING 0x41"),
         "font.bdf:11: ENCODING needs a number"},
        {"no number", replaced(base, "ENCODING 65", "ENCODING"),
         "font.bdf:11: ENCODING needs a number"},
        {"twice", replaced(base, "ENCODING 65", "ENCODING 65\nENCODING 66"),
         "font.bdf:12: a second ENCODING in one glyph"},
        {"no ENCODING", replaced(base, "ENCODING 65\n", ""), "font.bdf:12: BITMAP before ENCODING"},
        {"no BBX", replaced(base, "BBX 8 2 0 0\n", ""), "font.bdf:12: BITMAP before BBX"},
        {"no BITMAP", replaced(base, "BITMAP\nFF\n81\n", ""),
         "font.bdf:13: a glyph without BITMAP"},
        {"a BBX of three", replaced(base, "BBX 4 2 1 0", "BBX 4 2 1"),
         "font.bdf:20: BBX needs four numbers"},
        {"a negative BBX", replaced(base, "BBX 4 2 1 0", "BBX -4 2 1 0"),
         "font.bdf:20: BBX out of range"},
        {"a huge BBX", replaced(base, "BBX 4 2 1 0", "BBX 4 2 1 2147483648"),
         "font.bdf:20: BBX out of range"},
        {"a bad font box", replaced(base, "FONTBOUNDINGBOX 16 16 0 -2", "FONTBOUNDINGBOX 16"),
         "font.bdf:4: FONTBOUNDINGBOX needs four numbers"},
        {"a bad ascent", replaced(base, "FONT_ASCENT 14", "FONT_ASCENT \"14\""),
         "font.bdf:6: FONT_ASCENT is not a number"},
        {"no ENDPROPERTIES", replaced(base, "ENDPROPERTIES\n", ""),
         "font.bdf:9: ENDPROPERTIES missing for the properties at line 5"},
        {"nothing to place by",
         replaced(replaced(base, "FONT_ASCENT 14\n", ""), "FONTBOUNDINGBOX 16 16 0 -2\n", ""),
         "font.bdf: it has neither FONT_ASCENT nor FONTBOUNDINGBOX to place its glyphs by"},
        {"a syllable twice", duplicate,
         "font.bdf:26: U+AC00 again; its first ENCODING is at line 18"},
        {"a KS X 1001 syllable twice",
         replaced(ksc, "ENDFONT\n", glyph("12321", "1 1 0 0", {"80"}) + "ENDFONT\n"),
         "font.bdf:26: KS X 1001 0x3021 (U+AC00) again; its first ENCODING is at line 18"},
        {"beyond any KS X 1001 code", replaced(ksc, "ENCODING 9025", "ENCODING 65536"),
         "font.bdf:11: ENCODING 65536 is out of range (0-65535, or -1)"},
        {"a negative KS X 1001 code", replaced(ksc, "ENCODING 9025", "ENCODING -2"),
         "font.bdf:11: ENCODING -2 is out of range (0-65535, or -1)"},
        {"no syllables", replaced(base, "ENCODING 44032", "ENCODING 4352"),
         "font.bdf: it has no Hangul syllables (U+AC00-U+D7A3)"},
        {"no KS X 1001 syllables", replaced(ksc, "ENCODING 12321", "ENCODING 9249"),
         "font.bdf: it has no Hangul syllables (KS X 1001 rows 0x30-0x48)"},
        {"syllables too big: 20x21 as in a 24-pixel font",
         replaced(base, "ENDFONT\n",
                  big_glyph + replaced(big_glyph, "44033", "44034") + "ENDFONT\n"),
         "font.bdf: its syllables are 20x21 pixels; an 8x4x4 font's are 16x16: pick a 16-pixel "
         "font, or render an outline font at 16 pixels with otf2bdf -p 16 -r 72"},
        {"ink too far to bring in", replaced(base, "BBX 4 2 1 0", "BBX 4 2 1 100"),
         "font.bdf: no one placement keeps half of its syllables' ink in 16x16 cells"},
    };
    for (const auto& c : cases) {
        // Old text in the string shows that a refusal replaces it rather than adding to it or
        // leaving it.
        std::string error = "stale";
        // The details are left out here, so this also covers calling the reader without them.
        EXPECT_FALSE(bdf_source::read_bdf(c.text, "font.bdf", error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(BdfSource, WhatJamofontExportsReadsBackExactly)
{
    // Cells that say where they stand, and cells all ink to every edge.
    font_file::Font full = test_fonts::identity_font();
    // With ink on all 16 rows and columns, a shift by a single row or column would cut pixels, so
    // this font leaves zero as the one placement without loss.
    for (auto& set : full.glyphs.initial_consonants)
        for (auto& cell : set) cell.fill(std::byte{0xFF});
    for (const font_file::Font& font : {test_fonts::identity_font(), full}) {
        const std::vector<std::byte> bytes =
            font_export::font_bytes(font, font_export::Format::bdf);
        // The view does not copy the exported bytes; `bytes` outlives the call, and the syllables
        // in `r` are the reader's own result.
        const Read r =
            read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(r.font) << r.error;
        EXPECT_EQ(r.details.shift_x, 0);
        EXPECT_EQ(r.details.shift_y, 0);
        EXPECT_EQ(r.font->pixels_cut, 0u);
        EXPECT_EQ(r.font->count(), composition::syllable_count);
        // The reference is composed directly from the font that was exported, so an error in
        // writing or in reading shows up here. ASSERT stops at the first syllable that differs
        // instead of reporting thousands.
        for (std::size_t i = 0; i < composition::syllable_count; ++i)
            ASSERT_EQ(r.font->glyphs[i], composition::syllable_glyph(font, i)) << i;
    }
}

TEST(BdfSource, TheMessageNamesTheFileAsGiven)
{
    std::string error;
    EXPECT_FALSE(bdf_source::read_bdf("STARTFONT 2.1\n", "dir/Gulim 16.bdf", error));
    EXPECT_EQ(error, "dir/Gulim 16.bdf:1: the font ends before ENDFONT");
    // `error` still holds the refusal from above, so the empty string expected next shows that a
    // successful read clears it.
    ASSERT_TRUE(bdf_source::read_bdf(small_font, "x", error));
    EXPECT_EQ(error, "");
}

}  // namespace
