// The steps the commands share: reading the font, telling of its
// set-leading cells, writing a result, and the parts of a path.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/cli/command.hpp"
#include "jamofont/files/font_file.hpp"

namespace cli {

// What a run may do to the font it reads.
enum class InPlace { refused, allowed };

// Throws a Failure where the font can't be read.
font_file::Font load(const std::string& path, InPlace in_place = InPlace::refused);

void warn_of_leading_cells(const Options& options, const font_file::Font& font);

// A font bound for the compact arrangement, which has no room for the
// inked set-leading cells `sets`: refused unless --force, then dropped with
// a warning.
void drop_leading_cells(const Options& options, const std::vector<std::size_t>& sets);

void write_file(const std::string& path, std::span<const std::byte> bytes);

// The last component of a path.
std::string_view file_name_of(std::string_view path);
// The extension of the last component of a path, without its dot; empty
// when there is none (a leading dot starts a name, not an extension).
std::string_view extension_of(std::string_view path);
// The last component of a path without its extension.
std::string_view stem_of(std::string_view path);

}  // namespace cli

namespace cli {

// --format: one of the formats `takes` accepts, refused as an unknown `kind`
// with the `accepted` list.
void add_format_option(CLI::App& command, Options& options, const std::string& help,
                       const std::string& kind, const std::string& accepted,
                       bool (*takes)(font_export::Format));

}  // namespace cli
