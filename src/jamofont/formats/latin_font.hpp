// A font's own Latin (or any other non-Hangul) glyphs for its TrueType
// export, taken from a 16-pixel BDF or .hex font: `export --latin`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/model/composition.hpp"

namespace latin_font {

// One glyph in the 16-pixel line of the 8x4x4 cells: row 0 the line's top,
// column 0 its origin; at most 16 pixels wide, as a cell is.
struct Glyph {
    char32_t code_point = 0;
    composition::Glyph bits{};
    int advance = 0;  // in pixels
};

// The most glyphs taken: they keep the cmap (format 4, whose length is 16
// bits) within its 64 KiB, and every glyph number within 16 bits.
inline constexpr std::size_t most_glyphs = 8000;

struct Range {
    char32_t first, last;
};

// The code points of --include: "U+00A0-00FF", "U+00A0-U+00FF" or "U+00E9",
// several joined by commas, as pyftsubset's --unicodes writes them; none in
// Hangul.  Nothing, and `error` the reason, for anything else.
std::optional<std::vector<Range>> ranges_of(std::string_view text, std::string& error);

// Whether a code point is one this export draws from its own cells.
bool is_hangul(char32_t code_point);

// The glyphs of a BDF or .hex font (told by its start) for U+0020-U+007E,
// whichever it has, and every code point of `required`, which it must have.
// In code point order; at most most_glyphs.  On a refusal, `error` is one line, as the readers
// word it; `missing` counts the default range's code points not found.
std::optional<std::vector<Glyph>> read(std::string_view text, std::string_view name,
                                       const std::vector<Range>& required, std::size_t& missing,
                                       std::string& error);

}  // namespace latin_font
