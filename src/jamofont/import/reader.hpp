// A reader's judgement of a font: Tesseract 5, with its Korean model, reads
// lines of Korean text set in it, one line an image (`--psm 7`), in five
// placements in the image, since where a line sits moves Tesseract's errors
// as much as a font's drawing may.  The import lets it choose among fits.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/files/programs.hpp"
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

inline constexpr std::size_t placements = 5;

// A font to set lines in: a syllable's index to its glyph.
using GlyphOf = std::function<composition::Glyph(std::size_t syllable)>;
// A line as it is to be read, set in a font.
struct SetLine {
    const Line* text;
    const GlyphOf* font;
};

// The syllables read of each line in each placement read: the placements
// `first()` to `end() - 1`, the lines numbered as they were given.
class Pages {
public:
    Pages() = default;
    Pages(std::size_t lines, std::size_t first, std::size_t count)
        : lines_(lines), first_(first), count_(count), read_(lines * count)
    {
    }
    std::size_t lines() const { return lines_; }
    std::size_t first() const { return first_; }
    std::size_t end() const { return first_ + count_; }
    std::u32string& at(std::size_t placement, std::size_t line)
    {
        return read_.at((placement - first_) * lines_ + line);
    }
    const std::u32string& at(std::size_t placement, std::size_t line) const
    {
        return read_.at((placement - first_) * lines_ + line);
    }

private:
    std::size_t lines_ = 0, first_ = 0, count_ = 0;
    std::vector<std::u32string> read_;
};

// How long one Tesseract may take over its share of a batch of images
// before it is ended, unless the user says (--read-timeout).
inline constexpr std::chrono::seconds default_timeout{300};

class Reader {
public:
    // False, with a message, when no folder can be made for the images.
    bool start(std::chrono::seconds timeout, std::string& error);

    // Told after each batch of images is read: how many it held.
    using Progress = std::function<void(std::size_t images_read)>;
    void on_progress(Progress progress) { progress_ = std::move(progress); }

    // What Tesseract reads of `lines`, in the placements `first` to
    // `first + count - 1`; nothing, with a message, when it can't be run,
    // fails or takes too long.  The images are made and read a batch at a
    // time, so that memory and the temporary folder hold one batch.
    std::optional<Pages> read(const std::vector<SetLine>& lines, std::string& error,
                              std::size_t first = 0, std::size_t count = placements);
    // All the lines set in one font.
    std::optional<Pages> read(const std::vector<Line>& lines, const GlyphOf& font,
                              std::string& error, std::size_t first = 0,
                              std::size_t count = placements);

private:
    programs::WorkFolder folder_;
    std::chrono::seconds timeout_{default_timeout};
    Progress progress_;
};

// The errors in reading `line` as `read`: the edit distance between the
// syllables of each (anything else read is dropped).
std::size_t errors(const Line& line, const std::u32string& read);

// How many syllables the lines hold, over the placements read, and how
// many of them the reading gets wrong.
struct Score {
    std::size_t syllables = 0, errors = 0;
};
Score score(const std::vector<Line>& lines, const Pages& pages);

// Adds to `lost` (by syllable index) each syllable of the lines that one
// alignment of least edits reads right in `reference` and not in `pages`,
// over the placements of `pages`.
void count_lost(const std::vector<Line>& lines, const Pages& reference, const Pages& pages,
                std::vector<unsigned>& lost);

}  // namespace reader
