// A command of jamofont: its usage line, its options as the parser takes
// them, and its run.  To give a command an option: a field in Options, its
// declaration in the command's `declare`, and its words in `usage`.
#pragma once

#include <CLI/CLI.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jamofont/files/font_file.hpp"
#include "jamofont/formats/font_export.hpp"

namespace cli {

// What the command line gave, for whichever command it named.
struct Options {
    std::string font;
    std::string text;
    std::string output;
    std::size_t scale = 4;
    std::string colour = "auto";
    std::optional<font_export::Format> format;
    std::optional<font_file::Arrangement> arrangement;  // of a C header
    std::optional<std::string> family;                  // of a BDF, TrueType or WOFF2
    bool force = false;
    bool declare = false;              // a C header's font, extern
    std::optional<std::string> latin;  // a BDF or .hex font, for TrueType and WOFF2
    std::vector<std::string> include;  // code points it must give, as --include has them
    std::string diff;
    std::string read_with;
    std::optional<long> read_timeout;  // in seconds
    bool quiet = false;
};

// The help of a FONT positional.
inline constexpr std::string_view font_help = "A font, compact (11,008 bytes) or filled (11,520)";

struct Command {
    std::string_view name;
    std::string_view usage;        // "jamofont NAME ...", without "Usage: "
    std::string_view description;  // in the overall help
    // Adds the command's positionals and options, bound to `options`.
    void (*declare)(CLI::App& command, Options& options);
    // Throws a UsageError or a Failure.
    void (*run)(const Options& options);
};

extern const Command sheet_command, text_command, export_command, import_command;

// In the order of the help and of the usage.
inline constexpr std::array<const Command*, 4> commands = {&sheet_command, &text_command,
                                                           &export_command, &import_command};

// "Usage: LINE\n" for one command, or every command's lines.
std::string usage_of(const Command* command);

}  // namespace cli
