// The OS/2 table's ulUnicodeRange bits of a font: a bit for each Unicode
// block of the OpenType list that holds one of its code points.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace unicode_ranges {

// ulUnicodeRange1 to 4.
using Bits = std::array<std::uint32_t, 4>;

Bits bits_of(std::span<const char32_t> code_points);

}  // namespace unicode_ranges
