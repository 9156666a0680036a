#include "jamofont/legibility.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace legibility {
namespace {

using composition::Glyph;
using composition::glyph_height;
using composition::syllable_count;
using font_layout::final_cells;
using font_layout::initial_cells;
using font_layout::vowel_cells;

constexpr std::size_t per_initial = vowel_cells * (final_cells + 1);  // 588
constexpr std::size_t per_vowel = final_cells + 1;                    // 28

using Rows = std::array<std::uint16_t, glyph_height>;

// A glyph's rows, and the same grown by one pixel every way (8-connected).
struct Shape {
    Rows ink{}, near{};
};

Shape shape_of(const Glyph& glyph)
{
    Shape shape;
    Rows wide{};
    for (std::size_t y = 0; y < glyph_height; ++y) {
        const std::uint16_t row = std::uint16_t(std::to_integer<unsigned>(glyph[2 * y]) << 8 |
                                                std::to_integer<unsigned>(glyph[2 * y + 1]));
        shape.ink[y] = row;
        wide[y] = std::uint16_t(row | row << 1 | row >> 1);
    }
    for (std::size_t y = 0; y < glyph_height; ++y)
        shape.near[y] = std::uint16_t(wide[y] | (y > 0 ? wide[y - 1] : 0) |
                                      (y + 1 < glyph_height ? wide[y + 1] : 0));
    return shape;
}

// The cost of what `a` has and `b` lacks.
std::size_t one_way(const Shape& a, const Shape& b)
{
    std::size_t cost = 0;
    for (std::size_t y = 0; y < glyph_height; ++y) {
        const unsigned missing = a.ink[y] & ~b.ink[y] & 0xFFFFu;
        cost += std::size_t(std::popcount(missing & b.near[y])) +
                far_cost * std::size_t(std::popcount(missing & ~b.near[y] & 0xFFFFu));
    }
    return cost;
}

std::size_t shape_distance(const Shape& a, const Shape& b) { return one_way(a, b) + one_way(b, a); }

}  // namespace

std::size_t distance(const Glyph& a, const Glyph& b)
{
    return shape_distance(shape_of(a), shape_of(b));
}

std::vector<Misreading> misreadings(const syllable_font::SyllableFont& source,
                                    const font_file::Font& made)
{
    std::vector<Shape> shapes(syllable_count);
    for (std::size_t s = 0; s < syllable_count; ++s)
        if (source.present[s]) shapes[s] = shape_of(source.glyphs[s]);

    std::vector<Misreading> found;
    for (std::size_t s = 0; s < syllable_count; ++s) {
        if (!source.present[s]) continue;
        const Shape composed = shape_of(composition::syllable_glyph(made, s));
        const std::size_t own = shape_distance(composed, shapes[s]);
        if (own == 0) continue;
        const std::size_t initial = s / per_initial, vowel = s / per_vowel % vowel_cells,
                          final_consonant = s % per_vowel;
        // The syllables that differ in one jamo.
        std::array<std::size_t, initial_cells + vowel_cells + per_vowel> others{};
        std::size_t count = 0;
        for (std::size_t i = 0; i < initial_cells; ++i)
            others[count++] = i * per_initial + vowel * per_vowel + final_consonant;
        for (std::size_t v = 0; v < vowel_cells; ++v)
            others[count++] = initial * per_initial + v * per_vowel + final_consonant;
        for (std::size_t f = 0; f < per_vowel; ++f)
            others[count++] = initial * per_initial + vowel * per_vowel + f;
        std::optional<Misreading> nearest;
        for (const std::size_t t : others) {
            if (t == s || !source.present[t]) continue;
            const std::size_t other = shape_distance(composed, shapes[t]);
            if (other >= own) continue;
            if (!nearest || other < nearest->other_distance ||
                (other == nearest->other_distance && t < nearest->taken_for))
                nearest = Misreading{s, t, own, other};
        }
        if (nearest) found.push_back(*nearest);
    }
    std::stable_sort(found.begin(), found.end(), [](const Misreading& a, const Misreading& b) {
        return a.own_distance - a.other_distance > b.own_distance - b.other_distance;
    });
    return found;
}

std::string misreading_text(const Misreading& misreading)
{
    return composition::utf8_text(composition::first_syllable + char32_t(misreading.syllable)) +
           " may read as " +
           composition::utf8_text(composition::first_syllable + char32_t(misreading.taken_for));
}

}  // namespace legibility
