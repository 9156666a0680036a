// GNU Unifont's .hex form: one glyph a line, "CODE:HEX", the code point in
// hexadecimal and then the bitmap's rows, 16 of them, in hexadecimal.
#pragma once

#include <functional>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "jamofont/formats/latin_font.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace hex_source {

// Reads the syllables U+AC00..U+D7A3 of a .hex text; other code points are
// passed over, but must be well formed too.  A syllable must be 16x16 (64
// hex digits).  On a refusal `error` is one line, "NAME:LINE: reason", or
// "NAME: no Hangul syllables" for a text without any.
std::optional<syllable_font::SyllableFont> read_hex(std::string_view text, std::string_view name,
                                                    std::string& error);

// The glyphs of the code points `wanted` takes, 8 or 16 pixels wide, each
// advancing by its width; in code point order.  The rest is read as
// read_hex reads it.
std::optional<std::vector<latin_font::Glyph>> read_hex_glyphs(
    std::string_view text, std::string_view name, const std::function<bool(char32_t)>& wanted,
    std::string& error);

}  // namespace hex_source
