// The Hangul syllables of a BDF 2.1 or 2.2 bitmap font, as X11's tools,
// pcf2bdf and otf2bdf write it, placed in 16x16 cells for the import.
#pragma once

#include <functional>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "jamofont/formats/latin_font.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace bdf_source {

// Whether a file that starts with these bytes is to be read as BDF.
bool looks_like_bdf(std::string_view start);

enum class Charset { unicode, ksx1001 };

// How the font was read.  One placement holds for every syllable: each
// glyph's bitmap goes where its BBX puts it, with the baseline at row
// `ascent` from the top and the origin at column 0, then moved `shift_x`
// pixels right and `shift_y` down (negative: left, up).
struct Details {
    Charset charset = Charset::unicode;
    int ascent = 0;
    int shift_x = 0, shift_y = 0;
};

// The syllables of a BDF font.  A Unicode font (CHARSET_REGISTRY
// "ISO10646") holds them at U+AC00-U+D7A3; a KS X 1001 font
// (KSC5601.1987-0) at the GL codes of rows 0x30-0x48.  Other glyphs are
// passed over.  The declared placement is kept when no syllable's ink falls
// outside its cell; else the shift (up to 64 pixels each way) that cuts the
// fewest ink pixels over all syllables is taken: of those, the smallest
// (|x| + |y|), then a vertical one before a horizontal one, then up before
// down and left before right.  Glyphs are never moved one by one.  A font
// whose syllables' ink is mostly wider or taller than 16 is refused, with
// their size (the median width and height of their ink).
//
// On bad input, nothing, and `error` is one line, "NAME:LINE: reason" or
// "NAME: reason".  Any bytes may be given.
std::optional<syllable_font::SyllableFont> read_bdf(std::string_view text, std::string_view name,
                                                    std::string& error);
std::optional<syllable_font::SyllableFont> read_bdf(std::string_view text, std::string_view name,
                                                    std::string& error, Details& details);

// The glyphs of the code points `wanted` takes, from a Unicode (ISO10646) or
// ISO8859-1 font 16 pixels high (FONT_ASCENT + FONT_DESCENT, else its
// FONTBOUNDINGBOX): the line's top row at FONT_ASCENT above the baseline,
// each glyph where its BBX puts it and advancing by its DWIDTH.  A glyph
// with ink outside its 16x16 place is refused.  In code point order.
std::optional<std::vector<latin_font::Glyph>> read_bdf_glyphs(
    std::string_view text, std::string_view name, const std::function<bool(char32_t)>& wanted,
    std::string& error);

}  // namespace bdf_source
