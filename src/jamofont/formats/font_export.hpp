// A font written in the formats other programs read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/files/font_file.hpp"
#include "jamofont/formats/font_family.hpp"
#include "jamofont/formats/truetype_export.hpp"

namespace font_export {

enum class Format { bdf, hex, compact, filled, text, c_header, ttf, woff2 };

// "bdf", "hex", "hfn" (compact), "fnt" (filled), "txt" (the text form of
// text_form.hpp), "h" (a C header), "ttf" or "woff2" (truetype_export.hpp),
// with or without the dot, in any case; nothing for any other.
std::optional<Format> format_named(std::string_view name);
// The format's extension, without the dot: "bdf", "hex", "hfn", "fnt", "txt", "h", "ttf", "woff2".
std::string_view name_of(Format format);

// What a C header tells besides the cells.  Its texts are shown in
// comments as they are, but for what would end the comment, start one in
// it or spoil it (control characters, bytes that are not UTF-8, trigraphs).
struct CHeader {
    std::string file_name;    // the header's own, for its first line
    std::string array_name;   // a C name (see c_name); the macros are made from it
    std::string source_name;  // the font's
    std::string command;      // the command line that made it
    font_file::Arrangement arrangement = font_file::Arrangement::filled;
    // Declared extern, and defined only where NAME_DEFINE is defined before
    // it: one font for a program of several files.  Else a static array.
    bool declare = false;
};

// A C name for the array of a header named `stem` ("my_font" of my_font.h),
// one for each stem: each character that can't be in a C name becomes '_'
// and its code point in hex (한글: _D55C_AE00; a byte that is not UTF-8,
// _xFF), and "font_" goes in front of a name that would begin with a digit
// or '_', be empty, or be a keyword of C or C++ or a name the C library,
// avr-libc or the Arduino core takes or reserves (those without a lower-case
// letter are macros'); "font" alone before an encoded character.  Nothing
// for jamo or a name that begins with jamo_, in any case: the composer's
// names begin with jamo_ and JAMO_, and so would the header's macros.
std::optional<std::string> c_name(std::string_view stem);

// BDF 2.1 and GNU Unifont .hex hold the 11,172 syllables, the 67
// conjoining jamo (from set 0 of their groups) and U+0020; .hfn and .fnt
// are the two arrangements; the text form keeps the font's own.
//
// The bytes go to `write` in pieces of at most `piece_size`, made in one
// buffer used again and again: the whole 1.9 MB BDF never sits in memory,
// whose fresh pages would cost more than composing it.  False as soon as
// `write` returns false.
inline constexpr std::size_t piece_size = 64 * 1024;
using PieceWriter = std::function<bool(std::span<const std::byte>)>;
// A C header goes out named "jamo_font" here; write_c_header names it.
// A BDF's family is `family` (in FAMILY_NAME, and in its X name as
// font_family::xlfd_field gives it), which font_family::refusal must pass;
// so is a TrueType or WOFF2 font's, dated 1970 here (write_truetype dates
// it).
bool write_font(const font_file::Font& font, Format format, const PieceWriter& write,
                std::string_view family = font_family::unnamed);
// Whether the format names the font's family (BDF, TrueType and WOFF2).
bool names_family(Format format);

// A C header holds the font in `header.arrangement` as an array of unsigned
// char, in flash where the platform has PROGMEM, 16 bytes a line and a
// comment naming each cell; clean C99 and C++98 to C++17 under the
// composer's warnings.
bool write_c_header(const font_file::Font& font, const CHeader& header, const PieceWriter& write);

// TrueType (`format` ttf) or WOFF2 (woff2), named and dated by `naming`,
// with `latin`'s glyphs beside the cells; false too when the WOFF2 encoder
// fails.
bool write_truetype(const font_file::Font& font, Format format,
                    const truetype_export::Naming& naming, const PieceWriter& write,
                    std::span<const latin_font::Glyph> latin = {});

// The same bytes, all together.
std::vector<std::byte> font_bytes(const font_file::Font& font, Format format,
                                  std::string_view family = font_family::unnamed);

}  // namespace font_export
