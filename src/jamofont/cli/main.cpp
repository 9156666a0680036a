// jamofont: shows an 8x4x4 Hangul font, composes text with it, exports it
// to the bitmap formats other programs read, and makes one from them.
//
// Each command is a straight run: load the font, draw or export it, then
// write the result safely or print it.  A failure is one message and
// status 1; a usage error is a message, the usage, and status 2.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/model/composition.hpp"
#include "jamofont/pictures/diff_picture.hpp"
#include "jamofont/pictures/drawing.hpp"
#include "jamofont/formats/font_export.hpp"
#include "jamofont/files/font_file.hpp"
#include "jamofont/import/font_import.hpp"
#include "common/host.hpp"
#include "common/visible_text.hpp"
#include "jamofont/files/output_file.hpp"
#include "version.hpp"  // generated

namespace {

constexpr std::string_view sheet_usage =
    "jamofont sheet FONT [-o FILE.png] [--scale N] [--color WHEN]";
constexpr std::string_view text_usage =
    "jamofont text FONT [-o FILE.png] [--scale N] [--color WHEN] [--] TEXT";
constexpr std::string_view export_usage =
    "jamofont export FONT -o FILE [--format F] [--arrangement A] [--force]";
constexpr std::string_view import_usage =
    "jamofont import SOURCE -o FONT [--format hfn|fnt] [--diff FILE.png] [--read-with TEXT] "
    "[--force]";

std::string usage_lines()
{
    return "Usage: " + std::string(sheet_usage) + "\n       " + std::string(text_usage) +
           "\n       " + std::string(export_usage) + "\n       " + std::string(import_usage) +
           "\n";
}

// The help shows the same usage as a usage error does.
class Formatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string) const override
    {
        if (app->get_name() == "sheet") return "Usage: " + std::string(sheet_usage) + "\n";
        if (app->get_name() == "text") return "Usage: " + std::string(text_usage) + "\n";
        if (app->get_name() == "export") return "Usage: " + std::string(export_usage) + "\n";
        if (app->get_name() == "import") return "Usage: " + std::string(import_usage) + "\n";
        return usage_lines();
    }
    // A positional's name says it all.
    std::string make_option_opts(const CLI::Option* option) const override
    {
        return option->get_positional() ? std::string() : CLI::Formatter::make_option_opts(option);
    }
};

// A command line that makes sense as far as the parser can tell, but not otherwise.
struct UsageError {
    std::string message;
};

// A run that was refused or failed, its message already made.
struct Failure {
    std::string message;
};

struct Options {
    std::string font;
    std::string text;
    std::string output;
    std::size_t scale = 4;
    std::string colour = "auto";
    std::optional<font_export::Format> format;
    std::optional<font_file::Arrangement> arrangement;  // of a C header
    bool force = false;
    std::string diff;
    std::string read_with;
};

// A message as the terminal may show it.  Its own words are plain; the
// names and arguments in it may hold anything, and their control and
// invisible characters, and bytes that are not UTF-8, are written as escapes.
std::string visible(std::string_view line)
{
    std::string shown(visible_text::max_escaped_size(line.size()), '\0');
    shown.resize(visible_text::escape_name(line, shown));
    return shown;
}

void say(std::string_view line)
{
    // A warning that could not be shown changes nothing about the run.
    // Without the heap where the line fits, so that running out of memory
    // can be told.
    std::array<char, host::max_text_size> text;
    if (visible_text::max_escaped_size(line.size()) >= text.size()) {
        host::write_standard_error(visible(line) + "\n");
        return;
    }
    const std::size_t length =
        visible_text::escape_name(line, std::span(text.data(), text.size() - 1));
    text[length] = '\n';
    host::write_standard_error(std::string_view(text.data(), length + 1));
}

// "FONT: the set-leading cells of sets 0, 3 are not empty", and the pronoun for them.
struct LeadingCells {
    std::string text;
    std::string_view pronoun;
};
LeadingCells leading_cells(const std::string& font, const std::vector<std::size_t>& sets)
{
    std::string list;
    for (const std::size_t set : sets) list += (list.empty() ? "" : ", ") + std::to_string(set);
    if (sets.size() == 1)
        return {font + ": the set-leading cell of set " + list + " is not empty", "it is"};
    return {font + ": the set-leading cells of sets " + list + " are not empty", "they are"};
}

// What a run may do to the font it reads.
enum class InPlace { refused, allowed };

font_file::Font load(const std::string& path, InPlace in_place = InPlace::refused)
{
    std::string error;
    host::FileIdentity identity;
    std::optional<font_file::Font> font = font_file::load_font(path, error, &identity);
    if (!font) throw Failure{error};
    // No picture or other format replaces its font; the font in its other
    // arrangement may, since it is read whole first.
    if (in_place == InPlace::refused) output_file::protect_input(identity, path);
    return *font;
}

void warn_of_leading_cells(const Options& options, const font_file::Font& font)
{
    const std::vector<std::size_t> sets = font_file::nonempty_leading_cells(font);
    if (sets.empty()) return;
    const LeadingCells cells = leading_cells(options.font, sets);
    say("jamofont: warning: " + cells.text + "; " + std::string(cells.pronoun) + " never drawn");
}

// A font bound for the compact arrangement, which has no room for the
// inked set-leading cells `sets`: refused unless --force, then dropped with
// a warning.
void drop_leading_cells(const Options& options, const std::vector<std::size_t>& sets)
{
    const std::string cells = leading_cells(options.font, sets).text;
    if (!options.force)
        throw Failure{"jamofont: " + cells + " and would be lost in " + options.output +
                      "; --force drops them"};
    say("jamofont: warning: " + cells + "; dropped from " + options.output);
}

void write_file(const std::string& path, std::span<const std::byte> bytes)
{
    std::string error;
    if (!output_file::write_result(path, output_file::Content::binary, bytes, error))
        throw Failure{error};
}

// The width to draw in: the terminal's, else COLUMNS, else 80.
std::size_t terminal_columns(const host::Terminal& terminal)
{
    if (terminal.columns > 0) return terminal.columns;
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(columns, &end, 10);
        if (end != columns && *end == '\0' && value > 0 && value <= 100000) return value;
    }
    return 80;
}

bool use_colour(const std::string& colour, const host::Terminal& terminal)
{
    if (colour != "auto") return colour == "always";
    const char* no_colour = std::getenv("NO_COLOR");
    return terminal.takes_colour && (no_colour == nullptr || *no_colour == '\0');
}

std::string size_text(drawing::PictureSize size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

void show(const Options& options, const drawing::Layout& layout)
{
    if (!options.output.empty()) {
        // Measured before anything is drawn, so that a picture too large
        // takes neither the time nor the memory.
        const drawing::PictureSize size = drawing::image_size(layout, options.scale);
        if (!drawing::image_fits(size))
            throw Failure{"jamofont: the image would be " + size_text(size) +
                          " pixels, more than the " + std::to_string(drawing::max_image_pixels) +
                          " pixels (256 megapixels) drawn at most; try a smaller --scale"};
        const std::vector<std::byte> png =
            drawing::png_bytes(drawing::render_image(layout, options.scale));
        if (png.empty()) throw Failure{"jamofont: can't encode the image for " + options.output};
        write_file(options.output, png);
        return;
    }
    const host::Terminal terminal = host::standard_output_terminal();
    const std::size_t columns = terminal_columns(terminal);
    const drawing::PictureSize size = drawing::terminal_size(layout, columns);
    if (!drawing::terminal_fits(size))
        throw Failure{"jamofont: the picture would be " + size_text(size) +
                      " characters, more than the " +
                      std::to_string(drawing::max_terminal_characters) +
                      " drawn in the terminal at most; write an image with -o"};
    const std::string picture =
        drawing::render_terminal(layout, columns, use_colour(options.colour, terminal));
    if (!host::write_standard_output(picture))
        throw Failure{"jamofont: can't write to standard output"};
}

std::string_view extension_of(std::string_view path);

// Pictures are PNG images, and a font's or a text's extension on one is
// surely a slip, perhaps the font itself given twice.  Asked before the
// font is read, since it is a usage error.
void check_picture_output(const Options& options, std::string_view command)
{
    if (const std::optional<font_export::Format> format =
            font_export::format_named(extension_of(options.output)))
        throw UsageError{std::string(command) + " writes a PNG image, and " + options.output +
                         " is named as a ." + std::string(font_export::name_of(*format)) +
                         " file"};
}

void run_sheet(const Options& options)
{
    check_picture_output(options, "sheet");
    const font_file::Font font = load(options.font);
    warn_of_leading_cells(options, font);
    show(options, drawing::sheet_layout(font));
}

void run_text(const Options& options)
{
    check_picture_output(options, "text");
    const font_file::Font font = load(options.font);
    warn_of_leading_cells(options, font);
    const composition::ComposedText text = composition::compose_text(font, options.text);
    for (const std::string& warning : text.warnings)
        say("jamofont: warning: " + warning + "; drawn as an empty cell");
    show(options, drawing::text_layout(text));
}

// The last component of a path.
std::string_view file_name_of(std::string_view path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The extension of the last component of a path, without its dot; empty
// when there is none (a leading dot starts a name, not an extension).
std::string_view extension_of(std::string_view path)
{
    // "x.bdf." is x.bdf where Windows says so.
    const std::string_view name = file_name_of(host::name_as_read(path));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

font_export::Format export_format(const Options& options)
{
    if (options.format) return *options.format;
    if (const std::optional<font_export::Format> format =
            font_export::format_named(extension_of(options.output)))
        return *format;
    throw UsageError{"can't tell the format of " + options.output +
                     " by its extension; name it with --format (bdf, hex, hfn, fnt, txt or h)"};
}

// The last component of a path without its extension.
std::string_view stem_of(std::string_view path)
{
    const std::string_view name = file_name_of(host::name_as_read(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// A word as a POSIX shell takes it back: quoted unless it is plain.
std::string shell_word(std::string_view word)
{
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789_-+=.,/:@%") == std::string_view::npos)
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What a C header tells of itself.  Written to standard output, its array
// is named after the font.
font_export::CHeader c_header_of(const Options& options, font_file::Arrangement arrangement)
{
    const bool to_output = options.output == output_file::standard_output_name;
    const std::string_view stem = stem_of(to_output ? options.font : options.output);
    std::string command = "jamofont export " + shell_word(options.font) + " -o " +
                          shell_word(options.output);
    if (options.format) command += " --format h";
    if (options.arrangement)
        command += arrangement == font_file::Arrangement::compact ? " --arrangement compact"
                                                                  : " --arrangement filled";
    if (options.force) command += " --force";
    const std::string array_name = font_export::c_name(stem);
    return {to_output ? array_name + ".h" : std::string(file_name_of(options.output)), array_name,
            std::string(file_name_of(options.font)), command, arrangement};
}

void run_export(const Options& options)
{
    // Asked before the font is read, since it is a usage error.
    const font_export::Format format = export_format(options);
    const bool c_header = format == font_export::Format::c_header;
    if (options.arrangement && !c_header)
        throw UsageError{"--arrangement is for a C header (.h); " + options.output +
                         " is a ." + std::string(font_export::name_of(format)) + " file"};
    // A C header is filled unless told: the drivers read that arrangement.
    const font_file::Arrangement header_arrangement =
        options.arrangement.value_or(font_file::Arrangement::filled);
    const bool arrangement =
        format == font_export::Format::compact || format == font_export::Format::filled;
    const bool to_compact = format == font_export::Format::compact ||
                            (c_header && header_arrangement == font_file::Arrangement::compact);
    const font_file::Font font =
        load(options.font, arrangement ? InPlace::allowed : InPlace::refused);
    const std::vector<std::size_t> sets = font_file::nonempty_leading_cells(font);

    if (!sets.empty()) {
        if (to_compact)
            drop_leading_cells(options, sets);
        else
            warn_of_leading_cells(options, font);
    }
    // In pieces, as they are made: a whole BDF would be 1.9 MB of fresh memory.
    std::string error;
    if (!output_file::write_result(
            options.output, arrangement ? output_file::Content::binary : output_file::Content::text,
            [&](const output_file::PieceSink& write) {
                return c_header ? font_export::write_c_header(
                                      font, c_header_of(options, header_arrangement), write)
                                : font_export::write_font(font, format, write);
            },
            error))
        throw Failure{error};
}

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
            throw UsageError{"--diff draws a PNG image, and " + options.diff +
                             " is named as a ." + std::string(font_export::name_of(*format)) +
                             " file"};
    }

    std::string error;
    host::FileIdentity identity;
    std::optional<font_import::Import> imported =
        font_import::import_font(options.font, error, identity);
    if (!imported) throw Failure{error};
    output_file::protect_input(identity, options.font);
    const bool from_syllables = imported->syllables.has_value();
    if (diff && !from_syllables)
        throw UsageError{"--diff compares a BDF or .hex font's syllables with the font made "
                         "from them; " + options.font + " is a sheet or the text form"};
    const bool guided = !options.read_with.empty();
    if (guided && !from_syllables)
        throw UsageError{"--read-with chooses among fits of a BDF or .hex font's syllables; " +
                         options.font + " is a sheet or the text form"};
    std::vector<std::byte> reading_text;
    if (guided) {
        host::FileIdentity text_identity;
        std::optional<std::vector<std::byte>> bytes = font_file::read_file(
            options.read_with, [](std::uint64_t) { return std::string(); }, error,
            &text_identity);
        if (!bytes) throw Failure{error};
        output_file::protect_input(text_identity, options.read_with);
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
            throw Failure{"jamofont: " + options.diff + " and " + options.output +
                          " are the same file; --diff and -o need two"};
    }
    // Minutes of reading, once the results are known to be writable.
    if (guided &&
        !font_import::guide_by_reader(
            *imported,
            {reinterpret_cast<const char*>(reading_text.data()), reading_text.size()},
            visible(options.read_with), error))
        throw Failure{error};
    if (diff) {
        const std::vector<std::byte> picture =
            diff_picture::diff_png(*imported->syllables, imported->font);
        if (picture.empty()) {
            say("jamofont: warning: every syllable of " + options.font +
                " is composed as it is drawn; no " + options.diff + " to draw");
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
        if (!from_syllables) return true;
        const std::string report = font_import::report(visible(options.font), *imported);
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

// --format: one of the formats `takes` accepts, refused as an unknown `kind`
// with the `accepted` list.
void add_format_option(CLI::App& command, Options& options, const std::string& help,
                       const std::string& kind, const std::string& accepted,
                       bool (*takes)(font_export::Format))
{
    command
        .add_option_function<std::string>(
            "--format",
            [&options](const std::string& name) { options.format = font_export::format_named(name); },
            help)
        ->type_name("F")
        ->check(CLI::Validator(
            [kind, accepted, takes](std::string& name) {
                const std::optional<font_export::Format> format = font_export::format_named(name);
                return format && takes(*format)
                           ? std::string()
                           : "unknown " + kind + " " + name + " (" + accepted + ")";
            },
            "", kind));
}

constexpr std::string_view font_help = "A font, compact (11,008 bytes) or filled (11,520)";

void add_picture_options(CLI::App& command, Options& options)
{
    command.add_option("-o,--output", options.output, "Write a PNG image, not to the terminal")
        ->type_name("FILE.png");
    command
        .add_option("--scale", options.scale,
                    "Image pixels to a font pixel, across and down: 1 to 32, 4 if not given")
        ->type_name("N")
        // Decimal, leading zeros and all: the parser itself would take "08" for octal.
        ->transform(CLI::Validator(
            [](std::string& value) {
                const std::size_t digits = value.find_first_not_of('0');
                const std::string_view number =
                    digits == std::string::npos ? std::string_view()
                                                : std::string_view(value).substr(digits);
                const bool whole = !value.empty() && number.size() <= 2 &&
                                   number.find_first_not_of("0123456789") == std::string::npos;
                const int scale = whole && !number.empty() ? std::stoi(std::string(number)) : 0;
                if (scale < 1 || scale > 32) return value + " is not a whole number from 1 to 32";
                value = std::to_string(scale);
                return std::string();
            },
            "", "scale"));
    command
        .add_option("--color", options.colour,
                    "Colour in the terminal: auto (where it takes colour; the default), always "
                    "or never")
        ->type_name("WHEN")
        ->check(CLI::Validator(
            [](std::string& value) {
                return value == "auto" || value == "always" || value == "never"
                           ? std::string()
                           : value + " is not auto, always or never";
            },
            "", "colour"));
}

// An option given more than once: the parser would take the last, but
// the user surely meant only one of them.
void refuse_repeated_options(const CLI::App& command)
{
    for (const CLI::Option* option : command.get_options()) {
        if (option->count() < 2) continue;
        throw UsageError{option->get_name() + " is given " +
                         (option->count() == 2 ? std::string("twice")
                                               : std::to_string(option->count()) + " times")};
    }
}

// How many single edits (insertions, deletions, substitutions and swaps of
// neighbours) make one word the other.
std::size_t edit_distance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The names an option goes by: "-o", "--output".
std::vector<std::string> option_names(const CLI::Option& option)
{
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
    return names;
}

// The arguments the parser took for no option and no positional of
// `command`, in the order given, told as a usage error.  An unknown option
// is told first, with the option meant where it is close, or the command
// that has it.
void refuse_extras(const CLI::App& app, const CLI::App& command)
{
    // An option of the command at hand, or of the command that was given,
    // stands among the extras where only arguments could be: after "--",
    // or past the last positional.
    const auto of_a_parsed_command = [&](const std::string& word) {
        const std::string_view name = std::string_view(word).substr(0, word.find('='));
        for (const CLI::App* parsed : app.get_subcommands())
            for (const CLI::Option* option : parsed->get_options())
                for (const std::string& option_name : option_names(*option))
                    if (option_name == name) return true;
        return false;
    };
    std::vector<std::string> extras;
    bool marked = false;
    std::optional<std::string> unknown;
    for (const std::string& word : command.remaining()) {
        // After "--" every word is an argument, even one that looks like an option.
        if (word == "--" && !marked) {
            marked = true;
            continue;
        }
        if (!marked && !unknown && word.size() > 1 && word[0] == '-' &&
            !of_a_parsed_command(word))
            unknown = word;
        extras.push_back(word);
    }
    if (extras.empty()) return;
    if (!unknown) {
        if (&command == &app && app.get_subcommands().empty())
            throw UsageError{"unknown command " + extras.front() + " (sheet, text, export or import)"};
        std::string list;
        for (const std::string& word : extras) list += (list.empty() ? "" : " ") + word;
        throw UsageError{(extras.size() > 1 ? "the following arguments were not expected: "
                                            : "the following argument was not expected: ") +
                         list + (marked ? "; options go before '--'" : "")};
    }
    const std::string_view name = std::string_view(*unknown).substr(0, unknown->find('='));
    std::string closest;
    std::size_t distance = 3;  // a suggestion is at most two edits away
    for (const CLI::Option* option : command.get_options())
        for (const std::string& known : option_names(*option))
            if (known.size() > 2 && edit_distance(name, known) < distance) {
                distance = edit_distance(name, known);
                closest = known;
            }
    if (!closest.empty())
        throw UsageError{"unknown option " + std::string(name) + "; did you mean " + closest +
                         "?"};
    std::vector<std::string> owners;
    for (const CLI::App* other : app.get_subcommands({}))
        for (const CLI::Option* option : other->get_options())
            if (other != &command && std::ranges::count(option_names(*option), name) > 0)
                owners.push_back(other->get_name());
    if (!owners.empty()) {
        std::string list = owners.front();
        for (std::size_t i = 1; i < owners.size(); ++i)
            list += (i + 1 < owners.size() ? ", " : " and ") + owners[i];
        throw UsageError{std::string(name) + " is an option of " + list + ", not of " +
                         (&command == &app ? std::string("jamofont") : command.get_name())};
    }
    if (command.get_name() == "text")
        throw UsageError{"unknown option " + std::string(name) +
                         "; a TEXT that begins with '-' goes after '--'"};
    throw UsageError{"unknown option " + std::string(name)};
}

// Refused before parsing: "-o=x.bdf" would be the option -o with the value
// "=x.bdf", a file no one meant to make.  "--output=x.bdf" is fine.
void refuse_short_option_with_equals(const std::vector<const CLI::App*>& commands, int argc,
                                     char** argv)
{
    const auto takes_a_value = [&](char letter) {
        for (const CLI::App* command : commands)
            for (const CLI::Option* option : command->get_options())
                if (option->get_items_expected_max() > 0 &&
                    std::ranges::count(option->get_snames(), std::string(1, letter)) > 0)
                    return true;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") return;
        if (word.size() > 2 && word[0] == '-' && word[1] != '-' && word[2] == '=' &&
            takes_a_value(word[1]))
            throw UsageError{std::string(word) + ": a short option takes its value without '=' (" +
                             std::string(word.substr(0, 2)) + " " + std::string(word.substr(3)) +
                             ")"};
    }
}

// Refused before parsing: the parser would take "--output=" with nothing
// after the '=' as the option alone, and the next word as its value.
void refuse_empty_long_values(const std::vector<const CLI::App*>& commands, int argc,
                              char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") return;
        if (!word.starts_with("--") || !word.ends_with('=') || word.find('=') != word.size() - 1)
            continue;
        const std::string name(word.substr(2, word.size() - 3));
        for (const CLI::App* command : commands)
            for (const CLI::Option* option : command->get_options())
                if (option->get_items_expected_max() > 0 &&
                    std::ranges::count(option->get_lnames(), name) > 0)
                    throw UsageError{"--" + name +
                                     (name == "output" || name == "diff" ? " needs a file name"
                                                                         : " needs a value") +
                                     ", not an empty one"};
    }
}

// The parser's messages begin a sentence; here they follow "jamofont: ".
std::string parser_message(std::string message)
{
    if (message.size() > 1 && message[0] >= 'A' && message[0] <= 'Z' && message[1] >= 'a' &&
        message[1] <= 'z')
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    return message;
}

// Help and the version go to standard output, which must take them.
void print(std::string_view text)
{
    if (!host::write_standard_output(text))
        throw Failure{"jamofont: can't write to standard output"};
}

// Throws a UsageError or a Failure, or what the parser and the heap throw.
int parse_and_run(int argc, char** argv)
{
    CLI::App app("Show an 8x4x4 Hangul bitmap font, compose Hangul text with it, export it to "
                 "the formats other programs read, and make one from them.",
                 "jamofont");
    const auto formatter = std::make_shared<Formatter>();
    formatter->label("Positionals", "Arguments");
    app.formatter(formatter);
    // "/name" is a path on every host, never an option.
    app.allow_windows_style_options(false);
    app.require_subcommand(0, 1);
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", "jamofont " + std::string(version::project_version),
                         "Print the version and exit");
    // Told here, in order and in words of this program's own: see refuse_extras.
    app.allow_extras();
    // Told here too: see refuse_repeated_options.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    Options options;
    // The commands take their group from here as they are added.
    app.group("Commands");
    CLI::App& sheet =
        *app.add_subcommand("sheet", "Draw every cell of FONT, one row per set; a filled "
                                     "font's set-leading cells are shaded");
    sheet.add_option("FONT", options.font, std::string(font_help))->required();
    add_picture_options(sheet, options);

    CLI::App& text = *app.add_subcommand(
        "text", "Draw TEXT with FONT, Hangul composed by the 8x4x4 rules");
    text.add_option("FONT", options.font, std::string(font_help))->required();
    text.add_option("TEXT", options.text,
                    "UTF-8 text; a line feed starts a new line; after '--' when it begins "
                    "with '-'")
        ->required();
    add_picture_options(text, options);

    CLI::App& export_command = *app.add_subcommand(
        "export", "Write FONT as BDF, GNU Unifont .hex, the text form, either arrangement, or "
                  "a C header");
    export_command.add_option("FONT", options.font, std::string(font_help))->required();
    export_command.add_option("-o,--output", options.output, "The file to write")
        ->type_name("FILE")
        ->required();
    add_format_option(export_command, options,
                      "bdf, hex, hfn (compact), fnt (filled), txt (text) or h (C header); "
                      "default: FILE's extension",
                      "format", "bdf, hex, hfn, fnt, txt or h",
                      [](font_export::Format) { return true; });
    export_command
        .add_option_function<std::string>(
            "--arrangement",
            [&options](const std::string& name) {
                options.arrangement = name == "compact" ? font_file::Arrangement::compact
                                                        : font_file::Arrangement::filled;
            },
            "The arrangement of a C header's font: filled (the default) or compact")
        ->type_name("A")
        ->check(CLI::Validator(
            [](std::string& name) {
                return name == "compact" || name == "filled"
                           ? std::string()
                           : "unknown arrangement " + name + " (compact or filled)";
            },
            "", "arrangement"));
    export_command.add_flag("--force", options.force,
                            "Export a filled font to compact (or a compact C header) even "
                            "though set-leading cells that are not empty are lost");

    CLI::App& import_command = *app.add_subcommand(
        "import", "Make FONT from SOURCE: the syllables of a BDF or GNU Unifont .hex font, "
                  "taken apart into cells, or a sheet picture or text form, read back");
    import_command
        .add_option("SOURCE", options.font,
                    "A BDF or .hex font with Hangul syllables, a PNG that sheet drew, or the "
                    "text form that export writes")
        ->required();
    import_command.add_option("-o,--output", options.output, "The font to write")
        ->type_name("FONT")
        ->required();
    add_format_option(import_command, options,
                      "hfn (compact) or fnt (filled); default: FONT's extension", "font format",
                      "hfn or fnt", [](font_export::Format format) {
                          return format == font_export::Format::compact ||
                                 format == font_export::Format::filled;
                      });
    import_command
        .add_option("--diff", options.diff,
                    "Draw the syllables that differ most from the source, worst first")
        ->type_name("FILE.png");
    import_command
        .add_option("--read-with", options.read_with,
                    "Fit again as Tesseract reads TEXT (Korean, UTF-8) set in the fits, keep "
                    "the one it reads best, and redraw the cells it reads wrong")
        ->type_name("TEXT");
    import_command.add_flag("--force", options.force,
                            "Make a compact font of a filled text form even though set-leading "
                            "cells that are not empty are lost");

    // Only the overall help; each command's is its own.
    app.footer("Without -o, sheet and text draw in the terminal. 'jamofont COMMAND --help' "
               "tells more of each; the manual is jamofont(1).");

    // Such an argument stands for text that was never typed.
    if (!host::arguments_are_unicode())
        throw UsageError{"an argument is not valid Unicode (an unpaired surrogate)"};
    // The program and each of its commands.
    std::vector<const CLI::App*> commands = {&app};
    for (const CLI::App* command : app.get_subcommands({})) commands.push_back(command);
    refuse_short_option_with_equals(commands, argc, argv);
    refuse_empty_long_values(commands, argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::string help = app.help();
        if (!help.ends_with('\n')) help += '\n';
        print(help);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        print(std::string(version.what()) + "\n");
        return 0;
    } catch (const CLI::ParseError& error) {
        // An unknown option is the likelier cause of a missing argument.
        for (const CLI::App* command : commands) refuse_extras(app, *command);
        throw UsageError{parser_message(error.what())};
    }
    for (const CLI::App* command : commands) {
        refuse_extras(app, *command);
        refuse_repeated_options(*command);
    }
    // (Not get_option_no_throw, which cannot tell the heap running out.)
    for (const CLI::App* command : commands)
        for (const CLI::Option* option : command->get_options())
            for (const auto& [name, value] : {std::pair{"output", &options.output},
                                              std::pair{"diff", &options.diff}})
                if (std::ranges::count(option->get_lnames(), name) > 0 && option->count() > 0 &&
                    value->empty())
                    throw UsageError{"--" + std::string(name) +
                                     " needs a file name, not an empty one"};
    if (sheet.parsed())
        run_sheet(options);
    else if (text.parsed())
        run_text(options);
    else if (export_command.parsed())
        run_export(options);
    else if (import_command.parsed())
        run_import(options);
    else
        throw UsageError{"a command is needed: sheet, text, export or import"};
    return 0;
}

// Setting the parser up takes memory too, so it is inside the handlers.
int run(int argc, char** argv)
{
    try {
        return parse_and_run(argc, argv);
    } catch (const UsageError& error) {
        host::write_standard_error("jamofont: " + visible(error.message) + "\n" + usage_lines());
        return 2;
    } catch (const Failure& failure) {
        say(failure.message);
    } catch (const std::bad_alloc&) {
        say("jamofont: out of memory");
    } catch (const std::exception& error) {
        say(std::string("jamofont: ") + error.what());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    host::start_process(argc, argv, host::ArgumentPatterns::literal);
    return run(argc, argv);
}
