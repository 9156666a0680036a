// Whether a made font's syllables read as themselves: a composed syllable
// may read as another when it is nearer to that syllable's source glyph
// than to its own, under a distance that forgives a stroke moved by one
// pixel.  The others tried are the syllables the source shows that differ
// from it in one jamo (the initial, the vowel or the final), the ones a
// reader takes it for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/font_layout.hpp"
#include "jamofont/model/bitmap.hpp"
#include "jamofont/model/composition.hpp"
#include "jamofont/files/font_file.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace legibility {

// Each pixel of ink one glyph has costs nothing where the other has ink
// there or among its eight neighbours (a stroke moved by a pixel reads the
// same), near_cost where the other has ink two pixels away, and far_cost
// where it has none that near; summed both ways, so symmetric.  Weighed
// against what Tesseract misreads in text composed with made fonts, this
// told the syllables it lost from those it kept far better than costs that
// charge a pixel moved by one.
inline constexpr std::size_t near_cost = 1, far_cost = 4;
std::size_t distance(const composition::Glyph& a, const composition::Glyph& b);

// The same on bitmaps, for those that measure many (the fit): a glyph's ink
// with its ink grown by one and by two pixels (8-connected).
struct Shape {
    bitmap::Bits ink, within_one, within_two;
};
inline Shape shape_of(const bitmap::Bits& ink)
{
    const bitmap::Bits within_one = bitmap::grow(ink);
    return {ink, within_one, bitmap::grow(within_one)};
}
// What the ink of `a` costs where `b` has none within a pixel.
inline std::size_t one_way(const Shape& a, const Shape& b)
{
    const bitmap::Bits astray = a.ink & ~b.within_one;
    return near_cost * std::size_t((astray & b.within_two).count()) +
           far_cost * std::size_t((astray & ~b.within_two).count());
}
inline std::size_t distance(const Shape& a, const Shape& b)
{
    return one_way(a, b) + one_way(b, a);
}

// Calls f with each syllable that differs from `syllable` in one jamo: in
// the initial, the vowel, or the final (or its lack), by syllable index.
template <typename F>
void for_each_one_jamo_apart(std::size_t syllable, F f)
{
    const composition::Jamo jamo = composition::jamo_of(syllable);
    for (std::size_t i = 0; i < font_layout::initial_cells; ++i)
        if (i != jamo.initial)
            f(composition::syllable_index({i, jamo.vowel, jamo.final_consonant}));
    for (std::size_t v = 0; v < font_layout::vowel_cells; ++v)
        if (v != jamo.vowel)
            f(composition::syllable_index({jamo.initial, v, jamo.final_consonant}));
    for (std::size_t t = 0; t < composition::syllables_per_vowel; ++t)
        if (t != jamo.final_consonant)
            f(composition::syllable_index({jamo.initial, jamo.vowel, t}));
}

struct Misreading {
    std::size_t syllable;                      // U+AC00 + syllable, as the made font composes it
    std::size_t taken_for;                     // the nearest other syllable the source shows
    std::size_t own_distance, other_distance;  // other_distance < own_distance
    friend bool operator==(const Misreading&, const Misreading&) = default;
};

// The syllables of `source` that `made` composes nearer to another one's
// source glyph than to their own; of several nearer, the nearest (then the
// first in code point order).  Those with the widest margin (own minus
// other) first, then in code point order.
std::vector<Misreading> misreadings(const syllable_font::SyllableFont& source,
                                    const font_file::Font& made);

// "텐 may read as 틴"
std::string misreading_text(const Misreading& misreading);

}  // namespace legibility
