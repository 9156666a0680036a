// Hexadecimal as jamofont's texts write it and its readers take it: code
// points in messages and labels, bitmaps in BDF and .hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hex_text {

// The value of one hex digit in either case, or -1 for any other character.
constexpr int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// At least `at_least` uppercase hex digits, more where the value needs them.
inline std::string hex_digits(std::uint32_t value, std::size_t at_least)
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    if (text.size() < at_least) text.insert(0, at_least - text.size(), '0');
    return text;
}

}  // namespace hex_text
