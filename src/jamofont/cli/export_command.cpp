// export: a font written as BDF, .hex, the text form, either arrangement,
// a C header, TrueType or WOFF2.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "jamofont/cli/command.hpp"
#include "jamofont/cli/messages.hpp"
#include "jamofont/cli/steps.hpp"
#include "jamofont/files/output_file.hpp"
#include "jamofont/formats/latin_font.hpp"
#include "jamofont/files/shell_word.hpp"

namespace cli {
namespace {

// An explicit --format wins over the extension, so a file may carry any name. Neither giving a
// format is a usage error and not a fallback to some default.
font_export::Format export_format(const Options& options)
{
    if (options.format) return *options.format;
    if (const std::optional<font_export::Format> format =
            font_export::format_named(extension_of(options.output)))
        return *format;
    throw UsageError{"can't tell the format of " + options.output +
                     " by its extension; name it with --format (bdf, hex, hfn, fnt, txt, h, ttf "
                     "or woff2)"};
}

// What a C header tells of itself.  Written to standard output, its array
// is named after the font.
font_export::CHeader c_header_of(const Options& options, font_file::Arrangement arrangement)
{
    // Standard output has no file name to take a stem from, so everything below that names the
    // header falls back to the font's own name.
    const bool to_output = options.output == output_file::standard_output_name;
    const std::string_view stem = stem_of(to_output ? options.font : options.output);
    // Rebuilds the command line that makes this header, with both paths quoted as shell words.
    // --latin and --include have no place in it, since run_export has already refused them for a C
    // header.
    std::string command = "jamofont export " + shell_word::quoted(options.font) + " -o " +
                          shell_word::quoted(options.output);
    // The literal h is right because this runs for the C header format only. Without --format, the
    // extension in -o already says it.
    if (options.format) command += " --format h";
    // Tests the option, not the parameter: the parameter is filled by default, and a default the
    // user never typed stays out of the command.
    if (options.arrangement)
        command += arrangement == font_file::Arrangement::compact ? " --arrangement compact"
                                                                  : " --arrangement filled";
    if (options.declare) command += " --declare";
    if (options.force) command += " --force";
    // No name comes back for a stem that would clash with the names jamo_compose.h takes, and the
    // run ends here, before the font is read.
    const std::optional<std::string> array_name = font_export::c_name(stem);
    if (!array_name)
        throw UsageError{"a C header's array is named after " +
                         std::string(to_output ? "the font, " : "its file, ") +
                         std::string(file_name_of(to_output ? options.font : options.output)) +
                         ", and jamo_compose.h takes jamo and the names that begin with jamo_, "
                         "in any case"};
    return {to_output ? *array_name + ".h" : std::string(file_name_of(options.output)),
            *array_name,
            std::string(file_name_of(options.font)),
            command,
            arrangement,
            options.declare};
}

// What a TrueType or WOFF2 font says of itself: its family, and the date
// SOURCE_DATE_EPOCH gives.
truetype_export::Naming truetype_naming(const std::string& family)
{
    // The date stays 0 where SOURCE_DATE_EPOCH is unset; the clock is not read here, so the date
    // does not change from run to run.
    truetype_export::Naming naming{family, 0};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        // A value that is set but can't be read as a date ends the run. Falling back to 0 would
        // hide the mistake in the finished font.
        const std::optional<std::int64_t> date = truetype_export::source_date(epoch);
        if (!date)
            throw Failure{"SOURCE_DATE_EPOCH is " + std::string(epoch) +
                          ", not a number of seconds since 1970"};
        naming.date = *date;
    }
    return naming;
}

// The glyphs of a --latin font; its ASCII that it lacks, told.
std::vector<latin_font::Glyph> latin_glyphs(const std::string& path,
                                            const std::vector<latin_font::Range>& included)
{
    // No 16-pixel font comes near: Unifont's .hex of all of Unicode is 10 MB.
    constexpr std::uint64_t most = 256 * 1024 * 1024;
    std::string error;
    const std::optional<std::vector<std::byte>> bytes = font_file::read_file(
        path,
        [](std::uint64_t length) {
            // The reader asks this with the file's length; an empty answer accepts it, and any
            // other text is the reason for refusal. Exactly 268435456 bytes still pass, one more
            // does not.
            return length <= most
                       ? std::string()
                       : "too large for a BDF or .hex font: " + std::to_string(length) + " bytes";
        },
        error);
    if (!bytes) throw Failure{error};
    // A view of the bytes just read, not a copy, so `bytes` has to stay alive until
    // latin_font::read returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::size_t missing = 0;
    std::optional<std::vector<latin_font::Glyph>> glyphs =
        latin_font::read(text, path, included, missing, error);
    if (!glyphs) throw Failure{error};
    // A gap in the ASCII is only warned of, and the export goes on: with three characters lacking,
    // the line ends "3 of U+0020-U+007E are not in it, and left out".
    if (missing > 0)
        warn(path + ": " + std::to_string(missing) + " of U+0020-U+007E " +
             (missing == 1 ? "is" : "are") + " not in it, and left out");
    // The vector sits inside an optional, which return would not move from by itself; without the
    // move, all the glyphs would be copied.
    return std::move(*glyphs);
}

// Binds each option to its field of `options`, which must therefore outlive the parse. Only single
// values are checked here; which options go together depends on the format, and run_export checks
// that.
void declare_export(CLI::App& command, Options& options)
{
    command.add_option("FONT", options.font, std::string(font_help))->required();
    command.add_option("-o,--output", options.output, "The file to write")
        ->type_name("FILE")
        ->required();
    // The last argument says which formats this command takes. Export takes them all, where import
    // passes a test for compact and filled alone.
    add_format_option(command, options,
                      "bdf, hex, hfn (compact), fnt (filled), txt (text), h (C header), ttf "
                      "(TrueType) or woff2 (WOFF2); default: FILE's extension",
                      "format", "bdf, hex, hfn, fnt, txt, h, ttf or woff2",
                      [](font_export::Format) { return true; });
    command
        .add_option("--family", options.family,
                    "The font's family, which font lists show (BDF, TrueType, WOFF2); default: "
                    "FILE's stem")
        ->type_name("NAME");
    command
        .add_option_function<std::string>(
            "--arrangement",
            [&options](const std::string& name) {
                // CLI11 runs the check below before this callback, so a name that isn't "compact"
                // can only be "filled" here. A third arrangement needs both places changed.
                options.arrangement = name == "compact" ? font_file::Arrangement::compact
                                                        : font_file::Arrangement::filled;
            },
            "The arrangement of a C header's font: filled (the default) or compact")
        ->type_name("A")
        ->check(CLI::Validator(
            [](std::string& name) {
                // In a CLI11 validator, an empty string means the value is accepted; any other
                // text is the error shown.
                return name == "compact" || name == "filled"
                           ? std::string()
                           : "unknown arrangement " + name + " (compact or filled)";
            },
            "", "arrangement"));
    command.add_flag("--declare", options.declare,
                     "A C header for a program of several files: the font declared extern, "
                     "and defined where NAME_DEFINE is defined before it");
    command
        .add_option("--latin", options.latin,
                    "A 16-pixel BDF or .hex font whose U+0020-U+007E go beside the cells "
                    "(TrueType, WOFF2)")
        ->type_name("FONT");
    // One value is taken for each --include. Otherwise a list option would go on to swallow the
    // words after it, FONT among them. TakeAll keeps every repeat, and a list joined by commas
    // reaches latin_font::ranges_of as one string.
    command
        .add_option("--include", options.include,
                    "Code points the --latin font must give as well, such as U+00A0-00FF; "
                    "repeated or joined by commas")
        ->type_name("RANGES")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_flag("--force", options.force,
                     "Export a filled font to compact (or a compact C header) even "
                     "though set-leading cells that are not empty are lost");
}

// Runs in a fixed order: options that contradict each other or the format, then the header's
// names, then the font and its set-leading cells, then the date and the --latin glyphs, and the
// output last. A refusal at any step before the output comes before write_result is called.
void run_export(const Options& options)
{
    // Asked before the font is read, since it is a usage error.
    const font_export::Format format = export_format(options);
    const bool c_header = format == font_export::Format::c_header;
    const bool truetype =
        format == font_export::Format::ttf || format == font_export::Format::woff2;
    // Only an arrangement the user gave is refused. The .hfn and .fnt formats each stand for one
    // arrangement already, so the option is refused for them too.
    if (options.arrangement && !c_header)
        throw UsageError{"--arrangement is for a C header (.h); " + options.output + " is a ." +
                         std::string(font_export::name_of(format)) + " file"};
    if (options.declare && !c_header)
        throw UsageError{"--declare is for a C header (.h); " + options.output + " is a ." +
                         std::string(font_export::name_of(format)) + " file"};
    // Worked out for every format, even those that hold no family name; the two checks below see
    // to it that it matters only where the format names one.
    const std::string family = options.family.value_or(font_family::default_family(options.output));
    if (options.family && !font_export::names_family(format))
        throw UsageError{"--family is for a BDF, TrueType or WOFF2 font; " + options.output +
                         " is a ." + std::string(font_export::name_of(format)) + " file"};
    // The default family is checked like a given one, since a file's stem may be just as unfit.
    // The message tells which of the two it was, and an empty --family is shown without a trailing
    // space.
    if (const std::optional<std::string> why = font_family::refusal(family);
        why && font_export::names_family(format))
        throw UsageError{(options.family ? "--family" + (family.empty() ? "" : " " + family)
                                         : "the family " + family + " (" + options.output +
                                               "'s stem; give one with --family)") +
                         ": " + *why};
    if (options.latin && !truetype)
        throw UsageError{"--latin is for a TrueType or WOFF2 font; " + options.output + " is a ." +
                         std::string(font_export::name_of(format)) + " file"};
    // As --latin has passed the TrueType check above, this one also keeps --include out of every
    // other format.
    if (!options.include.empty() && !options.latin)
        throw UsageError{"--include names code points of the --latin font; give one"};
    // Ranges from all the --include options are joined in the order given; overlaps and repeats
    // are not merged here.
    std::vector<latin_font::Range> included;
    for (const std::string& text : options.include) {
        std::string why;
        const std::optional<std::vector<latin_font::Range>> ranges =
            latin_font::ranges_of(text, why);
        if (!ranges) throw UsageError{"--include " + text + ": " + why};
        included.insert(included.end(), ranges->begin(), ranges->end());
    }
    // A C header is filled unless told: the drivers read that arrangement.
    const font_file::Arrangement header_arrangement =
        options.arrangement.value_or(font_file::Arrangement::filled);
    // Named before the font is read, for the same reason.
    const font_export::CHeader header =
        c_header ? c_header_of(options, header_arrangement) : font_export::CHeader{};
    // True for .hfn and .fnt output, whatever options.arrangement holds: that one belongs to C
    // headers alone.
    const bool arrangement =
        format == font_export::Format::compact || format == font_export::Format::filled;
    // Two outputs end up compact: a .hfn file, and a C header with --arrangement compact.
    const bool to_compact = format == font_export::Format::compact ||
                            (c_header && header_arrangement == font_file::Arrangement::compact);
    const font_file::Font font =
        load(options.font, arrangement ? InPlace::allowed : InPlace::refused);
    const std::vector<std::size_t> sets = font_file::nonempty_leading_cells(font);

    // The compact arrangement loses the set-leading cells, so ones with something in them are
    // handled apart from the mere warning that other formats get.
    if (!sets.empty()) {
        if (to_compact)
            drop_leading_cells(options, sets);
        else
            warn_of_leading_cells(options, font);
    }
    // SOURCE_DATE_EPOCH is looked at only for TrueType and WOFF2, so a bad value there can't stop
    // a BDF export. Below, `naming` being set also marks these two formats.
    const std::optional<truetype_export::Naming> naming =
        truetype ? std::optional(truetype_naming(family)) : std::nullopt;
    // A set --latin means TrueType or WOFF2 by now. Its file is read only after FONT has loaded,
    // so trouble with FONT is told first.
    const std::vector<latin_font::Glyph> latin =
        options.latin ? latin_glyphs(*options.latin, included) : std::vector<latin_font::Glyph>{};
    // In pieces, as they are made: a whole BDF would be 1.9 MB of fresh memory.
    std::string error;
    if (!output_file::write_result(
            options.output,
            arrangement || truetype ? output_file::Content::binary : output_file::Content::text,
            [&](const output_file::PieceSink& write) {
                // `naming` is tested first, and `format` then tells TrueType from WOFF2. The
                // header and the plain formats share the other branch; `family` goes to write_font
                // for each of them, though only some hold a name.
                if (naming) return font_export::write_truetype(font, format, *naming, write, latin);
                return c_header ? font_export::write_c_header(font, header, write)
                                : font_export::write_font(font, format, write, family);
            },
            error))
        throw Failure{error};
}

}  // namespace

const Command export_command{
    "export",
    "jamofont export FONT -o FILE [--format F] [--family NAME] [--arrangement A] [--declare] "
    "[--latin FONT [--include RANGES]...] [--force]",
    "Write FONT as BDF, GNU Unifont .hex, the text form, either arrangement, a C header, "
    "TrueType or WOFF2",
    declare_export, run_export};

}  // namespace cli
