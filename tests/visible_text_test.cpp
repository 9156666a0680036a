// Names as messages show them: control and invisible characters, and bytes
// that are not UTF-8, escaped; everything else as it is.
#include "common/visible_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

std::string escaped(std::string_view name)
{
    std::string out(visible_text::max_escaped_size(name.size()), '\0');
    out.resize(visible_text::escape_name(name, out));
    return out;
}

struct NameCase {
    std::string_view name, shown;
};
const NameCase name_cases[] = {
    // As they are: ASCII, a backslash (a Windows path), Hangul, other
    // scripts, a combining accent after its letter, emoji, private use.
    {"", ""},
    {"font.hfn", "font.hfn"},
    {"C:\\fonts\\a b.hfn", "C:\\fonts\\a b.hfn"},
    {"\xea\xb8\x80\xea\xbc\xb4.hfn", "\xea\xb8\x80\xea\xbc\xb4.hfn"},          // 글꼴
    {"\xd7\x90\xd8\xa7", "\xd7\x90\xd8\xa7"},                                      // א ا
    {"e\xcc\x81", "e\xcc\x81"},                                                    // e U+0301
    {"\xf0\x9f\x98\x80\xee\x80\x80", "\xf0\x9f\x98\x80\xee\x80\x80"},              // U+1F600 U+E000
    // C0 controls and DEL as \xNN: the escape that retitles a terminal,
    // the line feed that splits a message.
    {"no\x1b]0;TITLE\x07such\nfile", "no\\x1B]0;TITLE\\x07such\\x0Afile"},
    {std::string_view("a\0b", 3), "a\\x00b"},
    {"\t\r\x7f", "\\x09\\x0D\\x7F"},
    // C1 controls, format and bidirectional characters, separators and the
    // default-ignorable ones as \uNNNN, beyond the BMP as \UNNNNNNNN.
    {"\xc2\x85\xc2\x9b", "\\u0085\\u009B"},
    {"abc\xe2\x80\xaetxt.hfn", "abc\\u202Etxt.hfn"},
    {"\xd8\x9c\xe2\x80\x8b\xe2\x80\x8d\xe2\x81\xa6\xef\xbb\xbf\xc2\xad",
     "\\u061C\\u200B\\u200D\\u2066\\uFEFF\\u00AD"},
    {"\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029"},
    {"\xe3\x85\xa4\xe1\x85\x9f\xe1\x85\xa0\xef\xbe\xa0", "\\u3164\\u115F\\u1160\\uFFA0"},
    {"\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\x9d\xa4\\uFE0F"},
    {"\xf3\xa0\x81\x81\xf3\xa0\x81\xbf", "\\U000E0041\\U000E007F"},
    // Bytes that begin no well-formed sequence, each as \xNN: stray,
    // truncated, overlong, a surrogate, beyond U+10FFFF.
    {"\xff\x80", "\\xFF\\x80"},
    {"a\xea\xb0", "a\\xEA\\xB0"},
    {"\xc0\xaf", "\\xC0\\xAF"},
    {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
    {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    // A C1 control and the same byte alone are told apart.
    {"\xc2\x85\x85", "\\u0085\\x85"},
};

TEST(VisibleText, NamesShowOnlyWhatATerminalShowsAsItIs)
{
    for (const NameCase& c : name_cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.name)));
        EXPECT_EQ(escaped(c.name), c.shown);
    }
}

TEST(VisibleText, AnEscapedNameIsAtMostFourTimesAsLong)
{
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    const std::string shown = escaped(every_byte);
    EXPECT_LE(shown.size(), visible_text::max_escaped_size(every_byte.size()));
    EXPECT_EQ(escaped(std::string(100, '\xff')).size(), visible_text::max_escaped_size(100));
    for (const char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
}

TEST(VisibleText, ATooSmallBufferTakesOnlyWholeCharactersAndEscapes)
{
    struct Cut {
        std::string_view name;
        std::size_t room;
        std::string_view shown;
    };
    const Cut cuts[] = {
        {"abc", 2, "ab"},
        {"ab\x1b", 5, "ab"},          // "\x1B" does not fit in 3
        {"ab\x1b", 6, "ab\\x1B"},
        {"a\xea\xb8\x80", 3, "a"},    // nor 글 in 2
        {"\xe2\x80\xae", 5, ""},      // nor "\u202E" in 5
        {"x", 0, ""},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(testing::PrintToString(std::string(cut.name)) + " in " +
                     std::to_string(cut.room));
        std::array<char, 16> out;
        out.fill('#');
        const std::size_t length =
            visible_text::escape_name(cut.name, std::span(out.data(), cut.room));
        EXPECT_EQ(std::string_view(out.data(), length), cut.shown);
        EXPECT_EQ(out[cut.room], '#') << "nothing beyond the room given";
    }
}

TEST(VisibleText, QuotesShowLessThanNames)
{
    struct Class {
        char32_t c;
        bool in_name, in_quotes;
    };
    const Class classes[] = {
        {U'A', true, true},        {0xAC00, true, true},     {0x3131, true, true},
        {0x05D0, true, true},      {0xE000, true, true},     {0x1F600, true, true},
        {0x0301, true, false},     {0x0488, true, false},    {0x0903, true, false},
        {0x00A0, true, false},     {0x3000, true, false},    {U' ', true, false},
        {0x0378, true, false},     {0xFFFF, true, false},    {0x10FFFF, true, false},
        {0x0000, false, false},    {0x001B, false, false},   {0x007F, false, false},
        {0x0085, false, false},    {0x061C, false, false},   {0x200E, false, false},
        {0x202E, false, false},    {0x2069, false, false},   {0x2028, false, false},
        {0x115F, false, false},    {0x3164, false, false},   {0xFE0F, false, false},
        {0xE0041, false, false},   {0xE0FFF, false, false},  {0xFEFF, false, false},
    };
    for (const Class& c : classes) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << std::uppercase
                                        << static_cast<unsigned>(c.c));
        EXPECT_EQ(visible_text::shown_in_name(c.c), c.in_name);
        EXPECT_EQ(visible_text::shown_in_quotes(c.c), c.in_quotes);
    }
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (!visible_text::shown_in_name(c)) {
            ASSERT_FALSE(visible_text::shown_in_quotes(c)) << static_cast<unsigned>(c);
        }
}

}  // namespace
