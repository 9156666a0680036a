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
// 0, CS = DS = ES = SS.  It first checks, in 8086 instructions alone, what
// the rest needs: DOS 3.3 (3.30 in AH=30h's major and minor) and a 386
// (an 8086 or 186 keeps FLAGS bits 12-15 set, a 286 in real mode keeps
// them clear; a 386 takes IOPL and NT as set).  It needs the whole segment
// (see host_dos.ld), puts the stack at its top, zeroes the BSS, which DOS
// leaves as memory held, and calls main; main's result is the errorlevel.
// What is missing goes to standard error with errorlevel 1; DOS 1 has
// neither, and gets it on the console.  Every jump up to the 386's check
// is a short one, which an 8086 knows.
//
// A run takes a fraction of a second and must not stop halfway, where it
// would leave a temporary file, or the new font under that name alone:
// Ctrl+C and Ctrl+Break are ignored while it runs (INT 23h returns).  A
// critical error (a drive without its disk) fails the call that met it
// instead of asking "Abort, Retry, Fail?" (INT 24h answers Fail), so that
// a batch file never waits and the failure gets its message.  DOS puts
// both vectors back when the program ends.
asm(R"(
    .section .startup, "ax"
    .globl dos_entry
dos_entry:
    cld
    movb $0x30, %ah
    int $0x21
    xchgb %al, %ah
    movw $.Lold_dos, %dx
    movw $(.Lold_dos_end - .Lold_dos), %cx
    cmpw $0x0200, %ax
    jae 1f
    movb $0x09, %ah
    int $0x21
    int $0x20
1:  cmpw $0x031E, %ax
    jb .Lrefuse
    movw $.Lno_386, %dx
    movw $(.Lno_386_end - .Lno_386), %cx
    pushfw
    popw %bx
    movw %bx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je .Lrefuse
    movw %bx, %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %bx
    popfw
    testw $0x7000, %ax
    jz .Lrefuse
    movw $.Lno_memory, %dx
    movw $(.Lno_memory_end - .Lno_memory), %cx
    movw %cs, %ax
    addw $0x1000, %ax
    jc .Lrefuse
    cmpw %ax, 2             # PSP+2: the first paragraph past this program's memory
    jb .Lrefuse
    movl $__stack_top, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw $0x2523, %ax
    movw $.Lignore_break, %dx
    int $0x21
    movw $0x2524, %ax
    movw $.Lfail_critical, %dx
    int $0x21
    xorl %eax, %eax
    xorl %edx, %edx
    pushl %eax
    pushl %eax
    calll main
    movb $0x4c, %ah
    int $0x21
.Lrefuse:
    movb $0x40, %ah
    movw $2, %bx
    int $0x21
    movw $0x4c01, %ax
    int $0x21
.Lold_dos:
    .ascii "\r\nThis program needs DOS 3.3 or later\r\n"
.Lold_dos_end:
    .ascii "$"
.Lno_386:
    .ascii "\r\nThis program needs a 386 or later\r\n"
.Lno_386_end:
.Lno_memory:
    .ascii "\r\nNot enough memory\r\n"
.Lno_memory_end:
.Lignore_break:
    iretw
.Lfail_critical:
    movb $3, %al
    iretw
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

// DOS's error codes: a name that leads nowhere, a file this user may not
// write, a name taken.
constexpr int file_not_found = 2, path_not_found = 3, access_denied = 5, file_exists = 80;

// File attributes.
constexpr unsigned read_only_attribute = 0x01, hidden_attribute = 0x02,
                   system_attribute = 0x04, volume_attribute = 0x08,
                   directory_attribute = 0x10, archive_attribute = 0x20;

constexpr unsigned standard_output = 1, standard_error = 2;

// What DOS left in BX, CX and DX, and the error code of the last call that
// failed.
unsigned result_bx, result_cx, result_dx;
int last_error;

// One INT 21h call: AX as DOS returns it, or -1 when DOS sets the carry
// flag (the error code is then in last_error).  DOS keeps SI, DI and BP,
// but not always the upper halves of the 32-bit registers, which GCC's
// code uses: SI and DI are handed over as changed, and EBP, which an asm
// may not name as changed where GCC keeps a frame in it, is kept on the
// stack.
[[gnu::noinline]] int dos(unsigned ax, unsigned dx, unsigned bx, unsigned cx = 0)
{
    bool failed;
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp"
                 : "+a"(ax), "+d"(dx), "=@ccc"(failed), "+c"(cx), "+b"(bx)
                 :
                 : "esi", "edi", "memory");
    ax &= 0xFFFF;
    result_bx = bx & 0xFFFF;
    result_cx = cx & 0xFFFF;
    result_dx = dx & 0xFFFF;
    if (!failed) return static_cast<int>(ax);
    last_error = static_cast<int>(ax);
    return -1;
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
    return count == 0 || dos(0x4000, offset_of(bytes), handle, count) == static_cast<int>(count);
}

// Text with every line feed as CR LF, a character at a time: messages are
// short, and nothing else writes to the console meanwhile.
bool write_text(unsigned handle, std::string_view text)
{
    bool written = true;
    for (const char& c : text) {
        if (c == '\n') written &= write_bytes(handle, "\r", 1);
        written &= write_bytes(handle, &c, 1);
    }
    return written;
}

// The arguments: the PSP's command tail (at most 126 characters), split in
// place at blanks and tabs.
constexpr std::size_t max_command_tail = 126;
constexpr std::size_t max_arguments = max_command_tail / 2 + 1;
std::array<char*, max_arguments + 2> argument_vector;
char program_name[] = "JAMOPAD";
// A lone argument that is a pattern, as the one file it matches, with the
// pattern's folder.
std::array<char, 128 + 13> matched_name;

// The transfer area that a search fills; the default one lies over the
// command tail.
struct [[gnu::packed]] FoundFile {
    char reserved[0x1E];
    char name[13];  // name.ext, as DOS writes it, with its terminator
};
FoundFile found_file;

// The PSP's command tail: its length, then its text.
char* command_tail()
{
    char* pointer;
    // Through asm, so that the compiler sees no constant address to warn of.
    asm("movl $0x80, %0" : "=r"(pointer));
    return pointer;
}

// The replacement.  DOS moves no file over another, so the target is
// deleted first and the temporary file then renamed to its name.
constexpr std::size_t dos_path_size = 128;  // DOS's longest path, with its terminator
// The temporary file's name, JPxxxxxx.TMP with six hexadecimal digits,
// and its terminator.
constexpr std::string_view temporary_prefix = "JP", temporary_extension = ".TMP";
constexpr std::size_t temporary_digits = 6;
constexpr std::size_t made_name_size =
    temporary_prefix.size() + temporary_digits + temporary_extension.size() + 1;
static_assert(made_name_size <= 8 + 1 + 3 + 1, "an 8.3 name");
// Names tried before the folder counts as full of them.
constexpr int temporary_attempts = 64;
// The new font's bytes, for the free space on its drive.
constexpr unsigned long new_font_size = 11520;
const char* target_path = "";
bool target_exists = false;
unsigned kept_attributes = 0;
// The folder of the target, then the name DOS makes; empty when none.
std::array<char, dos_path_size + 2 + made_name_size> temporary_path;
int temporary_handle = -1;
// Once the target is deleted, the temporary file is the only copy of the
// font, and nothing may remove it.
bool target_deleted = false;

// Where the folder part of a path ends: after its last "\", "/" or ":".
std::size_t folder_length(const char* path)
{
    std::size_t folder = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') folder = i + 1;
    return folder;
}

}  // namespace

void start_process(int& argc, char**& argv, ArgumentPatterns patterns)
{
    dos(0x1A00, offset_of(&found_file), 0);
    char* const tail = command_tail();
    std::size_t length = static_cast<unsigned char>(tail[0]);
    if (length > max_command_tail) length = max_command_tail;
    // The tail ends at its CR, which some shells count in the length.
    std::size_t end = 0;
    while (end < length && tail[1 + end] != '\r') ++end;
    tail[1 + end] = '\0';

    int count = 0;
    argument_vector[count++] = program_name;
    bool pattern = false;
    for (char* at = tail + 1; *at != '\0';) {
        if (*at == ' ' || *at == '\t') {
            *at++ = '\0';
            continue;
        }
        argument_vector[count++] = at;
        for (; *at != '\0' && *at != ' ' && *at != '\t'; ++at) pattern |= *at == '*' || *at == '?';
    }

    // As a DOS runtime does, a pattern stands for the files it matches (not
    // folders, hidden or system files), each with the pattern's folder, and
    // one that matches none stays as it is.  Only a lone argument can
    // become one name: beside another argument the count is already more
    // than one, and the converter then uses no name.  A second match makes
    // it more than one too, and only the count of it is kept.  A lone /?
    // is a DOS user's way to ask for help: the usage, as for no argument.
    char* const argument = argument_vector[1];
    if (count == 2 && argument[0] == '/' && argument[1] == '?' && argument[2] == '\0') {
        count = 1;
    } else if (patterns == ArgumentPatterns::expanded && count == 2 && pattern &&
               dos(0x4E00, offset_of(argument), 0) >= 0) {
        const std::size_t folder = folder_length(argument);
        memmove(matched_name.data(), argument, folder);
        memmove(matched_name.data() + folder, found_file.name, sizeof found_file.name);
        argument_vector[1] = matched_name.data();
        if (dos(0x4F00, 0, 0) >= 0) argument_vector[count++] = found_file.name;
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
    dos(0x4C00 | (static_cast<unsigned>(status) & 0xFF), 0, 0);
    __builtin_unreachable();
}

bool open_for_reading(const char* path, FileHandle& file)
{
    file = dos(0x3D00, offset_of(path), 0);
    return file >= 0;
}

// The position, the end, then the position again.
bool file_length(FileHandle file, std::uint64_t& length)
{
    const auto handle = static_cast<unsigned>(file);
    const int low = dos(0x4201, 0, handle);
    const unsigned high = result_dx;
    const int end = dos(0x4202, 0, handle);
    length = result_dx << 16 | static_cast<unsigned>(end);
    return (low | end) >= 0 && dos(0x4200, static_cast<unsigned>(low), handle, high) >= 0;
}

// A file gives fewer bytes than asked only at its end.
bool read_exactly(FileHandle file, std::span<const std::span<std::byte>> pieces)
{
    for (const std::span<std::byte> piece : pieces)
        if (dos(0x3F00, offset_of(piece.data()), static_cast<unsigned>(file), piece.size()) !=
            static_cast<int>(piece.size()))
            return false;
    return true;
}

bool close_file(FileHandle file) { return dos(0x3E00, 0, static_cast<unsigned>(file)) >= 0; }

// Whether the drive of `path` has room for the whole new font, in whole
// clusters.  Writing to a disk without a free cluster, DOS may report
// success and corrupt the disk (DOSBox writes into the root directory),
// so nothing is created there.
bool room_for_new_font(const char* path)
{
    unsigned drive = 0;  // the current one
    if (path[0] != '\0' && path[1] == ':') drive = static_cast<unsigned char>(path[0]) & 0x1F;
    // AX the sectors a cluster (0xFFFF: no such drive), BX the free
    // clusters, CX the bytes a sector.
    const int sectors = dos(0x3600, drive, 0);
    if (sectors <= 0 || sectors == 0xFFFF) return false;
    const unsigned long cluster = static_cast<unsigned long>(sectors) * result_cx;
    return cluster != 0 && (new_font_size + cluster - 1) / cluster <= result_bx;
}

TargetState examine_target(const char* path)
{
    target_path = path;
    // A device's name (NUL, CON) names it with any extension, so the source
    // was that device, and the size check has refused it: what is here is
    // a file, a folder or nothing.
    if (dos(0x4300, offset_of(path), 0) < 0) {
        // A missing folder is left for the temporary file to report.
        if (last_error != file_not_found && last_error != path_not_found)
            return TargetState::unreachable;
        return room_for_new_font(path) ? TargetState::replaceable : TargetState::unreachable;
    }
    const unsigned attributes = result_cx;
    if (attributes & (directory_attribute | volume_attribute)) return TargetState::not_regular;
    if (attributes & read_only_attribute) return TargetState::read_only;
    // A folder DOSBox mounts shows no attributes: a file this user may not
    // write shows only when it is opened for writing.
    const int handle = dos(0x3D01, offset_of(path), 0);
    if (handle < 0)
        return last_error == access_denied ? TargetState::read_only : TargetState::unreachable;
    if (dos(0x3E00, 0, static_cast<unsigned>(handle)) < 0) return TargetState::unreachable;
    target_exists = true;
    kept_attributes = attributes & (hidden_attribute | system_attribute);
    return room_for_new_font(path) ? TargetState::replaceable : TargetState::unreachable;
}

std::string_view receiving_file() { return target_path; }

// The random part of the temporary file's name: the date and the time of
// day, stirred, so that runs and sessions differ.
std::uint32_t name_state;

unsigned next_name_bits()
{
    name_state ^= name_state << 13;
    name_state ^= name_state >> 17;
    name_state ^= name_state << 5;
    return name_state;
}

// In the target's folder ("." of its drive where it names none), so that
// the rename stays on its drive, under a name of its own: DOS's AH=5Ah
// gives every session the same names, and truncates a file that has one.
// AH=5Bh creates only a file that does not exist, and takes the hidden
// and system attributes of the target it replaces at once (AH=4301h may
// change nothing: DOSBox's does not), with the archive attribute of every
// new file.
bool create_temporary()
{
    const std::size_t folder = folder_length(target_path);
    if (folder + 2 >= dos_path_size) return false;
    char* end = temporary_path.data() + folder;
    memmove(temporary_path.data(), target_path, folder);
    if (folder == 0 || end[-1] == ':') {
        *end++ = '.';
        *end++ = '\\';
    }
    // The date, then the time: CX hours and minutes, DX seconds and
    // hundredths.  Xorshift needs a state other than 0.
    dos(0x2A00, 0, 0);
    name_state = (result_cx << 16 | result_dx) * 0x9E3779B1u;
    dos(0x2C00, 0, 0);
    name_state ^= result_cx << 16 | result_dx | 1;
    for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
        char* at = end;
        memmove(at, temporary_prefix.data(), temporary_prefix.size());
        at += temporary_prefix.size();
        unsigned bits = next_name_bits();
        for (std::size_t i = 0; i < temporary_digits; ++i, bits >>= 4)
            *at++ = "0123456789ABCDEF"[bits & 0xF];
        memmove(at, temporary_extension.data(), temporary_extension.size());
        at[temporary_extension.size()] = '\0';
        temporary_handle =
            dos(0x5B00, offset_of(temporary_path.data()), 0, kept_attributes | archive_attribute);
        if (temporary_handle >= 0) return true;
        if (last_error != file_exists) break;
    }
    temporary_path[0] = '\0';
    return false;
}

bool write_temporary(std::span<const std::span<const std::byte>> pieces)
{
    for (const std::span<const std::byte> piece : pieces)
        if (!write_bytes(static_cast<unsigned>(temporary_handle), piece.data(), piece.size()))
            return false;
    return true;
}

// Committed to disk and closed; its attributes it has had since it was made.
bool flush_temporary()
{
    const auto handle = static_cast<unsigned>(temporary_handle);
    temporary_handle = -1;
    const bool committed = dos(0x6800, 0, handle) >= 0;
    const bool closed = dos(0x3E00, 0, handle) >= 0;
    return committed && closed;
}

bool replace_target()
{
    if (target_exists) {
        if (dos(0x4100, offset_of(target_path), 0) < 0) return false;
        target_deleted = true;
    }
    // DS:DX the old name, ES:DI the new.
    bool failed;
    unsigned ax = 0x5600, dx = offset_of(temporary_path.data()), di = offset_of(target_path);
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp"
                 : "+a"(ax), "+d"(dx), "+D"(di), "=@ccc"(failed)
                 :
                 : "ebx", "ecx", "esi", "memory");
    if (failed) return false;
    temporary_path[0] = '\0';
    return true;
}

// Writes every buffer DOS holds, the directory's among them; DOS reports
// nothing of it.
bool sync_target_directory()
{
    dos(0x0D00, 0, 0);
    return true;
}

bool discard_temporary()
{
    if (temporary_handle >= 0) dos(0x3E00, 0, static_cast<unsigned>(temporary_handle));
    temporary_handle = -1;
    if (target_deleted) return false;
    const bool removed =
        temporary_path[0] == '\0' || dos(0x4100, offset_of(temporary_path.data()), 0) >= 0;
    temporary_path[0] = '\0';
    return removed;
}

}  // namespace host
