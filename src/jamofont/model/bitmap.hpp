// A glyph's 16x16 pixels as one 256-bit number, for the fit and the
// measure of legibility, which work on many glyphs at once; and its
// strokes as a reader tells them apart: 8-connected parts and loops.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jamofont/model/composition.hpp"

namespace bitmap {

// A 16x16 bitmap as one 256-bit number, the glyph's 32 bytes read big-endian:
// w[0] holds rows 0-3, and pixel (x, y) is bit 255 - (16y + x) of the number.
struct Bits {
    std::array<std::uint64_t, 4> w{};

    friend Bits operator&(const Bits& a, const Bits& b)
    {
        return {{a.w[0] & b.w[0], a.w[1] & b.w[1], a.w[2] & b.w[2], a.w[3] & b.w[3]}};
    }
    friend Bits operator|(const Bits& a, const Bits& b)
    {
        return {{a.w[0] | b.w[0], a.w[1] | b.w[1], a.w[2] | b.w[2], a.w[3] | b.w[3]}};
    }
    friend Bits operator^(const Bits& a, const Bits& b)
    {
        return {{a.w[0] ^ b.w[0], a.w[1] ^ b.w[1], a.w[2] ^ b.w[2], a.w[3] ^ b.w[3]}};
    }
    Bits operator~() const { return {{~w[0], ~w[1], ~w[2], ~w[3]}}; }
    Bits& operator&=(const Bits& b) { return *this = *this & b; }
    Bits& operator|=(const Bits& b) { return *this = *this | b; }
    Bits& operator^=(const Bits& b) { return *this = *this ^ b; }
    friend bool operator==(const Bits&, const Bits&) = default;
    // As numbers: the ties of the search go to the greater.
    friend auto operator<=>(const Bits&, const Bits&) = default;

    bool any() const { return (w[0] | w[1] | w[2] | w[3]) != 0; }
    // Inline, where std::popcount without a POPCNT target calls the
    // runtime: each word's ones summed in its bytes, the four words' bytes
    // (at most 32 each) added, and those summed in 16-bit lanes (up to 256).
    int count() const
    {
        std::uint64_t bytes = 0;
        for (std::uint64_t x : w) {
            x -= x >> 1 & 0x5555555555555555;
            x = (x & 0x3333333333333333) + (x >> 2 & 0x3333333333333333);
            bytes += (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
        }
        const std::uint64_t lanes =
            (bytes & 0x00FF00FF00FF00FF) + (bytes >> 8 & 0x00FF00FF00FF00FF);
        return int(lanes * 0x0001000100010001 >> 48);
    }
    // The number shifted towards its top (pixels move left, and up a row
    // when they leave a row's left end) or its bottom.
    Bits up(int k) const
    {
        return {{w[0] << k | w[1] >> (64 - k), w[1] << k | w[2] >> (64 - k),
                 w[2] << k | w[3] >> (64 - k), w[3] << k}};
    }
    Bits down(int k) const
    {
        return {{w[0] >> k, w[1] >> k | w[0] << (64 - k), w[2] >> k | w[1] << (64 - k),
                 w[3] >> k | w[2] << (64 - k)}};
    }
    // The lowest bit of the number alone.
    Bits lowest() const
    {
        for (int i = 3; i >= 0; --i)
            if (w[i]) {
                Bits b;
                b.w[i] = w[i] & (~w[i] + 1);
                return b;
            }
        return {};
    }
    // Calls f with each pixel that is set.
    template <typename F>
    void for_each(F f) const
    {
        for (int k = 0; k < 4; ++k)
            for (std::uint64_t x = w[k]; x; x &= x - 1) f(k * 64 + 63 - std::countr_zero(x));
    }
    bool test(int i) const { return (w[i >> 6] >> (63 - (i & 63)) & 1) != 0; }
    void flip(int i) { w[i >> 6] ^= std::uint64_t(1) << (63 - (i & 63)); }
};

constexpr std::uint64_t repeat(std::uint64_t row)
{
    return row * 0x0001000100010001;
}
inline constexpr Bits full{{~0ull, ~0ull, ~0ull, ~0ull}};
inline constexpr Bits not_right_column{
    {repeat(0xFFFE), repeat(0xFFFE), repeat(0xFFFE), repeat(0xFFFE)}};
inline constexpr Bits not_left_column{
    {repeat(0x7FFF), repeat(0x7FFF), repeat(0x7FFF), repeat(0x7FFF)}};

inline Bits bits_of(const composition::Glyph& glyph)
{
    Bits b;
    for (std::size_t i = 0; i < glyph.size(); ++i)
        b.w[i / 8] |= std::uint64_t(std::to_integer<unsigned>(glyph[i])) << (56 - 8 * (i % 8));
    return b;
}

inline composition::Glyph glyph_of(const Bits& b)
{
    composition::Glyph glyph{};
    for (std::size_t i = 0; i < glyph.size(); ++i)
        glyph[i] = std::byte(b.w[i / 8] >> (56 - 8 * (i % 8)) & 0xFF);
    return glyph;
}

// Each pixel with its 8 neighbours.
inline Bits grow(const Bits& x)
{
    const Bits row = x | (x.up(1) & not_right_column) | (x.down(1) & not_left_column);
    return row | row.up(16) | row.down(16);
}

// Each pixel with its 4 neighbours, for the background between strokes,
// which passes only where two pixels share a side.
inline Bits grow_4(const Bits& x)
{
    return x | (x.up(1) & not_right_column) | (x.down(1) & not_left_column) | x.up(16) | x.down(16);
}

// `x` moved right by dx pixels and down by dy (left and up where negative);
// what leaves the cell is lost.
inline Bits shifted(Bits x, int dx, int dy)
{
    for (; dx > 0; --dx) x = x.down(1) & not_left_column;
    for (; dx < 0; ++dx) x = x.up(1) & not_right_column;
    for (; dy > 0; --dy) x = x.down(16);
    for (; dy < 0; ++dy) x = x.up(16);
    return x;
}

// What `seed` reaches through the pixels of `within`, a step of `spread`
// (grow, or grow_4 for the background) at a time.
template <typename Spread>
Bits reached(Bits seed, const Bits& within, Spread spread)
{
    for (Bits bigger; (bigger = spread(seed) & within) != seed;) seed = bigger;
    return seed;
}

// Calls `f` with each 8-connected part of a bitmap, the one holding its
// lowest bit first.
template <typename F>
void for_each_part(Bits x, F f)
{
    while (x.any()) {
        const Bits part = reached(x.lowest(), x, grow);
        f(part);
        x &= ~part;
    }
}

// The 8-connected parts, in the order above, and how many there are.
std::vector<Bits> parts(const Bits& x);
std::size_t part_count(const Bits& x);

// The loops of a bitmap: the parts of its background (4-connected, as the
// background passes only between pixels that share a side) that do not
// reach the edge of the cell.  ㅁ and ㅇ have one, ㄷ none.
std::size_t loop_count(const Bits& x);

// How many columns a bitmap's ink spans.
int width_of(const Bits& x);

}  // namespace bitmap
