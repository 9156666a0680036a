/*
 * Decodes UTF-8 one character at a time and rewrites a name so that hidden characters and
 * malformed bytes appear as escapes. Whether a character is hidden comes from a constant table of
 * sorted code point ranges, each with class bits, which a binary search consults. The table's
 * order, and the shortcut that skips it for printable ASCII, are checked at compile time, so a
 * regenerated table that breaks either one stops the build. No mutable state is shared, so calls
 * need no order.
 */
#include "common/visible_text.hpp"

#include <algorithm>
#include <cstdint>

namespace visible_text {
namespace {

// These are bits, not alternatives: one range may carry both, so callers test them with a mask.
enum : std::uint8_t { hidden_in_names = 1, hidden_in_text = 2 };

// A code point takes 21 bits, so the classes share a word with the first
// one: 8 bytes a range where three fields would take 12, which keeps the
// DOS program within its size.
class CharacterRange {
public:
    constexpr CharacterRange(std::uint32_t first, std::uint32_t last, std::uint8_t classes)
        : first_and_classes_(first | std::uint32_t{classes} << 24), last_(last)
    {
    }
    constexpr std::uint32_t first() const { return first_and_classes_ & 0xFFFFFF; }
    constexpr std::uint32_t last() const { return last_; }
    constexpr std::uint8_t classes() const { return std::uint8_t(first_and_classes_ >> 24); }

private:
    std::uint32_t first_and_classes_;
    std::uint32_t last_;
};
static_assert(sizeof(CharacterRange) == 8);

// Generated from the Unicode Character Database by make_character_classes.py.
constexpr CharacterRange character_ranges[] = {
#include "common/character_classes.inc"
};

// Neighbours may touch but not overlap: a range ending at 0x1F may be followed by one starting at
// 0x20, not at 0x1F.
constexpr bool in_order()
{
    for (std::size_t i = 0; i < std::size(character_ranges); ++i) {
        const CharacterRange& range = character_ranges[i];
        if (range.first() > range.last() || range.last() > 0x10FFFF) return false;
        if (i > 0 && character_ranges[i - 1].last() >= range.first()) return false;
    }
    return true;
}
static_assert(in_order(), "the ranges are code points, sorted and apart, for the binary search");

// The search finds the first range that starts after c, so only the one before it can contain c.
// With ranges 00-1F and 7F-9F, say, 0x41 lands on the second, steps back to the first and gives 0,
// being above 0x1F.
constexpr std::uint8_t classes_of(char32_t c)
{
    const auto* end = std::end(character_ranges);
    const auto* range = std::upper_bound(
        std::begin(character_ranges), end, c,
        [](char32_t value, const CharacterRange& r) { return value < r.first(); });
    // Below the first range there is nothing to step back to.
    if (range == std::begin(character_ranges)) return 0;
    --range;
    return c <= range->last() ? range->classes() : 0;
}

bool continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

constexpr char hex_digits[] = "0123456789ABCDEF";

// Printable ASCII, the whole of most names, is shown as it is: no lookup.
constexpr bool plain_ascii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }
constexpr bool plain_ascii_is_shown()
{
    for (unsigned char byte = 0x20; byte < 0x7F; ++byte)
        if (classes_of(byte) & hidden_in_names) return false;
    return true;
}
static_assert(plain_ascii_is_shown(), "printable ASCII needs no escape in a name");

}  // namespace

Decoded decode(std::string_view text, std::size_t at)
{
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut short fails
    // the ordinary checks.
    const auto byte = [&](std::size_t i) -> unsigned char {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    const unsigned char lead = byte(0);
    // An invalid lead consumes one byte only, so a valid character right after it is still found:
    // E2 41 gives a bad E2, then "A".
    const Decoded bad{lead, true, 1};
    if (lead < 0x80) return {lead, false, 1};
    // C0 and C1 are left out because they could only encode values below 0x80, which are overlong.
    // C3 A9 gives 3 << 6 | 0x29 = U+00E9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (!continuation(byte(1))) return bad;
        return {char32_t(lead & 0x1F) << 6 | (byte(1) & 0x3F), false, 2};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0, a second byte below A0 would be overlong; after ED, one above 9F would give a
        // surrogate.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        if (!continuation(byte(1), low, high) || !continuation(byte(2))) return bad;
        return {char32_t(lead & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F),
                false, 3};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0, a second byte below 90 would be overlong; after F4, one above 8F would pass
        // U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        if (!continuation(byte(1), low, high) || !continuation(byte(2)) ||
            !continuation(byte(3)))
            return bad;
        return {char32_t(lead & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 |
                    char32_t(byte(2) & 0x3F) << 6 | (byte(3) & 0x3F),
                false, 4};
    }
    return bad;
}

bool shown_in_name(char32_t c) { return (classes_of(c) & hidden_in_names) == 0; }
bool shown_in_quotes(char32_t c) { return (classes_of(c) & hidden_in_text) == 0; }

std::string_view unicode_version() { return VISIBLE_TEXT_UNICODE_VERSION; }

// No terminating NUL is written, so the returned length is the only mark of where the text ends.
std::size_t escape_name(std::string_view name, std::span<char> out)
{
    std::size_t length = 0;
    for (std::size_t at = 0; at < name.size();) {
        if (plain_ascii(static_cast<unsigned char>(name[at]))) {
            if (length == out.size()) break;
            out[length++] = name[at++];
            continue;
        }
        const Decoded decoded = decode(name, at);
        // "\xNN" for a byte and for a character below U+0080, "\uNNNN" and
        // "\UNNNNNNNN" for others: a C1 control is then told from a stray byte.
        char escape[10];
        std::size_t escape_length = 0;
        if (decoded.invalid || !shown_in_name(decoded.character)) {
            const char32_t value = decoded.character;
            const bool byte = decoded.invalid || value < 0x80;
            const int digits = byte ? 2 : value <= 0xFFFF ? 4 : 8;
            escape[0] = '\\';
            escape[1] = byte ? 'x' : digits == 4 ? 'u' : 'U';
            // Highest digit first: U+202E is shifted by 12, 8, 4 and 0, giving 2, 0, 2, E.
            for (int i = 0; i < digits; ++i)
                escape[2 + i] = hex_digits[(value >> (4 * (digits - 1 - i))) & 0xF];
            escape_length = 2 + static_cast<std::size_t>(digits);
        }
        const std::size_t taken = escape_length > 0 ? escape_length : decoded.length;
        // The subtraction cannot wrap, since length never exceeds out.size().
        if (out.size() - length < taken) break;
        if (escape_length > 0)
            std::copy_n(escape, escape_length, out.data() + length);
        else
            std::copy_n(name.data() + at, decoded.length, out.data() + length);
        length += taken;
        at += decoded.length;
    }
    return length;
}

}  // namespace visible_text
