// What a cell of the fit may hold: no speck, no loose part but where the
// source draws one, and strokes that the search does not cut, join or open.
#pragma once

#include <cstddef>

#include "jamofont/model/bitmap.hpp"

namespace font_fit {

// A speck: an 8-connected part of one or two pixels, which no cell holds.
// A loose part: one of three pixels, which a cell holds only where the
// source draws its syllables with a part that small there.
inline constexpr int speck_size = 2, loose_size = 3;

// Whether a part may stay in a cell whose loose parts must lie in `allowed`.
inline bool may_stay(const bitmap::Bits& part, const bitmap::Bits& allowed)
{
    const int size = part.count();
    return size > loose_size || (size > speck_size && !(part & ~allowed).any());
}

// A part of `x` that may not stay.
inline bool has_loose_part(const bitmap::Bits& x, const bitmap::Bits& allowed)
{
    for (bitmap::Bits rest = x; rest.any();) {
        const bitmap::Bits part = bitmap::reached(rest.lowest(), rest, bitmap::grow);
        if (!may_stay(part, allowed)) return true;
        rest &= ~part;
    }
    return false;
}

bitmap::Bits without_loose_parts(const bitmap::Bits& x, const bitmap::Bits& allowed);

// The loose parts of a bitmap together.
bitmap::Bits loose_parts(const bitmap::Bits& x);

// A cell's strokes as a reader tells them apart: its 8-connected parts and
// its loops.
struct Strokes {
    std::size_t parts, loops;
};
inline Strokes strokes_of(const bitmap::Bits& x)
{
    return {bitmap::part_count(x), bitmap::loop_count(x)};
}

// Whether a cell drawn as `cell`, whose strokes are `now` and were `drawn`
// in its real drawing, has them changed when drawn as `next`: one cut in
// two (more parts than it had as drawn and than it has), two joined (fewer
// than both), or a loop opened (fewer loops than both).  Only ink taken
// away can cut one or open one (ink added apart is a speck, which no cell
// holds), only ink added join two.  Each costs few pixels where the source
// draws a stroke a pixel apart from syllable to syllable, but the reader
// sees another jamo: two strokes where there was one, one where there were
// two, ㄷ or ㄴ where there was ㅁ.
bool changes_strokes(const Strokes& drawn, const bitmap::Bits& cell, const Strokes& now,
                     const bitmap::Bits& next);
bool opens_loop(const Strokes& drawn, const bitmap::Bits& cell, std::size_t loops_now,
                const bitmap::Bits& next);

}  // namespace font_fit
