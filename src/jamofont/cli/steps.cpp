/*
 * Gives the commands their common steps around a font: reading it, handling its set-leading cells,
 * writing bytes out, splitting paths and declaring --format. Failures travel as a thrown Failure
 * carrying a message, while matters that don't stop the run go through warn. Loading also compares
 * the font with the standard streams and, unless in-place work is allowed, registers it as an
 * input, so it has to come before any result is written.
 */
#include "jamofont/cli/steps.hpp"

#include <optional>

#include "common/host.hpp"
#include "jamofont/cli/messages.hpp"
#include "jamofont/files/output_file.hpp"

namespace cli {

font_file::Font load(const std::string& path, InPlace in_place)
{
    std::string error;
    // Filled from the file that was opened, so the checks below compare that very file and not
    // whatever the path may name later.
    host::FileIdentity identity;
    std::optional<font_file::Font> font = font_file::load_font(path, error, &identity);
    if (!font) throw Failure{error};
    // No picture or other format replaces its font; the font in its other
    // arrangement may, since it is read whole first.
    if (!(in_place == InPlace::refused ? output_file::protect_input(identity, path, error)
                                       : output_file::keep_streams_out(identity, path, error)))
        throw Failure{error};
    return *font;
}

void warn_of_leading_cells(const Options& options, const font_file::Font& font)
{
    const std::vector<std::size_t> sets = font_file::nonempty_leading_cells(font);
    if (sets.empty()) return;
    const LeadingCells cells = leading_cells(options.font, sets);
    warn(cells.text + "; " + std::string(cells.pronoun) + " never drawn");
}

// Decides and reports only: the cells vanish when the font is written in the compact arrangement.
// `sets` is not tested for being empty, so the caller does that.
void drop_leading_cells(const Options& options, const std::vector<std::size_t>& sets)
{
    const std::string cells = leading_cells(options.font, sets).text;
    if (!options.force)
        throw Failure{cells + " and would be lost in " + options.output + "; --force drops them"};
    warn(cells + "; dropped from " + options.output);
}

void write_file(const std::string& path, std::span<const std::byte> bytes)
{
    std::string error;
    if (!output_file::write_result(path, output_file::Content::binary, bytes, error))
        throw Failure{error};
}

std::string_view file_name_of(std::string_view path)
{
    // Both separators count on every platform. "fonts/a.hfn" gives "a.hfn" and "fonts/" an empty
    // name; the view points into `path`.
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view extension_of(std::string_view path)
{
    // "x.bdf." is x.bdf where Windows says so.
    const std::string_view name = file_name_of(host::name_as_read(path));
    const std::size_t dot = name.rfind('.');
    // ".bdf" has its only dot at 0 and so no extension, while "a.b.bdf" yields "bdf".
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::string_view stem_of(std::string_view path)
{
    const std::string_view name = file_name_of(host::name_as_read(path));
    const std::size_t dot = name.rfind('.');
    // Follows the same dot rule as extension_of: "a.b.bdf" gives "a.b", and ".bdf" stays whole.
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace cli

namespace cli {

void add_format_option(CLI::App& command, Options& options, const std::string& help,
                       const std::string& kind, const std::string& accepted,
                       bool (*takes)(font_export::Format))
{
    // The callback holds `options` by reference, so it must outlive the parsing. The validator
    // keeps copies of its strings.
    command
        .add_option_function<std::string>(
            "--format",
            [&options](const std::string& name) {
                options.format = font_export::format_named(name);
            },
            help)
        ->type_name("F")
        ->check(CLI::Validator(
            [kind, accepted, takes](std::string& name) {
                const std::optional<font_export::Format> format = font_export::format_named(name);
                // CLI11 takes an empty string as acceptance and any other as the error text. A
                // known format that `takes` turns down is reported as unknown too.
                return format && takes(*format)
                           ? std::string()
                           : "unknown " + kind + " " + name + " (" + accepted + ")";
            },
            "", kind));
}

}  // namespace cli
