// RUN.COM: runs one DOS program with its standard output and standard
// error in files, which DOSBox's shell cannot do for standard error, and
// keeps its errorlevel in a third file:
//
//     RUN [/CR] [/LOW] [/HOOK | /CLOCK] NAME PROGRAM [ARGUMENTS]
//
// writes NAME.OUT, NAME.ERR and NAME.RC (the errorlevel in decimal, or
// "EXEC n" when DOS could not start PROGRAM, n its error code).  PROGRAM
// is a full file name (C:\JAMOPAD.COM); the rest of the line from the
// blank after it is the program's command line, as DOS's shell passes it.
//
// The options make PROGRAM's world harder than DOSBox's own:
//   /CR    the command tail's length counts its CR, as some shells pass it;
//   /LOW   less than 64 KiB of memory is left for PROGRAM;
//   /HOOK  an INT 21h hook changes the upper halves of EAX to EDI and EBP
//          on every call, as a DOS or a resident program may;
//   /CLOCK an INT 21h hook answers the date and the time (AH=2Ah, AH=2Ch)
//          with 3 January 2027, 12:34:56.78, so that what PROGRAM makes
//          of them is known.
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

    .globl runner_hook
runner_hook:
    pushfw
    rorl $16, %eax
    notw %ax
    rorl $16, %eax
    rorl $16, %ebx
    notw %bx
    rorl $16, %ebx
    rorl $16, %ecx
    notw %cx
    rorl $16, %ecx
    rorl $16, %edx
    notw %dx
    rorl $16, %edx
    rorl $16, %esi
    notw %si
    rorl $16, %esi
    rorl $16, %edi
    notw %di
    rorl $16, %edi
    rorl $16, %ebp
    notw %bp
    rorl $16, %ebp
    popfw
    ljmpw *%cs:runner_old_int21

    .globl runner_clock
runner_clock:
    cmpb $0x2A, %ah
    je 1f
    cmpb $0x2C, %ah
    je 2f
    ljmpw *%cs:runner_old_int21
1:  movw $2027, %cx
    movw $0x0103, %dx
    movb $0, %al
    iretw
2:  movw $0x0C22, %cx
    movw $0x384E, %dx
    iretw
    .previous
)");

static_assert(sizeof(void*) == 4);

extern "C" void runner_hook();
extern "C" void runner_clock();

namespace {

unsigned result_ax;

// The hook may be in place (/HOOK): no 32-bit register is kept whole.
bool dos(unsigned ax, unsigned dx, unsigned cx, unsigned bx)
{
    bool failed;
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp"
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

// The vector the hook chains to, as offset and segment.
[[gnu::used]] std::uint16_t old_int21[2] asm("runner_old_int21");

// Puts `hook` (runner_hook or runner_clock) in front of INT 21h.
void install_hook(void (*hook)())
{
    asm volatile(
        "pushw %%es\n\t"
        "movw $0x3521, %%ax\n\t"
        "int $0x21\n\t"
        "movw %%bx, %%cs:runner_old_int21\n\t"
        "movw %%es, %%cs:runner_old_int21+2\n\t"
        "popw %%es\n\t"
        "movw $0x2521, %%ax\n\t"
        "movw %w0, %%dx\n\t"
        "int $0x21"
        :
        : "r"(offset_of(reinterpret_cast<const void*>(hook)))
        : "eax", "ebx", "edx", "memory");
}

void remove_hook()
{
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "ldsw %%cs:runner_old_int21, %%dx\n\t"
        "movw $0x2521, %%ax\n\t"
        "int $0x21\n\t"
        "popw %%ds\n\t"
        "popl %%ebp"
        :
        :
        : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory");
}

// Takes all of DOS's free memory but `left` paragraphs; false when DOS has
// not that much.
bool leave_memory(unsigned left)
{
    // Asking for all of it fails, and tells the largest block in BX.
    unsigned ax = 0x4800, bx = 0xFFFF;
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "ecx", "edx", "esi", "edi", "memory", "cc");
    const unsigned largest = bx & 0xFFFF;
    return largest > left && dos(0x4800, 0, 0, largest - left);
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
    bool counted_cr = false, low_memory = false;
    void (*hook)() = nullptr;
    for (;;) {
        if (!word(name)) return 1;
        const auto is = [&](const char* option) {
            std::size_t i = 0;
            for (; option[i] != '\0'; ++i)
                if (name[i] != option[i]) return false;
            return name[i] == '\0';
        };
        if (is("/CR")) counted_cr = true;
        else if (is("/LOW")) low_memory = true;
        else if (is("/HOOK")) hook = runner_hook;
        else if (is("/CLOCK")) hook = runner_clock;
        else break;
    }
    if (!word(program)) return 1;
    std::size_t used = 0;
    for (; at < length && text[at] != '\r'; ++at) tail[1 + used++] = text[at];
    tail[0] = static_cast<char>(used + (counted_cr ? 1 : 0));
    tail[1 + used] = '\r';

    const unsigned cs = segment();
    exec_block = {0, static_cast<std::uint16_t>(offset_of(tail)), static_cast<std::uint16_t>(cs),
                  0x5C, static_cast<std::uint16_t>(cs), 0x6C, static_cast<std::uint16_t>(cs)};

    unsigned saved_output = 0, saved_error = 0;
    // 32 KiB: room for the program's image, not for its 64 KiB segment.
    if (low_memory && !leave_memory(0x800)) return 1;
    if (!redirect(1, ".OUT", saved_output) || !redirect(2, ".ERR", saved_error)) return 1;
    if (hook != nullptr) install_hook(hook);
    const bool started = exec();
    const unsigned exec_error = result_ax;
    if (hook != nullptr) remove_hook();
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
