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
    std::size_t syllable;                  // U+AC00 + syllable
    std::size_t pixels;                    // that differ, 1-256
    std::optional<std::size_t> taken_for;  // the syllable it may read as
    friend bool operator==(const Shown&, const Shown&) = default;
};

// What the picture shows, in order: the syllables that may read as another
// (as legibility::misreadings orders them), a syllable for each cell whose
// structure differs from the source's (font_fit::structure_defects), then
// the rest of worst_syllables; each once, at most most_shown in all.
std::vector<Shown> shown_syllables(const syllable_font::SyllableFont& source,
                                   const font_file::Font& made);

// Where the picture puts what, in image pixels.  Above, a legend: "첫째 칸
// 원본  둘째 칸 새 글꼴" (the first panel is the source's, the second the
// made font's), and a swatch of each colour with what it means.  Then a
// section for the syllables that may read as another, six to a row, and
// one for the rest, eight to a row, each under a heading.  A panel is a
// glyph at scale 4 on light grey; a label above it is the syllable as the
// source draws it (at scale 2), then '>' and the syllable it may be taken
// for, or the number of differing pixels.  The legend and headings are
// Korean, drawn with the source's glyphs (the made font's where it lacks one).
struct Place {
    std::size_t left, top;
};
struct Layout {
    std::size_t width, height;
    std::vector<Place> headings;  // of each section drawn
    // By shown syllable, in order: its label, and its panels.
    std::vector<Place> labels, source_panels, made_panels;
    std::vector<std::optional<Place>> taken_panels;  // for one that may read as another
};
Layout diff_layout(const std::vector<Shown>& shown);

// An RGB PNG of shown_syllables.  The source's panel has ink both have in
// black and ink only the source has in red; the made font's, ink only it
// has in blue; the third panel of one that may read as another shows the
// source's glyph of that other syllable, in black on pale red.  Empty when
// no syllable differs: there is nothing to draw.
std::vector<std::byte> diff_png(const syllable_font::SyllableFont& source,
                                const font_file::Font& made);

}  // namespace diff_picture
