// Any bytes as a font to import, read as the import reads them: text that
// starts "STARTFONT" as BDF, any other as GNU Unifont .hex (the text form,
// which the import tells by its first line, is text_form_fuzzer's).  Either
// reader gives syllables, or one line of refusal that names the file and a
// line the input has; the same bytes read the same twice.  BDF: what
// follows ENDFONT changes nothing.  .hex: the syllables are exactly the
// 16x16 lines the text has, and CR LF line ends read as LF ones.
#include "jamofont/formats/bdf_source.hpp"
#include "jamofont/formats/hex_source.hpp"
#include "jamofont/formats/text_form.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "refusal_check.hpp"

namespace {

[[noreturn]] void fail(const char* check, const char* kind, std::string_view text)
{
    std::fprintf(stderr, "import_fuzzer: %s (%s of %zu bytes)\n", check, kind, text.size());
    __builtin_trap();
}

void require(bool holds, const char* check, const char* kind, std::string_view text)
{
    if (!holds) fail(check, kind, text);
}

// Byte for byte in one call: a comparison the fuzzer's coverage traces
// byte by byte would cost more than the reading.
bool same(const syllable_font::SyllableFont& a, const syllable_font::SyllableFont& b)
{
    return std::memcmp(a.glyphs.data(), b.glyphs.data(), sizeof a.glyphs) == 0 &&
           a.present == b.present && a.pixels_cut == b.pixels_cut;
}

void check_refusal(const std::string& error, std::string_view name, const char* kind,
                   std::string_view text)
{
    const char* fault = refusal_check::fault(error, name, text, refusal_check::Text::ascii,
                                             refusal_check::Line::optional);
    if (fault) fail(fault, kind, text);
}

void check_syllables(const syllable_font::SyllableFont& font, const char* kind,
                     std::string_view text)
{
    require(font.count() >= 1, "a font without syllables", kind, text);
    static const composition::Glyph blank{};
    for (std::size_t i = 0; i < composition::syllable_count; ++i)
        require(font.present[i] || std::memcmp(&font.glyphs[i], &blank, sizeof blank) == 0,
                "ink in a syllable the font does not have", kind, text);
}

void fuzz_bdf(std::string_view text)
{
    constexpr std::string_view name = "fuzz.bdf";
    std::string error = "stale";
    bdf_source::Details details;
    const auto font = bdf_source::read_bdf(text, name, error, details);

    std::string again_error;
    const auto again = bdf_source::read_bdf(text, name, again_error);
    require(again.has_value() == font.has_value() && again_error == error, "read differently twice",
            "BDF", text);

    if (!font) {
        check_refusal(error, name, "BDF", text);
        return;
    }
    require(error.empty(), "a font read with an error", "BDF", text);
    check_syllables(*font, "BDF", text);
    require(details.shift_x >= -64 && details.shift_x <= 64 && details.shift_y >= -64 &&
                details.shift_y <= 64,
            "a shift beyond reach", "BDF", text);
    require(same(*again, *font), "read differently twice", "BDF", text);

    // The font ended at ENDFONT: a glyph after it is not read.
    const std::string longer = std::string(text) + "\nSTARTCHAR late\nENCODING 44032\n";
    std::string longer_error;
    const auto longer_font = bdf_source::read_bdf(longer, name, longer_error);
    require(longer_font && same(*longer_font, *font), "what follows ENDFONT changed the font",
            "BDF", text);
}

int hex_value(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The syllables a .hex text that was read holds, told apart from the
// reader: each is a line "CODE:HEX" with a code point of U+AC00-U+D7A3 and
// 64 hex digits.  Every line is well formed, or the text would have been
// refused.
bool holds_what_was_read(std::string_view text, const syllable_font::SyllableFont& font)
{
    std::array<bool, composition::syllable_count> present{};
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::size_t code = 0;
        for (const char c : line.substr(0, colon)) code = code * 16 + std::size_t(hex_value(c));
        if (code < composition::first_syllable || code > composition::last_syllable) continue;
        const std::string_view bits = line.substr(colon + 1);
        const std::size_t index = code - composition::first_syllable;
        if (bits.size() != 64 || present[index]) return false;
        present[index] = true;
        for (std::size_t i = 0; i < 32; ++i)
            if (font.glyphs[index][i] !=
                std::byte(hex_value(bits[2 * i]) << 4 | hex_value(bits[2 * i + 1])))
                return false;
    }
    return present == font.present && font.pixels_cut == 0;
}

void fuzz_hex(std::string_view text)
{
    constexpr std::string_view name = "fuzz.hex";
    // The reader leaves `error` as it was on success (the import gives it
    // an empty one and takes any text in it for a refusal).
    std::string error;
    const auto font = hex_source::read_hex(text, name, error);

    std::string again_error;
    const auto again = hex_source::read_hex(text, name, again_error);
    require(again.has_value() == font.has_value() && again_error == error, "read differently twice",
            ".hex", text);

    // The same lines ended in CR LF read the same, refusals and all.
    if (text.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (const char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        std::string crlf_error;
        const auto crlf_font = hex_source::read_hex(crlf, name, crlf_error);
        require(crlf_font.has_value() == font.has_value() && crlf_error == error &&
                    (!font || same(*crlf_font, *font)),
                "CR LF read differently", ".hex", text);
    }

    if (!font) {
        check_refusal(error, name, ".hex", text);
        return;
    }
    require(error.empty(), "a font read with an error", ".hex", text);
    check_syllables(*font, ".hex", text);
    require(holds_what_was_read(text, *font), "syllables other than the text's 16x16 lines",
            ".hex", text);
    require(same(*again, *font), "read differently twice", ".hex", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text_form::looks_like_text_form(text)) return 0;
    if (bdf_source::looks_like_bdf(text))
        fuzz_bdf(text);
    else
        fuzz_hex(text);
    return 0;
}
