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

#include "jamofont/composition.hpp"
#include "jamofont/font_file.hpp"
#include "jamofont/syllable_font.hpp"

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

struct Misreading {
    std::size_t syllable;   // U+AC00 + syllable, as the made font composes it
    std::size_t taken_for;  // the nearest other syllable the source shows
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
