// The host services on POSIX systems, straight on the system calls.
#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>  // rename
#include <cstdlib>
#include <cstring>

#include "host.hpp"

namespace host {
namespace {

// The most pieces one gathered read or write takes.
constexpr int max_pieces = 64;

// As many links as Linux itself follows before it gives up with ELOOP.
constexpr int max_link_hops = 40;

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
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path + 1);
}

// The file that receives the result, once symbolic links are followed.
std::array<char, PATH_MAX> resolved_target;
bool target_exists = false;
struct stat target_status;

std::array<char, PATH_MAX> temporary_path;  // empty when there is none
int temporary_fd = -1;

}  // namespace

void start_process(int&, char**&, ArgumentPatterns)
{
    // Over a file-size limit, let the write fail and be reported rather than
    // have the signal end the process with the result half written.
    signal(SIGXFSZ, SIG_IGN);
}

bool write_standard_output(std::string_view text) { return write_text(STDOUT_FILENO, text); }
bool write_standard_error(std::string_view text) { return write_text(STDERR_FILENO, text); }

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

void exit_process(int status) { std::exit(status); }

bool open_for_reading(const char* path, FileHandle& file)
{
    // Non-blocking, so that a FIFO given as the font cannot hang the run;
    // a regular file reads the same either way.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    file = fd;
    return fd >= 0;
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

bool close_file(FileHandle file) { return close(static_cast<int>(file)) == 0; }

TargetState examine_target(const char* path)
{
    std::size_t length = 0;
    if (!append(resolved_target, length, path)) return TargetState::unreachable;
    for (int hops = 0;; ++hops) {
        std::array<char, PATH_MAX> link;
        const ssize_t link_length = readlink(resolved_target.data(), link.data(), link.size());
        if (link_length < 0 && (errno == EINVAL || errno == ENOENT)) break;  // not a link
        if (link_length < 0 || static_cast<std::size_t>(link_length) == link.size() ||
            hops == max_link_hops)
            return TargetState::unreachable;
        // A relative link is relative to the directory that holds it.
        length = link[0] == '/' ? 0 : directory_length(resolved_target.data());
        if (!append(resolved_target, length,
                    std::string_view(link.data(), static_cast<std::size_t>(link_length))))
            return TargetState::unreachable;
    }

    if (stat(resolved_target.data(), &target_status) != 0)
        return errno == ENOENT ? TargetState::replaceable : TargetState::unreachable;
    target_exists = true;
    if (!S_ISREG(target_status.st_mode)) return TargetState::not_regular;
    if (access(resolved_target.data(), W_OK) != 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? TargetState::read_only
                                                                   : TargetState::unreachable;
    return TargetState::replaceable;
}

bool create_temporary()
{
    const std::size_t directory = directory_length(resolved_target.data());
    const unsigned long pid = static_cast<unsigned long>(getpid());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::size_t length = 0;
        if (!append(temporary_path, length,
                    std::string_view(resolved_target.data(), directory)) ||
            !append(temporary_path, length, ".jamopad-"))
            break;
        append_number(temporary_path, length, pid);
        if (!append(temporary_path, length, "-")) break;
        append_number(temporary_path, length, attempt);
        if (!append(temporary_path, length, ".tmp")) break;

        // A new target gets ordinary permissions, less the umask; a replaced
        // one keeps its own, so the temporary file starts private.
        temporary_fd = open(temporary_path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            target_exists ? 0600 : 0666);
        if (temporary_fd >= 0) break;
        temporary_path[0] = '\0';
        if (errno != EEXIST) return false;
    }
    if (temporary_fd < 0) {
        temporary_path[0] = '\0';
        return false;
    }
    if (!target_exists) return true;
    // The owner is kept where it may be (only the superuser can give a file
    // away, so elsewhere this fails, harmlessly); the permissions always are.
    if (target_status.st_uid != geteuid() || target_status.st_gid != getegid()) {
        if (fchown(temporary_fd, target_status.st_uid, target_status.st_gid) != 0) {
        }
    }
    return fchmod(temporary_fd, target_status.st_mode & 07777) == 0;
}

bool write_temporary(std::span<const std::span<const std::byte>> pieces)
{
    return transfer_all(temporary_fd, pieces, writev);
}

bool flush_temporary()
{
    const bool synced = fsync(temporary_fd) == 0;
    const bool closed = close(temporary_fd) == 0;
    temporary_fd = -1;
    return synced && closed;
}

bool replace_target()
{
    if (rename(temporary_path.data(), resolved_target.data()) != 0) return false;
    temporary_path[0] = '\0';
    return true;
}

void discard_temporary()
{
    if (temporary_fd >= 0) close(temporary_fd);
    temporary_fd = -1;
    if (temporary_path[0] != '\0') unlink(temporary_path.data());
    temporary_path[0] = '\0';
}

}  // namespace host
