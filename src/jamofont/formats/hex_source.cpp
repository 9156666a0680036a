/*
 * Parses .hex text into either a syllable font or a sorted list of other glyphs. Both readers run
 * each_glyph, which splits and checks the lines, and give it a callback that filters by code point
 * and packs pairs of hex digits into bytes. A line is checked before the callback sees it, so a
 * malformed one refuses the text even where its code point isn't wanted. The first refusal ends
 * the reading, and the glyphs gathered so far are dropped.
 */
#include "jamofont/formats/hex_source.hpp"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "jamofont/model/hex_text.hpp"
#include "jamofont/formats/text_lines.hpp"

namespace hex_source {
namespace {

constexpr char32_t last_code_point = 0x10FFFF;

using hex_text::hex_digit;

// True for empty text as well, so the callers test for that themselves.
bool all_hex(std::string_view digits)
{
    for (const char c : digits)
        if (hex_digit(c) < 0) return false;
    return true;
}

// Reads each well-formed line of a .hex text, handing `take` its code point
// and bitmap digits; `take` returns a reason to refuse the line, or "".
template <typename Take>
bool each_glyph(std::string_view text, std::string_view name, std::string& error, Take take)
{
    // One bit a code point, to refuse a second glyph for any of them.
    std::vector<bool> seen(last_code_point + 1);
    text_lines::Lines lines(text);
    const auto refuse = [&](std::string_view reason) {
        error =
            std::string(name) + ":" + std::to_string(lines.number()) + ": " + std::string(reason);
        return false;
    };
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty()) continue;

        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return refuse("not a CODE:HEX line");
        const std::string_view code = line.substr(0, colon), bits = line.substr(colon + 1);
        // Eight digits fill 32 bits exactly, so the shifts below lose nothing; "0000AC00" is as
        // good as "AC00".
        if (code.empty() || code.size() > 8 || !all_hex(code))
            return refuse("the code point is not hexadecimal");
        char32_t code_point = 0;
        for (const char c : code) code_point = code_point << 4 | char32_t(hex_digit(c));
        // This has to come before `seen` is indexed, which has an entry up to U+10FFFF and no
        // bounds check of its own.
        if (code_point > last_code_point) return refuse("the code point is beyond U+10FFFF");
        // 16 rows of 8, 16, 24 or 32 pixels.
        if (bits.empty() || bits.size() % 32 != 0 || bits.size() > 128 || !all_hex(bits))
            return refuse("the bitmap is not 32, 64, 96 or 128 hex digits");
        if (seen[code_point]) return refuse("a second glyph for the same code point");
        // Marked before `take` runs, so a repeat is refused even for a code point that the
        // callback passes over.
        seen[code_point] = true;
        if (const std::string why = take(code_point, bits); !why.empty()) return refuse(why);
    }
    return true;
}

}  // namespace

std::optional<syllable_font::SyllableFont> read_hex(std::string_view text, std::string_view name,
                                                    std::string& error)
{
    auto font = std::make_unique<syllable_font::SyllableFont>();
    std::size_t syllables = 0;
    const bool read = each_glyph(
        text, name, error, [&](char32_t code_point, std::string_view bits) -> std::string {
            if (code_point < composition::first_syllable ||
                code_point > composition::last_syllable) {
                ++font->glyphs_ignored;
                return "";
            }
            // There are 16 rows of size / 16 digits and 4 pixels to a digit, so the width is size
            // / 4: 96 digits are reported as 24x16.
            if (bits.size() != 64)
                return "a Hangul syllable must be 16x16 pixels (64 hex digits), not " +
                       std::to_string(bits.size() / 4) + "x16";
            const std::size_t index = code_point - composition::first_syllable;
            composition::Glyph& glyph = font->glyphs[index];
            // Digits 2i and 2i + 1 make byte i, the first of them the high half: "3C" becomes
            // 0x3C.
            for (std::size_t i = 0; i < glyph.size(); ++i)
                glyph[i] = std::byte(hex_digit(bits[2 * i]) << 4 | hex_digit(bits[2 * i + 1]));
            font->present[index] = true;
            ++syllables;
            return "";
        });
    if (!read) return std::nullopt;
    // Well-formed text may still hold only other characters. A single syllable is enough to pass;
    // `present` tells which ones were read.
    if (syllables == 0) {
        error = std::string(name) + ": no Hangul syllables";
        return std::nullopt;
    }
    return *font;
}

std::optional<std::vector<latin_font::Glyph>> read_hex_glyphs(
    std::string_view text, std::string_view name, const std::function<bool(char32_t)>& wanted,
    std::string& error)
{
    std::vector<latin_font::Glyph> glyphs;
    const bool read = each_glyph(
        text, name, error, [&](char32_t code_point, std::string_view bits) -> std::string {
            // Asked before the width is looked at, so an unwanted glyph 24 or 32 pixels wide is
            // passed over, not refused.
            if (!wanted(code_point)) return "";
            if (bits.size() > 64)
                return "U+" + hex_text::hex_digits(code_point, 4) + " is " +
                       std::to_string(bits.size() / 4) +
                       " pixels wide; a glyph beside the cells is "
                       "at most 16";
            // Half width (8 pixels, 2 digits a row) or full (16, 4 digits).
            const std::size_t digits = bits.size() / 16;
            // 32 digits give 2 a row and an advance of 8; 64 give 4 a row and an advance of 16.
            latin_font::Glyph glyph{code_point, {}, int(digits * 4)};
            for (std::size_t row = 0; row < 16; ++row)
                for (std::size_t byte = 0; byte < digits / 2; ++byte) {
                    // At full width, row 3 and byte 1 read digits 14 and 15 into bits[7]. At half
                    // width only the left byte of each row is written, and the right one stays
                    // zero.
                    const std::size_t at = row * digits + 2 * byte;
                    glyph.bits[row * 2 + byte] =
                        std::byte(hex_digit(bits[at]) << 4 | hex_digit(bits[at + 1]));
                }
            glyphs.push_back(glyph);
            return "";
        });
    if (!read) return std::nullopt;
    // The file may list its code points in any order, but latin_font::read searches the result by
    // halves. No two compare equal, since each_glyph refuses repeats.
    std::sort(glyphs.begin(), glyphs.end(),
              [](const auto& a, const auto& b) { return a.code_point < b.code_point; });
    return glyphs;
}

}  // namespace hex_source
