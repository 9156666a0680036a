// A font as text, to be edited in any editor and kept in version control:
// one block per cell, each a label line and 16 rows of 16 pixels.
//
//     jamofont text font, compact          (or "jamofont text font, filled")
//     # comments and blank lines may come between blocks
//
//     initial 0 U+1100 ᄀ                    GROUP SET U+CODE JAMO
//     ----------------                     16 rows: '#' ink, '-' blank
//     ---#########----                     ('.' is read as blank too)
//     ...
//
// The groups are "initial" (sets 0-7, U+1100-U+1112), "vowel" (sets 0-3,
// U+1161-U+1175) and "final" (sets 0-3, U+11A8-U+11C2).  A filled font
// has one more block per set, its set-leading cell: "initial 0 leading".
// The text is written in the order of the font file; it may be read in any
// order, but every cell must be there, and only once.  The jamo after the
// code point may be left out.  Between blocks, a line of 16 pixels is a
// stray row, never a comment; lines may end in CR LF and trailing blanks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "jamofont/files/font_file.hpp"

namespace text_form {

// The first line, before the arrangement is named.
inline constexpr std::string_view first_line_start = "jamofont text font";

std::string text_form(const font_file::Font& font);

// The names the labels give: a group (0 "initial", 1 "vowel", 2 "final"),
// and a jamo of it by its number there, "U+1100 ᄀ".
std::string_view group_name(std::size_t group);
std::string jamo_name(std::size_t group, std::size_t jamo);

// Whether a file that begins with `start` is meant as the text form, told
// by its first line alone (a wrong arrangement there is read_text_form's
// to refuse, with its line number).
bool looks_like_text_form(std::string_view start);
// Whether text that looks_like_text_form does not take holds the text
// form's blocks all the same ("initial 0 U+1100 ᄀ" and its rows), so that
// only its first line is damaged.
bool holds_text_form_blocks(std::string_view text);

// The font `text` holds.  On failure, `error` is one line "NAME:LINE: why",
// `name` being the file's; lines end in LF or CR LF.
std::optional<font_file::Font> read_text_form(std::string_view text, std::string_view name,
                                              std::string& error);

}  // namespace text_form
