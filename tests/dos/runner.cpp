// RUN.COM: runs one DOS program with its standard output and standard
// error in files, which DOSBox's shell cannot do for standard error, and
// keeps its errorlevel in a third file:
//
//     RUN NAME PROGRAM [ARGUMENTS]
//
// writes NAME.OUT, NAME.ERR and NAME.RC (the errorlevel in decimal, or
// "EXEC n" when DOS could not start PROGRAM, n its error code).  PROGRAM
// is a full file name (C:\JAMOPAD.COM); the rest of the line from the
// blank after it is the program's command line, as DOS's shell passes it.
#include <cstddef>
#include <cstdint>

// A .COM that keeps 8 KiB of its segment, stack included, and gives the
// rest back to DOS, where the program it starts is loaded.
asm(R"(
    .section .startup, "ax"
    .globl dos_entry
dos_entry:
    cld
    movl $0x1FF0, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movb $0x4A, %ah
    movw $0x200, %bx
    int $0x21
    calll runner_main
    movb $0x4C, %ah
    int $0x21
    .previous
)");

static_assert(sizeof(void*) == 4);

namespace {

unsigned result_ax;

bool dos(unsigned ax, unsigned dx, unsigned cx, unsigned bx)
{
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "+d"(dx), "=@ccc"(failed), "+c"(cx), "+b"(bx)
                 :
                 : "esi", "edi", "memory");
    result_ax = ax & 0xFFFF;
    return !failed;
}

unsigned offset_of(const void* pointer)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

unsigned segment()
{
    unsigned short cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// EXEC's parameter block: the environment (0: the runner's), the command
// tail and the two FCBs, each a far pointer.
struct [[gnu::packed]] ExecBlock {
    std::uint16_t environment;
    std::uint16_t tail_offset, tail_segment;
    std::uint16_t fcb1_offset, fcb1_segment;
    std::uint16_t fcb2_offset, fcb2_segment;
};

ExecBlock exec_block;
char program[128];
char tail[128];  // a length byte, the text, a CR
char name[128];
char file_name[140];
char number[16];

// DOS may change every register but CS and IP in EXEC.
[[gnu::used]] std::uint16_t saved_sp asm("runner_saved_sp");

bool exec()
{
    bool failed;
    unsigned ax = 0x4B00, dx = offset_of(program), bx = offset_of(&exec_block);
    asm volatile(
        "pushl %%ebp\n\t"
        "movw %%sp, %%cs:runner_saved_sp\n\t"
        "int $0x21\n\t"
        "movw %%cs, %%bx\n\t"
        "movw %%bx, %%ds\n\t"
        "movw %%bx, %%es\n\t"
        "movw %%bx, %%ss\n\t"
        "movw %%cs:runner_saved_sp, %%sp\n\t"
        "popl %%ebp"
        : "+a"(ax), "+d"(dx), "+b"(bx), "=@ccc"(failed)
        :
        : "ecx", "esi", "edi", "memory");
    result_ax = ax & 0xFFFF;
    return !failed;
}

// NAME with `extension`, in file_name.
const char* named(const char* extension)
{
    std::size_t at = 0;
    for (const char* c = name; *c != '\0'; ++c) file_name[at++] = *c;
    for (const char* c = extension; *c != '\0'; ++c) file_name[at++] = *c;
    file_name[at] = '\0';
    return file_name;
}

// Creates NAME with `extension` and makes `handle` (1 or 2) write to it;
// the old handle's copy is returned in `saved`.
bool redirect(unsigned handle, const char* extension, unsigned& saved)
{
    if (!dos(0x3C00, offset_of(named(extension)), 0, 0)) return false;
    const unsigned file = result_ax;
    if (!dos(0x4500, 0, 0, handle)) return false;
    saved = result_ax;
    return dos(0x4600, 0, handle, file) && dos(0x3E00, 0, 0, file);
}

bool restore(unsigned handle, unsigned saved)
{
    return dos(0x4600, 0, handle, saved) && dos(0x3E00, 0, 0, saved);
}

}  // namespace

extern "C" int runner_main()
{
    const char* psp_tail;
    asm("movl $0x80, %0" : "=r"(psp_tail));
    const std::size_t length = static_cast<unsigned char>(psp_tail[0]);
    const char* text = psp_tail + 1;
    std::size_t at = 0;
    const auto word = [&](char* into) {
        while (at < length && text[at] == ' ') ++at;
        std::size_t used = 0;
        while (at < length && text[at] != ' ' && text[at] != '\r') into[used++] = text[at++];
        into[used] = '\0';
        return used > 0;
    };
    if (!word(name) || !word(program)) return 1;
    std::size_t used = 0;
    for (; at < length && text[at] != '\r'; ++at) tail[1 + used++] = text[at];
    tail[0] = static_cast<char>(used);
    tail[1 + used] = '\r';

    const unsigned cs = segment();
    exec_block = {0, static_cast<std::uint16_t>(offset_of(tail)), static_cast<std::uint16_t>(cs),
                  0x5C, static_cast<std::uint16_t>(cs), 0x6C, static_cast<std::uint16_t>(cs)};

    unsigned saved_output = 0, saved_error = 0;
    if (!redirect(1, ".OUT", saved_output) || !redirect(2, ".ERR", saved_error)) return 1;
    const bool started = exec();
    const unsigned exec_error = result_ax;
    if (!restore(1, saved_output) || !restore(2, saved_error)) return 1;

    unsigned code = exec_error;
    if (started && dos(0x4D00, 0, 0, 0)) code = result_ax & 0xFF;
    std::size_t digits = 0;
    char reversed[8];
    do {
        reversed[digits++] = static_cast<char>('0' + code % 10);
        code /= 10;
    } while (code != 0);
    std::size_t out = 0;
    if (!started)
        for (const char c : "EXEC ")
            if (c != '\0') number[out++] = c;
    while (digits > 0) number[out++] = reversed[--digits];

    if (!dos(0x3C00, offset_of(named(".RC")), 0, 0)) return 1;
    const unsigned file = result_ax;
    return dos(0x4000, offset_of(number), out, file) && dos(0x3E00, 0, 0, file) ? 0 : 1;
}
