#include "jamofont/model/composition.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_fonts.hpp"

namespace {

using composition::compose_text;
using composition::ComposedText;
using composition::Glyph;
using composition::TextCell;
using test_fonts::CellId;
using test_fonts::Cells;
using test_fonts::cells_of;
using test_fonts::identity_font;

// The test's own encoder, so that inputs need no decoder to be written.
std::string utf8(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Jamo are numbered as in the font:
//   initials ㄱ0 ㄲ1 ㄴ2 ㄷ3 ㄸ4 ㄹ5 ㅁ6 ㅂ7 ㅃ8 ㅅ9 ㅆ10 ㅇ11 ㅈ12 ㅉ13 ㅊ14 ㅋ15 ㅌ16 ㅍ17 ㅎ18
//   vowels   ㅏ0 ㅐ1 ㅑ2 ㅒ3 ㅓ4 ㅔ5 ㅕ6 ㅖ7 ㅗ8 ㅘ9 ㅙ10 ㅚ11 ㅛ12 ㅜ13 ㅝ14 ㅞ15 ㅟ16 ㅠ17 ㅡ18 ㅢ19 ㅣ20
//   finals   ㄱ0 ㄲ1 ㄳ2 ㄴ3 ㄵ4 ㄶ5 ㄷ6 ㄹ7 ㄺ8 ㄻ9 ㄼ10 ㄽ11 ㄾ12 ㄿ13 ㅀ14 ㅁ15 ㅂ16 ㅄ17
//            ㅅ18 ㅆ19 ㅇ20 ㅈ21 ㅊ22 ㅋ23 ㅌ24 ㅍ25 ㅎ26
// and the sets below were worked out by hand from the 8x4x4 rules.
struct SyllableCase {
    char32_t syllable;
    int initial, vowel, final_consonant;  // final -1 for none
    int initial_set, vowel_set, final_set;
};
constexpr SyllableCase syllable_cases[] = {
    // Without a final: initial sets 0-4, vowel set 0 for ㄱ and ㅋ, else 1.
    {U'가', 0, 0, -1, 0, 0, -1},    {U'나', 2, 0, -1, 0, 1, -1},    {U'키', 15, 20, -1, 0, 0, -1},
    {U'고', 0, 8, -1, 1, 0, -1},    {U'흐', 18, 18, -1, 1, 1, -1},  {U'뇨', 2, 12, -1, 1, 1, -1},
    {U'구', 0, 13, -1, 2, 0, -1},   {U'류', 5, 17, -1, 2, 1, -1},   {U'꽤', 1, 10, -1, 3, 1, -1},
    {U'의', 11, 19, -1, 3, 1, -1},  {U'과', 0, 9, -1, 3, 0, -1},    {U'뭐', 6, 14, -1, 4, 1, -1},
    {U'쿼', 15, 14, -1, 4, 0, -1},  {U'쉬', 9, 16, -1, 4, 1, -1},
    // With a final: initial sets 5-7, vowel sets 2-3, final sets 0-3.
    {U'각', 0, 0, 0, 5, 2, 0},      {U'한', 18, 0, 3, 5, 3, 0},     {U'객', 0, 1, 0, 5, 2, 2},
    {U'힘', 18, 20, 15, 5, 3, 1},   {U'껍', 1, 4, 16, 5, 3, 1},     {U'옛', 11, 7, 18, 5, 3, 2},
    {U'얗', 11, 2, 26, 5, 3, 0},    {U'읽', 11, 20, 8, 5, 3, 1},    {U'힣', 18, 20, 26, 5, 3, 1},
    {U'곡', 0, 8, 0, 6, 2, 3},      {U'글', 0, 18, 7, 6, 2, 3},     {U'꿈', 1, 13, 15, 6, 3, 3},
    {U'귤', 0, 17, 7, 6, 2, 3},     {U'붉', 7, 13, 8, 6, 3, 3},     {U'뷁', 7, 15, 8, 7, 3, 2},
    {U'광', 0, 9, 20, 7, 2, 0},     {U'쾅', 15, 9, 20, 7, 2, 0},    {U'왼', 11, 11, 3, 7, 3, 1},
    {U'됐', 3, 10, 19, 7, 3, 2},    {U'윗', 11, 16, 18, 7, 3, 1},   {U'늰', 2, 19, 3, 7, 3, 1},
};

TEST(Composition, SyllablesTakeTheCellsTheRulesChoose)
{
    const font_file::Font font = identity_font();
    bool initial_sets[8]{}, vowel_sets[4]{}, final_sets[4]{};
    for (const SyllableCase& c : syllable_cases) {
        const std::string text = utf8(std::u32string(1, c.syllable));
        Cells expected;
        expected.initial = {c.initial_set, c.initial};
        expected.vowel = {c.vowel_set, c.vowel};
        if (c.final_consonant >= 0) expected.final_consonant = {c.final_set, c.final_consonant};

        const ComposedText composed = compose_text(font, text);
        ASSERT_EQ(composed.lines.size(), 1u) << text;
        ASSERT_EQ(composed.lines[0].size(), 1u) << text;
        EXPECT_EQ(composed.lines[0][0].kind, TextCell::Kind::glyph) << text;
        EXPECT_EQ(cells_of(composed.lines[0][0].glyph), expected) << text;
        EXPECT_EQ(composition::syllable_glyph(font, c.syllable - 0xAC00), composed.lines[0][0].glyph)
            << text;
        EXPECT_TRUE(composed.warnings.empty()) << text;
        const composition::Jamo jamo{std::size_t(c.initial), std::size_t(c.vowel),
                                     std::size_t(c.final_consonant + 1)};
        EXPECT_EQ(composition::jamo_of(c.syllable - 0xAC00), jamo) << text;
        EXPECT_EQ(composition::syllable_index(jamo), c.syllable - 0xAC00) << text;

        initial_sets[c.initial_set] = vowel_sets[c.vowel_set] = true;
        if (c.final_set >= 0) final_sets[c.final_set] = true;
    }
    for (const bool covered : initial_sets) EXPECT_TRUE(covered);
    for (const bool covered : vowel_sets) EXPECT_TRUE(covered);
    for (const bool covered : final_sets) EXPECT_TRUE(covered);
}

TEST(Composition, AGlyphIsTheOrOfItsCells)
{
    font_file::Font font{};
    for (auto& set : font.glyphs.initial_consonants)
        for (Glyph& cell : set) cell.fill(std::byte{0x0F});
    for (auto& set : font.glyphs.vowels)
        for (Glyph& cell : set) cell.fill(std::byte{0x3C});
    for (auto& set : font.glyphs.final_consonants)
        for (Glyph& cell : set) cell.fill(std::byte{0xF0});
    Glyph open{}, closed{};
    open.fill(std::byte{0x3F});
    closed.fill(std::byte{0xFF});
    EXPECT_EQ(composition::syllable_glyph(font, 0), open);      // 가
    EXPECT_EQ(composition::syllable_glyph(font, 1), closed);    // 각
    EXPECT_EQ(composition::compose_syllable(font, 18, 20, 27), closed);  // 힣
}

// Every syllable, precomposed, as L V T, and as the syllable LV then T.
TEST(Composition, ConjoiningSequencesEqualTheirSyllables)
{
    const font_file::Font font = identity_font();
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        const char32_t l = char32_t(0x1100 + i / 588), v = char32_t(0x1161 + i % 588 / 28),
                       t = char32_t(i % 28);
        const Glyph glyph = composition::syllable_glyph(font, i);
        const Cells cells = cells_of(glyph);
        ASSERT_FALSE(cells.stray_bits) << i;
        ASSERT_EQ(cells.initial.jamo, int(l - 0x1100)) << i;
        ASSERT_EQ(cells.vowel.jamo, int(v - 0x1161)) << i;
        ASSERT_EQ(cells.final_consonant.jamo, int(t) - 1) << i;

        std::u32string forms[] = {{char32_t(0xAC00 + i)}, {l, v}, {char32_t(0xAC00 + i - t)}};
        if (t != 0) {
            forms[1] += 0x11A7 + t;
            forms[2] += 0x11A7 + t;
        }
        for (const std::u32string& form : forms) {
            const ComposedText composed = compose_text(font, utf8(form));
            ASSERT_EQ(composed.lines[0].size(), 1u) << i;
            ASSERT_EQ(composed.lines[0][0].glyph, glyph) << i;
        }
    }
}

TEST(Composition, ALoneJamoIsSetZeroOfItsGroup)
{
    const font_file::Font font = identity_font();
    struct Range {
        char32_t first;
        int count;
        CellId Cells::*group;
    };
    const Range ranges[] = {{0x1100, 19, &Cells::initial},
                            {0x1161, 21, &Cells::vowel},
                            {0x11A8, 27, &Cells::final_consonant}};
    for (const Range& range : ranges)
        for (int j = 0; j < range.count; ++j) {
            Glyph glyph;
            ASSERT_TRUE(composition::jamo_glyph(font, range.first + j, glyph));
            Cells expected;
            expected.*range.group = {0, j};
            EXPECT_EQ(cells_of(glyph), expected) << j;
        }
    // Old jamo, fillers and the characters around the modern ones.
    for (const char32_t other : {0x10FF, 0x1113, 0x115F, 0x1160, 0x1176, 0x11A7, 0x11C3, 0x3131,
                                 0xAC00, 0x41}) {
        Glyph glyph;
        EXPECT_FALSE(composition::jamo_glyph(font, other, glyph)) << std::hex << unsigned(other);
    }
}

TEST(Composition, PixelsRunLeftToRightFromTheTopBit)
{
    Glyph glyph{};
    glyph[0] = std::byte{0x80};   // (0, 0)
    glyph[3] = std::byte{0x01};   // (15, 1)
    glyph[30] = std::byte{0x10};  // (3, 15)
    int inked = 0;
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) inked += composition::pixel(glyph, x, y);
    EXPECT_EQ(inked, 3);
    EXPECT_TRUE(composition::pixel(glyph, 0, 0));
    EXPECT_TRUE(composition::pixel(glyph, 15, 1));
    EXPECT_TRUE(composition::pixel(glyph, 3, 15));
}

// What a text becomes, written as characters: ' ' a space, '?' an unknown
// cell, '\n' the start of a line, anything else the glyph of that syllable
// or jamo.
struct TextCase {
    std::string_view input;
    std::u32string_view cells;
    std::vector<std::string> warnings;
};
const TextCase text_cases[] = {
    {"", U"", {}},
    {"\n", U"\n", {}},
    {"\xea\xb0\x80 \xeb\x82\x98", U"가 나", {}},
    {"\xea\xb0\x80\n\n\xeb\x82\x98\n", U"가\n\n나\n", {}},
    {"\xea\xb0\x80\r\n\xeb\x82\x98", U"가\n나", {}},
    {"\xea\xb0\x80\r\xeb\x82\x98\r", U"가?나?", {"no glyph for U+000D"}},
    {"\r\r\n", U"?\n", {"no glyph for U+000D"}},
    // Unknown characters, each named once, in the order they come.
    {"AB A\tB", U"?? ???", {"no glyph for U+0041 'A'", "no glyph for U+0042 'B'",
                            "no glyph for U+0009"}},
    {std::string_view("\0x", 2), U"??", {"no glyph for U+0000", "no glyph for U+0078 'x'"}},
    {"\xe3\x84\xb1\xf0\x9f\x98\x80", U"??",
     {"no glyph for U+3131 '\xe3\x84\xb1'", "no glyph for U+1F600 '\xf0\x9f\x98\x80'"}},
    {"\xe2\x80\xae\xc2\x85\xf4\x8f\xbf\xbf", U"???",
     {"no glyph for U+202E", "no glyph for U+0085", "no glyph for U+10FFFF"}},
    // Named by number alone: what hides, combines with the quote before it,
    // or changes direction (an Arabic letter mark, a combining acute, a tag,
    // the Hangul filler, a no-break space, a variation selector, a joiner,
    // an isolate, an enclosing and a spacing mark, a line separator, a
    // noncharacter, an unassigned code point).  Shown: what stands alone
    // (é, Hebrew and Arabic letters, a private-use character).
    {"\xd8\x9c\xcc\x81\xf3\xa0\x81\x81\xe3\x85\xa4\xc2\xa0\xef\xb8\x8f\xe2\x80\x8d"
     "\xe2\x81\xa6\xd2\x88\xe0\xa4\x83\xe2\x80\xa8\xef\xbf\xbf\xcd\xb8",
     U"?????????????",
     {"no glyph for U+061C", "no glyph for U+0301", "no glyph for U+E0041",
      "no glyph for U+3164", "no glyph for U+00A0", "no glyph for U+FE0F",
      "no glyph for U+200D", "no glyph for U+2066", "no glyph for U+0488",
      "no glyph for U+0903", "no glyph for U+2028", "no glyph for U+FFFF",
      "no glyph for U+0378"}},
    {"\xc3\xa9\xd7\x90\xd8\xa7\xee\x80\x80", U"????",
     {"no glyph for U+00E9 '\xc3\xa9'", "no glyph for U+05D0 '\xd7\x90'",
      "no glyph for U+0627 '\xd8\xa7'", "no glyph for U+E000 '\xee\x80\x80'"}},
    // Conjoining jamo: L V T, L V, a syllable LV with T; stray ones alone.
    {"\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", U"한", {}},
    {"\xe1\x84\x80\xe1\x85\xa1", U"가", {}},
    {"\xea\xb0\x80\xe1\x86\xa8", U"각", {}},
    {"\xea\xb0\x81\xe1\x86\xa8", U"각\u11A8", {}},
    {"\xe1\x84\x80\xe1\x84\x80\xe1\x85\xa1", U"\u1100가", {}},
    {"\xe1\x84\x80\xe1\x86\xa8\xe1\x85\xa1", U"\u1100\u11A8\u1161", {}},
    {"\xe1\x84\x80 \xe1\x85\xa1", U"\u1100 \u1161", {}},
    {"\xe1\x84\x80\n\xe1\x85\xa1", U"\u1100\n\u1161", {}},
    {"\xe1\x84\x93\xe1\x85\x9f\xe1\x85\xa0\xe1\x86\xa7", U"????",
     {"no glyph for U+1113 '\xe1\x84\x93'", "no glyph for U+115F", "no glyph for U+1160",
      "no glyph for U+11A7 '\xe1\x86\xa7'"}},
    // Malformed UTF-8: every byte that is not part of a well-formed sequence
    // is one unknown cell, and each such byte is named once.
    {"\xff\xfe\xff", U"???", {"invalid UTF-8 byte 0xFF", "invalid UTF-8 byte 0xFE"}},
    {"\x80\xbf", U"??", {"invalid UTF-8 byte 0x80", "invalid UTF-8 byte 0xBF"}},
    {"\xc0\xaf\xc1\xbf", U"????",  // overlong
     {"invalid UTF-8 byte 0xC0", "invalid UTF-8 byte 0xAF", "invalid UTF-8 byte 0xC1",
      "invalid UTF-8 byte 0xBF"}},
    {"\xe0\x80\xaf", U"???",  // overlong
     {"invalid UTF-8 byte 0xE0", "invalid UTF-8 byte 0x80", "invalid UTF-8 byte 0xAF"}},
    {"\xf0\x8f\xbf\xbf", U"????",  // overlong
     {"invalid UTF-8 byte 0xF0", "invalid UTF-8 byte 0x8F", "invalid UTF-8 byte 0xBF"}},
    {"\xed\xa0\x80\xed\x9f\xbf", U"????",  // a surrogate, then the last code point before
     {"invalid UTF-8 byte 0xED", "invalid UTF-8 byte 0xA0", "invalid UTF-8 byte 0x80",
      "no glyph for U+D7FF"}},  // unassigned: by number alone
    {"\xf4\x90\x80\x80\xf5\x80", U"??????",  // beyond U+10FFFF
     {"invalid UTF-8 byte 0xF4", "invalid UTF-8 byte 0x90", "invalid UTF-8 byte 0x80",
      "invalid UTF-8 byte 0xF5"}},
    {"\xea\xb0\xea\xb0\x80\xea", U"??가?",  // truncated, twice
     {"invalid UTF-8 byte 0xEA", "invalid UTF-8 byte 0xB0"}},
    {"\xea\xb0\n\xe1\x84", U"??\n??",  // a line feed is never swallowed
     {"invalid UTF-8 byte 0xEA", "invalid UTF-8 byte 0xB0", "invalid UTF-8 byte 0xE1",
      "invalid UTF-8 byte 0x84"}},
    {"\xe1\x84\x80\xe1\x85", U"\u1100??",  // an initial, then a broken vowel
     {"invalid UTF-8 byte 0xE1", "invalid UTF-8 byte 0x85"}},
};

TEST(Composition, TextBecomesLinesOfCellsAndWarnings)
{
    const font_file::Font font = identity_font();
    for (const TextCase& c : text_cases) {
        SCOPED_TRACE(testing::Message() << "input \"" << testing::PrintToString(std::string(c.input))
                                        << "\"");
        std::vector<composition::TextLine> expected(1);
        for (const char32_t cell : c.cells) {
            if (cell == U'\n') {
                expected.emplace_back();
            } else if (cell == U' ') {
                expected.back().push_back({TextCell::Kind::space, {}});
            } else if (cell == U'?') {
                expected.back().push_back({TextCell::Kind::unknown, {}});
            } else if (cell >= 0xAC00 && cell <= 0xD7A3) {
                expected.back().push_back(
                    {TextCell::Kind::glyph, composition::syllable_glyph(font, cell - 0xAC00)});
            } else {
                Glyph glyph{};
                ASSERT_TRUE(composition::jamo_glyph(font, cell, glyph));
                expected.back().push_back({TextCell::Kind::glyph, glyph});
            }
        }
        const ComposedText composed = compose_text(font, c.input);
        ASSERT_EQ(composed.lines.size(), expected.size());
        for (std::size_t line = 0; line < expected.size(); ++line) {
            ASSERT_EQ(composed.lines[line].size(), expected[line].size()) << "line " << line;
            for (std::size_t i = 0; i < expected[line].size(); ++i) {
                EXPECT_EQ(composed.lines[line][i].kind, expected[line][i].kind) << line << ":" << i;
                EXPECT_EQ(composed.lines[line][i].glyph, expected[line][i].glyph) << line << ":" << i;
            }
        }
        EXPECT_EQ(composed.warnings, c.warnings);
    }
}

TEST(Composition, LongTextIsWholeAndWarnedOfOnce)
{
    const font_file::Font font = identity_font();
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "\xed\x95\x9c A\xff\n";  // 한 A, a bad byte
    const ComposedText composed = compose_text(font, text);
    ASSERT_EQ(composed.lines.size(), 100001u);
    EXPECT_EQ(composed.lines[99999].size(), 4u);
    EXPECT_TRUE(composed.lines[100000].empty());
    EXPECT_EQ(composed.warnings,
              (std::vector<std::string>{"no glyph for U+0041 'A'", "invalid UTF-8 byte 0xFF"}));
}

}  // namespace
