// The 2,350 Hangul syllables of KS X 1001 (KSC 5601), the character set of
// the Korean X11 fonts and of EUC-KR: rows 0x30-0x48 of its 94x94 table,
// 94 syllables to a row, in the order of Unicode's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace ksx1001 {

inline constexpr std::size_t syllable_count = 2350;
inline constexpr unsigned first_row = 0x30, last_row = 0x48;
inline constexpr unsigned first_column = 0x21, last_column = 0x7E;
inline constexpr unsigned row_size = last_column - first_column + 1;  // 94

// The table, generated from EUC-KR by tools/make_ksx1001_table.py: the
// syllable at each position, as its offset from U+AC00.
extern const std::array<std::uint16_t, syllable_count> syllable_offsets;

// The syllable (U+AC00-U+D7A3) at the GL code 0xRRCC (each byte
// 0x21-0x7E), or 0 when the code is not in the syllable rows.
inline char32_t syllable_at(unsigned gl_code)
{
    const unsigned row = gl_code >> 8, column = gl_code & 0xFF;
    if (gl_code > 0xFFFF || row < first_row || row > last_row || column < first_column ||
        column > last_column)
        return 0;
    return 0xAC00 + syllable_offsets[(row - first_row) * row_size + (column - first_column)];
}

// The GL code of a syllable, or 0 when KS X 1001 does not have it.
inline unsigned code_of(char32_t syllable)
{
    if (syllable < 0xAC00 || syllable > 0xD7A3) return 0;
    const auto offset = std::uint16_t(syllable - 0xAC00);
    const auto* at = std::lower_bound(syllable_offsets.begin(), syllable_offsets.end(), offset);
    if (at == syllable_offsets.end() || *at != offset) return 0;
    const auto position = unsigned(at - syllable_offsets.begin());
    return (first_row + position / row_size) << 8 | (first_column + position % row_size);
}

}  // namespace ksx1001
