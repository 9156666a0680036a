// Names and text as a message may show them.  A name on the command line
// can hold anything: an escape sequence that retitles or reprograms the
// terminal, a line feed that splits a one-line message, a character that
// reverses the text after it.  Each such character is written as an escape
// ("\x1B", "\u202E", "\U000E0041"), each byte that is not UTF-8 as "\xFF";
// every other character, Hangul and a backslash included, stays as it is.
//
// No heap and no exceptions: the converter uses this too.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace visible_text {

// One character decoded from UTF-8, or one byte that begins no well-formed
// sequence (the Unicode standard's table of UTF-8 bit distributions: no
// overlong forms, no surrogates, nothing above U+10FFFF).
struct Decoded {
    char32_t character;  // the byte itself when invalid
    bool invalid;
    std::size_t length;  // in bytes, at least 1
};
// The character at `at`, which must be within `text`.
Decoded decode(std::string_view text, std::size_t at);

// Whether a character is shown as it is in a file name: false for control
// characters (C0, DEL, C1), format characters (the bidirectional controls
// among them), line and paragraph separators, the other characters that
// change direction, and the default-ignorable ones (Hangul fillers,
// variation selectors, tags).
bool shown_in_name(char32_t c);
// Whether a character may be shown between quotes after its number: false
// for all of the above, and for marks that combine with what comes before
// them, spaces, unassigned code points and noncharacters.
bool shown_in_quotes(char32_t c);

// The Unicode version the classes are taken from.
std::string_view unicode_version();

// The longest an escaped name can be: 4 characters for each byte.
constexpr std::size_t max_escaped_size(std::size_t size) { return 4 * size; }

// Writes `name` escaped into `out` and returns how many bytes it took.
// Where `out` is too small, the text stops before the first character or
// escape that does not fit whole.
std::size_t escape_name(std::string_view name, std::span<char> out);

}  // namespace visible_text
