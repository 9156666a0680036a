/*
 * Counts and separates a glyph's strokes and loops by flooding from a seed until nothing more is
 * reached, and finds its width by scanning the pixels.
 */
#include "jamofont/model/bitmap.hpp"

#include <algorithm>

namespace bitmap {

std::vector<Bits> parts(const Bits& x)
{
    std::vector<Bits> found;
    for_each_part(x, [&](const Bits& part) { found.push_back(part); });
    return found;
}

std::size_t part_count(const Bits& x)
{
    std::size_t count = 0;
    for_each_part(x, [&](const Bits&) { ++count; });
    return count;
}

std::size_t loop_count(const Bits& x)
{
    static constexpr Bits edge{
        {0xFFFF800180018001, 0x8001800180018001, 0x8001800180018001, 0x800180018001FFFF}};
    // Background reached from the edge is taken away first; each pass then removes one whole
    // enclosed part.
    const Bits background = ~x;
    std::size_t count = 0;
    for (Bits inside = background & ~reached(background & edge, background, grow_4); inside.any();
         ++count)
        inside &= ~reached(inside.lowest(), inside, grow_4);
    return count;
}

int width_of(const Bits& x)
{
    // A blank bitmap leaves right below left, giving 0; ink in columns 3 and 10 gives 8.
    int left = 16, right = -1;
    for (int i = 0; i < 256; ++i)
        if (x.test(i)) left = std::min(left, i % 16), right = std::max(right, i % 16);
    return right < left ? 0 : right - left + 1;
}

}  // namespace bitmap
