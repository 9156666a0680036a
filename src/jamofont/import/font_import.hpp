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
#include "jamofont/import/guided_fit.hpp"
#include "jamofont/model/syllable_font.hpp"

namespace font_import {

enum class SourceKind { bdf, hex, sheet, text_form };

struct Import {
    SourceKind kind;
    font_file::Font font;  // compact for a syllable font; as drawn or written otherwise
    // For a syllable font: what was read, and how well the cells redraw it.
    std::optional<syllable_font::SyllableFont> syllables;
    font_fit::Fit fit;
    std::optional<guided_fit::Guidance> guidance;
};

// The kind is told by the content: "STARTFONT" is BDF, the PNG signature a
// sheet, the text form's first line the text form; a file whose signature
// tells another format (signatures.hpp) is refused as what it is, and
// anything else is read as .hex.  On failure, `error` is one line that
// names the file.  `identity` receives the identity of the file read.
std::optional<Import> import_font(const std::string& path, std::string& error,
                                  host::FileIdentity& identity);

// Fits the syllables again as a reader reads the text `utf8` set in them
// (guided_fit.hpp), and keeps the best fit in `imported`.  False, with a
// message in `error`, when the guided fit fails.
bool guide_by_reader(Import& imported, std::string_view utf8, const std::string& text_name,
                     const guided_fit::Settings& settings, std::string& error);

// What standard output shows after a syllable font's import, line by line;
// `name` is the source's, as messages show it.
std::string report(const std::string& name, const Import& imported);

}  // namespace font_import
