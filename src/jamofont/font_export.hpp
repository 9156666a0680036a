// A font written in the formats other programs read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "jamofont/font_file.hpp"

namespace font_export {

enum class Format { bdf, hex, compact, filled, text };

// "bdf", "hex", "hfn" (compact), "fnt" (filled) or "txt" (the text form of
// text_form.hpp), with or without the dot, in any case; nothing for any other.
std::optional<Format> format_named(std::string_view name);
// The format's extension, without the dot: "bdf", "hex", "hfn", "fnt", "txt".
std::string_view name_of(Format format);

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
bool write_font(const font_file::Font& font, Format format, const PieceWriter& write);

// The same bytes, all together.
std::vector<std::byte> font_bytes(const font_file::Font& font, Format format);

}  // namespace font_export
