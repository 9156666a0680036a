// jamofont's command line: the commands and their options as CLI11 parses
// them, and the refusals it would not make itself, in words of this
// program's own.
#pragma once

#include "jamofont/cli/command.hpp"

namespace cli {

// The command the arguments name, with `options` filled in; nothing where
// the help or the version was asked for and written.  Throws a UsageError
// (with the command named, where one is) or a Failure.
const Command* parse_command_line(int argc, char** argv, Options& options);

// The command that the arguments name, if any: the first word that is a
// command's name.
const Command* command_named_in(int argc, char** argv);

}  // namespace cli
