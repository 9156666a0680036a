// Where a font made by an import falls short of its source: the syllables
// whose composed glyph differs most from the source's, as a picture.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "jamofont/files/font_file.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace diff_picture {

inline constexpr std::size_t most_shown = 64;

struct Difference {
    std::size_t syllable;  // U+AC00 + syllable
    std::size_t pixels;    // that differ, 1-256
    friend bool operator==(const Difference&, const Difference&) = default;
};

// The syllables of `source` that `made` composes otherwise, most differing
// pixels first, then in code point order; at most `limit` of them.
std::vector<Difference> worst_syllables(const syllable_font::SyllableFont& source,
                                        const font_file::Font& made,
                                        std::size_t limit = most_shown);

struct Shown {
    std::size_t syllable;  // U+AC00 + syllable
    std::size_t pixels;    // that differ, 1-256
    std::optional<std::size_t> taken_for;  // the syllable it may read as
    friend bool operator==(const Shown&, const Shown&) = default;
};

// What the picture shows, in order: the syllables that may read as another
// (as legibility::misreadings orders them), then the rest of
// worst_syllables; at most most_shown in all.
std::vector<Shown> shown_syllables(const syllable_font::SyllableFont& source,
                                   const font_file::Font& made);

// An RGB PNG of shown_syllables, eight to a row.  Each shows the source's
// glyph beside the composed one, on light grey 16x16 cells, at scale 4: ink
// both have in black, ink only the source has in red (on the left), ink
// only the font has in blue (on the right).  Above each, in small hex
// digits, its code point and the number of differing pixels, or for one
// that may read as another, in dark red, its code point, '>' and the code
// point of the syllable it may be taken for ("D150>D2F4").  Empty when no
// syllable differs: there is nothing to draw.
std::vector<std::byte> diff_png(const syllable_font::SyllableFont& source,
                                const font_file::Font& made);

}  // namespace diff_picture
