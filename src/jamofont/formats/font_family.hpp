// The family name an exported font goes by, which font lists (fontconfig,
// FontForge, X) show and tell fonts apart by.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace font_family {

// The family of a font written to standard output, which has no name.
inline constexpr std::string_view unnamed = "Hangul 8x4x4";

// The family a font exported to `output` takes unless one is given: the
// file's stem ("gulim16" of "fonts/gulim16.bdf"), or `unnamed` for
// standard output ("-").  Every export that names a family uses this.
std::string default_family(std::string_view output);

// Why `family` can't be a font's family, or nothing when it can: it must be
// UTF-8 of at most max_bytes, not empty, without a character a name never
// shows (controls, direction marks) or a double quote, which BDF readers
// take back in different ways.
inline constexpr std::size_t max_bytes = 198;  // an XLFD is at most 255
std::optional<std::string> refusal(std::string_view family);

// The family as a field of an X logical font name (XLFD), which can't hold
// '-', '?', '*', ',' or '"': each of them becomes a space.
std::string xlfd_field(std::string_view family);

}  // namespace font_family
