// What the program tells: refusals and failures, worded by the units
// below and told here once, after "jamofont: ".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Command;

// A command line that makes sense as far as the parser can tell, but not
// otherwise.  `command` is the one whose usage line goes with it; none
// gives every command's.
struct UsageError {
    std::string message;
    const Command* command = nullptr;
};

// A run that was refused or failed, with its reason (without "jamofont: ").
struct Failure {
    std::string message;
};

// A message as the terminal may show it.  Its own words are plain; the
// names and arguments in it may hold anything, and their control and
// invisible characters, and bytes that are not UTF-8, are written as escapes.
std::string visible(std::string_view line);

// "jamofont: MESSAGE" on standard error; a line that could not be shown
// changes nothing about the run.
void say(std::string_view message);
void warn(std::string_view message);

// "FONT: the set-leading cells of sets 0, 3 are not empty", and the pronoun for them.
struct LeadingCells {
    std::string text;
    std::string_view pronoun;
};
LeadingCells leading_cells(const std::string& font, const std::vector<std::size_t>& sets);

}  // namespace cli
