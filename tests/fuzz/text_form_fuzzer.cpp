// Any bytes as jamofont's text form of a font: either a font, which
// text_form() writes back to text that reads to the same font, or one line
// of refusal that names the file and a line the input has.  The cells of a
// font read are the input's, each under its own label.  The same bytes
// read the same twice, and the same lines ended in CR LF as the LF ones.
#include "jamofont/formats/text_form.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "refusal_check.hpp"

namespace {

[[noreturn]] void fail(const char* check, std::string_view text)
{
    std::fprintf(stderr, "text_form_fuzzer: %s (text of %zu bytes)\n", check, text.size());
    __builtin_trap();
}

void require(bool holds, const char* check, std::string_view text)
{
    if (!holds) fail(check, text);
}

constexpr std::string_view name = "fuzz.txt";

// Byte for byte in one call, as the cells are plain bytes.
bool same(const font_file::Font& a, const font_file::Font& b)
{
    return a.arrangement == b.arrangement &&
           std::memcmp(&a.glyphs, &b.glyphs, sizeof a.glyphs) == 0 &&
           std::memcmp(a.leading_cells.data(), b.leading_cells.data(), sizeof a.leading_cells) == 0;
}

bool same(const std::optional<font_file::Font>& a, const std::optional<font_file::Font>& b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// The cells of a text that was read, told apart from the reader: by label
// ("initial 0 U+1100", "vowel 3 LEADING": the first three words, in capitals),
// the 16 rows that follow it, '.' as '-'.  The text was read, so it is
// well formed: between cells, each line is blank, a comment or a label.
std::map<std::string, std::string> cells_of(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto next_line = [&text] {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        return line;
    };
    std::map<std::string, std::string> cells;
    next_line();  // the first line, which names the arrangement
    while (!text.empty()) {
        const std::string_view line = next_line();
        if (line.empty() || line[0] == '#') continue;
        std::string label;
        std::size_t words = 0;
        for (std::size_t at = 0; at < line.size() && words < 3;) {
            if (line[at] == ' ' || line[at] == '\t') {
                ++at;
                continue;
            }
            if (words++ > 0) label += ' ';
            for (; at < line.size() && line[at] != ' ' && line[at] != '\t'; ++at)
                label += line[at] >= 'a' && line[at] <= 'z' ? char(line[at] - 'a' + 'A') : line[at];
        }
        std::string& rows = cells[label];
        for (int y = 0; y < 16; ++y) {
            for (const char c : next_line()) rows += c == '.' ? '-' : c;
            rows += '\n';
        }
    }
    return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The reader leaves `error` as it was on success (the import gives it
    // an empty one and takes any text in it for a refusal).
    std::string error;
    const auto font = text_form::read_text_form(text, name, error);

    std::string again_error;
    const auto again = text_form::read_text_form(text, name, again_error);
    require(same(again, font) && again_error == error, "read differently twice", text);

    if (text.find('\r') == std::string_view::npos) {
        std::string crlf;
        crlf.reserve(text.size() + text.size() / 16);
        for (const char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        std::string crlf_error;
        const auto crlf_font = text_form::read_text_form(crlf, name, crlf_error);
        require(same(crlf_font, font) && crlf_error == error, "CR LF read differently", text);
    }

    if (!font) {
        const char* fault = refusal_check::fault(error, name, text, refusal_check::Text::utf8,
                                                 refusal_check::Line::required);
        if (fault) fail(fault, text);
        return 0;
    }
    require(error.empty(), "a font read with an error", text);
    if (font->arrangement == font_file::Arrangement::compact) {
        static const decltype(font->leading_cells) none{};
        require(std::memcmp(font->leading_cells.data(), none.data(), sizeof none) == 0,
                "a compact font with leading cells", text);
    }

    // Written back, the font is read as it was (and so would be written
    // the same again).
    const std::string written = text_form::text_form(*font);
    require(text_form::looks_like_text_form(written), "written without its first line", text);
    std::string written_error;
    const auto reread = text_form::read_text_form(written, name, written_error);
    require(reread && written_error.empty(), "its own text refused", text);
    require(same(*reread, *font), "written back to another font", text);
    require(cells_of(written) == cells_of(text), "cells other than the input's", text);
    return 0;
}
