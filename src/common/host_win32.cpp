// The host services on Windows, straight on the wide-character
// API: paths and messages are UTF-8 inside the program and UTF-16 outside.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#define _CRT_RAND_S  // rand_s, from the system's generator (RtlGenRandom)
#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string_view>

#include "common/host.hpp"

// The runtime's own argument parser; no header declares it.
struct StartupInfo {
    int new_mode;
};
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                                      int expand_wildcards, StartupInfo* startup_info);

namespace host {
namespace {

// The longest command line Windows passes, in UTF-16 units.
constexpr std::size_t command_line_units = 32767;
// Every argument but the last is followed by at least one separator.
constexpr std::size_t max_arguments = (command_line_units + 1) / 2;

// A UTF-16 unit takes at most 3 bytes of UTF-8 (a surrogate pair, 4 for 2),
// and every argument its terminator.
std::array<char, 3 * command_line_units + max_arguments> argument_text;
std::array<char*, max_arguments + 1> argument_vector;
char no_argument[] = "";

// The longest path the wide-character API takes, terminator included.
constexpr std::size_t wide_path_size = 32768;
using WidePath = std::array<wchar_t, wide_path_size>;

std::array<char, 2 * max_text_size> line_text;     // "\n" made "\r\n"
std::array<wchar_t, 2 * max_text_size> wide_text;  // no more units than bytes

bool arguments_unicode = true;
// Once standard error is known to write into a file the run reads.
bool error_withheld = false;

WidePath source_path;
WidePath target_path;
WidePath full_path;
const char* examined_target = "";
bool target_exists = false;
DWORD target_attributes = 0;

WidePath temporary_path;  // empty when there is none
HANDLE temporary_file = INVALID_HANDLE_VALUE;
// Where the temporary file moves to: the target as given, or its long form
// when the temporary file's name or the target's needed one.
WidePath move_target;
WidePath system_path;  // a path of MAX_PATH or more as it is handed over
WidePath new_file_path;  // write_new_file's
WidePath temporary_name;  // the next name tried
std::array<char, 3 * wide_path_size> leftover_path;  // UTF-8; empty when none

Reason reason = Reason::unknown;
FileIdentity examined_identity;

// The console's interrupts run their handler on a thread of their own: the
// temporary file is made, moved and removed under this lock, so that the
// handler sees it whole or not at all.
SRWLOCK temporary_lock = SRWLOCK_INIT;

// The thread that runs the program, which the handler stops before it ends
// the process.
DWORD main_thread_id = 0;

// Standard output's console mode as the program found it, while the
// program has put it in VT mode for a write.
HANDLE vt_console = INVALID_HANDLE_VALUE;
DWORD found_console_mode = 0;
bool console_takes_vt = false;

// The status of a process that Ctrl+C or Ctrl+Break ended (STATUS_CONTROL_C_EXIT).
constexpr UINT interrupted_status = 0xC000013A;

Reason reason_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return Reason::not_found;
    case ERROR_DIRECTORY: return Reason::not_a_folder;
    case ERROR_CANT_RESOLVE_FILENAME: return Reason::link_loop;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW: return Reason::name_too_long;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return Reason::in_use;
    default: return Reason::unknown;
    }
}

// False, with the reason GetLastError gives.
bool failed()
{
    reason = reason_of(GetLastError());
    return false;
}

// Whether a part of `path` is longer than the 255 UTF-16 units a file
// system's names take: the system then says only that the name is invalid,
// or that it is not found.
bool has_overlong_part(const wchar_t* path)
{
    std::size_t part = 0;
    for (; *path != L'\0'; ++path) {
        part = *path == L'\\' || *path == L'/' ? 0 : part + 1;
        if (part > 255) return true;
    }
    return false;
}

// False, with the reason GetLastError gives for a call on `path`.
bool failed_on(const wchar_t* path)
{
    failed();
    if (reason != Reason::link_loop && has_overlong_part(path)) reason = Reason::name_too_long;
    return false;
}

// How much of a file's identity a handle gives.
enum class Known { nothing, file_only, whole };

// What tells the file `handle` has open from every other: its 128-bit ID
// and its volume's 64-bit serial number where the system and the file
// system give them (Windows 8 and later); else the 32-bit serial number and
// the file index.  Every handle to one file gives the same kind, since they
// all reach one file system of one system.  Wine, on a file that a Unix
// shell opened for the program (">> F.hfn"), gives the ID alone: its
// volume is 0, and the volume can't be asked.
Known identity_of(HANDLE handle, FileIdentity& identity)
{
    FILE_ID_INFO id;
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) &&
        GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
        std::array<std::uint64_t, 2> halves;
        static_assert(sizeof halves == sizeof id.FileId.Identifier);
        std::memcpy(halves.data(), id.FileId.Identifier, sizeof halves);
        identity = {id.VolumeSerialNumber, halves[1], halves[0], standard.Directory != 0};
        DWORD serial = 0;
        const bool volume_known = GetVolumeInformationByHandleW(handle, nullptr, 0, &serial,
                                                                nullptr, nullptr, nullptr, 0);
        return volume_known ? Known::whole : Known::file_only;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return Known::nothing;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                information.nFileIndexLow,
                (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
    return Known::whole;
}

// Where the handle itself can't say, the file that its final path names.
bool identity_by_final_path(HANDLE handle, FileIdentity& identity)
{
    const DWORD length = GetFinalPathNameByHandleW(handle, full_path.data(),
                                                   static_cast<DWORD>(full_path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= full_path.size()) return false;
    const HANDLE named = CreateFileW(full_path.data(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    const bool identified = identity_of(named, identity) == Known::whole;
    CloseHandle(named);
    return identified;
}

// The whole identity, from the handle or else from its final path.
Known identify_handle(HANDLE handle, FileIdentity& identity)
{
    FileIdentity partial;
    const Known known = identity_of(handle, partial);
    if (known != Known::whole) {
        const DWORD error = GetLastError();
        if (identity_by_final_path(handle, identity)) return Known::whole;
        SetLastError(error);
    }
    if (known != Known::nothing) identity = partial;
    return known;
}

HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// False when the path is not valid UTF-8 or too long for the API.
bool widen_path(const char* path, WidePath& wide)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(),
                               static_cast<int>(wide.size())) > 0;
}

bool append(WidePath& path, std::size_t& length, const wchar_t* text, std::size_t count)
{
    if (count >= path.size() - length) return false;
    std::copy_n(text, count, path.data() + length);
    length += count;
    path[length] = L'\0';
    return true;
}

bool append(WidePath& path, std::size_t& length, const wchar_t* text)
{
    return append(path, length, text, std::wcslen(text));
}

bool append_number(WidePath& path, std::size_t& length, unsigned long number)
{
    std::array<wchar_t, 24> digits;
    std::size_t first = digits.size();
    do {
        digits[--first] = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number != 0);
    return append(path, length, digits.data() + first, digits.size() - first);
}

// Where a directory part ends: after the last "\" or "/"; else after a
// drive, whose current directory is meant; else 0, the current directory.
std::size_t directory_length(const WidePath& path)
{
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != L'\0'; ++i)
        if (path[i] == L'\\' || path[i] == L'/') length = i + 1;
    if (length == 0 && path[0] != L'\0' && path[1] == L':') length = 2;
    return length;
}

// The "\\?\" form of the full path, which the wide-character calls take
// past MAX_PATH: "\\?\C:\..." or "\\?\UNC\server\share\...".
bool long_form(const WidePath& path, WidePath& long_path)
{
    constexpr std::wstring_view long_prefix = L"\\\\?\\";
    const DWORD length = GetFullPathNameW(path.data(), static_cast<DWORD>(full_path.size()),
                                          full_path.data(), nullptr);
    if (length == 0 || length >= full_path.size()) return false;
    const std::wstring_view full(full_path.data(), length);
    std::size_t used = 0;
    if (full.starts_with(long_prefix) || full.starts_with(L"\\\\.\\"))
        return append(long_path, used, full.data(), full.size());
    if (full.starts_with(L"\\\\"))
        return append(long_path, used, L"\\\\?\\UNC\\") &&
               append(long_path, used, full.data() + 2, full.size() - 2);
    return append(long_path, used, long_prefix.data(), long_prefix.size()) &&
           append(long_path, used, full.data(), full.size());
}

// Whether the full form of `path` is longer than the plain calls take.
bool exceeds_max_path(const WidePath& path)
{
    const DWORD length = GetFullPathNameW(path.data(), static_cast<DWORD>(full_path.size()),
                                          full_path.data(), nullptr);
    return length == 0 || length >= MAX_PATH;
}

// The path to hand to the system: its long form where its full form is of
// MAX_PATH or more, which the plain calls refuse on Windows before 10 and
// there too without the registry's consent; else the path as it stands.
const wchar_t* system_form(const WidePath& path, WidePath& buffer)
{
    if (exceeds_max_path(path) && long_form(path, buffer)) return buffer.data();
    return path.data();
}

// Whether the system turns `path` into a device path ("\\.\CON") that it
// was not written as.
bool names_device(const WidePath& path)
{
    constexpr std::wstring_view device_prefix = L"\\\\.\\";
    const DWORD length = GetFullPathNameW(path.data(), static_cast<DWORD>(full_path.size()),
                                          full_path.data(), nullptr);
    if (length == 0 || length >= full_path.size()) return false;
    const std::wstring_view full(full_path.data(), length);
    return full.starts_with(device_prefix) &&
           !std::wstring_view(path.data()).starts_with(device_prefix);
}

// Calls `transfer` (ReadFile or WriteFile) until every byte of `pieces` has
// gone through; false on an error, or when no byte moves (end of file).
template <typename Piece, typename Transfer>
bool transfer_all(HANDLE file, std::span<const Piece> pieces, Transfer transfer)
{
    for (const Piece& piece : pieces) {
        auto* next = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            const DWORD asked = left < 0x40000000 ? static_cast<DWORD>(left) : 0x40000000;
            DWORD moved = 0;
            if (!transfer(file, next, asked, &moved) || moved == 0) return false;
            next += moved;
            left -= moved;
        }
    }
    return true;
}

bool write_all(HANDLE file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

bool write_console(HANDLE console, const wchar_t* units, std::size_t count)
{
    while (count > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(console, units, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0)
            return false;
        units += written;
        count -= written;
    }
    return true;
}

// A console shows the characters themselves, whatever its code page.  A
// file or pipe gets UTF-8, whatever the console's code page: a code page
// would turn every character it lacks (the half blocks, Hangul in 437)
// into "?", and UTF-8 loses nothing.
bool write_piece(HANDLE output, bool console, std::string_view text)
{
    std::size_t length = 0;
    for (const char c : text) {
        if (c == '\n') line_text[length++] = '\r';
        line_text[length++] = c;
    }
    if (!console) return write_all(output, line_text.data(), length);
    const int units = MultiByteToWideChar(CP_UTF8, 0, line_text.data(), static_cast<int>(length),
                                          wide_text.data(), static_cast<int>(wide_text.size()));
    if (units <= 0) return write_all(output, line_text.data(), length);  // better than nothing
    return write_console(output, wide_text.data(), static_cast<std::size_t>(units));
}

// Puts standard output's console in VT mode for a write, where it takes it,
// and back in the mode the program found afterwards.
void enter_vt_mode(HANDLE output, DWORD mode)
{
    if (!console_takes_vt || (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return;
    found_console_mode = mode;
    if (SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) vt_console = output;
}

void leave_vt_mode()
{
    if (vt_console == INVALID_HANDLE_VALUE) return;
    SetConsoleMode(vt_console, found_console_mode);
    vt_console = INVALID_HANDLE_VALUE;
}

// Stops the main thread where it holds none of the system's own locks.
// Wine ends the other threads of a process with a signal that finds them
// wherever they are, even holding a lock of its own, and this thread, still
// to end, can then wait on that lock for good.  A suspended thread holds
// none: it is suspended only outside them, and the context is there once it
// is (before, the call waits).
void stop_main_thread()
{
    if (GetCurrentThreadId() == main_thread_id) return;
    const HANDLE main_thread =
        OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, main_thread_id);
    if (main_thread == nullptr) return;
    if (SuspendThread(main_thread) != static_cast<DWORD>(-1)) {
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(main_thread, &context);
    }
}

// The process ends holding the lock, so that the handler never stops the
// thread that is ending it: ExitProcess ends the other threads first, and
// a handler ended after it stopped this one would leave it stopped for good.
void hold_lock_to_the_end() { AcquireSRWLockExclusive(&temporary_lock); }

// Ctrl+C, Ctrl+Break, a closed console, a logoff or a shutdown: the
// temporary file goes, the console gets its mode back, and the process
// ends as Ctrl+C ends it.
// What else an interrupt ends or removes (set_interrupt_cleanup).
void (*volatile interrupt_cleanup)() = nullptr;

BOOL WINAPI remove_temporary_and_end(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;  // for the next handler
    }
    AcquireSRWLockExclusive(&temporary_lock);
    // The main thread stopped first, its handle to the temporary file can
    // close, and the file goes now, not as the process's handles close
    // while it ends (under Wine it was left now and then).
    stop_main_thread();
    if (temporary_file != INVALID_HANDLE_VALUE) CloseHandle(temporary_file);
    if (temporary_path[0] != L'\0') DeleteFileW(temporary_path.data());
    if (void (*const cleanup)() = interrupt_cleanup) cleanup();
    leave_vt_mode();
    // Not ExitProcess: it takes the loader lock, which another thread may
    // hold (one starting up, or loading a DLL) while it waits for this one.
    TerminateProcess(GetCurrentProcess(), interrupted_status);
    return TRUE;
}

// The handler is set as the loader starts the program, before the C
// runtime or any constructor runs, so that no interrupt finds the system's
// own handler, which ends a run with status 0 under Wine.  The runtime's
// TLS directory calls every callback from .CRT$XLA to .CRT$XLZ, in order.
void NTAPI set_interrupt_handler(PVOID, DWORD call, PVOID)
{
    if (call != DLL_PROCESS_ATTACH) return;
    main_thread_id = GetCurrentThreadId();
    SetConsoleCtrlHandler(remove_temporary_and_end, TRUE);
}

extern "C" {
extern const IMAGE_TLS_DIRECTORY _tls_used;  // the runtime's; referenced so it is linked
[[gnu::section(".CRT$XLB"), gnu::used]] const PIMAGE_TLS_CALLBACK interrupt_handler_setter =
    set_interrupt_handler;
}
[[gnu::used]] const void* const tls_directory = &_tls_used;

// A random number for a temporary file's name, from the system's generator.
bool random_number(std::uint64_t& number)
{
    unsigned int high = 0, low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) return false;
    number = static_cast<std::uint64_t>(high) << 32 | low;
    return true;
}

// The temporary file's name in UTF-8, for the message that it is left.
void keep_leftover_name()
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, temporary_path.data(), -1,
                                          leftover_path.data(),
                                          static_cast<int>(leftover_path.size()), nullptr, nullptr);
    if (bytes <= 0) leftover_path[0] = '\0';
}

// Goes out in pieces of at most `max_text_size` bytes, each cut where a
// UTF-8 sequence ends, so no character is split between two conversions.
bool write_text(DWORD which, std::string_view text)
{
    const HANDLE output = GetStdHandle(which);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
    DWORD mode;
    const bool console = GetConsoleMode(output, &mode) != 0;
    if (console && which == STD_OUTPUT_HANDLE) enter_vt_mode(output, mode);
    bool written = true;
    while (written && !text.empty()) {
        std::size_t piece = std::min(text.size(), max_text_size);
        if (piece < text.size())
            while (piece > 1 && (static_cast<unsigned char>(text[piece]) & 0xC0) == 0x80) --piece;
        written = write_piece(output, console, text.substr(0, piece));
        text.remove_prefix(piece);
    }
    leave_vt_mode();
    return written;
}

}  // namespace

void start_process(int& argc, char**& argv, ArgumentPatterns patterns)
{
    // A drive without its disk fails the open instead of asking the user.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    atexit(hold_lock_to_the_end);

    // The narrow arguments are in the ANSI code page, which cannot name
    // every file; the wide ones can.
    int count = 0;
    wchar_t** wide_arguments = nullptr;
    wchar_t** environment = nullptr;
    StartupInfo startup_info{0};
    // Unquoted patterns are expanded before the run, as on the DOS family,
    // where the program asks for it; a pattern that matches nothing stays.
    const int expand = patterns == ArgumentPatterns::expanded ? 1 : 0;
    if (__wgetmainargs(&count, &wide_arguments, &environment, expand, &startup_info) < 0 ||
        wide_arguments == nullptr)
        return;

    // Past what the tables hold only the count matters, and it stays other
    // than one argument.
    if (count > static_cast<int>(max_arguments)) count = static_cast<int>(max_arguments);
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const int room = static_cast<int>(argument_text.size() - used);
        char* const text = argument_text.data() + used;
        int bytes = room == 0 ? 0
                              : WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS,
                                                    wide_arguments[i], -1, text, room, nullptr,
                                                    nullptr);
        if (bytes <= 0 && room > 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
            // An unpaired surrogate: told, and shown as U+FFFD.
            arguments_unicode = false;
            bytes = WideCharToMultiByte(CP_UTF8, 0, wide_arguments[i], -1, text, room, nullptr,
                                        nullptr);
        }
        if (bytes <= 0) {
            argument_vector[i] = no_argument;
            continue;
        }
        argument_vector[i] = argument_text.data() + used;
        used += static_cast<std::size_t>(bytes);
    }
    argument_vector[count] = nullptr;
    argc = count;
    argv = argument_vector.data();
}

bool arguments_are_unicode() { return arguments_unicode; }

// Every UTF-8 sequence is one UTF-16 unit, but the 4-byte ones, which are
// surrogate pairs.
std::size_t path_length(std::string_view path)
{
    std::size_t units = 0;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// As the system's own documentation counts MAX_PATH.
std::string_view path_length_unit() { return "characters"; }

bool write_standard_output(std::string_view text) { return write_text(STD_OUTPUT_HANDLE, text); }
bool write_standard_error(std::string_view text)
{
    return !error_withheld && write_text(STD_ERROR_HANDLE, text);
}

bool standard_error_is_terminal()
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode;
    return error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode);
}

Terminal standard_output_terminal()
{
    Terminal terminal{false, false, 0};
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (output == nullptr || output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode))
        return terminal;
    terminal.is_terminal = true;
    // Asked, and the mode put back at once: the writes take VT mode while
    // they last (a console left in it would stay so after the program).
    console_takes_vt = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                       SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 && console_takes_vt)
        SetConsoleMode(output, mode);
    terminal.takes_colour = console_takes_vt;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output, &info))
        terminal.columns = static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
    return terminal;
}

bool write_standard_output_bytes(std::span<const std::byte> bytes)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
    return write_all(output, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

ReaderNames reader_names()
{
    return {"with its Korean model, kor.traineddata", "kor.traineddata"};
}

void exit_process(int status)
{
    hold_lock_to_the_end();
    ExitProcess(static_cast<UINT>(status));
}

Reason last_reason() { return reason; }

// Windows drops the trailing dots and spaces of a path's last part.
std::string_view name_as_read(std::string_view path)
{
    std::size_t length = path.size();
    while (length > 0 && (path[length - 1] == '.' || path[length - 1] == ' ')) --length;
    // A part of dots alone ("..", ".") names a directory, as it stands.
    if (length == 0 || path[length - 1] == '\\' || path[length - 1] == '/' ||
        path[length - 1] == ':')
        return path;
    return path.substr(0, length);
}

std::string_view folder_of(std::string_view path)
{
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos) return {};
    return path.substr(0, separator == 0 ? 1 : separator);
}

bool open_for_reading(const char* path, FileHandle& file)
{
    file = reinterpret_cast<FileHandle>(INVALID_HANDLE_VALUE);
    reason = Reason::unknown;
    if (!widen_path(path, source_path)) return false;
    const wchar_t* const name = system_form(source_path, system_path);
    const HANDLE handle = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    file = reinterpret_cast<FileHandle>(handle);
    if (handle != INVALID_HANDLE_VALUE) return true;
    const DWORD error = GetLastError();
    // A directory can't be opened as a file: the system says only "denied".
    const DWORD attributes = GetFileAttributesW(name);
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        reason = Reason::is_directory;
    else {
        SetLastError(error);
        failed_on(name);
        if (error == ERROR_ACCESS_DENIED) reason = Reason::permission_denied;
    }
    return false;
}

bool file_length(FileHandle file, std::uint64_t& length)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_of(file), &size) || size.QuadPart < 0) return false;
    length = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

bool read_exactly(FileHandle file, std::span<const std::span<std::byte>> pieces)
{
    return transfer_all(handle_of(file), pieces,
                        [](HANDLE handle, std::byte* bytes, DWORD count, DWORD* moved) {
                            return ReadFile(handle, bytes, count, moved, nullptr) != 0;
                        });
}

bool set_read_position(FileHandle file, std::uint64_t offset)
{
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_of(file), position, nullptr, FILE_BEGIN) != 0;
}

bool close_file(FileHandle file) { return CloseHandle(handle_of(file)) != 0; }

namespace {
OutputFile identify_stream(DWORD which, FileIdentity& identity)
{
    const HANDLE output = GetStdHandle(which);
    if (output == nullptr || output == INVALID_HANDLE_VALUE ||
        GetFileType(output) != FILE_TYPE_DISK)
        return OutputFile::none;
    switch (identify_handle(output, identity)) {
    case Known::whole: return OutputFile::identified;
    case Known::file_only: return OutputFile::file_only;
    case Known::nothing: break;
    }
    return OutputFile::unknown;
}

// Whether a stream of that kind, or a file of that knowledge, is `file`:
// by the volume too where both know it.
bool same_as(OutputFile kind, const FileIdentity& stream, Known known, const FileIdentity& file)
{
    if (kind == OutputFile::identified && known == Known::whole) return same_file(stream, file);
    return (kind == OutputFile::identified || kind == OutputFile::file_only) &&
           known != Known::nothing && same_file_on_a_volume(stream, file);
}

// Opens nothing but the name's metadata, and shares everything: the file
// may be open in any way elsewhere.
HANDLE open_to_identify(const wchar_t* name)
{
    return CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

Known identify_name(const wchar_t* name, FileIdentity& identity)
{
    const HANDLE handle = open_to_identify(name);
    if (handle == INVALID_HANDLE_VALUE) return Known::nothing;
    const Known known = identify_handle(handle, identity);
    CloseHandle(handle);
    return known;
}

WidePath streams_path;
WidePath first_new, second_new, new_folder;
}  // namespace

OutputFile identify_standard_output(FileIdentity& identity)
{
    return identify_stream(STD_OUTPUT_HANDLE, identity);
}

OutputFile identify_standard_error(FileIdentity& identity)
{
    return identify_stream(STD_ERROR_HANDLE, identity);
}

void withhold_standard_error() { error_withheld = true; }

StreamsInto streams_into(const char* path)
{
    StreamsInto streams;
    if (!widen_path(path, streams_path)) return streams;
    FileIdentity file;
    const Known known = identify_name(system_form(streams_path, system_path), file);
    if (known == Known::nothing) return streams;
    FileIdentity stream;
    const auto writes_into = [&](DWORD which) {
        const OutputFile kind = identify_stream(which, stream);
        streams.unknown = streams.unknown || kind == OutputFile::unknown;
        return same_as(kind, stream, known, file);
    };
    streams.output = writes_into(STD_OUTPUT_HANDLE);
    streams.error = writes_into(STD_ERROR_HANDLE);
    return streams;
}

bool identify_file(FileHandle file, FileIdentity& identity)
{
    FileIdentity read;
    if (identify_handle(handle_of(file), read) != Known::whole) return failed();
    identity = read;
    return true;
}

TargetState examine_target(const char* path)
{
    examined_target = path;
    reason = Reason::unknown;
    target_exists = false;
    if (!widen_path(path, target_path)) {
        reason = Reason::name_too_long;
        return TargetState::unreachable;
    }
    // NUL, CON, COM1, ... name devices in every directory and with any
    // extension, and some of them have attributes like a file.
    if (names_device(target_path)) return TargetState::not_regular;
    const wchar_t* const name = system_form(target_path, system_path);
    target_attributes = GetFileAttributesW(name);
    if (target_attributes == INVALID_FILE_ATTRIBUTES) {
        // A missing directory is left for the temporary file to report.
        const DWORD error = GetLastError();
        if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
            !has_overlong_part(name))
            return TargetState::replaceable;
        failed_on(name);
        return TargetState::unreachable;
    }
    target_exists = true;
    if (target_attributes & FILE_ATTRIBUTE_DIRECTORY) return TargetState::not_regular;

    // Whatever else the name leads to that is not a file on a disk.
    const HANDLE handle = CreateFileW(name, 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failed();
        return TargetState::unreachable;
    }
    const DWORD type = GetFileType(handle);
    const bool identified = identify_file(reinterpret_cast<FileHandle>(handle), examined_identity);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) return TargetState::not_regular;
    if (!identified) return TargetState::unreachable;

    if (target_attributes & FILE_ATTRIBUTE_READONLY) return TargetState::read_only;
    return TargetState::replaceable;
}

bool target_identity(FileIdentity& identity)
{
    if (!target_exists) return false;
    identity = examined_identity;
    return true;
}

// Links are not followed here: the target itself receives the result.
std::string_view receiving_file() { return examined_target; }

void set_interrupt_cleanup(void (*cleanup)()) { interrupt_cleanup = cleanup; }

bool write_new_file(const char* path, std::span<const std::byte> bytes)
{
    reason = Reason::unknown;
    if (!widen_path(path, new_file_path)) return false;
    const wchar_t* const name = system_form(new_file_path, system_path);
    const HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed_on(name);
    const bool written =
        bytes.empty() || write_all(file, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (CloseHandle(file) && written) return true;
    DeleteFileW(name);
    return false;
}

bool same_new_file(std::string_view a, std::string_view b)
{
    // The path in UTF-16, where its folder ends, and its name as the
    // system makes it, without trailing dots and spaces.
    const auto place = [](std::string_view path, WidePath& wide, std::size_t& folder,
                          std::size_t& name_end) {
        const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                              static_cast<int>(path.size()), wide.data(),
                                              static_cast<int>(wide.size() - 1));
        if (units <= 0 && !path.empty()) return false;
        wide[static_cast<std::size_t>(units)] = L'\0';
        folder = directory_length(wide);
        name_end = static_cast<std::size_t>(units);
        while (name_end > folder && (wide[name_end - 1] == L'.' || wide[name_end - 1] == L' '))
            --name_end;
        return name_end > folder;
    };
    // The folder that holds it, "." where the path names none.
    const auto folder_identity = [](const WidePath& wide, std::size_t folder,
                                    FileIdentity& identity) {
        std::size_t length = 0;
        if (!append(new_folder, length, wide.data(), folder) || !append(new_folder, length, L"."))
            return Known::nothing;
        return identify_name(system_form(new_folder, system_path), identity);
    };
    std::size_t first_folder, first_end, second_folder, second_end;
    if (!place(a, first_new, first_folder, first_end) ||
        !place(b, second_new, second_folder, second_end))
        return a == b;
    // Names alike but for case, as the file system compares them.
    if (CompareStringOrdinal(first_new.data() + first_folder,
                             static_cast<int>(first_end - first_folder),
                             second_new.data() + second_folder,
                             static_cast<int>(second_end - second_folder), TRUE) != CSTR_EQUAL)
        return false;
    FileIdentity first, second;
    const Known first_known = folder_identity(first_new, first_folder, first);
    const Known second_known = folder_identity(second_new, second_folder, second);
    // A folder that is not there fails both alike; the names as given then.
    if (first_known == Known::nothing || second_known == Known::nothing) return a == b;
    if (first_known == Known::whole && second_known == Known::whole)
        return same_file(first, second);
    return same_file_on_a_volume(first, second);
}

bool create_temporary()
{
    reason = Reason::unknown;
    leftover_path[0] = '\0';
    const std::size_t directory = directory_length(target_path);
    const unsigned long pid = GetCurrentProcessId();
    // A replaced target keeps its hidden and system attributes; archive is
    // the system's to set.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (target_exists) {
        const DWORD kept = target_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if (kept != 0) attributes = kept;
    }
    // A collision with another run or a stale file (Wine gives process IDs
    // again soon) is as good as impossible with 64 random bits, but a few
    // more tries cost nothing.
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        std::uint64_t random = 0;
        if (!random_number(random)) return false;
        // Twenty digits, so that every name is as long as the next.
        std::array<wchar_t, 20> digits;
        for (std::size_t i = digits.size(); i-- > 0; random /= 10)
            digits[i] = static_cast<wchar_t>(L'0' + random % 10);
        WidePath& name = temporary_name;
        std::size_t length = 0;
        if (!append(name, length, target_path.data(), directory) ||
            !append(name, length, L".jamopad-") || !append_number(name, length, pid) ||
            !append(name, length, L"-") || !append(name, length, digits.data(), digits.size()) ||
            !append(name, length, L".tmp")) {
            reason = Reason::name_too_long;
            break;
        }
        // Beside a target near MAX_PATH the temporary name is longer than
        // the target's: both then go by their long forms.
        length = 0;
        if (!append(move_target, length, target_path.data())) break;
        if ((exceeds_max_path(name) || exceeds_max_path(target_path)) &&
            (!long_form(target_path, move_target) || !long_form(name, name))) {
            reason = Reason::name_too_long;
            break;
        }

        // Shared for deletion, so that an interrupt can remove it while it
        // is open; made and named for the interrupt's handler in one step.
        AcquireSRWLockExclusive(&temporary_lock);
        temporary_file = CreateFileW(name.data(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, attributes, nullptr);
        const DWORD error = GetLastError();
        if (temporary_file != INVALID_HANDLE_VALUE) {
            length = 0;
            append(temporary_path, length, name.data());
        }
        ReleaseSRWLockExclusive(&temporary_lock);
        if (temporary_file != INVALID_HANDLE_VALUE) return true;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetLastError(error);
            return failed_on(name.data());
        }
    }
    return false;
}

bool write_temporary(std::span<const std::span<const std::byte>> pieces)
{
    return transfer_all(temporary_file, pieces,
                        [](HANDLE handle, const std::byte* bytes, DWORD count, DWORD* moved) {
                            return WriteFile(handle, bytes, count, moved, nullptr) != 0;
                        });
}

bool flush_temporary()
{
    const bool flushed = FlushFileBuffers(temporary_file) != 0;
    const bool closed = CloseHandle(temporary_file) != 0;
    temporary_file = INVALID_HANDLE_VALUE;
    return flushed && closed;
}

bool replace_target()
{
    // A target that another program holds open can't be replaced (under
    // Wine, whatever it shares), and another run of this program, or a
    // virus scanner or indexer, holds it only for a moment: the move is
    // tried again for about two seconds before that counts as a failure.
    constexpr unsigned max_moves = 25;
    DWORD error = ERROR_SUCCESS;
    for (unsigned move = 1;; ++move) {
        AcquireSRWLockExclusive(&temporary_lock);
        const bool moved = MoveFileExW(temporary_path.data(), move_target.data(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        error = GetLastError();
        if (moved) temporary_path[0] = L'\0';
        ReleaseSRWLockExclusive(&temporary_lock);
        if (moved) return true;
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            move == max_moves)
            break;
        Sleep(std::min(5u * move, 100u));
    }
    SetLastError(error);
    failed_on(move_target.data());
    // The move says only "denied" of a held target too.  A probe that
    // shares nothing runs into the holder's handle; where it opens the
    // target, no program holds it, and the denial is the folder's (one this
    // user may add to, not remove from).
    if (error == ERROR_ACCESS_DENIED) {
        const HANDLE probe = CreateFileW(move_target.data(), DELETE, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (probe != INVALID_HANDLE_VALUE)
            CloseHandle(probe);
        else if (GetLastError() == ERROR_SHARING_VIOLATION)
            reason = Reason::in_use;
    }
    return false;
}

// MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
bool sync_target_directory() { return true; }

bool discard_temporary()
{
    if (temporary_file != INVALID_HANDLE_VALUE) CloseHandle(temporary_file);
    temporary_file = INVALID_HANDLE_VALUE;
    AcquireSRWLockExclusive(&temporary_lock);
    // The delete may succeed and leave the file in place, where the file
    // system removes it only as it closes and then can't (under Wine, a
    // Unix folder one may add to but not remove from): hence the look
    // afterwards.  A file whose removal is only pending, since another
    // program (a virus scanner) still holds it, is not found by the look,
    // and goes when that program lets go of it.
    bool removed = true;
    if (temporary_path[0] != L'\0' &&
        ((!DeleteFileW(temporary_path.data()) && GetLastError() != ERROR_FILE_NOT_FOUND) ||
         GetFileAttributesW(temporary_path.data()) != INVALID_FILE_ATTRIBUTES)) {
        removed = false;
        keep_leftover_name();
    }
    temporary_path[0] = L'\0';
    ReleaseSRWLockExclusive(&temporary_lock);
    return removed;
}

std::string_view left_behind() { return leftover_path.data(); }

}  // namespace host
