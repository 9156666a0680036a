// Making an 8x4x4 font: from the syllables of a BDF or GNU Unifont .hex
// font, taken apart into cells, or from a sheet picture or the text form,
// read back as they were drawn or edited.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/host.hpp"
#include "jamofont/font_file.hpp"
#include "jamofont/font_fit.hpp"
#include "jamofont/syllable_font.hpp"

namespace font_import {

enum class SourceKind { bdf, hex, sheet, text_form };

struct Import {
    SourceKind kind;
    font_file::Font font;  // compact for a syllable font; as drawn or written otherwise
    // For a syllable font: what was read, and how well the cells redraw it.
    std::optional<syllable_font::SyllableFont> syllables;
    font_fit::Fit fit;
};

// The kind is told by the content: "STARTFONT" is BDF, the PNG signature a
// sheet, the text form's first line the text form, and anything else is
// read as .hex.  On failure, `error` is one line that names the file.
// `identity` receives the identity of the file read.
std::optional<Import> import_font(const std::string& path, std::string& error,
                                  host::FileIdentity& identity);

// What standard output shows after a syllable font's import, line by line;
// `name` is the source's, as messages show it.
std::string report(const std::string& name, const Import& imported);

}  // namespace font_import
