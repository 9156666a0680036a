// sheet and text: a font's cells, or text composed with it, drawn in the
// terminal or as a PNG image.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/host.hpp"
#include "jamofont/cli/command.hpp"
#include "jamofont/cli/messages.hpp"
#include "jamofont/cli/steps.hpp"
#include "jamofont/model/composition.hpp"
#include "jamofont/pictures/drawing.hpp"

namespace cli {
namespace {

// The width to draw in: the terminal's, else COLUMNS, else 80.
std::size_t terminal_columns(const host::Terminal& terminal)
{
    // A width that the terminal reports wins, so COLUMNS counts only where there is none.
    if (terminal.columns > 0) return terminal.columns;
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(columns, &end, 10);
        // The whole value must be a number: an empty one fails the first test and "80x" the
        // second. strtoul wraps "-1" round to a huge value, which the upper limit then turns away.
        if (end != columns && *end == '\0' && value > 0 && value <= 100000) return value;
    }
    return 80;
}

// "always" holds even against NO_COLOR, which is asked only under "auto"; set but empty, it
// doesn't count. The option's check lets three words through, so what is neither "auto" nor
// "always" is "never".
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

// The one way out for both commands: a PNG file where -o is given, else characters on standard
// output. Each way measures the picture and refuses one too large before it renders.
void show(const Options& options, const drawing::Layout& layout)
{
    if (!options.output.empty()) {
        // Measured before anything is drawn, so that a picture too large
        // takes neither the time nor the memory.
        const drawing::PictureSize size = drawing::image_size(layout, options.scale);
        if (!drawing::image_fits(size))
            throw Failure{"the image would be " + size_text(size) + " pixels, more than the " +
                          std::to_string(drawing::max_image_pixels) +
                          " pixels (256 megapixels) drawn at most; try a smaller --scale"};
        const std::vector<std::byte> png =
            drawing::png_bytes(drawing::render_image(layout, options.scale));
        // An empty result means that encoding failed; stopping here keeps an empty file from being
        // written under the output's name.
        if (png.empty()) throw Failure{"can't encode the image for " + options.output};
        write_file(options.output, png);
        return;
    }
    // Asked only when drawing in the terminal, so neither COLUMNS nor NO_COLOR has any effect on
    // an image.
    const host::Terminal terminal = host::standard_output_terminal();
    const std::size_t columns = terminal_columns(terminal);
    // The size depends on the width as well as the layout, so render_terminal must be given the
    // same `columns` or the limit below would be checked against another picture.
    const drawing::PictureSize size = drawing::terminal_size(layout, columns);
    if (!drawing::terminal_fits(size))
        throw Failure{"the picture would be " + size_text(size) + " characters, more than the " +
                      std::to_string(drawing::max_terminal_characters) +
                      " drawn in the terminal at most; write an image with -o"};
    const std::string picture =
        drawing::render_terminal(layout, columns, use_colour(options.colour, terminal));
    if (!host::write_standard_output(picture)) throw Failure{"can't write to standard output"};
}

// Pictures are PNG images, and a font's or a text's extension on one is
// surely a slip, perhaps the font itself given twice.  Asked before the
// font is read, since it is a usage error.
void check_picture_output(const Options& options, std::string_view command)
{
    // Only extensions that export knows are refused, so "sheet a.hfn -o a.hfn" stops here. Any
    // other name passes and gets PNG data, whatever its extension.
    if (const std::optional<font_export::Format> format =
            font_export::format_named(extension_of(options.output)))
        throw UsageError{std::string(command) + " writes a PNG image, and " + options.output +
                         " is named as a ." + std::string(font_export::name_of(*format)) + " file"};
}

// Shared by sheet and text, so that an option added here reaches both. Each calls it after its own
// FONT and TEXT.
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
                // Leading zeros are skipped: "08" leaves "8", while "000" leaves nothing and so
                // ends as scale 0, which is refused.
                const std::size_t digits = value.find_first_not_of('0');
                const std::string_view number = digits == std::string::npos
                                                    ? std::string_view()
                                                    : std::string_view(value).substr(digits);
                // Two digits at most once the zeros are gone, which keeps stoi from overflowing:
                // "100" is turned away by its length, "-4" and "4x" by their characters.
                const bool whole = !value.empty() && number.size() <= 2 &&
                                   number.find_first_not_of("0123456789") == std::string::npos;
                const int scale = whole && !number.empty() ? std::stoi(std::string(number)) : 0;
                // Returned before `value` is rewritten, so the message quotes what the user typed.
                if (scale < 1 || scale > 32) return value + " is not a whole number from 1 to 32";
                // A transform may change the value, and the parser converts what is left here:
                // "08" becomes "8".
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
                // The match is exact, capitals included, and use_colour relies on it.
                return value == "auto" || value == "always" || value == "never"
                           ? std::string()
                           : value + " is not auto, always or never";
            },
            "", "colour"));
}

void declare_sheet(CLI::App& command, Options& options)
{
    command.add_option("FONT", options.font, std::string(font_help))->required();
    add_picture_options(command, options);
}

// The output's name is checked first, then the font is loaded, and its warning is told before the
// drawing starts.
void run_sheet(const Options& options)
{
    check_picture_output(options, "sheet");
    const font_file::Font font = load(options.font);
    warn_of_leading_cells(options, font);
    show(options, drawing::sheet_layout(font));
}

void declare_text(CLI::App& command, Options& options)
{
    // Positional arguments are filled in the order they are declared, so FONT has to come before
    // TEXT.
    command.add_option("FONT", options.font, std::string(font_help))->required();
    command
        .add_option("TEXT", options.text,
                    "UTF-8 text; a line feed starts a new line; after '--' when it begins "
                    "with '-'")
        ->required();
    add_picture_options(command, options);
}

void run_text(const Options& options)
{
    check_picture_output(options, "text");
    const font_file::Font font = load(options.font);
    warn_of_leading_cells(options, font);
    const composition::ComposedText text = composition::compose_text(font, options.text);
    // What could not be composed is told on standard error and the drawing still goes ahead, so
    // the warnings stay out of a picture sent to standard output.
    for (const std::string& warning : text.warnings) warn(warning + "; drawn as an empty cell");
    show(options, drawing::text_layout(text));
}

}  // namespace

const Command sheet_command{
    "sheet", "jamofont sheet FONT [-o FILE.png] [--scale N] [--color WHEN]",
    "Draw every cell of FONT, one row per set; a filled font's set-leading cells are shaded",
    declare_sheet, run_sheet};

const Command text_command{
    "text", "jamofont text FONT [-o FILE.png] [--scale N] [--color WHEN] [--] TEXT",
    "Draw TEXT with FONT, Hangul composed by the 8x4x4 rules", declare_text, run_text};

}  // namespace cli
