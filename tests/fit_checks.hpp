// Checks of a made font that the fit's tests share.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "jamofont/composition.hpp"
#include "jamofont/font_fit.hpp"
#include "jamofont/syllable_font.hpp"

namespace fit_checks {

using composition::Glyph;

// The size of each 8-connected part of a cell.
inline std::vector<int> part_sizes(const Glyph& cell)
{
    std::vector<int> sizes;
    bool seen[16][16] = {};
    for (int y0 = 0; y0 < 16; ++y0)
        for (int x0 = 0; x0 < 16; ++x0) {
            if (seen[y0][x0] || !composition::pixel(cell, std::size_t(x0), std::size_t(y0))) continue;
            std::vector<std::pair<int, int>> todo{{x0, y0}};
            seen[y0][x0] = true;
            int size = 0;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                ++size;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx > 15 || ny > 15 || seen[ny][nx] ||
                            !composition::pixel(cell, std::size_t(nx), std::size_t(ny)))
                            continue;
                        seen[ny][nx] = true;
                        todo.push_back({nx, ny});
                    }
            }
            sizes.push_back(size);
        }
    return sizes;
}

// No cell holds a speck, and none is empty whose jamo the source draws.
inline void expect_clean(const font_fit::Fit& fit, const syllable_font::SyllableFont& source)
{
    const auto* cells = reinterpret_cast<const Glyph*>(&fit.glyphs);
    for (std::size_t c = 0; c < sizeof fit.glyphs / sizeof(Glyph); ++c)
        for (const int size : part_sizes(cells[c])) EXPECT_GT(size, 2) << "a speck in cell " << c;
    std::size_t lacking = 0;
    for (std::size_t n = 0; n < composition::syllable_count; ++n) {
        if (!source.present[n]) continue;
        const std::size_t initial = n / 588, vowel = n / 28 % 21, final_consonant = n % 28;
        const Glyph empty{};
        const auto sets = font_layout::choose_sets(initial, vowel, final_consonant != 0);
        lacking += fit.glyphs.initial_consonants[sets.initial_set][initial] == empty;
        lacking += fit.glyphs.vowels[sets.vowel_set][vowel] == empty;
        if (final_consonant)
            lacking += fit.glyphs.final_consonants[sets.final_set][final_consonant - 1] == empty;
    }
    EXPECT_EQ(lacking, 0u) << "syllables drawn with an empty cell";
}

}  // namespace fit_checks
