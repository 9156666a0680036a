// GNU Unifont's .hex form: one glyph a line, "CODE:HEX", the code point in
// hexadecimal and then the bitmap's rows, 16 of them, in hexadecimal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "jamofont/model/syllable_font.hpp"

namespace hex_source {

// Reads the syllables U+AC00..U+D7A3 of a .hex text; other code points are
// passed over, but must be well formed too.  A syllable must be 16x16 (64
// hex digits).  On a refusal `error` is one line, "NAME:LINE: reason", or
// "NAME: no Hangul syllables" for a text without any.
std::optional<syllable_font::SyllableFont> read_hex(std::string_view text, std::string_view name,
                                                    std::string& error);

}  // namespace hex_source
