/*
 * Finds the syllables that a made font draws closer to another syllable's source glyph than to
 * their own. Glyphs are first turned into Shapes, which hold the ink and two grown copies of it,
 * so that comparing two glyphs takes a few bit operations a row. misreadings builds the source
 * shapes once, then composes each syllable the source shows and measures it against its own shape
 * and those one jamo away.
 */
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

// A glyph's rows, and the same grown by one and by two pixels every way
// (8-connected).
struct Shape {
    Rows ink{}, within_one{}, within_two{};
};

// Spreading sideways first, then taking in the rows above and below, reaches the diagonal
// neighbours too. The casts to 16 bits drop what the left shift pushes past bit 15, so ink doesn't
// leave the cell.
Rows grown(const Rows& rows)
{
    Rows wide{}, out{};
    for (std::size_t y = 0; y < glyph_height; ++y)
        wide[y] = std::uint16_t(rows[y] | rows[y] << 1 | rows[y] >> 1);
    for (std::size_t y = 0; y < glyph_height; ++y)
        out[y] = std::uint16_t(wide[y] | (y > 0 ? wide[y - 1] : 0) |
                               (y + 1 < glyph_height ? wide[y + 1] : 0));
    return out;
}

Shape shape_of(const Glyph& glyph)
{
    Shape shape;
    for (std::size_t y = 0; y < glyph_height; ++y)
        shape.ink[y] = std::uint16_t(std::to_integer<unsigned>(glyph[2 * y]) << 8 |
                                     std::to_integer<unsigned>(glyph[2 * y + 1]));
    shape.within_one = grown(shape.ink);
    shape.within_two = grown(shape.within_one);
    return shape;
}

// The cost of the ink `a` has where `b` has none within a pixel.
std::size_t one_way(const Shape& a, const Shape& b)
{
    std::size_t cost = 0;
    for (std::size_t y = 0; y < glyph_height; ++y) {
        // within_two contains within_one, so a stray pixel is charged one cost or the other. Two
        // lone pixels two columns apart cost 1 each way, a distance of 2; three columns apart, 4
        // each way, so 8.
        const unsigned astray = a.ink[y] & ~b.within_one[y] & 0xFFFFu;
        cost += near_cost * std::size_t(std::popcount(astray & b.within_two[y])) +
                far_cost * std::size_t(std::popcount(astray & ~b.within_two[y] & 0xFFFFu));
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
        // No distance is below 0, so no other syllable could be nearer.
        if (own == 0) continue;
        // Syllable 9552 gives 16, 5 and 4, as 16 * 588 + 5 * 28 + 4 = 9552.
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
        // The list holds s itself three times, once for each jamo varied, so it has to be skipped.
        for (const std::size_t t : others) {
            if (t == s || !source.present[t]) continue;
            const std::size_t other = shape_distance(composed, shapes[t]);
            // Keeping only distances strictly below own means the unsigned margins in the sort
            // below can't wrap.
            if (other >= own) continue;
            if (!nearest || other < nearest->other_distance ||
                (other == nearest->other_distance && t < nearest->taken_for))
                nearest = Misreading{s, t, own, other};
        }
        if (nearest) found.push_back(*nearest);
    }
    // found is in order of syllable index here, and the stable sort keeps that order among equal
    // margins.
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
