// jamofont: shows an 8x4x4 Hangul font, composes text with it, and exports
// it to the bitmap formats other programs read.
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

#include "jamofont/composition.hpp"
#include "jamofont/drawing.hpp"
#include "jamofont/font_export.hpp"
#include "jamofont/font_file.hpp"
#include "common/host.hpp"
#include "jamofont/output_file.hpp"
#include "version.hpp"  // generated

namespace {

constexpr std::string_view sheet_usage =
    "jamofont sheet FONT [-o FILE.png] [--scale N] [--color WHEN]";
constexpr std::string_view text_usage =
    "jamofont text FONT TEXT [-o FILE.png] [--scale N] [--color WHEN]";
constexpr std::string_view export_usage = "jamofont export FONT -o FILE [--format F] [--force]";

std::string usage_lines()
{
    return "Usage: " + std::string(sheet_usage) + "\n       " + std::string(text_usage) +
           "\n       " + std::string(export_usage) + "\n";
}

// The help shows the same usage as a usage error does.
class Formatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string) const override
    {
        if (app->get_name() == "sheet") return "Usage: " + std::string(sheet_usage) + "\n";
        if (app->get_name() == "text") return "Usage: " + std::string(text_usage) + "\n";
        if (app->get_name() == "export") return "Usage: " + std::string(export_usage) + "\n";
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
    bool force = false;
};

void say(std::string_view line)
{
    // A warning that could not be shown changes nothing about the run.
    // Without the heap where the line fits, so that running out of memory
    // can be told.
    std::array<char, host::max_text_size> text;
    if (line.size() >= text.size()) {
        host::write_standard_error(std::string(line) + "\n");
        return;
    }
    std::copy(line.begin(), line.end(), text.begin());
    text[line.size()] = '\n';
    host::write_standard_error(std::string_view(text.data(), line.size() + 1));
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

font_file::Font load(const std::string& path)
{
    std::string error;
    host::FileIdentity identity;
    std::optional<font_file::Font> font = font_file::load_font(path, error, &identity);
    if (!font) throw Failure{error};
    output_file::protect_input(identity, path);  // no result replaces its font
    return *font;
}

void warn_of_leading_cells(const Options& options, const font_file::Font& font)
{
    const std::vector<std::size_t> sets = font_file::nonempty_leading_cells(font);
    if (sets.empty()) return;
    const LeadingCells cells = leading_cells(options.font, sets);
    say("jamofont: warning: " + cells.text + "; " + std::string(cells.pronoun) + " never drawn");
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

void show(const Options& options, const drawing::Layout& layout)
{
    if (!options.output.empty()) {
        const std::vector<std::byte> png =
            drawing::png_bytes(drawing::render_image(layout, options.scale));
        if (png.empty()) throw Failure{"jamofont: can't encode the image for " + options.output};
        write_file(options.output, png);
        return;
    }
    const host::Terminal terminal = host::standard_output_terminal();
    const std::string picture = drawing::render_terminal(
        layout, terminal_columns(terminal), use_colour(options.colour, terminal));
    if (!host::write_standard_output(picture))
        throw Failure{"jamofont: can't write to standard output"};
}

void run_sheet(const Options& options)
{
    const font_file::Font font = load(options.font);
    warn_of_leading_cells(options, font);
    show(options, drawing::sheet_layout(font));
}

void run_text(const Options& options)
{
    const font_file::Font font = load(options.font);
    warn_of_leading_cells(options, font);
    const composition::ComposedText text = composition::compose_text(font, options.text);
    for (const std::string& warning : text.warnings)
        say("jamofont: warning: " + warning + "; drawn as an empty cell");
    show(options, drawing::text_layout(text));
}

// The extension of the last component of a path, without its dot; empty
// when there is none (a leading dot starts a name, not an extension).
std::string_view extension_of(std::string_view path)
{
    path = host::name_as_read(path);  // "x.bdf." is x.bdf where Windows says so
    const std::size_t separator = path.find_last_of("/\\");
    const std::string_view name =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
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
                     " by its extension; name it with --format (bdf, hex, hfn or fnt)"};
}

void run_export(const Options& options)
{
    // Asked before the font is read, since it is a usage error.
    const font_export::Format format = export_format(options);
    const font_file::Font font = load(options.font);
    const std::vector<std::size_t> sets = font_file::nonempty_leading_cells(font);

    // The compact arrangement has no room for those cells.
    if (format == font_export::Format::compact && !sets.empty() && !options.force)
        throw Failure{"jamofont: " + leading_cells(options.font, sets).text +
                      " and would be lost in " + options.output + "; --force drops them"};
    if (!sets.empty()) {
        if (format == font_export::Format::compact)
            say("jamofont: warning: " + leading_cells(options.font, sets).text +
                "; dropped from " + options.output);
        else
            warn_of_leading_cells(options, font);
    }
    // In pieces, as they are made: a whole BDF would be 1.9 MB of fresh memory.
    std::string error;
    const bool text = format == font_export::Format::bdf || format == font_export::Format::hex;
    if (!output_file::write_result(
            options.output, text ? output_file::Content::text : output_file::Content::binary,
            [&](const output_file::PieceSink& write) {
                return font_export::write_font(font, format, write);
            },
            error))
        throw Failure{error};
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
        ->check(CLI::Validator(
            [](std::string& value) {
                const bool whole = !value.empty() && value.size() <= 2 &&
                                   value.find_first_not_of("0123456789") == std::string::npos;
                const int scale = whole ? std::stoi(value) : 0;
                return scale >= 1 && scale <= 32 ? std::string()
                                                 : value + " is not a whole number from 1 to 32";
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

// The parser's messages begin a sentence; here they follow "jamofont: ".
std::string parser_message(std::string message)
{
    if (message.size() > 1 && message[0] >= 'A' && message[0] <= 'Z' && message[1] >= 'a' &&
        message[1] <= 'z')
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    return message;
}

// Throws a UsageError or a Failure, or what the parser and the heap throw.
int parse_and_run(int argc, char** argv)
{
    CLI::App app("Show an 8x4x4 Hangul bitmap font, compose Hangul text with it, and export "
                 "it to the formats other programs read.",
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
    text.add_option("TEXT", options.text, "UTF-8 text; a line feed starts a new line")
        ->required();
    add_picture_options(text, options);

    CLI::App& export_command = *app.add_subcommand(
        "export", "Write FONT as BDF, GNU Unifont .hex, or either arrangement");
    export_command.add_option("FONT", options.font, std::string(font_help))->required();
    export_command.add_option("-o,--output", options.output, "The file to write")
        ->type_name("FILE")
        ->required();
    export_command
        .add_option_function<std::string>(
            "--format",
            [&options](const std::string& name) { options.format = font_export::format_named(name); },
            "bdf, hex, hfn (compact) or fnt (filled); default: FILE's extension")
        ->type_name("F")
        ->check(CLI::Validator(
            [](std::string& name) {
                return font_export::format_named(name)
                           ? std::string()
                           : "unknown format " + name + " (bdf, hex, hfn or fnt)";
            },
            "", "format"));
    export_command.add_flag("--force", options.force,
                            "Export a filled font to compact even though set-leading cells "
                            "that are not empty are lost");

    // Only the overall help; each command's is its own.
    app.footer("Without -o, sheet and text draw in the terminal. 'jamofont COMMAND --help' "
               "tells more of each; the manual is jamofont(1).");

    // Such an argument stands for text that was never typed.
    if (!host::arguments_are_unicode())
        throw UsageError{"an argument is not valid Unicode (an unpaired surrogate)"};
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::string help = app.help();
        if (!help.ends_with('\n')) help += '\n';
        return host::write_standard_output(help) ? 0 : 1;
    } catch (const CLI::CallForVersion& version) {
        return host::write_standard_output(std::string(version.what()) + "\n") ? 0 : 1;
    } catch (const CLI::ParseError& error) {
        throw UsageError{parser_message(error.what())};
    }
    if (sheet.parsed())
        run_sheet(options);
    else if (text.parsed())
        run_text(options);
    else if (export_command.parsed())
        run_export(options);
    else
        throw UsageError{"a command is needed: sheet, text or export"};
    return 0;
}

// Setting the parser up takes memory too, so it is inside the handlers.
int run(int argc, char** argv)
{
    try {
        return parse_and_run(argc, argv);
    } catch (const UsageError& error) {
        host::write_standard_error("jamofont: " + error.message + "\n" + usage_lines());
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
