// Checks of a made font that the fit's tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "jamofont/model/bitmap.hpp"
#include "jamofont/model/composition.hpp"
#include "jamofont/fit/font_fit.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace fit_checks {

using composition::Glyph;

// A picture of rows from the top, '#' for ink, the rest of the cell blank.
inline bitmap::Bits picture(std::initializer_list<std::string_view> rows)
{
    bitmap::Bits x;
    int y = 0;
    for (const std::string_view row : rows) {
        for (int col = 0; col < int(row.size()); ++col)
            if (row[std::size_t(col)] == '#') x.flip(y * 16 + col);
        ++y;
    }
    return x;
}

// Whether pixel (x, y) lies, give or take a pixel, within a part of at
// most three pixels of `glyph`.
inline bool near_a_loose_part(int x, int y, const Glyph& glyph)
{
    const auto loose = [&](int x0, int y0) {
        if (!composition::pixel(glyph, std::size_t(x0), std::size_t(y0))) return false;
        std::vector<std::pair<int, int>> seen{{x0, y0}};
        for (std::size_t k = 0; k < seen.size() && seen.size() <= 3; ++k)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = seen[k].first + dx, ny = seen[k].second + dy;
                    if (nx < 0 || ny < 0 || nx > 15 || ny > 15 ||
                        !composition::pixel(glyph, std::size_t(nx), std::size_t(ny)))
                        continue;
                    if (std::find(seen.begin(), seen.end(), std::pair{nx, ny}) == seen.end())
                        seen.push_back({nx, ny});
                }
        return seen.size() <= 3;
    };
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx <= 15 && ny <= 15 && loose(nx, ny)) return true;
        }
    return false;
}

// The 8-connected parts of a cell, each as its pixels.
inline std::vector<std::vector<std::pair<int, int>>> parts_of(const Glyph& cell)
{
    std::vector<std::vector<std::pair<int, int>>> parts;
    bool seen[16][16] = {};
    for (int y0 = 0; y0 < 16; ++y0)
        for (int x0 = 0; x0 < 16; ++x0) {
            if (seen[y0][x0] || !composition::pixel(cell, std::size_t(x0), std::size_t(y0))) continue;
            std::vector<std::pair<int, int>> part{{x0, y0}};
            seen[y0][x0] = true;
            for (std::size_t k = 0; k < part.size(); ++k)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = part[k].first + dx, ny = part[k].second + dy;
                        if (nx < 0 || ny < 0 || nx > 15 || ny > 15 || seen[ny][nx] ||
                            !composition::pixel(cell, std::size_t(nx), std::size_t(ny)))
                            continue;
                        seen[ny][nx] = true;
                        part.push_back({nx, ny});
                    }
            parts.push_back(part);
        }
    return parts;
}

// No cell holds a speck, none a part of three pixels where no syllable of
// the source that uses the cell draws a part that small (give or take a
// pixel) unless it is all the cell holds, and none is empty
// whose jamo the source draws.
inline void expect_clean(const font_fit::Fit& fit, const syllable_font::SyllableFont& source)
{
    const auto* cells = reinterpret_cast<const Glyph*>(&fit.glyphs);
    constexpr std::size_t cell_count = sizeof fit.glyphs / sizeof(Glyph);
    for (std::size_t c = 0; c < cell_count; ++c)
        for (const auto& part : parts_of(cells[c]))
            EXPECT_GT(part.size(), 2u) << "a speck in cell " << c;
    std::vector<std::vector<std::size_t>> users(cell_count);
    std::size_t lacking = 0;
    for (std::size_t n = 0; n < composition::syllable_count; ++n) {
        if (!source.present[n]) continue;
        const auto [initial, vowel, final_consonant] = composition::jamo_of(n);
        const Glyph empty{};
        const auto sets = font_layout::choose_sets(initial, vowel, final_consonant != 0);
        lacking += fit.glyphs.initial_consonants[sets.initial_set][initial] == empty;
        lacking += fit.glyphs.vowels[sets.vowel_set][vowel] == empty;
        users[sets.initial_set * 19 + initial].push_back(n);
        users[152 + sets.vowel_set * 21 + vowel].push_back(n);
        if (final_consonant) {
            lacking += fit.glyphs.final_consonants[sets.final_set][final_consonant - 1] == empty;
            users[236 + sets.final_set * 27 + final_consonant - 1].push_back(n);
        }
    }
    EXPECT_EQ(lacking, 0u) << "syllables drawn with an empty cell";
    // A cell's only part is its jamo's ink, which stays; a cell that no
    // syllable shows is another set's.
    for (std::size_t c = 0; c < cell_count; ++c) {
        const auto parts = parts_of(cells[c]);
        for (const auto& part : parts) {
            if (part.size() != 3 || parts.size() == 1 || users[c].empty()) continue;
            const bool drawn_so = std::all_of(part.begin(), part.end(), [&](const auto& pixel) {
                return std::any_of(users[c].begin(), users[c].end(), [&](std::size_t n) {
                    return near_a_loose_part(pixel.first, pixel.second, source.glyphs[n]);
                });
            });
            EXPECT_TRUE(drawn_so) << "a loose part of three pixels in cell " << c;
        }
    }
}

}  // namespace fit_checks
