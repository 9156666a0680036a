// How much a syllable is used in Korean text: the fit draws the syllables
// that are used most with most care.
#pragma once

#include <cstddef>

#include "jamofont/model/composition.hpp"

namespace syllable_use {

// 1 for a syllable seldom used, up to 11 for the most used; by syllable
// index (U+AC00 is 0).
unsigned weight(std::size_t syllable);

}  // namespace syllable_use
