// Any bytes as a BDF font: either syllables placed in their cells, or one
// line of refusal that names the file and a line the input has.  The same
// bytes read the same twice, and what follows ENDFONT changes nothing.
#include "jamofont/bdf_source.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* check, std::string_view text)
{
    std::fprintf(stderr, "import_fuzzer: %s (BDF of %zu bytes)\n", check, text.size());
    __builtin_trap();
}

void require(bool holds, const char* check, std::string_view text)
{
    if (!holds) fail(check, text);
}

constexpr std::string_view name = "fuzz.bdf";

// Byte for byte in one call: a comparison the fuzzer's coverage traces
// byte by byte would cost more than the reading.
bool same(const syllable_font::SyllableFont& a, const syllable_font::SyllableFont& b)
{
    return std::memcmp(a.glyphs.data(), b.glyphs.data(), sizeof a.glyphs) == 0 &&
           a.present == b.present && a.pixels_cut == b.pixels_cut;
}

void check_refusal(const std::string& error, std::string_view text)
{
    require(error.starts_with(name) && error.size() > name.size() + 2, "a refusal not named", text);
    require(std::all_of(error.begin(), error.end(), [](char c) { return c >= 0x20 && c < 0x7F; }),
            "a refusal not one line of plain text", text);
    std::string_view rest = std::string_view(error).substr(name.size());
    if (rest.starts_with(": ")) return;
    require(rest.starts_with(':'), "a refusal without ': '", text);
    rest.remove_prefix(1);
    std::size_t line = 0, digits = 0;
    for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits)
        line = std::min<std::size_t>(line * 10 + std::size_t(rest[digits] - '0'), SIZE_MAX / 20);
    require(digits > 0 && rest.substr(digits).starts_with(": "), "a refusal's line malformed",
            text);
    const std::size_t lines = std::size_t(std::count(text.begin(), text.end(), '\n')) +
                              (text.empty() || text.back() != '\n' ? 1 : 0);
    require(line >= 1 && line <= lines, "a refusal names a line the input does not have", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error = "stale";
    bdf_source::Details details;
    const auto font = bdf_source::read_bdf(text, name, error, details);

    std::string again_error;
    const auto again = bdf_source::read_bdf(text, name, again_error);
    require(again.has_value() == font.has_value() && again_error == error, "read differently twice",
            text);

    if (!font) {
        check_refusal(error, text);
        return 0;
    }
    require(error.empty(), "a font read with an error", text);
    require(font->count() >= 1, "a font without syllables", text);
    require(details.shift_x >= -64 && details.shift_x <= 64 && details.shift_y >= -64 &&
                details.shift_y <= 64,
            "a shift beyond reach", text);
    static const composition::Glyph blank{};
    for (std::size_t i = 0; i < composition::syllable_count; ++i)
        require(font->present[i] || std::memcmp(&font->glyphs[i], &blank, sizeof blank) == 0,
                "ink in a syllable the font does not have", text);
    require(same(*again, *font), "read differently twice", text);

    // The font ended at ENDFONT: a glyph after it is not read.
    const std::string longer = std::string(text) + "\nSTARTCHAR late\nENCODING 44032\n";
    std::string longer_error;
    const auto longer_font = bdf_source::read_bdf(longer, name, longer_error);
    require(longer_font && same(*longer_font, *font), "what follows ENDFONT changed the font",
            text);
    return 0;
}
