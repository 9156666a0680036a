#include "jamofont/fit/fitting.hpp"

#include <algorithm>
#include <memory>

#include "jamofont/fit/syllable_use.hpp"

namespace font_fit {

Target::Target(const syllable_font::SyllableFont& source, std::span<const unsigned> lost)
{
    for (std::size_t n = 0; n < syllable_count; ++n) {
        if (!source.present[n]) continue;
        shown.push_back(n);
        syllables[n] = syllable_cells(n);
        want[n] = bitmap::bits_of(source.glyphs[n]);
        weight[n] = long(syllable_use::weight(n));
        // At most 600 twentieths more, to keep every cost well within 31 bits.
        if (n < lost.size()) weight[n] = weight[n] * (20 + std::min(long(lost[n]), 600L)) / 20;
        grown_want[n] = bitmap::grow(want[n]);
        for (std::size_t k = 0; k < syllables[n].cell_count; ++k)
            users[syllables[n].cells[k]].push_back(n);
    }
    // Where a cell may hold a loose part: where one in four or more of its
    // syllables has one in the source, give or take a pixel.
    // Each syllable's loose parts grown, once: each of its cells counts them.
    const auto near_loose_parts = std::make_unique<std::array<Bits, syllable_count>>();
    for (const std::size_t n : shown) (*near_loose_parts)[n] = bitmap::grow(loose_parts(want[n]));
    for (std::size_t c = 0; c < cell_count; ++c) {
        std::array<std::uint32_t, 256> near_loose{};
        for (const std::size_t n : users[c])
            (*near_loose_parts)[n].for_each([&](int i) { ++near_loose[i]; });
        for (int i = 0; i < 256; ++i)
            if (near_loose[i] && 4 * near_loose[i] >= users[c].size()) loose_ink[c].flip(i);
    }
}

}  // namespace font_fit
