// import: an 8x4x4 font made from a BDF or .hex font's syllables, or read
// back from a sheet picture or the text form.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/host.hpp"
#include "jamofont/cli/command.hpp"
#include "jamofont/cli/messages.hpp"
#include "jamofont/cli/progress_line.hpp"
#include "jamofont/cli/steps.hpp"
#include "jamofont/files/output_file.hpp"
#include "jamofont/fit/cells.hpp"
#include "jamofont/fit/structure.hpp"
#include "jamofont/formats/text_form.hpp"
#include "jamofont/import/font_import.hpp"
#include "jamofont/pictures/diff_picture.hpp"

namespace cli {
namespace {

UsageError not_a_font_name(const Options& options)
{
    return UsageError{"import writes a font: name " + options.output +
                      " .hfn or .fnt, or give --format hfn or fnt"};
}

// The arrangement --format names, else FONT's extension, if either does;
// any other format is a usage error.
std::optional<font_file::Arrangement> named_arrangement(const Options& options)
{
    const std::optional<font_export::Format> format =
        options.format ? options.format : font_export::format_named(extension_of(options.output));
    if (!format) return std::nullopt;
    if (*format == font_export::Format::compact) return font_file::Arrangement::compact;
    if (*format == font_export::Format::filled) return font_file::Arrangement::filled;
    throw not_a_font_name(options);
}

// "initial set 1 U+1102 ᄂ", as the report names a filled-in cell.
std::string cell_name(std::size_t cell)
{
    const font_fit::Group& group = font_fit::groups[font_fit::group_of(cell)];
    const std::size_t at = cell - group.base;
    return std::string(text_form::group_name(font_fit::group_of(cell))) + " set " +
           std::to_string(at / group.cells) + " " +
           text_form::jamo_name(font_fit::group_of(cell), at % group.cells);
}

std::string defect_text(const font_fit::StructureDefect& defect)
{
    const auto times = [](std::size_t n, const char* one, const std::string& more) {
        return n == 1 ? std::string(one) : more;
    };
    std::string what;
    switch (defect.defect) {
        case font_fit::Defect::cut:
            what = times(defect.by, "a stroke cut in two",
                         "strokes cut into " + std::to_string(defect.by) + " parts more");
            break;
        case font_fit::Defect::loop_opened:
            what = times(defect.by, "a loop opened", std::to_string(defect.by) + " loops opened");
            break;
        case font_fit::Defect::loop_closed:
            what = times(defect.by, "a loop closed", std::to_string(defect.by) + " loops closed");
            break;
        case font_fit::Defect::gap_filled:
            what = "the gap to " + cell_name(defect.other_cell) + " filled";
            break;
    }
    return cell_name(defect.cell) + ": " + what + ", as in " +
           composition::utf8_text(char32_t(0xAC00 + defect.syllable));
}

// Beneath the import's report: the cells whose strokes differ from every
// source drawing of their jamo.
std::string structure_lines(const font_import::Import& imported)
{
    if (!imported.syllables) return {};
    const std::vector<font_fit::StructureDefect> defects =
        font_fit::structure_defects(*imported.syllables, imported.font.glyphs);
    std::string lines =
        "cells whose structure differs from the source's: " + std::to_string(defects.size()) + "\n";
    for (const font_fit::StructureDefect& defect : defects)
        lines += "  " + defect_text(defect) + "\n";
    return lines;
}

void run_import(const Options& options)
{
    // Usage errors are told before the source is read, where they can be.
    const std::optional<font_file::Arrangement> named = named_arrangement(options);
    const bool diff = !options.diff.empty();
    if (diff) {
        if (options.diff == options.output)
            throw UsageError{"--diff and -o name the same file, " + options.output};
        // A font's or a text's extension on the picture is surely a slip,
        // perhaps a font of the user's that it would replace.
        if (const std::optional<font_export::Format> format =
                font_export::format_named(extension_of(options.diff)))
            throw UsageError{"--diff draws a PNG image, and " + options.diff + " is named as a ." +
                             std::string(font_export::name_of(*format)) + " file"};
    }

    std::string error;
    host::FileIdentity identity;
    std::optional<font_import::Import> imported =
        font_import::import_font(options.font, error, identity);
    if (!imported) throw Failure{error};
    if (!output_file::protect_input(identity, options.font, error)) throw Failure{error};
    const bool from_syllables = imported->syllables.has_value();
    if (diff && !from_syllables)
        throw UsageError{
            "--diff compares a BDF or .hex font's syllables with the font made "
            "from them; " +
            options.font + " is a sheet or the text form"};
    const bool guided = !options.read_with.empty();
    if (options.read_timeout && !guided)
        throw UsageError{"--read-timeout bounds the reader of --read-with, which is not given"};
    if (guided && !from_syllables)
        throw UsageError{"--read-with chooses among fits of a BDF or .hex font's syllables; " +
                         options.font + " is a sheet or the text form"};
    std::vector<std::byte> reading_text;
    if (guided) {
        host::FileIdentity text_identity;
        std::optional<std::vector<std::byte>> bytes = font_file::read_file(
            options.read_with,
            [](std::uint64_t length) { return std::string(length == 0 ? "it is empty" : ""); },
            error, &text_identity);
        if (!bytes) throw Failure{error};
        if (!output_file::protect_input(text_identity, options.read_with, error))
            throw Failure{error};
        reading_text = std::move(*bytes);
    }

    // Else the arrangement a sheet or text form was in; a syllable font has none.
    if (!named && from_syllables) throw not_a_font_name(options);
    const font_file::Arrangement arrangement = named ? *named : imported->font.arrangement;
    // As in export.
    const std::vector<std::size_t> sets = font_file::nonempty_leading_cells(imported->font);
    if (arrangement == font_file::Arrangement::compact && !sets.empty())
        drop_leading_cells(options, sets);

    // Every result is checked before any is written, and FONT is replaced
    // last: a refusal or failure before then leaves the old FONT whole.
    if (!output_file::check_result(options.output, output_file::Content::binary, error))
        throw Failure{error};
    if (diff) {
        if (!output_file::check_result(options.diff, output_file::Content::binary, error))
            throw Failure{error};
        if (output_file::same_result(options.diff, options.output))
            throw Failure{options.diff + " and " + options.output +
                          " are the same file; --diff and -o need two"};
    }
    // Minutes of reading, once the results are known to be writable.  On a
    // terminal, the fit without the reader is told first, and then how far
    // the reading has come.
    if (guided) {
        guided_fit::Settings settings;
        if (options.read_timeout) settings.timeout = std::chrono::seconds(*options.read_timeout);
        progress_line::Line line;
        if (!options.quiet && host::standard_error_is_terminal()) {
            host::write_standard_error("jamofont: the fit without the reader, before it reads:\n" +
                                       font_import::report(visible(options.font), *imported) +
                                       structure_lines(*imported));
            settings.progress = [&line](const guided_fit::Progress& progress) {
                line.show(progress_line::text_of(progress));
            };
        }
        const bool read = font_import::guide_by_reader(
            *imported, {reinterpret_cast<const char*>(reading_text.data()), reading_text.size()},
            visible(options.read_with), settings, error);
        line.clear();
        if (!read) throw Failure{error};
    }
    if (diff) {
        const std::vector<std::byte> picture =
            diff_picture::diff_png(*imported->syllables, imported->font);
        if (picture.empty()) {
            warn("every syllable of " + options.font + " is composed as it is drawn; no " +
                 options.diff + " to draw");
        } else {
            write_file(options.diff, picture);
            // Two names of one new file, which can't be told apart before it exists.
            output_file::protect_written(options.diff, options.diff);
        }
    }
    // The report comes once the new FONT is written and flushed, before it
    // takes the old one's place: the move is the last step that can fail,
    // and a report that can't be written leaves the old FONT as it was.
    // Beside a font or a picture on standard output, it goes to standard error.
    const auto write_report = [&](std::string& message) {
        if (!from_syllables || options.quiet) return true;
        const std::string report =
            font_import::report(visible(options.font), *imported) + structure_lines(*imported);
        if (options.output == output_file::standard_output_name ||
            options.diff == output_file::standard_output_name) {
            if (host::write_standard_error(report)) return true;
            message = "can't write the report to standard error";
            return false;
        }
        if (host::write_standard_output(report)) return true;
        message = "can't write to standard output";
        return false;
    };
    if (!output_file::write_result(options.output, output_file::Content::binary,
                                   font_file::arrangement_bytes(imported->font, arrangement),
                                   write_report, error))
        throw Failure{error};
}

void declare_import(CLI::App& command, Options& options)
{
    command
        .add_option("SOURCE", options.font,
                    "A BDF or .hex font with Hangul syllables, a PNG that sheet drew, or the "
                    "text form that export writes")
        ->required();
    command.add_option("-o,--output", options.output, "The font to write")
        ->type_name("FONT")
        ->required();
    add_format_option(command, options, "hfn (compact) or fnt (filled); default: FONT's extension",
                      "font format", "hfn or fnt", [](font_export::Format format) {
                          return format == font_export::Format::compact ||
                                 format == font_export::Format::filled;
                      });
    command
        .add_option("--diff", options.diff,
                    "Draw the syllables that differ most from the source, worst first")
        ->type_name("FILE.png");
    command
        .add_option("--read-with", options.read_with,
                    "Fit again as Tesseract reads TEXT (Korean, UTF-8) set in the fits, keep "
                    "the one it reads best, and redraw the cells it reads wrong")
        ->type_name("TEXT");
    command
        .add_option_function<std::string>(
            "--read-timeout",
            [&options](const std::string& value) { options.read_timeout = std::stol(value); },
            "End a reader that takes longer than SECONDS over its share of a batch of "
            "lines (1 to 86400; 300 if not given)")
        ->type_name("SECONDS")
        ->check(CLI::Validator(
            [](std::string& value) {
                const bool whole = !value.empty() && value.size() <= 5 &&
                                   value.find_first_not_of("0123456789") == std::string::npos;
                const long seconds = whole ? std::stol(value) : 0;
                return seconds >= 1 && seconds <= 86400
                           ? std::string()
                           : value + " is not a whole number of seconds from 1 to 86400";
            },
            "", "seconds"));
    command.add_flag("-q,--quiet", options.quiet,
                     "Write no report of the fit and no progress (warnings and errors are still "
                     "told)");
    command.add_flag("--force", options.force,
                     "Make a compact font of a filled text form even though set-leading "
                     "cells that are not empty are lost");
}

}  // namespace

const Command import_command{
    "import",
    "jamofont import SOURCE -o FONT [--format hfn|fnt] [--diff FILE.png] [--read-with TEXT] "
    "[--force]",
    "Make FONT from SOURCE: the syllables of a BDF or GNU Unifont .hex font, taken apart into "
    "cells, or a sheet picture or text form, read back",
    declare_import, run_import};

}  // namespace cli
