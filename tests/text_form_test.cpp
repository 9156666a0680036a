/*
 * Checks that a font written as text and read back is the same font, and that a damaged text is
 * refused with the exact line and reason. The tests write a font with text_form, cut it into
 * lines, edit some of them, join them again and give the result to the reader. Two ways of
 * counting meet here: vectors count lines from 0, while labels and error messages count from 1.
 * Much of the arithmetic rests on a block of 18 lines: a blank line, a label and 16 rows of
 * pixels.
 */
#include "jamofont/formats/text_form.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "noise_font.hpp"

namespace {

using font_file::Arrangement;

// Splits at line feeds and drops them. A final line feed adds no empty line: "a\n\nb\n" and
// "a\n\nb" both give "a", "", "b". A test that cares about the last line feed must look at the
// text itself.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

// Puts `end` after each line, the last one too, so joined(lines_of(t)) gives back a text t that
// ends in a line feed.
std::string joined(const std::vector<std::string>& lines, std::string_view end = "\n")
{
    std::string text;
    for (const std::string& line : lines) (text += line) += end;
    return text;
}

// The line (from 1) of a label, which must be there.
std::size_t line_of(const std::vector<std::string>& lines, std::string_view label)
{
    // Because the result counts from 1, it is also the vector index of the line after the label:
    // lines[line_of(lines, label) + y] is pixel row y, from 0. A missing label fails the test but
    // does not stop it, and 0 is returned.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == label) return i + 1;
    ADD_FAILURE() << "no label " << label;
    return 0;
}

std::optional<font_file::Font> read(const std::string& text, std::string& error)
{
    // The fixed name is what the expected errors begin with, as in "f.txt:12: ...".
    return text_form::read_text_form(text, "f.txt", error);
}

TEST(TextForm, ReadsBackTheBytesItWasWrittenFrom)
{
    for (const Arrangement arrangement : {Arrangement::compact, Arrangement::filled}) {
        // A filled font's leading cells are written too, empty or not.
        const font_file::Font font = noise_font::make(arrangement, true);
        std::string error;
        noise_font::expect_same_font(read(text_form::text_form(font), error), font, error);
        // A font with no ink at all must survive as well: its blank cells are still cells, and its
        // arrangement has to come back from the first line.
        const font_file::Font empty{arrangement, {}, {}};
        noise_font::expect_same_font(read(text_form::text_form(empty), error), empty, error);
    }
}

TEST(TextForm, OneBlockPerCellInTheFileOrder)
{
    font_file::Font font{};
    font.arrangement = Arrangement::filled;
    // Three cells, one from each group, get ink at known places. A cell has two bytes a row, the
    // high bit leftmost: byte 31 is the right half of row 15, so 0x01 there is column 15; byte 3
    // is the right half of row 1, so 0x81 is columns 8 and 15.
    font.glyphs.initial_consonants[0][0][0] = std::byte{0x80};       // (0, 0)
    font.glyphs.final_consonants[3][26][31] = std::byte{0x01};       // (15, 15)
    font.glyphs.vowels[1][20][3] = std::byte{0x81};                  // (8, 1) and (15, 1)
    const std::vector<std::string> lines = lines_of(text_form::text_form(font));
    EXPECT_EQ(lines[0], "jamofont text font, filled");

    // Each label is preceded by a blank line and followed by its 16 rows.
    std::vector<std::string> labels;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Rows may begin with '#' too, but they don't come through here, since the loop steps over
        // the 16 rows of each label it finds.
        if (lines[i].empty() || lines[i][0] == '#') continue;
        labels.push_back(lines[i]);
        EXPECT_EQ(lines[i - 1], "") << lines[i];
        ASSERT_LE(i + 16, lines.size() - 1 + 1);
        for (std::size_t row = 1; row <= 16; ++row)
            EXPECT_EQ(lines[i + row].find_first_not_of("#-"), std::string::npos)
                << lines[i + row];
        // Lands on the cell's last row; the loop's own step then goes on to the blank line before
        // the next label.
        i += 16;
    }
    // 8 x 19 initial, 4 x 21 vowel and 4 x 27 final cells make 344; a filled font adds one leading
    // cell for each of the 8 + 4 + 4 sets.
    ASSERT_EQ(labels.size(), 344u + 16u);
    EXPECT_EQ(labels[0], "initial 0 leading");
    EXPECT_EQ(labels[1], "initial 0 U+1100 \u1100");
    EXPECT_EQ(labels[19], "initial 0 U+1112 \u1112");
    EXPECT_EQ(labels[20], "initial 1 leading");
    // With its leading cell a set has 20 initial, 22 vowel or 28 final labels. So the vowels start
    // at 8 x 20 = 160, and the finals at 160 + 4 x 22 = 248, where the leading cell of final 0
    // stands.
    EXPECT_EQ(labels[8 * 20], "vowel 0 leading");
    EXPECT_EQ(labels[8 * 20 + 1], "vowel 0 U+1161 \u1161");
    EXPECT_EQ(labels[8 * 20 + 4 * 22 + 1], "final 0 U+11A8 \u11A8");
    EXPECT_EQ(labels.back(), "final 3 U+11C2 \u11C2");

    const std::size_t first = line_of(lines, "initial 0 U+1100 \u1100");
    EXPECT_EQ(lines[first], "#---------------");
    EXPECT_EQ(lines[first + 1], "----------------");
    const std::size_t vowel = line_of(lines, "vowel 1 U+1175 \u1175");
    EXPECT_EQ(lines[vowel + 1], "--------#------#");
    EXPECT_EQ(lines.back(), "---------------#");
    // Asked of the text itself, as lines_of would hide a missing line feed.
    EXPECT_EQ(text_form::text_form(font).back(), '\n');

    // The same cells under the other arrangement: the first line changes and the leading cells are
    // no longer written.
    font.arrangement = Arrangement::compact;
    const std::vector<std::string> compact = lines_of(text_form::text_form(font));
    EXPECT_EQ(compact[0], "jamofont text font, compact");
    EXPECT_EQ(std::count_if(compact.begin(), compact.end(),
                            [](const std::string& line) { return line.ends_with("leading"); }),
              0);
}

// What an editor or a person may do to the text without changing the font.
TEST(TextForm, ReadsWhatEditorsAndPeopleWrite)
{
    const font_file::Font font = noise_font::make(Arrangement::filled, true, 7);
    const std::vector<std::string> lines = lines_of(text_form::text_form(font));
    std::vector<std::string> dotted = lines, spaced = lines, commented = lines;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Picks the rows of pixels: lines that are not empty and hold nothing but '#' and '-'.
        // Labels stay as they are, so '.' and trailing blanks are tried on rows alone.
        if (lines[i].find_first_not_of("#-") == std::string::npos && !lines[i].empty()) {
            std::replace(dotted[i].begin(), dotted[i].end(), '-', '.');
            spaced[i] += " \t ";
        }
        // One element becomes several lines once joined: a note, an empty line, a lone '#' and
        // another empty line. The lone '#' is made of a pixel character, yet must be read as a
        // comment and not as a short row.
        if (lines[i].empty()) commented[i] = "# a note\n\n#\n";
    }
    // Blocks in any order: here the last first.
    std::vector<std::string> reversed{lines[0]};
    // Walks back from the end, 18 lines at a time, while a blank line stands where a block should
    // begin. It copies from i - 17, the label, so the blank line is left behind and the reversed
    // blocks follow each other with nothing between them.
    for (std::size_t i = lines.size(); i >= 18 && lines[i - 18].empty(); i -= 18)
        reversed.insert(reversed.end(), lines.begin() + std::ptrdiff_t(i - 17),
                        lines.begin() + std::ptrdiff_t(i));
    // The first line and 360 blocks of 17 lines; a smaller number would mean that the walk stopped
    // early and the case tested less than it seems to.
    ASSERT_EQ(reversed.size(), 1 + 360u * 17);
    // A label may leave out the jamo itself, and name the code point in lower case.
    std::vector<std::string> bare = lines;
    // The prefix is 13 characters long, so character 13 is the last hex digit. This rewrites
    // U+1161 to U+116F of one set, for example to "vowel 2 u+1161"; the other labels keep their
    // jamo, so both ways of writing stand in one text.
    for (std::string& line : bare)
        if (line.starts_with("vowel 2 U+116")) line = "vowel 2 u+116" + line.substr(13, 1);

    const struct {
        std::string_view what;
        std::string text;
    } cases[] = {
        {"CR LF", joined(lines, "\r\n")},
        {"'.' for blank", joined(dotted)},
        {"trailing blanks", joined(spaced)},
        {"comments", joined(commented)},
        {"no last line feed", joined(lines).substr(0, joined(lines).size() - 1)},
        {"byte order mark", "\xEF\xBB\xBF" + joined(lines)},
        {"blocks in another order", joined(reversed)},
        {"labels without jamo", joined(bare)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        noise_font::expect_same_font(read(c.text, error), font, error);
    }
}

TEST(TextForm, OnePixelChangedChangesThatPixelOnly)
{
    using Cell = font_layout::GlyphCell;
    // The pixels are chosen at the edges: opposite corners of a cell, and columns 7 and 8, which
    // lie in different bytes of the same row. Leading cell 12 belongs to final 0, after 8 initial
    // and 4 vowel sets.
    const struct {
        Arrangement arrangement;
        std::string_view label;
        // Returns a reference, so that the flip below changes the expected font and not a copy of
        // the cell.
        std::function<Cell&(font_file::Font&)> cell;
        std::size_t x, y;
    } cases[] = {
        {Arrangement::compact, "initial 0 U+1100 \u1100",
         [](auto& f) -> Cell& { return f.glyphs.initial_consonants[0][0]; }, 0, 0},
        {Arrangement::compact, "initial 7 U+1112 \u1112",
         [](auto& f) -> Cell& { return f.glyphs.initial_consonants[7][18]; }, 15, 15},
        {Arrangement::compact, "vowel 2 U+116B \u116B",
         [](auto& f) -> Cell& { return f.glyphs.vowels[2][10]; }, 7, 3},
        {Arrangement::compact, "vowel 2 U+116B \u116B",
         [](auto& f) -> Cell& { return f.glyphs.vowels[2][10]; }, 8, 3},
        {Arrangement::compact, "final 3 U+11C2 \u11C2",
         [](auto& f) -> Cell& { return f.glyphs.final_consonants[3][26]; }, 15, 0},
        {Arrangement::filled, "final 0 leading",
         [](auto& f) -> Cell& { return f.leading_cells[12]; }, 4, 9},
        {Arrangement::filled, "vowel 3 U+1175 \u1175",
         [](auto& f) -> Cell& { return f.glyphs.vowels[3][20]; }, 0, 15},
    };
    for (const auto& c : cases) {
        // Two cases share a label, so the coordinates are needed to tell them apart.
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        const font_file::Font font = noise_font::make(c.arrangement, true, 3);
        std::vector<std::string> lines = lines_of(text_form::text_form(font));
        char& pixel = lines[line_of(lines, c.label) + c.y][c.x];
        pixel = pixel == '#' ? '-' : '#';
        std::string error;
        const std::optional<font_file::Font> edited = read(joined(lines), error);
        ASSERT_TRUE(edited) << error;
        font_file::Font expected = font;
        noise_font::flip(c.cell(expected), c.x, c.y);
        EXPECT_EQ(font_file::arrangement_bytes(*edited, c.arrangement),
                  font_file::arrangement_bytes(expected, c.arrangement));
        // Counted against the font before the edit, which does not depend on the expected font
        // having been changed correctly.
        EXPECT_EQ(noise_font::differing_pixels(font, *edited, c.arrangement), 1u);
    }
}

TEST(TextForm, RefusesAFaultWithItsLine)
{
    const font_file::Font font = noise_font::make(Arrangement::compact, false, 5);
    const std::vector<std::string> lines = lines_of(text_form::text_form(font));
    const std::string a = "initial 0 U+1100 \u1100", b = "initial 0 U+1101 \u1101";
    // Row r of a cell, from 1, is at line at_a + r, and at_b is at_a + 18, as the two cells are
    // neighbours.
    const std::size_t at_a = line_of(lines, a), at_b = line_of(lines, b);
    const std::size_t last = lines.size();
    const std::size_t at_last = line_of(lines, "final 3 U+11C2 \u11C2");

    // Each case changes the text, and names the line it expects and its reason.
    struct Case {
        std::string_view what;
        std::function<void(std::vector<std::string>&)> change;
        std::size_t line;
        std::string reason;
    };
    // Replaces one line, counted from 1, without moving the others, so the expected line can be
    // given in the numbers of the unchanged text. Both values are captured by copy because the
    // change runs later, when the arguments of this call are gone.
    const auto set = [](std::size_t line, std::string text) {
        return [line, text](std::vector<std::string>& l) { l[line - 1] = text; };
    };
    const std::string first_line_reason =
        "not the first line of jamofont's text form: expected 'jamofont text font, compact' or "
        "'jamofont text font, filled'";
    const std::string expected_label = "expected a cell's label (such as 'initial 0 U+1100 \u1100')";
    // Rows and columns are counted from 1 in the messages: the 'x' after four '-' is in column 5.
    // In the long line, the quote stops after 17 + 42 = 59 bytes, before the three-byte jamo and
    // not inside it. With a row removed, the blank line that ends the cell early moves up from
    // at_b - 1 to at_b - 2, and is the line reported.
    const Case cases[] = {
        {"nothing", [](auto& l) { l.clear(); }, 1, first_line_reason},
        {"another first line", set(1, "jamofont text font, sparse"), 1, first_line_reason},
        {"a .hex line", set(1, "AC00:" + std::string(64, '0')), 1, first_line_reason},
        {"no such pixel", set(at_a + 3, "----x-----------"), at_a + 3,
         "row 3 of " + a + ", column 5: 'x' is no pixel ('#' ink, '-' or '.' blank)"},
        {"a tab in a row", set(at_a + 16, "-------\t--------"), at_a + 16,
         "row 16 of " + a + ", column 8: '\\t' is no pixel ('#' ink, '-' or '.' blank)"},
        {"a control character", set(at_a + 5, "--\x01-------------"), at_a + 5,
         "row 5 of " + a + ", column 3: '\\x01' is no pixel ('#' ink, '-' or '.' blank)"},
        {"a long line", set(at_a, "initial 0 U+1100 " + std::string(42, 'x') + "\u1100" +
                                      std::string(30, 'y')),
         at_a,
         "'initial 0 U+1100 " + std::string(42, 'x') + "...': U+1100 is \u1100, and nothing "
         "more follows it"},
        {"a short row", set(at_a + 1, "---------------"), at_a + 1,
         "row 1 of " + a + " has 15 pixels; a row has 16"},
        {"a long row", set(at_a + 2, "-----------------"), at_a + 2,
         "row 2 of " + a + " has 17 pixels; a row has 16"},
        {"a row too few", [&](auto& l) { l.erase(l.begin() + std::ptrdiff_t(at_a)); }, at_b - 2,
         a + " ends after 15 rows; a cell has 16"},
        {"a blank line in a cell", set(at_a + 4, ""), at_a + 4,
         a + " ends after 3 rows; a cell has 16"},
        {"a row too many",
         [&](auto& l) { l.insert(l.begin() + std::ptrdiff_t(at_a + 16), "-#--------------"); },
         at_a + 17, "a row of pixels outside a cell (a cell has 16 rows)"},
        {"a row of ink too many",
         [&](auto& l) { l.insert(l.begin() + std::ptrdiff_t(at_a + 16), std::string(16, '#')); },
         at_a + 17, "a row of pixels outside a cell (a cell has 16 rows)"},
        {"cut in a cell", [&](auto& l) { l.resize(at_last + 2); }, at_last + 2,
         "final 3 U+11C2 \u11C2 ends after 2 rows; a cell has 16"},
        {"no such group", set(at_a, "medial 0 U+1161"), at_a,
         expected_label + ", not 'medial 0 U+1161'"},
        {"no code point", set(at_a, "initial 0 1100"), at_a,
         expected_label + ", not 'initial 0 1100'"},
        {"only a group", set(at_a, "initial 0"), at_a, expected_label + ", not 'initial 0'"},
        {"no such set", set(at_a, "vowel 4 U+1161"), at_a,
         "'vowel 4 U+1161': no set '4'; vowel has sets 0 to 3"},
        {"a set with a zero", set(at_a, "initial 00 U+1100"), at_a,
         "'initial 00 U+1100': no set '00'; initial has sets 0 to 7"},
        {"a jamo of another group", set(at_a, "initial 0 U+1161 \u1161"), at_a,
         "'initial 0 U+1161 \u1161': initial jamo are U+1100 to U+1112"},
        {"another jamo", set(at_a, "initial 0 U+1100 \u1101"), at_a,
         "'initial 0 U+1100 \u1101': U+1100 is \u1100, and nothing more follows it"},
        {"more words", set(at_a, a + " x"), at_a,
         "'" + a + " x': U+1100 is \u1100, and nothing more follows it"},
        {"a leading cell in a compact font", set(at_a, "initial 0 leading"), at_a,
         "'initial 0 leading': a compact font has no set-leading cells"},
        {"a cell twice", set(at_b, a), at_b, a + " again; it was first at line " +
                                                 std::to_string(at_a)},
        {"a cell missing", [&](auto& l) { l.resize(at_last - 1); }, at_last - 1,
         "the text ends without final 3 U+11C2 \u11C2"},
        {"cells missing",
         [&](auto& l) {
             // Takes out 35 lines: label and rows of the first cell, the blank line, label and
             // rows of the second. The message names the first missing cell and counts the other
             // one.
             l.erase(l.begin() + std::ptrdiff_t(at_a - 1), l.begin() + std::ptrdiff_t(at_a + 34));
         },
         last - 35, "the text ends without " + a + " and 1 more cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> changed = lines;
        c.change(changed);
        // A refusal that left the error untouched would show up as this word in the comparison
        // below.
        std::string error = "unchanged";
        EXPECT_FALSE(read(joined(changed), error));
        EXPECT_EQ(error, "f.txt:" + std::to_string(c.line) + ": " + c.reason);
    }
}

TEST(TextForm, FilledLeadingCellsAreLabelledOnlyAsSuch)
{
    const font_file::Font font = noise_font::make(Arrangement::filled, true, 9);
    std::vector<std::string> lines = lines_of(text_form::text_form(font));
    const std::size_t at = line_of(lines, "vowel 3 leading");
    lines[at - 1] = "vowel 3 leading \u1161";
    std::string error;
    EXPECT_FALSE(read(joined(lines), error));
    EXPECT_EQ(error, "f.txt:" + std::to_string(at) +
                         ": 'vowel 3 leading \u1161': nothing follows 'leading'");
    // Read as a jamo's cell, it is one cell twice and leaves the set without its leading cell.
    const std::size_t jamo_at = line_of(lines, "vowel 3 U+1175 \u1175");
    // The leading cell stands before the jamo of its set, so the relabelled block counts as the
    // first and the real U+1175 further down is the one refused.
    lines[at - 1] = "vowel 3 U+1175 \u1175";
    EXPECT_FALSE(read(joined(lines), error));
    EXPECT_EQ(error, "f.txt:" + std::to_string(jamo_at) + ": vowel 3 U+1175 \u1175 again; it "
                         "was first at line " + std::to_string(at));
    // Cuts off the label, the blank line before it and what follows, so the text ends with the
    // last row of vowel 2. Missing are 22 cells of vowel 3 and 4 x 28 finals, 134 in all: one
    // named and 133 more.
    lines.resize(at - 2);
    EXPECT_FALSE(read(joined(lines), error));
    EXPECT_EQ(error, "f.txt:" + std::to_string(at - 2) +
                         ": the text ends without vowel 3 leading and 133 more cells");
}

TEST(TextForm, IsToldByItsFirstLine)
{
    // The words "jamofont text font" at the very start decide, after a byte order mark if there is
    // one. What follows them does not matter here, but a leading space or a text cut before "font"
    // does.
    const struct {
        std::string_view start;
        bool text_form;
    } cases[] = {
        {"jamofont text font, compact\n", true},
        {"jamofont text font, filled\r\n", true},
        {"jamofont text font, sparse\n", true},  // then refused with its line
        {"\xEF\xBB\xBFjamofont text font, compact\n", true},
        {"jamofont text font", true},
        {"jamofont text", false},
        {"", false},
        {"STARTFONT 2.1\n", false},
        {"AC00:0000\n", false},
        {" jamofont text font, compact\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_form::looks_like_text_form(c.start), c.text_form) << c.start;
}

}  // namespace
