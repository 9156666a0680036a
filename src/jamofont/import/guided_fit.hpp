// The fit guided by a reader (`jamofont import --read-with TEXT`): Tesseract
// reads TEXT set in the source's glyphs and in fits of its syllables; each
// fit after the first weighs the syllables the reader lost in the ones
// before it more, the fit read with the fewest errors is kept, and then the
// cells of the syllables it loses are redrawn as the reader chooses.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/fit/font_fit.hpp"
#include "jamofont/import/reader.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace guided_fit {

// The fits tried after the plain one.
inline constexpr std::size_t guided_fits = 6;
// Each time a reader lost a syllable weighs it this many twentieths more in
// the next fit, up to this many times.
inline constexpr unsigned lost_weight = 3, most_lost_counted = 200;
// The cells redrawn: those whose syllables the reader lost this often or
// more, each tried as at most this many drawings besides its own.
inline constexpr unsigned redraw_least_lost = 10;
inline constexpr std::size_t redrawings_tried = 12;
// The most syllables of TEXT read: on two cores about two hours' reading
// (the 1,600 of the tests' texts take 15 to 30 minutes).
inline constexpr std::size_t most_syllables = 10000;

// How the reader chose.
struct Guidance {
    std::size_t lines = 0, syllables = 0;  // syllables in each placement
    std::size_t source_errors = 0;         // reading the source's own glyphs
    std::vector<std::size_t> fit_errors;   // each fit's, the plain fit first
    std::size_t kept = 0;                  // the fit kept, from 0
    // Then cells of the kept fit redrawn as the reader chose, and the errors
    // after that.
    std::size_t redrawn = 0, redrawn_errors = 0;
};

// How far the work has come, told after each batch of images read.
struct Progress {
    enum class Step { source, fit, redrawing } step;
    std::size_t number = 0, of = 0;         // the fit or cell, from 1, of how many
    std::size_t lines_read = 0, lines = 0;  // in this step, each placement a line
    // The time the step's kind of work still takes (the fits, or the
    // redrawing), once it can be told.
    std::optional<std::chrono::seconds> left;
};
using ShowProgress = std::function<void(const Progress&)>;

struct Settings {
    std::chrono::seconds timeout = reader::default_timeout;  // one reader's share of a batch
    ShowProgress progress;                                   // may be empty
};

struct Guided {
    font_fit::Fit fit;
    Guidance guidance;
};

// The fit the reader chose, starting from `plain`, the fit without it.
// Nothing, with a message in `error`, when TEXT (`utf8`, named `text_name`)
// holds no syllable that the source draws or too many, or the reader can't
// be run or fails.
std::optional<Guided> fit(const syllable_font::SyllableFont& source, const font_fit::Fit& plain,
                          std::string_view utf8, const std::string& text_name,
                          const Settings& settings, std::string& error);

}  // namespace guided_fit
