// The host services on real-mode DOS (3.3 or later, on a 386 or later),
// straight on INT 21h.  The program is a .COM: code, data and stack share
// one 64 KiB segment, so every pointer is an offset in it and DS = ES = SS.
// Built by GCC's -m16 (32-bit code that runs in real mode), freestanding.
//
// Only what the converter asks for is here; jamofont is not built for DOS.
// Names are DOS's own bytes (its code page, not UTF-8), so a message shows
// a byte above 0x7F as "\xNN".
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/host.hpp"

// The start-up: DOS enters a .COM at offset 0x100 with the PSP at offset
// 0, CS = DS = ES = SS.  It needs the whole segment (see host_dos.ld), puts
// the stack at its top, zeroes the BSS, which DOS leaves as memory held,
// and calls main; main's result is the errorlevel.
asm(R"(
    .section .startup, "ax"
    .globl dos_entry
dos_entry:
    cld
    movw %cs, %ax
    addw $0x1000, %ax
    jc 1f
    cmpw %ax, 2             # PSP+2: the first paragraph past this program's memory
    jb 1f
    movl $__stack_top, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    xorl %eax, %eax
    xorl %edx, %edx
    pushl %eax
    pushl %eax
    calll main
    movb $0x4c, %ah
    int $0x21
1:  movw $2f, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4c01, %ax
    int $0x21
2:  .ascii "\r\nNot enough memory\r\n$"
    .previous
)");

// What GCC may call for copies and searches, even freestanding.
extern "C" {

void* memmove(void* to, const void* from, std::size_t count)
{
    void* const result = to;
    if (to <= from || static_cast<char*>(to) >= static_cast<const char*>(from) + count) {
        asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    } else {
        to = static_cast<char*>(to) + count - 1;
        from = static_cast<const char*>(from) + count - 1;
        asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    }
    return result;
}

void* memcpy(void* to, const void* from, std::size_t count) { return memmove(to, from, count); }

void* memset(void* to, int value, std::size_t count)
{
    void* const result = to;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return result;
}

std::size_t strlen(const char* text)
{
    const char* end = text;
    while (*end != '\0') ++end;
    return static_cast<std::size_t>(end - text);
}

void* memchr(const void* bytes, int value, std::size_t count)
{
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (; count > 0; ++at, --count)
        if (*at == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(at);
    return nullptr;
}

}  // extern "C"

namespace host {
namespace {

// DOS's error codes that mean a name leads nowhere.
constexpr unsigned file_not_found = 2, path_not_found = 3;

// File attributes.
constexpr unsigned read_only_attribute = 0x01, hidden_attribute = 0x02,
                   system_attribute = 0x04, volume_attribute = 0x08,
                   directory_attribute = 0x10, archive_attribute = 0x20;

constexpr unsigned standard_output = 1, standard_error = 2;

// What DOS left in AX, CX and DX after the last call.
unsigned result_ax, result_cx, result_dx;

// One INT 21h call.  False when DOS sets the carry flag (AX then holds
// the error code).
[[gnu::noinline]] bool dos(unsigned ax, unsigned dx, unsigned cx, unsigned bx, unsigned di = 0)
{
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "+d"(dx), "=@ccc"(failed), "+c"(cx), "+b"(bx), "+D"(di)
                 :
                 : "memory");
    result_ax = ax & 0xFFFF;
    result_cx = cx & 0xFFFF;
    result_dx = dx & 0xFFFF;
    return !failed;
}

// A pointer as DOS takes it: an offset in the one segment.
unsigned offset_of(const void* pointer)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Writes all of `bytes` to a handle; false when DOS writes fewer (a full
// disk).  Never asks for zero bytes: that would truncate a file there.
bool write_bytes(unsigned handle, const void* bytes, std::size_t count)
{
    if (count == 0) return true;
    return dos(0x4000, offset_of(bytes), count, handle) && result_ax == count;
}

// Text with every line feed as CR LF, in pieces through a small buffer.
bool write_text(unsigned handle, std::string_view text)
{
    std::array<char, 128> line;
    std::size_t length = 0;
    bool written = true;
    for (const char c : text) {
        if (length + 2 > line.size()) {
            written &= write_bytes(handle, line.data(), length);
            length = 0;
        }
        if (c == '\n') line[length++] = '\r';
        line[length++] = c;
    }
    return write_bytes(handle, line.data(), length) && written;
}

// The arguments: the PSP's command tail (at most 126 characters) split at
// blanks and tabs, each file-name pattern in place of the names it matches.
constexpr std::size_t command_tail_size = 127;
constexpr std::size_t max_arguments = 64;
std::array<char, command_tail_size + 1> argument_text;
std::array<char, 2048> expanded_text;  // the matched names, each with its folder
std::array<char*, max_arguments + 1> argument_vector;
char program_name[] = "JAMOPAD";

// The PSP's command tail, and the default transfer area that holds a
// found name; they overlap, so the tail is copied before the first search.
constexpr std::uintptr_t command_tail = 0x80;
constexpr std::uintptr_t found_name = 0x80 + 0x1E;

// Through asm, so that the compiler sees no constant address to warn of.
const char* at_offset(std::uintptr_t offset)
{
    const char* pointer;
    asm("movl %1, %0" : "=r"(pointer) : "i"(offset));
    return pointer;
}

bool is_pattern(const char* argument)
{
    for (; *argument != '\0'; ++argument)
        if (*argument == '*' || *argument == '?') return true;
    return false;
}

// The replacement.  DOS moves no file over another, so the target is
// deleted first and the temporary file then renamed to its name.
constexpr std::size_t dos_path_size = 128;  // DOS's longest path, with its terminator
constexpr std::size_t made_name_size = 13;  // what AH=5Ah appends
const char* target_path = "";
bool target_exists = false;
unsigned kept_attributes = 0;
// The folder of the target, then the name DOS makes; empty when none.
std::array<char, dos_path_size + 2 + made_name_size> temporary_path;
unsigned temporary_handle = 0;  // 0 when closed
// Once the target is deleted, the temporary file is the only copy of the
// font, and nothing may remove it.
bool target_deleted = false;

}  // namespace

void start_process(int& argc, char**& argv, ArgumentPatterns patterns)
{
    const char* const tail = at_offset(command_tail);
    std::size_t length = static_cast<unsigned char>(tail[0]);
    if (length > command_tail_size - 1) length = command_tail_size - 1;

    // Words, each ended by its terminator.
    int words = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = tail[1 + i];
        if (c == ' ' || c == '\t' || c == '\r') {
            argument_text[i] = '\0';
            in_word = false;
        } else {
            argument_text[i] = c;
            if (!in_word) ++words;
            in_word = true;
        }
    }
    argument_text[length] = '\0';

    // Past what the vector holds only the count matters, and it stays
    // other than one argument.
    int count = 0;
    argument_vector[count++] = program_name;
    std::size_t used = 0;
    const char* word = argument_text.data();
    for (int w = 0; w < words; ++w) {
        while (*word == '\0') ++word;
        char* const argument = const_cast<char*>(word);
        word += strlen(word);

        // As a DOS runtime does: a pattern stands for the files it matches
        // (not folders, hidden or system files), each with the pattern's
        // folder; one that matches none stays as it is.
        bool matched = false;
        if (patterns == ArgumentPatterns::expanded && is_pattern(argument)) {
            std::size_t folder = 0;
            for (std::size_t i = 0; argument[i] != '\0'; ++i)
                if (argument[i] == '\\' || argument[i] == '/' || argument[i] == ':') folder = i + 1;
            for (bool found = dos(0x4E00, offset_of(argument), 0, 0); found;
                 found = dos(0x4F00, 0, 0, 0)) {
                const char* const name = at_offset(found_name);
                const std::size_t size = folder + strlen(name) + 1;
                if (count == static_cast<int>(max_arguments) || size > expanded_text.size() - used)
                    break;
                char* const expanded = expanded_text.data() + used;
                memmove(expanded, argument, folder);
                memmove(expanded + folder, name, size - folder);
                used += size;
                argument_vector[count++] = expanded;
                matched = true;
            }
        }
        if (!matched && count < static_cast<int>(max_arguments)) argument_vector[count++] = argument;
    }
    argument_vector[count] = nullptr;
    argc = count;
    argv = argument_vector.data();
}

bool arguments_are_unicode() { return true; }

// A name's bytes are its characters, in DOS's code page.
std::size_t path_length(std::string_view path) { return path.size(); }
std::string_view path_length_unit() { return "characters"; }

bool write_standard_output(std::string_view text) { return write_text(standard_output, text); }
bool write_standard_error(std::string_view text) { return write_text(standard_error, text); }

void exit_process(int status)
{
    dos(0x4C00 | (static_cast<unsigned>(status) & 0xFF), 0, 0, 0);
    __builtin_unreachable();
}

bool open_for_reading(const char* path, FileHandle& file)
{
    if (!dos(0x3D00, offset_of(path), 0, 0)) return false;
    file = static_cast<FileHandle>(result_ax);
    return true;
}

// The position, the end, then the position again.
bool file_length(FileHandle file, std::uint64_t& length)
{
    const auto handle = static_cast<unsigned>(file);
    if (!dos(0x4201, 0, 0, handle)) return false;
    const unsigned low = result_ax, high = result_dx;
    if (!dos(0x4202, 0, 0, handle)) return false;
    length = static_cast<std::uint64_t>(result_dx) << 16 | result_ax;
    return dos(0x4200, low, high, handle);
}

bool read_exactly(FileHandle file, std::span<const std::span<std::byte>> pieces)
{
    for (const std::span<std::byte> piece : pieces) {
        std::byte* next = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            if (!dos(0x3F00, offset_of(next), left, static_cast<unsigned>(file)) ||
                result_ax == 0)
                return false;
            next += result_ax;
            left -= result_ax;
        }
    }
    return true;
}

bool close_file(FileHandle file) { return dos(0x3E00, 0, 0, static_cast<unsigned>(file)); }

TargetState examine_target(const char* path)
{
    target_path = path;
    // A device's name (NUL, CON) names it with any extension, so the source
    // was that device, and the size check has refused it: what is here is
    // a file, a folder or nothing.
    if (!dos(0x4300, offset_of(path), 0, 0)) {
        // A missing folder is left for the temporary file to report.
        if (result_ax == file_not_found || result_ax == path_not_found)
            return TargetState::replaceable;
        return TargetState::unreachable;
    }
    const unsigned attributes = result_cx;
    if (attributes & (directory_attribute | volume_attribute)) return TargetState::not_regular;
    if (attributes & read_only_attribute) return TargetState::read_only;
    target_exists = true;
    kept_attributes = attributes & (hidden_attribute | system_attribute);
    return TargetState::replaceable;
}

std::string_view receiving_file() { return target_path; }

// In the target's folder ("." where the target names none), so that the
// rename stays on its drive.
bool create_temporary()
{
    std::size_t folder = 0;
    for (std::size_t i = 0; target_path[i] != '\0'; ++i)
        if (target_path[i] == '\\' || target_path[i] == '/' || target_path[i] == ':') folder = i + 1;
    if (folder + 2 >= dos_path_size) return false;
    memmove(temporary_path.data(), target_path, folder);
    std::size_t length = folder;
    if (folder == 0 || target_path[folder - 1] == ':') {
        temporary_path[length++] = '.';
        temporary_path[length++] = '\\';
    }
    temporary_path[length] = '\0';
    if (!dos(0x5A00, offset_of(temporary_path.data()), 0, 0)) {
        temporary_path[0] = '\0';
        return false;
    }
    temporary_handle = result_ax;
    return true;
}

bool write_temporary(std::span<const std::span<const std::byte>> pieces)
{
    for (const std::span<const std::byte> piece : pieces)
        if (!write_bytes(temporary_handle, piece.data(), piece.size())) return false;
    return true;
}

// Committed to disk and closed; then it takes the replaced target's hidden
// and system attributes, with the archive attribute of every new file.
bool flush_temporary()
{
    const bool committed = dos(0x6800, 0, 0, temporary_handle);
    const bool closed = dos(0x3E00, 0, 0, temporary_handle);
    temporary_handle = 0;
    return committed && closed &&
           dos(0x4301, offset_of(temporary_path.data()), kept_attributes | archive_attribute, 0);
}

bool replace_target()
{
    if (target_exists) {
        if (!dos(0x4100, offset_of(target_path), 0, 0)) return false;
        target_deleted = true;
    }
    // DS:DX the old name, ES:DI the new.
    if (!dos(0x5600, offset_of(temporary_path.data()), 0, 0, offset_of(target_path))) return false;
    temporary_path[0] = '\0';
    return true;
}

// Writes every buffer DOS holds, the directory's among them; DOS reports
// nothing of it.
bool sync_target_directory()
{
    dos(0x0D00, 0, 0, 0);
    return true;
}

bool discard_temporary()
{
    if (temporary_handle != 0) dos(0x3E00, 0, 0, temporary_handle);
    temporary_handle = 0;
    if (temporary_path[0] == '\0' || target_deleted) return !target_deleted;
    const bool removed = dos(0x4100, offset_of(temporary_path.data()), 0, 0);
    temporary_path[0] = '\0';
    return removed;
}

}  // namespace host
