// What the two programs ask of the operating system.  Each host has its own
// file (host_posix.cpp, host_win32.cpp, and host_dos.cpp, for the converter
// alone); the build picks one.
//
// Paths are the converter's own bytes, handed over as they stand: on a
// POSIX host a backslash is then just a character of a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// A file descriptor on POSIX, a HANDLE on Windows, a file handle on DOS.
using FileHandle = std::intptr_t;

// Whether file-name patterns in the arguments are expanded before the run,
// where the host leaves that to the program (Windows) rather than the shell.
enum class ArgumentPatterns { expanded, literal };

// Sets the process up before the run.  The host may put its own argument
// vector in place of the one `main` received (Windows: the wide-character
// arguments, in UTF-8).
void start_process(int& argc, char**& argv, ArgumentPatterns patterns);

// False when an argument could not be taken as Unicode text (Windows: it
// holds an unpaired surrogate, which no UTF-8 name can carry); such an
// argument then stands in the vector with U+FFFD in its place, and must not
// be used as a file name.
bool arguments_are_unicode();

// How long a path, or a part of one, is in the unit the host's file names
// are bounded in: bytes on POSIX, UTF-16 units on Windows.
std::size_t path_length(std::string_view path);
// That unit as a message names it.
std::string_view path_length_unit();

// Text is UTF-8 and goes out unbuffered, so what is written to standard
// output comes before anything written later to standard error.  A message
// of up to `max_text_size` bytes goes out in one piece; longer text is
// written in pieces.  False when not all of it could be written.
// Standard output may be a closed pipe: writing to it then fails, and the
// process goes on.
inline constexpr std::size_t max_text_size = 8192;
bool write_standard_output(std::string_view text);
bool write_standard_error(std::string_view text);

// What standard output shows text on.
struct Terminal {
    bool is_terminal;   // a terminal or console, not a file or pipe
    bool takes_colour;  // and it understands ANSI colour sequences
    unsigned columns;   // its width in characters; 0 when it does not say
};
Terminal standard_output_terminal();
// Whether standard error is a terminal or console, where a long run may show
// how far it has come.
bool standard_error_is_terminal();

// Raw bytes to standard output, as a file or pipe takes them: no line ends
// or code pages are changed.  False when not all of them could be written.
bool write_standard_output_bytes(std::span<const std::byte> bytes);

// How a message names what a reader needs on this host: Debian's packages
// on POSIX, where the programs are built and packaged for Debian; on
// Windows, which has no such package, Tesseract's Korean model by its file.
struct ReaderNames {
    std::string_view needed;        // "(...)" after "needs Tesseract"
    std::string_view korean_model;  // what holds the Korean model
};
ReaderNames reader_names();

// Ends the process at once; open files are released.
[[noreturn]] void exit_process(int status);

// Why the last call that failed here failed, where the user can act on the
// reason; `unknown` for the rest (an I/O error, say).
enum class Reason {
    unknown,
    not_found,        // the file, or the folder that is to hold it, does not exist
    not_a_folder,     // a part of the path is a file, not a folder
    is_directory,     // a folder where a file is wanted
    link_loop,        // too many levels of symbolic links
    name_too_long,    // for the file system, or for the host's paths
    in_use,           // another program holds the file open (Windows)
    descriptor_link,  // an open descriptor, not a file (/dev/stdout, /proc/PID/fd/N)
    permission_denied,  // the source may not be read (told only by open_for_reading)
};
Reason last_reason();

// The name as the system reads it for the file it opens: on Windows the
// last part loses its trailing dots and spaces ("x.bdf. " is "x.bdf"); on
// POSIX it is as given.
std::string_view name_as_read(std::string_view path);
// The folder part of a path, without the separator that ends it; empty
// when there is none.
std::string_view folder_of(std::string_view path);

// What tells one file from every other on the machine, whatever the names
// and links that lead to it: device and inode on POSIX, the volume's serial
// number and the file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file_high = 0;
    std::uint64_t file_low = 0;
    bool is_directory = false;
    bool is_regular = true;  // a file of bytes, not a FIFO, socket or device
};
inline bool same_file_on_a_volume(const FileIdentity& a, const FileIdentity& b)
{
    return a.file_high == b.file_high && a.file_low == b.file_low;
}
inline bool same_file(const FileIdentity& a, const FileIdentity& b)
{
    return a.volume == b.volume && same_file_on_a_volume(a, b);
}

// The source font.
bool open_for_reading(const char* path, FileHandle& file);
bool file_length(FileHandle file, std::uint64_t& length);  // leaves the read position
// Fills every piece in turn from the read position; false on any error or
// on reaching the end of the file first.
bool read_exactly(FileHandle file, std::span<const std::span<std::byte>> pieces);
// Moves the read position to `offset` bytes from the file's start, so that
// a file can be read again, or a part of it passed over, without holding it.
bool set_read_position(FileHandle file, std::uint64_t offset);
bool close_file(FileHandle file);
bool identify_file(FileHandle file, FileIdentity& identity);
// What standard output writes to, for the check that no result goes into
// a file it was made from.
enum class OutputFile {
    none,        // nothing that has an identity: a closed stream; on Windows a pipe or a console
    identified,  // a file, whose identity is filled in
    file_only,   // a file whose volume could not be read: the rest is filled in (Windows)
    unknown,     // a file whose identity could not be read (Windows)
};
OutputFile identify_standard_output(FileIdentity& identity);
// The same for standard error.
OutputFile identify_standard_error(FileIdentity& identity);
// From here on nothing goes to standard error: it writes into a file the
// run reads, which must stay as it is.  Writing there then fails.
void withhold_standard_error();

// Which of the standard streams write into the file `path` names (links
// followed), so that a run can refuse before it writes into its own
// source.  False for both where the file is not there, and where the host
// can't tell (DOS); `unknown` where a look at the file or a stream failed.
struct StreamsInto {
    bool output = false;
    bool error = false;
    bool unknown = false;
};
StreamsInto streams_into(const char* path);

// A new file of this user's alone, holding `bytes`, for other programs to
// read (no file of that name may exist).  False on any failure, with nothing
// left at `path`.
bool write_new_file(const char* path, std::span<const std::byte> bytes);

// The target is never written in place.  The result goes to a temporary
// file beside it, is flushed to disk, and then takes the target's place in
// one step, so that the old target stays whole until the new one is.

enum class TargetState {
    replaceable,    // absent, or a regular file this user may write
    read_only,      // exists, and this user may not write it or it is marked read-only
    not_regular,    // exists and is a directory, device, ...
    unreachable,    // cannot be looked at
};

// Looks at the target, following symbolic links to the file they name:
// that file receives the result and the links stay as they are.  A link to
// what a process has open (/dev/stdout, /proc/PID/fd/N) is not_regular,
// with the reason descriptor_link: the file behind a descriptor is never
// replaced.
TargetState examine_target(const char* path);
// Once examine_target has found the target: the identity of the file that
// receives the result; false where there is none yet.
bool target_identity(FileIdentity& identity);
// The file that receives the result, once examine_target has followed the
// links: the target itself where there is none.  UTF-8.
std::string_view receiving_file();
// Whether two files that examine_target found absent (their receiving_file
// names) would be made as one: in the same folder, whatever names and links
// lead to it, under names the host takes as one (on Windows, regardless of
// case and of trailing dots and spaces).
bool same_new_file(std::string_view a, std::string_view b);

// Creates the temporary file beside the file that receives the result:
// private while it is written when it replaces a target, with ordinary
// permissions for a new one.  Its name holds a random part and it is
// created exclusively, with a new name after a collision, so that no other
// run and no stale file can stand in its way.
//
// Until it is moved or removed, an interrupt (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT; Ctrl+C, Ctrl+Break and closing the console on Windows) removes it
// and then ends the process the way that interrupt ends it.
bool create_temporary();
// Run by an interrupt, once the temporary file is removed and before the
// process ends: to end the programs it started and remove their files.  On
// POSIX it runs in a signal handler and does only what is async-signal-safe.
// nullptr for none.
void set_interrupt_cleanup(void (*cleanup)());
bool write_temporary(std::span<const std::span<const std::byte>> pieces);
// Gives the temporary file what the replaced target had (owner and group
// where this user may, permission bits, ACL and user attributes), once the
// data is written, so that no write clears a set-ID bit; then flushes it to
// disk and closes it.
bool flush_temporary();
// Moves the temporary file over the target in one step.
bool replace_target();
// After the move: flushes the directory that holds the result, so that the
// move itself is on disk.  False means the new file is in place but may be
// lost with the power.
bool sync_target_directory();
// Removes the temporary file after a failure; safe to call at any point.
// False when it could not be removed: left_behind() then names it.
bool discard_temporary();
// The temporary file that a failure left behind (UTF-8); empty when none.
std::string_view left_behind();

}  // namespace host
