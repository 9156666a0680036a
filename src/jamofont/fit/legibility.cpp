/*
 * Measures each syllable a made font composes against the source's glyph for it and for its
 * one-jamo neighbours, and lists those nearer a neighbour. Source shapes are grown once up front,
 * since each is compared again for many syllables.
 */
#include "jamofont/fit/legibility.hpp"

#include <algorithm>
#include <optional>

namespace legibility {

using composition::Glyph;
using composition::syllable_count;

std::size_t distance(const Glyph& a, const Glyph& b)
{
    return distance(shape_of(bitmap::bits_of(a)), shape_of(bitmap::bits_of(b)));
}

std::vector<Misreading> misreadings(const syllable_font::SyllableFont& source,
                                    const font_file::Font& made)
{
    // Syllables the source lacks keep a default Shape, so both loops below must check `present`
    // before using one.
    std::vector<Shape> shapes(syllable_count);
    for (std::size_t s = 0; s < syllable_count; ++s)
        if (source.present[s]) shapes[s] = shape_of(bitmap::bits_of(source.glyphs[s]));

    std::vector<Misreading> found;
    for (std::size_t s = 0; s < syllable_count; ++s) {
        if (!source.present[s]) continue;
        const Shape composed = shape_of(bitmap::bits_of(composition::syllable_glyph(made, s)));
        const std::size_t own = distance(composed, shapes[s]);
        // No distance is below zero, so no neighbour could be nearer.
        if (own == 0) continue;
        std::optional<Misreading> nearest;
        for_each_one_jamo_apart(s, [&](std::size_t t) {
            if (!source.present[t]) return;
            const std::size_t other = distance(composed, shapes[t]);
            if (other >= own) return;
            // Neighbours come by initial, then vowel, then final, not in index order, so ties need
            // the index compared.
            if (!nearest || other < nearest->other_distance ||
                (other == nearest->other_distance && t < nearest->taken_for))
                nearest = Misreading{s, t, own, other};
        });
        if (nearest) found.push_back(*nearest);
    }
    // Margins can't wrap below zero, as only other < own is kept: 9 against 4 (margin 5) precedes
    // 12 against 10 (margin 2). Stability leaves equal margins in syllable order.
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
