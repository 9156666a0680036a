// What the two programs ask of the operating system.  Each host has its own
// file (host_posix.cpp, host_win32.cpp); the build picks one.
//
// Paths are the converter's own bytes, handed over as they stand: on a
// POSIX host a backslash is then just a character of a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// A file descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;

// Whether file-name patterns in the arguments are expanded before the run,
// where the host leaves that to the program (Windows) rather than the shell.
enum class ArgumentPatterns { expanded, literal };

// Sets the process up before the run.  The host may put its own argument
// vector in place of the one `main` received (Windows: the wide-character
// arguments, in UTF-8).
void start_process(int& argc, char**& argv, ArgumentPatterns patterns);

// Text is UTF-8 and goes out unbuffered, so what is written to standard
// output comes before anything written later to standard error.  A message
// of up to `max_text_size` bytes goes out in one piece; longer text is
// written in pieces.  False when not all of it could be written.
inline constexpr std::size_t max_text_size = 1024;
bool write_standard_output(std::string_view text);
bool write_standard_error(std::string_view text);

// What standard output shows text on.
struct Terminal {
    bool is_terminal;   // a terminal or console, not a file or pipe
    bool takes_colour;  // and it understands ANSI colour sequences
    unsigned columns;   // its width in characters; 0 when it does not say
};
Terminal standard_output_terminal();

// Ends the process at once; open files are released.
[[noreturn]] void exit_process(int status);

// The source font.
bool open_for_reading(const char* path, FileHandle& file);
bool file_length(FileHandle file, std::uint64_t& length);  // leaves the read position
// Fills every piece in turn from the read position; false on any error or
// on reaching the end of the file first.
bool read_exactly(FileHandle file, std::span<const std::span<std::byte>> pieces);
bool close_file(FileHandle file);

// The target is never written in place.  The result goes to a temporary
// file beside it, is flushed to disk, and then takes the target's place in
// one step, so that the old target stays whole until the new one is.

enum class TargetState {
    replaceable,    // absent, or a regular file this user may write
    read_only,      // exists and this user may not write it
    not_regular,    // exists and is a directory, device, ...
    unreachable,    // cannot be looked at
};

// Looks at the target, following symbolic links to the file they name:
// that file receives the result and the links stay as they are.
TargetState examine_target(const char* path);

// Creates the temporary file beside the examined target, with the
// target's permissions, or ordinary ones for a new target.
bool create_temporary();
bool write_temporary(std::span<const std::span<const std::byte>> pieces);
// Flushes the temporary file to disk, closes it and moves it over the target.
bool flush_temporary();
bool replace_target();
// Removes the temporary file after a failure; safe to call at any point.
void discard_temporary();

}  // namespace host
