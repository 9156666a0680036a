// Whether each syllable of a fit reads as another, by the import report's
// measure (legibility.hpp), kept until one of its cells changes; and what a
// syllable that no longer does is worth.  The mending and the repair of
// structure weigh their changes by it.
#pragma once

#include <cstddef>
#include <vector>

#include "jamofont/fit/fitting.hpp"
#include "jamofont/fit/legibility.hpp"

namespace font_fit {

// What a syllable that no longer reads as another is worth in wrong pixels.
inline constexpr long reading_worth = 24;

// Whether each syllable reads as another, by the report's measure, kept
// until one of its cells changes.
class Readings {
public:
    explicit Readings(const Target& target);

    // Whether syllable n drawn as `got` is nearer a neighbour's source glyph
    // than its own.
    bool misread(std::size_t n, const Bits& got) const;
    // The same for syllable n as `draft` draws it now.
    bool misread_now(const Draft& draft, std::size_t n)
    {
        if (!known_[n]) read_wrong_[n] = misread(n, draft.drawn(n)), known_[n] = 1;
        return read_wrong_[n] != 0;
    }
    // As last found.
    bool read_wrong(std::size_t n) const { return read_wrong_[n] != 0; }
    void forget(std::size_t n) { known_[n] = 0; }

private:
    const Target& target_;
    std::vector<legibility::Shape> shapes_;
    std::vector<std::vector<std::size_t>> neighbours_;
    std::vector<char> read_wrong_, known_;
};

}  // namespace font_fit
