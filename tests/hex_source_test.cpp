/*
 * Feeds hex font text to read_hex as in-memory strings, so no font file is involved. One test
 * reads text mixing syllables with other code points and checks which glyphs are kept and how
 * their digits become bytes. The other runs a table of malformed inputs and compares whole error
 * messages, including the file name passed in and the line number.
 */
#include "jamofont/formats/hex_source.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using hex_source::read_hex;

// 32 hex digits are 16 bytes, one byte for each of 16 rows, so this is a bitmap 8 pixels wide.
const std::string narrow(32, '0');
// A syllable whose rows are 0x8001 then 0x0000...: one pixel at each end of row 0.
const std::string wide = "8001" + std::string(60, '0');

TEST(HexSource, ReadsSyllablesAndPassesOverTheRest)
{
    // The text also mixes line endings, a blank line, and upper and lower case digits, none of
    // which may matter. U+0041 and U+4E00 are valid lines but no syllables, so they must not be
    // counted.
    const std::string text = "0041:" + narrow + "\r\n" + "\n" + "ac00:" + wide + "\n" +
                             "4E00:" + std::string(64, 'F') + "\n" + "D7A3:" +
                             std::string(64, 'f');  // last line without a line feed
    std::string error;
    const auto font = read_hex(text, "t.hex", error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->count(), 2u);
    EXPECT_TRUE(font->present[0]);
    // Glyphs are indexed from U+AC00, so U+D7A3 is 0xD7A3 - 0xAC00 = 11171, the last one.
    EXPECT_TRUE(font->present[11171]);
    EXPECT_EQ(font->glyphs[0][0], std::byte{0x80});
    EXPECT_EQ(font->glyphs[0][1], std::byte{0x01});
    for (std::size_t i = 2; i < 32; ++i) EXPECT_EQ(font->glyphs[0][i], std::byte{0}) << i;
    for (const std::byte b : font->glyphs[11171]) EXPECT_EQ(b, std::byte{0xFF});
    EXPECT_EQ(font->pixels_cut, 0u);
}

struct Refusal {
    const char* what;
    std::string text, error;
};

TEST(HexSource, RefusesWithTheLineAtFault)
{
    const Refusal refusals[] = {
        {"an 8-pixel syllable", "0041:" + narrow + "\nAC01:" + narrow + "\n",
         "t.hex:2: a Hangul syllable must be 16x16 pixels (64 hex digits), not 8x16"},
        {"a 24-pixel syllable", "AC01:" + std::string(96, '0'),
         "t.hex:1: a Hangul syllable must be 16x16 pixels (64 hex digits), not 24x16"},
        {"a duplicate", "AC00:" + wide + "\n\n0041:" + narrow + "\nAC00:" + wide,
         "t.hex:4: a second glyph for the same code point"},
        {"a duplicate that is no syllable", "AC00:" + wide + "\n0041:" + narrow + "\n0041:" + narrow,
         "t.hex:3: a second glyph for the same code point"},
        {"no colon", "AC00 " + wide, "t.hex:1: not a CODE:HEX line"},
        {"a comment", "# glyphs\nAC00:" + wide, "t.hex:1: not a CODE:HEX line"},
        {"a bad code point", "AC0G:" + wide, "t.hex:1: the code point is not hexadecimal"},
        {"no code point", ":" + wide, "t.hex:1: the code point is not hexadecimal"},
        {"a code point too long", "00000AC00:" + wide, "t.hex:1: the code point is not hexadecimal"},
        {"beyond Unicode", "110000:" + narrow, "t.hex:1: the code point is beyond U+10FFFF"},
        {"a bad digit", "AC00:" + wide.substr(1) + "g",
         "t.hex:1: the bitmap is not 32, 64, 96 or 128 hex digits"},
        {"a short bitmap", "AC00:" + wide.substr(2),
         "t.hex:1: the bitmap is not 32, 64, 96 or 128 hex digits"},
        {"an empty bitmap", "AC00:", "t.hex:1: the bitmap is not 32, 64, 96 or 128 hex digits"},
        {"a space in the bitmap", "AC00:" + wide + " ",
         "t.hex:1: the bitmap is not 32, 64, 96 or 128 hex digits"},
        {"no syllable", "0041:" + narrow + "\n", "t.hex: no Hangul syllables"},
        {"nothing at all", "", "t.hex: no Hangul syllables"},
        {"only blank lines", "\n\r\n\n", "t.hex: no Hangul syllables"},
    };
    for (const Refusal& r : refusals) {
        std::string error;
        EXPECT_FALSE(read_hex(r.text, "t.hex", error)) << r.what;
        EXPECT_EQ(error, r.error) << r.what;
    }
}

}  // namespace
