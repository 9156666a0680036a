/* A DOS .COM: one segment, the image from offset 0x100 (after the PSP), then
   the BSS, then the stack up to the segment's top.  Linked as ELF, then
   copied out flat by objcopy. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(dos_entry)

__stack_size = 0x6000;  /* two messages and the path parts, with room to spare */
__stack_top = 0xFFF0;

SECTIONS
{
    . = 0x100;
    .text : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    __image_end = .;
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "no static constructors: the start-up calls none")
ASSERT(__bss_end + __stack_size <= __stack_top, "image, BSS and stack fit the segment")
