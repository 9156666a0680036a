// The host services on POSIX systems, straight on the system calls.
#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>  // rename
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/host.hpp"

namespace host {
namespace {

// What /proc is mounted as (PROC_SUPER_MAGIC): its links lead to what a
// process has open, not to a file's name.
constexpr long proc_file_system = 0x9fa0;

// The signals that end a run from outside and that the temporary file must
// not outlive.  SIGKILL can't be caught: a temporary file is then left.
constexpr std::array<int, 4> interrupts{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

Reason reason = Reason::unknown;

// Once standard error is known to write into a file the run reads.
bool error_withheld = false;

Reason reason_of(int error)
{
    switch (error) {
    case ENOENT: return Reason::not_found;
    case ENOTDIR: return Reason::not_a_folder;
    case EISDIR: return Reason::is_directory;
    case ELOOP: return Reason::link_loop;
    case ENAMETOOLONG: return Reason::name_too_long;
    case ETXTBSY: return Reason::in_use;
    default: return Reason::unknown;
    }
}

// False, with the reason errno gives.
bool failed()
{
    reason = reason_of(errno);
    return false;
}

// The most pieces one gathered read or write takes.
constexpr int max_pieces = 64;

// As many links as Linux itself follows before it gives up with ELOOP.
constexpr int max_link_hops = 40;

// The largest extended attribute, and the longest list of their names,
// that Linux holds (XATTR_SIZE_MAX, XATTR_LIST_MAX).
constexpr std::size_t max_attribute_size = 65536;

// The ACL travels with the font, as do the user's own attributes; the
// system's others (security labels, capabilities) are the system's to set.
constexpr char access_acl[] = "system.posix_acl_access";
constexpr std::string_view user_attribute_prefix = "user.";

static_assert(PATH_MAX + 128 <= max_text_size, "a message can name any resolved path");

// Calls `transfer` (readv or writev) until every byte of `pieces` has gone
// through; false on an error, or when no byte moves (end of file).
template <typename Piece, typename Transfer>
bool transfer_all(int fd, std::span<const Piece> pieces, Transfer transfer)
{
    std::array<iovec, max_pieces> vector;
    if (pieces.size() > vector.size()) return false;
    int count = 0;
    for (const Piece& piece : pieces)
        vector[count++] = {const_cast<std::byte*>(piece.data()), piece.size()};

    iovec* next = vector.data();
    while (count > 0) {
        const ssize_t moved = transfer(fd, next, count);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) return false;
        auto left = static_cast<std::size_t>(moved);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    return true;
}

bool write_text(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Appends `text` at `length`; false when it does not fit with its terminator.
bool append(std::array<char, PATH_MAX>& path, std::size_t& length, std::string_view text)
{
    if (text.size() >= path.size() - length) return false;
    std::copy_n(text.data(), text.size(), path.data() + length);
    length += text.size();
    path[length] = '\0';
    return true;
}

void append_number(std::array<char, PATH_MAX>& path, std::size_t& length, unsigned long number)
{
    std::array<char, 24> digits;
    std::size_t first = digits.size();
    do {
        digits[--first] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    append(path, length, std::string_view(digits.data() + first, digits.size() - first));
}

// Where a directory part ends: after the last "/", or 0.
std::size_t directory_length(const char* path)
{
    // Not strrchr: one C library call fewer for the loader to bind.
    const std::string_view text(path, std::char_traits<char>::length(path));
    const std::size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// The file that receives the result, once symbolic links are followed.
std::array<char, PATH_MAX> resolved_target;

// Whether the first `length` bytes of resolved_target, its folder, name a
// folder that is there ("." when empty).
bool folder_exists(std::size_t length)
{
    std::array<char, PATH_MAX> folder;
    if (length == 0) {
        folder[0] = '.';
        length = 1;
    } else {
        std::memcpy(folder.data(), resolved_target.data(), length);
    }
    folder[length] = '\0';
    struct stat status;
    return stat(folder.data(), &status) == 0 && S_ISDIR(status.st_mode);
}
bool target_exists = false;
struct stat target_status;

std::array<char, PATH_MAX> temporary_path;  // empty when there is none
int temporary_fd = -1;
// Whether temporary_path names a file of this run's that an interrupt must
// remove; set and cleared only while the interrupts are held off, or where
// a late removal can only miss.
volatile sig_atomic_t temporary_armed = 0;
std::array<char, PATH_MAX> leftover_path;  // empty when none

// What else an interrupt ends or removes (set_interrupt_cleanup).
void (*volatile interrupt_cleanup)() = nullptr;

// Only what is async-signal-safe: the path was made before the file was.
extern "C" void remove_temporary_and_end(int signal_number)
{
    if (temporary_armed) unlink(temporary_path.data());
    if (void (*const cleanup)() = interrupt_cleanup) cleanup();
    // SA_RESETHAND has made the action the default one: once this handler
    // returns, the signal, still pending, ends the process as it would have.
    raise(signal_number);
}

// Holds the interrupts off, and lets them in again as they were before.
bool hold_interrupts(sigset_t& previous)
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : interrupts) sigaddset(&held, signal_number);
    return sigprocmask(SIG_BLOCK, &held, &previous) == 0;
}

bool release_interrupts(const sigset_t& previous)
{
    return sigprocmask(SIG_SETMASK, &previous, nullptr) == 0;
}

// A random number for a temporary file's name, from the kernel's generator
// (getrandom, or /dev/urandom on a kernel without it).
bool random_number(std::uint64_t& number)
{
    for (;;) {
        const ssize_t got = getrandom(&number, sizeof number, 0);
        if (got == static_cast<ssize_t>(sizeof number)) return true;
        if (got >= 0 || errno == EINTR) continue;
        if (errno != ENOSYS) return false;
        break;
    }
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::array<std::span<std::byte>, 1> bytes{
        std::span(reinterpret_cast<std::byte*>(&number), sizeof number)};
    const bool read_all = transfer_all(fd, std::span<const std::span<std::byte>>(bytes), readv);
    const bool closed = close(fd) == 0;
    return read_all && closed;
}

// Whether the link `link` lies on /proc, where a link leads to what a
// process has open (a pipe, a deleted file, a file opened for appending)
// rather than to a name that may be replaced.
bool is_descriptor_link(const char* link, std::size_t directory, bool& descriptor)
{
    std::array<char, PATH_MAX> folder;
    std::size_t length = 0;
    if (!append(folder, length,
                directory == 0 ? std::string_view(".") : std::string_view(link, directory)))
        return false;
    struct statfs file_system;
    if (statfs(folder.data(), &file_system) != 0) return failed();
    descriptor = file_system.f_type == proc_file_system;
    return true;
}

std::array<char, max_attribute_size> attribute_names;
std::array<char, max_attribute_size> attribute_value;

// The names of the replaced target's extended attributes, each ended by a
// NUL; none where the file system holds none.
bool list_attributes(std::string_view& names)
{
    const ssize_t listed =
        llistxattr(resolved_target.data(), attribute_names.data(), attribute_names.size());
    if (listed < 0) {
        names = {};
        return errno == ENOTSUP;
    }
    names = std::string_view(attribute_names.data(), static_cast<std::size_t>(listed));
    return true;
}

bool copy_attribute(const char* name)
{
    const ssize_t size =
        lgetxattr(resolved_target.data(), name, attribute_value.data(), attribute_value.size());
    if (size < 0) return errno == ENODATA;  // removed since it was listed
    return fsetxattr(temporary_fd, name, attribute_value.data(), static_cast<std::size_t>(size),
                     0) == 0;
}

// What the replaced target had, given to the temporary file once the data
// is written: an unprivileged write clears the set-user-ID and set-group-ID
// bits, so the permission bits come after it.
bool keep_target_attributes()
{
    // The owner is kept where it may be (only the superuser can give a file
    // away); where it can't, the group, which any member may set, so that
    // the owner keeps the access the group gave.  Elsewhere this fails,
    // harmlessly.
    if (target_status.st_uid != geteuid() || target_status.st_gid != getegid()) {
        if (fchown(temporary_fd, target_status.st_uid, target_status.st_gid) != 0 &&
            target_status.st_uid != geteuid()) {
            if (fchown(temporary_fd, static_cast<uid_t>(-1), target_status.st_gid) != 0) {
            }
        }
    }

    // User attributes before the permission bits, which may take away the
    // write access that setting them needs.
    std::string_view names;
    if (!list_attributes(names)) return false;
    bool has_acl = false;
    while (!names.empty()) {
        const std::string_view name(names.data());
        if (name.starts_with(user_attribute_prefix) && !copy_attribute(name.data())) return false;
        has_acl |= name == access_acl;
        names.remove_prefix(std::min(names.size(), name.size() + 1));
    }
    if (fchmod(temporary_fd, target_status.st_mode & 07777) != 0) return false;
    // With an ACL, the group bits are its mask: the ACL comes after the
    // bits, whole.  A target without one gets none, not even one inherited
    // from the directory's default ACL.
    if (has_acl) return copy_attribute(access_acl);
    return fremovexattr(temporary_fd, access_acl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

}  // namespace

void start_process(int&, char**&, ArgumentPatterns)
{
    // Over a file-size limit, let the write fail and be reported rather than
    // have the signal end the process with the result half written.
    signal(SIGXFSZ, SIG_IGN);
    // A reader that has gone away fails the write instead of ending the run:
    // standard output only informs, and the work goes on.
    signal(SIGPIPE, SIG_IGN);
    // The interrupts remove the temporary file, then end the process as they
    // would have; one ignored from the start (a background job's SIGINT)
    // stays ignored.  One at a time: each holds the others off.
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_end;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : interrupts) sigaddset(&action.sa_mask, signal_number);
    for (const int signal_number : interrupts) {
        struct sigaction before {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal_number, &action, nullptr);
    }
}

bool arguments_are_unicode() { return true; }  // names are bytes here, whatever they hold

std::size_t path_length(std::string_view path) { return path.size(); }
std::string_view path_length_unit() { return "bytes"; }

bool write_standard_output(std::string_view text) { return write_text(STDOUT_FILENO, text); }
bool write_standard_error(std::string_view text)
{
    return !error_withheld && write_text(STDERR_FILENO, text);
}

Terminal standard_output_terminal()
{
    Terminal terminal{false, false, 0};
    if (isatty(STDOUT_FILENO) == 0) return terminal;
    terminal.is_terminal = true;
    const char* type = std::getenv("TERM");
    terminal.takes_colour = type != nullptr && std::strcmp(type, "dumb") != 0;
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) terminal.columns = size.ws_col;
    return terminal;
}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) != 0; }

bool write_standard_output_bytes(std::span<const std::byte> bytes)
{
    return write_text(STDOUT_FILENO,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ReaderNames reader_names()
{
    return {"tesseract-ocr, with tesseract-ocr-kor", "tesseract-ocr-kor"};
}

void exit_process(int status) { std::exit(status); }

Reason last_reason() { return reason; }

std::string_view name_as_read(std::string_view path) { return path; }

std::string_view folder_of(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

bool open_for_reading(const char* path, FileHandle& file)
{
    // Non-blocking, so that a FIFO given as the font cannot hang the run;
    // a regular file reads the same either way.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    file = fd;
    if (fd >= 0) return true;
    failed();
    if (errno == EACCES || errno == EPERM) reason = Reason::permission_denied;
    return false;
}

bool file_length(FileHandle file, std::uint64_t& length)
{
    struct stat status;
    if (fstat(static_cast<int>(file), &status) != 0) return false;
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool read_exactly(FileHandle file, std::span<const std::span<std::byte>> pieces)
{
    return transfer_all(static_cast<int>(file), pieces, readv);
}

bool set_read_position(FileHandle file, std::uint64_t offset)
{
    return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool close_file(FileHandle file) { return close(static_cast<int>(file)) == 0; }

namespace {
// A closed stream is none; any other failure leaves what it is unknown.
OutputFile identify_stream(int fd, FileIdentity& identity)
{
    if (identify_file(fd, identity)) return OutputFile::identified;
    return errno == EBADF ? OutputFile::none : OutputFile::unknown;
}
}  // namespace

OutputFile identify_standard_output(FileIdentity& identity)
{
    return identify_stream(STDOUT_FILENO, identity);
}

OutputFile identify_standard_error(FileIdentity& identity)
{
    return identify_stream(STDERR_FILENO, identity);
}

void withhold_standard_error() { error_withheld = true; }

StreamsInto streams_into(const char* path)
{
    StreamsInto streams;
    struct stat file;
    if (stat(path, &file) != 0) {
        // Not there, or not to be reached: opening it fails the same way.
        streams.unknown = errno != ENOENT && errno != ENOTDIR && errno != EACCES &&
                          errno != ELOOP && errno != ENAMETOOLONG;
        return streams;
    }
    const auto writes_into = [&file, &streams](int fd) {
        struct stat stream;
        if (fstat(fd, &stream) != 0) {
            streams.unknown = streams.unknown || errno != EBADF;
            return false;
        }
        return stream.st_dev == file.st_dev && stream.st_ino == file.st_ino;
    };
    streams.output = writes_into(STDOUT_FILENO);
    streams.error = writes_into(STDERR_FILENO);
    return streams;
}

bool identify_file(FileHandle file, FileIdentity& identity)
{
    struct stat status;
    if (fstat(static_cast<int>(file), &status) != 0) return failed();
    identity = {static_cast<std::uint64_t>(status.st_dev), 0,
                static_cast<std::uint64_t>(status.st_ino), S_ISDIR(status.st_mode),
                S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)};
    return true;
}

namespace {
// Unreachable, for the reason errno gives.
TargetState unreachable()
{
    failed();
    return TargetState::unreachable;
}
}  // namespace

TargetState examine_target(const char* path)
{
    reason = Reason::unknown;
    target_exists = false;
    std::size_t length = 0;
    if (!append(resolved_target, length, path)) {
        reason = Reason::name_too_long;
        return TargetState::unreachable;
    }
    for (int hops = 0;; ++hops) {
        std::array<char, PATH_MAX> link;
        const ssize_t link_length = readlink(resolved_target.data(), link.data(), link.size());
        if (link_length < 0 && (errno == EINVAL || errno == ENOENT)) break;  // not a link
        if (link_length < 0) return unreachable();
        if (static_cast<std::size_t>(link_length) == link.size()) {
            reason = Reason::name_too_long;
            return TargetState::unreachable;
        }
        if (hops == max_link_hops) {
            reason = Reason::link_loop;
            return TargetState::unreachable;
        }
        const std::size_t directory = directory_length(resolved_target.data());
        bool descriptor = false;
        if (!is_descriptor_link(resolved_target.data(), directory, descriptor))
            return TargetState::unreachable;
        if (descriptor) {
            reason = Reason::descriptor_link;
            return TargetState::not_regular;
        }
        // A relative link is relative to the directory that holds it.
        length = link[0] == '/' ? 0 : directory;
        if (!append(resolved_target, length,
                    std::string_view(link.data(), static_cast<std::size_t>(link_length)))) {
            reason = Reason::name_too_long;
            return TargetState::unreachable;
        }
    }

    if (stat(resolved_target.data(), &target_status) != 0)
        return errno == ENOENT ? TargetState::replaceable
                               : unreachable();
    target_exists = true;
    if (!S_ISREG(target_status.st_mode)) return TargetState::not_regular;
    // Write access for nobody is a mark the user set, and holds for the
    // superuser too, whom access() lets through.
    if ((target_status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return TargetState::read_only;
    if (access(resolved_target.data(), W_OK) != 0)
        return errno == EACCES || errno == EROFS || errno == EPERM
                   ? TargetState::read_only
                   : unreachable();
    return TargetState::replaceable;
}

bool target_identity(FileIdentity& identity)
{
    if (!target_exists) return false;
    identity = {static_cast<std::uint64_t>(target_status.st_dev), 0,
                static_cast<std::uint64_t>(target_status.st_ino),
                S_ISDIR(target_status.st_mode)};
    return true;
}

std::string_view receiving_file() { return resolved_target.data(); }

void set_interrupt_cleanup(void (*cleanup)()) { interrupt_cleanup = cleanup; }

bool write_new_file(const char* path, std::span<const std::byte> bytes)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return failed();
    const std::span<const std::byte> pieces[] = {bytes};
    const bool written =
        bytes.empty() || transfer_all(fd, std::span<const std::span<const std::byte>>(pieces), writev);
    if (close(fd) == 0 && written) return true;
    unlink(path);
    return false;
}

bool same_new_file(std::string_view a, std::string_view b)
{
    // Its folder's device and inode, and the name in it.
    const auto place = [](std::string_view path, struct stat& folder, std::string_view& name) {
        const std::size_t slash = path.rfind('/');
        const std::size_t directory = slash == std::string_view::npos ? 0 : slash + 1;
        name = std::string_view(path.data() + directory, path.size() - directory);
        std::array<char, PATH_MAX> folder_path;
        std::size_t length = 0;
        return append(folder_path, length,
                      directory == 0 ? std::string_view(".")
                                     : std::string_view(path.data(), directory)) &&
               stat(folder_path.data(), &folder) == 0;
    };
    struct stat first, second;
    std::string_view first_name, second_name;
    // A folder that is not there fails both alike; the names as given then.
    if (!place(a, first, first_name) || !place(b, second, second_name)) return a == b;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
           first_name == second_name;
}

bool create_temporary()
{
    reason = Reason::unknown;
    leftover_path[0] = '\0';
    const std::size_t directory = directory_length(resolved_target.data());
    const unsigned long pid = static_cast<unsigned long>(getpid());
    // A collision with another run or a stale file is as good as impossible
    // with 64 random bits, but a few more tries cost nothing.
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        std::uint64_t random = 0;
        if (!random_number(random)) return false;
        // Twenty digits, so that every name is as long as the next.
        std::array<char, 21> digits;
        for (std::size_t i = digits.size() - 1; i-- > 0; random /= 10)
            digits[i] = static_cast<char>('0' + random % 10);
        std::size_t length = 0;
        if (!append(temporary_path, length,
                    std::string_view(resolved_target.data(), directory)) ||
            !append(temporary_path, length, ".jamopad-")) {
            reason = Reason::name_too_long;
            break;
        }
        append_number(temporary_path, length, pid);
        if (!append(temporary_path, length, "-") ||
            !append(temporary_path, length, std::string_view(digits.data(), 20)) ||
            !append(temporary_path, length, ".tmp")) {
            reason = Reason::name_too_long;
            break;
        }

        // Made and marked for the interrupts in one step, as they see it.
        sigset_t previous;
        if (!hold_interrupts(previous)) break;
        // A new target gets ordinary permissions, less the umask; a replaced
        // one gets its own once written, and till then the file is private.
        temporary_fd = open(temporary_path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            target_exists ? 0600 : 0666);
        const int error = errno;
        temporary_armed = temporary_fd >= 0;
        if (!release_interrupts(previous)) {
            discard_temporary();
            return false;
        }
        if (temporary_fd >= 0) return true;
        temporary_path[0] = '\0';
        if (error != EEXIST) {
            errno = error;
            failed();
            // A folder that is there but takes no new file (/proc/self) says
            // ENOENT too: not a missing folder, then.
            if (reason == Reason::not_found && folder_exists(directory)) reason = Reason::unknown;
            return false;
        }
    }
    temporary_path[0] = '\0';
    return false;
}

bool write_temporary(std::span<const std::span<const std::byte>> pieces)
{
    return transfer_all(temporary_fd, pieces, writev);
}

bool flush_temporary()
{
    if (target_exists && !keep_target_attributes()) return false;
    const bool synced = fsync(temporary_fd) == 0;
    const bool closed = close(temporary_fd) == 0;
    temporary_fd = -1;
    return synced && closed;
}

bool replace_target()
{
    if (rename(temporary_path.data(), resolved_target.data()) != 0) return failed();
    // An interrupt before this removes a name that is no longer there.
    temporary_armed = 0;
    temporary_path[0] = '\0';
    return true;
}

bool sync_target_directory()
{
    std::array<char, PATH_MAX> directory;
    std::size_t length = 0;
    const std::size_t end = directory_length(resolved_target.data());
    append(directory, length,
           end == 0 ? std::string_view(".") : std::string_view(resolved_target.data(), end));
    const int fd = open(directory.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    return synced && closed;
}

bool discard_temporary()
{
    if (temporary_fd >= 0) close(temporary_fd);
    temporary_fd = -1;
    bool removed = true;
    if (temporary_path[0] != '\0' && unlink(temporary_path.data()) != 0 && errno != ENOENT) {
        removed = false;
        std::size_t length = 0;
        append(leftover_path, length, temporary_path.data());
    }
    // An interrupt before this removes, at worst, what is already gone.
    temporary_armed = 0;
    temporary_path[0] = '\0';
    return removed;
}

std::string_view left_behind() { return leftover_path.data(); }

}  // namespace host
