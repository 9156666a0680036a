// Other programs that jamofont runs (the reader that judges a made font),
// and the folder their files pass through.  Each host has its own file
// (programs_posix.cpp, programs_win32.cpp); the build picks one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace programs {

// One run: the program, found on the search path (PATH), then its
// arguments.  Nothing is read from the terminal or shown on it: standard
// input is empty, and standard output and error are discarded.
using Command = std::vector<std::string>;

// Runs the commands, at most `at_once` of them at a time, each with the
// environment variables `setting` added to jamofont's own.  The exit status
// of each, in order; `not_started` where the program could not be run (it
// is not on the search path, say).
inline constexpr int not_started = -1;
std::vector<int> run_all(const std::vector<Command>& commands,
                         const std::vector<std::pair<std::string, std::string>>& setting,
                         std::size_t at_once);

// The processors this process may run on, at least 1.
std::size_t processors();

}  // namespace programs
