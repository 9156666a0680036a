#include "jamofont/fit/readings.hpp"

namespace font_fit {

Readings::Readings(const Target& target)
    : target_(target),
      shapes_(syllable_count),
      neighbours_(syllable_count),
      read_wrong_(syllable_count),
      known_(syllable_count)
{
    for (const std::size_t n : target.shown) shapes_[n] = legibility::shape_of(target.want[n]);
    // The syllables the source shows that differ from each in one jamo.
    std::vector<char> is_shown(syllable_count);
    for (const std::size_t n : target.shown) is_shown[n] = 1;
    for (const std::size_t n : target.shown)
        legibility::for_each_one_jamo_apart(n, [&](std::size_t m) {
            if (is_shown[m]) neighbours_[n].push_back(m);
        });
}

bool Readings::misread(std::size_t n, const Bits& got) const
{
    if (got == target_.want[n]) return false;
    const legibility::Shape shape = legibility::shape_of(got);
    const std::size_t own = legibility::distance(shape, shapes_[n]);
    if (own == 0) return false;
    for (const std::size_t m : neighbours_[n]) {
        // Each pixel astray of a neighbour costs at least near_cost: most
        // lie too far for the whole of one way to be counted.
        const Bits astray = shape.ink & ~shapes_[m].within_one;
        if (legibility::near_cost * std::size_t(astray.count()) >= own) continue;
        const std::size_t there = legibility::one_way(shape, shapes_[m]);
        if (there < own && there + legibility::one_way(shapes_[m], shape) < own) return true;
    }
    return false;
}

}  // namespace font_fit
