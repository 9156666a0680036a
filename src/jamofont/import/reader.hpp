// A reader's judgement of a font: Tesseract 5, with its Korean model, reads
// lines of Korean text set in it, one line an image (`--psm 7`), in five
// placements in the image, since where a line sits moves Tesseract's errors
// as much as a font's drawing may.  The import lets it choose among fits.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/model/composition.hpp"

namespace reader {

// A line to read: Hangul syllables (U+AC00 + index) and spaces, at most
// `line_cells` cells.
using Line = std::u32string;
inline constexpr std::size_t line_cells = 20;

// The lines of a UTF-8 text: its syllables that `shown` has, words kept
// together and wrapped at `line_cells` cells; any other character, and a
// syllable the font lacks, parts two words.
std::vector<Line> lines_of(std::string_view utf8,
                           const std::array<bool, composition::syllable_count>& shown);

// The syllables of each line in each placement, as read: the placements one
// after another.
using Pages = std::vector<std::u32string>;
inline constexpr std::size_t placements = 5;

class Reader {
public:
    // False, with a message, when no folder can be made for the images.
    bool start(std::string& error);
    ~Reader();

    // What Tesseract reads of `lines` drawn with `glyph_of` (a line's
    // number and a syllable's index to its glyph: lines may be drawn with
    // different fonts); nothing, with a message, when it can't be run or
    // fails.
    // Only the placements `first` to `first + count - 1` where asked.
    using GlyphOf = std::function<composition::Glyph(std::size_t line, std::size_t syllable)>;
    std::optional<Pages> read(const std::vector<Line>& lines, const GlyphOf& glyph_of,
                              std::string& error, std::size_t first = 0,
                              std::size_t count = placements);

private:
    std::filesystem::path folder_;
    std::size_t batches_ = 0;
};

// How many syllables the lines hold, over all placements, and how many of
// them the reading gets wrong: the edit distance between the syllables of a
// line and those read (anything else read is dropped), summed.
struct Score {
    std::size_t syllables = 0, errors = 0;
};
Score score(const std::vector<Line>& lines, const Pages& pages);
// The errors of each page, in the order of `pages`.
std::vector<std::size_t> page_errors(const std::vector<Line>& lines, const Pages& pages);

// Adds to `lost` (by syllable index) each syllable of the lines that one
// alignment of least edits reads right in `reference` and not in `pages`.
void count_lost(const std::vector<Line>& lines, const Pages& reference, const Pages& pages,
                std::vector<unsigned>& lost);

}  // namespace reader
