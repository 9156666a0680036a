// What the readers' refusals have in common: one line that names the file
// and, where it gives a line number, a line the input has.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace refusal_check {

enum class Text {
    ascii,  // printable ASCII only
    utf8,   // no control characters; other bytes (as quoted from the input) may pass
};
enum class Line { optional, required };

// The lines of `text`: a last line without its line feed counts, and an
// empty text is one empty line.
inline std::size_t lines_of(std::string_view text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n')) +
           (text.empty() || text.back() != '\n' ? 1 : 0);
}

// What is wrong with `error` as a refusal of `text` read under `name`;
// nothing when it is sound.
inline const char* fault(std::string_view error, std::string_view name, std::string_view text,
                         Text kind, Line line_needed)
{
    if (!error.starts_with(name) || error.size() <= name.size() + 2) return "a refusal not named";
    const bool plain = std::all_of(error.begin(), error.end(), [kind](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte < 0x7F) || (kind == Text::utf8 && byte >= 0x80);
    });
    if (!plain) return "a refusal not one line of plain text";
    std::string_view rest = error.substr(name.size());
    if (rest.starts_with(": "))
        return line_needed == Line::required ? "a refusal without a line number" : nullptr;
    if (!rest.starts_with(':')) return "a refusal without ': '";
    rest.remove_prefix(1);
    std::size_t line = 0, digits = 0;
    for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits)
        line = std::min<std::size_t>(line * 10 + std::size_t(rest[digits] - '0'), SIZE_MAX / 20);
    if (digits == 0 || !rest.substr(digits).starts_with(": ") || rest.size() == digits + 2)
        return "a refusal's line malformed";
    if (line < 1 || line > lines_of(text)) return "a refusal names a line the input does not have";
    return nullptr;
}

}  // namespace refusal_check
