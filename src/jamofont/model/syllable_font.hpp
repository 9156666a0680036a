// The precomposed syllables of a modern bitmap font, as the import reads
// them from BDF or GNU Unifont .hex, before they are taken apart into the
// cells of an 8x4x4 font.
#pragma once

#include <array>
#include <cstddef>

#include "jamofont/model/composition.hpp"

namespace syllable_font {

struct SyllableFont {
    // By syllable: U+AC00 + index.  A KS X 1001 font shows 2,350 of them.
    std::array<bool, composition::syllable_count> present{};
    std::array<composition::Glyph, composition::syllable_count> glyphs{};
    // Ink that fell outside the 16x16 cell with the placement chosen for
    // the whole font, and was cut.
    std::size_t pixels_cut = 0;
    // The source's other glyphs, passed over: no Hangul syllable, or in a
    // KS X 1001 font outside its Hangul rows.
    std::size_t glyphs_ignored = 0;

    std::size_t count() const
    {
        std::size_t shown = 0;
        for (const bool is_present : present) shown += is_present ? 1 : 0;
        return shown;
    }
};

}  // namespace syllable_font
