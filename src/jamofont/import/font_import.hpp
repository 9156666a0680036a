// Making an 8x4x4 font: from the syllables of a BDF or GNU Unifont .hex
// font, taken apart into cells, or from a sheet picture or the text form,
// read back as they were drawn or edited.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/host.hpp"
#include "jamofont/files/font_file.hpp"
#include "jamofont/fit/font_fit.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace font_import {

enum class SourceKind { bdf, hex, sheet, text_form };

// How a reader chose among fits (`jamofont import --read-with`): each fit
// after the first weighs the syllables the reader lost in the ones before
// it more, and the fit read with the fewest errors is kept; then the cells
// of the syllables it loses are redrawn as the reader chooses.
struct Guidance {
    std::size_t lines = 0, syllables = 0;  // syllables in each placement
    std::size_t source_errors = 0;         // reading the source's own glyphs
    std::vector<std::size_t> fit_errors;   // each fit's, the plain fit first
    std::size_t kept = 0;                  // the fit kept, from 0
    // Then cells of the kept fit redrawn as the reader chose, and the errors
    // after that.
    std::size_t redrawn = 0, redrawn_errors = 0;
};
// The fits tried after the plain one.
inline constexpr std::size_t guided_fits = 6;
// The cells redrawn: those whose syllables the reader lost this often or
// more, each tried as at most this many drawings besides its own.
inline constexpr unsigned redraw_least_lost = 10;
inline constexpr std::size_t redrawings_tried = 12;

struct Import {
    SourceKind kind;
    font_file::Font font;  // compact for a syllable font; as drawn or written otherwise
    // For a syllable font: what was read, and how well the cells redraw it.
    std::optional<syllable_font::SyllableFont> syllables;
    font_fit::Fit fit;
    std::optional<Guidance> guidance;
};

// The kind is told by the content: "STARTFONT" is BDF, the PNG signature a
// sheet, the text form's first line the text form; a file whose signature
// tells another format (signatures.hpp) is refused as what it is, and
// anything else is read as .hex.  On failure, `error` is one line that
// names the file.  `identity` receives the identity of the file read.
std::optional<Import> import_font(const std::string& path, std::string& error,
                                  host::FileIdentity& identity);

// Fits the syllables again as `reader` reads the text `utf8` set in them
// (see Guidance), and keeps the best fit in `imported`.  False, with a
// message in `error`, when the text holds no syllable that the source draws
// or the reader can't be run.
bool guide_by_reader(Import& imported, std::string_view utf8, const std::string& text_name,
                     std::string& error);

// What standard output shows after a syllable font's import, line by line;
// `name` is the source's, as messages show it.
std::string report(const std::string& name, const Import& imported);

}  // namespace font_import
