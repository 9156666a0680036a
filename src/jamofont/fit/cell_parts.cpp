/*
 * Filters a bitmap's 8-connected parts by size, and compares part and loop counts to tell whether
 * a redraw changes a cell's strokes.
 */
#include "jamofont/fit/cell_parts.hpp"

namespace font_fit {

using bitmap::Bits;

Bits without_loose_parts(const Bits& x, const Bits& allowed)
{
    Bits clean;
    for (const Bits& part : bitmap::parts(x))
        if (may_stay(part, allowed)) clean |= part;
    return clean;
}

// Specks are taken too, not only parts of exactly three pixels.
Bits loose_parts(const Bits& x)
{
    Bits loose;
    for (const Bits& part : bitmap::parts(x))
        if (part.count() <= loose_size) loose |= part;
    return loose;
}

bool changes_strokes(const Strokes& drawn, const Bits& cell, const Strokes& now, const Bits& next)
{
    const std::size_t parts = bitmap::part_count(next);
    // Both counts must be passed: with 2 parts as drawn and 3 now, a `next` of 3 cuts nothing, one
    // of 4 does.
    const bool cuts = parts > drawn.parts && parts > now.parts && (cell & ~next).any();
    const bool joins = parts < drawn.parts && parts < now.parts && (next & ~cell).any();
    return cuts || joins || opens_loop(drawn, cell, now.loops, next);
}

bool opens_loop(const Strokes& drawn, const Bits& cell, std::size_t loops_now, const Bits& next)
{
    if (!(cell & ~next).any()) return false;
    const std::size_t loops = bitmap::loop_count(next);
    return loops < drawn.loops && loops < loops_now;
}

}  // namespace font_fit
