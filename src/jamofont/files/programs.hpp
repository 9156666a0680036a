// Other programs that jamofont runs (the reader that judges a made font),
// and the folder their files pass through.  Each host has its own file
// (programs_posix.cpp, programs_win32.cpp); the build picks one.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace programs {

// One run: the program, found on the search path (PATH) alone, then its
// arguments.  Nothing is read from the terminal or shown on it: standard
// input is empty, and standard output and error are discarded.
using Command = std::vector<std::string>;

// How the commands run: each in `folder` (UTF-8), with the environment
// variables `setting` added to jamofont's own, at most `at_once` at a time,
// and each ended once it has run for `timeout`.
struct Running {
    std::string folder;
    std::vector<std::pair<std::string, std::string>> setting;
    std::size_t at_once = 1;
    std::chrono::seconds timeout{0};
};

// Runs the commands, each in a process group of its own (a job object on
// Windows) that an interrupt of jamofont ends, as does jamofont's own end on
// Windows.  The exit status of each, in order; `not_started` where the
// program could not be run (it is not on the search path, say), `timed_out`
// where it was ended for its time.
inline constexpr int not_started = -1, timed_out = -2;
std::vector<int> run_all(const std::vector<Command>& commands, const Running& how);

// The processors this process may run on, at least 1.
std::size_t processors();

// A folder of this user's alone in the temporary folder, for the files that
// other programs read and write; it goes, with what it holds, when the
// object ends and when an interrupt ends jamofont.  One at a time.
class WorkFolder {
public:
    WorkFolder() = default;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    // False, with the reason (no "jamofont: "), when none can be made.
    bool start(std::string& reason);
    // The folder, in UTF-8, and a file's path in it.
    const std::string& path() const { return path_; }
    std::string path_of(const std::string& name) const;
    // A new file in the folder; false when it can't be written.
    bool write(const std::string& name, std::span<const std::byte> bytes) const;
    // Removes what the folder holds, and keeps the folder.
    void clear() const;

private:
    std::string path_;
};

// The folder that an interrupt removes, with what it holds; empty for none.
// Each host's own: WorkFolder sets it.
void remove_at_interrupt(const std::string& folder);

}  // namespace programs
