// A font written in the formats other programs read.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "font_file.hpp"

namespace font_export {

enum class Format { bdf, hex, compact, filled };

// "bdf", "hex", "hfn" (compact) or "fnt" (filled), with or without the dot,
// in any case; nothing for any other.
std::optional<Format> format_named(std::string_view name);

// BDF 2.1 and GNU Unifont .hex hold the 11,172 syllables, the 67
// conjoining jamo (from set 0 of their groups) and U+0020.
std::vector<std::byte> bdf_bytes(const font_file::Font& font);
std::vector<std::byte> hex_bytes(const font_file::Font& font);

}  // namespace font_export
