/*
 * Parses the --include ranges and picks the glyphs for them, and for printable ASCII, out of a BDF
 * or .hex font. ranges_of bounds the ranges and keeps Hangul out; read takes them as `required`
 * and repeats neither check. It chooses a reader by how the text starts, hands it a filter, then
 * checks the sorted glyphs that come back. A required code point without a glyph is a refusal,
 * while a lacking ASCII one is only counted.
 */
#include "jamofont/formats/latin_font.hpp"

#include <algorithm>

#include "jamofont/formats/bdf_source.hpp"
#include "jamofont/formats/hex_source.hpp"
#include "jamofont/model/hex_text.hpp"

namespace latin_font {
namespace {

constexpr char32_t first_ascii = 0x20, last_ascii = 0x7E;

std::string shown(char32_t code_point)
{
    return "U+" + hex_text::hex_digits(code_point, 4);
}

// "U+XXXX" or "XXXX", at most 6 digits; nothing for anything else.
std::optional<char32_t> code_point_of(std::string_view text)
{
    // "U+" with nothing after it keeps its prefix and then fails below, as 'U' is no hex digit.
    if (text.size() > 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '+')
        text.remove_prefix(2);
    // Six digits can't overflow the value, but they can pass U+10FFFF; ranges_of sets the upper
    // bound.
    if (text.empty() || text.size() > 6) return std::nullopt;
    char32_t value = 0;
    for (const char c : text) {
        if (hex_text::hex_digit(c) < 0) return std::nullopt;
        value = value << 4 | char32_t(hex_text::hex_digit(c));
    }
    return value;
}

}  // namespace

bool is_hangul(char32_t code_point)
{
    return (code_point >= composition::first_syllable &&
            code_point <= composition::last_syllable) ||
           (code_point >= composition::first_compatibility_jamo &&
            code_point <= composition::last_compatibility_jamo);
}

std::optional<std::vector<Range>> ranges_of(std::string_view text, std::string& error)
{
    std::vector<Range> ranges;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        const std::size_t dash = part.find('-');
        // Without a dash, substr takes the whole part and `last` repeats `first`, so "U+00E9" is a
        // range of one.
        const std::optional<char32_t> first = code_point_of(part.substr(0, dash));
        const std::optional<char32_t> last =
            dash == std::string_view::npos ? first : code_point_of(part.substr(dash + 1));
        // An empty part has no code point, so a trailing comma or two in a row are refused here
        // too.
        if (!first || !last || *last < *first) {
            error = std::string(1, '\'') + std::string(part) +
                    "' is not a code point or range, such as U+00E9 or U+00A0-00FF";
            return std::nullopt;
        }
        // The cmap is of the Basic Multilingual Plane, U+FFFF its end.
        if (*last > 0xFFFD) {
            error = shown(*last) + " is beyond U+FFFD";
            return std::nullopt;
        }
        for (char32_t c = *first; c <= *last; ++c)
            if (is_hangul(c)) {
                error = shown(c) + " is Hangul, which the font draws from its own cells";
                return std::nullopt;
            }
        // Ranges may overlap or repeat: read looks code points up in them, so a repeat adds no
        // glyph.
        ranges.push_back({*first, *last});
        if (comma == std::string_view::npos) return ranges;
        text.remove_prefix(comma + 1);
    }
}

std::optional<std::vector<Glyph>> read(std::string_view text, std::string_view name,
                                       const std::vector<Range>& required, std::size_t& missing,
                                       std::string& error)
{
    const auto is_required = [&](char32_t c) {
        return std::any_of(required.begin(), required.end(),
                           [c](const Range& r) { return c >= r.first && c <= r.last; });
    };
    const auto wanted = [&](char32_t c) {
        return (c >= first_ascii && c <= last_ascii) || is_required(c);
    };
    // Text that doesn't look like BDF goes to the .hex reader, whose error then describes it.
    std::optional<std::vector<Glyph>> glyphs =
        bdf_source::looks_like_bdf(text.substr(0, 64))
            ? bdf_source::read_bdf_glyphs(text, name, wanted, error)
            : hex_source::read_hex_glyphs(text, name, wanted, error);
    if (!glyphs) return std::nullopt;
    // Needs the glyphs in ascending order from either reader. The comparison looks at nothing but
    // the code point, so a blank glyph serves as the key.
    const auto has = [&](char32_t c) {
        return std::binary_search(
            glyphs->begin(), glyphs->end(), Glyph{c, {}, 0},
            [](const Glyph& a, const Glyph& b) { return a.code_point < b.code_point; });
    };
    for (const Range& r : required)
        for (char32_t c = r.first; c <= r.last; ++c)
            if (!has(c)) {
                error = std::string(name) + ": it has no glyph for " + shown(c) +
                        ", which --include asks for";
                return std::nullopt;
            }
    if (glyphs->size() > most_glyphs) {
        error = std::string(name) + ": it gives " + std::to_string(glyphs->size()) +
                " glyphs of those code points; at most " + std::to_string(most_glyphs) +
                " go beside the cells";
        return std::nullopt;
    }
    // Set only on success; after a refusal the caller's value is untouched. A font that lacks just
    // '~' gives 1.
    missing = 0;
    for (char32_t c = first_ascii; c <= last_ascii; ++c) missing += has(c) ? 0 : 1;
    return glyphs;
}

}  // namespace latin_font
