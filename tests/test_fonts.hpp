// A font for the tests of jamofont's units, whose cells say where they stand.
#pragma once

#include <cstddef>

#include "jamofont/model/composition.hpp"
#include "jamofont/files/font_file.hpp"

namespace test_fonts {

// Group g (0 initial consonants, 1 vowels, 2 final consonants) writes
// set + 1 and jamo + 1 into bytes 10g and 10g + 1 of each of its cells, and
// nothing else: every cell differs from every other, and the OR of one
// cell of each group can be read back into its three cells.
inline constexpr std::size_t id_byte_of_group[] = {0, 10, 20};

template <std::size_t Sets, std::size_t Cells>
void number_group(font_layout::JamoGroup<Sets, Cells>& group, std::size_t g)
{
    for (std::size_t s = 0; s < Sets; ++s)
        for (std::size_t j = 0; j < Cells; ++j) {
            group[s][j][id_byte_of_group[g]] = std::byte(s + 1);
            group[s][j][id_byte_of_group[g] + 1] = std::byte(j + 1);
        }
}

inline font_file::Font identity_font()
{
    font_file::Font font{};
    font.arrangement = font_file::Arrangement::compact;
    number_group(font.glyphs.initial_consonants, 0);
    number_group(font.glyphs.vowels, 1);
    number_group(font.glyphs.final_consonants, 2);
    return font;
}

// The cell of one group that a glyph of the identity font holds; -1 for none.
struct CellId {
    int set = -1, jamo = -1;
    friend bool operator==(const CellId&, const CellId&) = default;
};
struct Cells {
    CellId initial, vowel, final_consonant;
    bool stray_bits = false;  // bits that no cell of the font has
    friend bool operator==(const Cells&, const Cells&) = default;
};

inline Cells cells_of(const composition::Glyph& glyph)
{
    Cells cells;
    CellId* ids[] = {&cells.initial, &cells.vowel, &cells.final_consonant};
    for (std::size_t i = 0; i < glyph.size(); ++i) {
        const int value = std::to_integer<int>(glyph[i]);
        bool known = false;
        for (std::size_t g = 0; g < 3; ++g) {
            if (i == id_byte_of_group[g]) ids[g]->set = value - 1, known = true;
            if (i == id_byte_of_group[g] + 1) ids[g]->jamo = value - 1, known = true;
        }
        if (!known && value != 0) cells.stray_bits = true;
    }
    for (CellId* id : ids)
        if ((id->set < 0) != (id->jamo < 0)) cells.stray_bits = true;
    return cells;
}

}  // namespace test_fonts
