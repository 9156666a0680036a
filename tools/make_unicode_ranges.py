#!/usr/bin/env python3
"""Writes src/jamofont/formats/unicode_ranges.cpp: the Unicode blocks of
the OpenType OS/2 table's ulUnicodeRange bits (OpenType 1.7), as fontTools
holds them (python3-fonttools), so that a font's bits are the ones
fontTools' recalcUnicodeRanges gives; the TrueType test checks them.

Run from the top of the repository; the output is kept in the tree:

    tools/make_unicode_ranges.py | clang-format --assume-filename=x.cpp \
        > src/jamofont/formats/unicode_ranges.cpp
"""
import sys

from fontTools.ttLib.tables.O_S_2f_2 import OS2_UNICODE_RANGES


def main():
    blocks = sorted((start, stop, bit, name)
                    for bit, named in enumerate(OS2_UNICODE_RANGES)
                    for name, (start, stop) in named)
    for (start, stop, _, _), (after, _, _, _) in zip(blocks, blocks[1:]):
        if stop >= after:
            sys.exit(f"U+{start:04X}-{stop:04X} overlaps the block at U+{after:04X}")
    out = sys.stdout
    out.write("// Written by tools/make_unicode_ranges.py from the OS/2 table's Unicode\n"
              "// ranges (OpenType 1.7); do not edit.\n"
              '#include "jamofont/formats/unicode_ranges.hpp"\n\n'
              "#include <algorithm>\n\n"
              "namespace unicode_ranges {\n\n"
              "namespace {\n\n"
              "struct Block {\n"
              "    char32_t first, last;\n"
              "    unsigned bit;\n"
              "};\n\n"
              "// By first code point.\n"
              "constexpr Block blocks[] = {\n")
    for start, stop, bit, name in blocks:
        out.write(f"    {{0x{start:X}, 0x{stop:X}, {bit}}},  // {name}\n")
    out.write("};\n\n"
              "}  // namespace\n\n"
              "Bits bits_of(std::span<const char32_t> code_points)\n"
              "{\n"
              "    Bits bits{};\n"
              "    for (const char32_t c : code_points) {\n"
              "        const Block* after = std::upper_bound(\n"
              "            std::begin(blocks), std::end(blocks), c,\n"
              "            [](char32_t code, const Block& b) { return code < b.first; });\n"
              "        if (after != std::begin(blocks) && c <= after[-1].last)\n"
              "            bits[after[-1].bit / 32] |= 1u << (after[-1].bit % 32);\n"
              "        // Bit 57: a code point beyond the Basic Multilingual Plane.\n"
              "        if (c >= 0x10000 && c < 0x110000) bits[1] |= 1u << (57 - 32);\n"
              "    }\n"
              "    return bits;\n"
              "}\n\n"
              "}  // namespace unicode_ranges\n")


if __name__ == "__main__":
    main()
