#!/usr/bin/env python3
"""The C header that jamofont exports and c/jamo_compose.h, on a simulated
ATmega328P (an Arduino Uno's chip, 32 KiB of flash and 2 KiB of RAM).

A firmware built with Debian's gcc-avr and avr-libc, as C99 and as C++11,
includes an exported header of each arrangement, decodes a UTF-8 text,
composes it, and writes the cells in hex to the UART; simavr runs it, and its
output must be jamofont's own .hex export of the same syllables, and the
CRC-32 of all 11,172 composed syllables that of jamofont's.  The font must
sit in flash, not RAM, and the composer's size in flash is reported (at most
800 bytes beyond the font, and no RAM).

Exits 77 (skipped) when avr-gcc or simavr is not installed.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
SAMPLE = os.path.join(SOURCE, "samples", "unijamo.hfn")
MCU = "atmega328p"
RAM_SIZE = 2048
# The text the firmware composes: syllables of every set of each group,
# other characters, and malformed sequences of each kind.
TEXT = ("한글 글꼴: 쾌 퀭 뷁 꿹 힣 각 칵 읽 ㅋ A 😀\n".encode() +
        b"\xed\xa0\x80 \xc0\xaf \xf4\x90\x80\x80 \xe1\x80 \xf0\x9f\x98 \x80\xbf \xea\xb0")
COMPOSER_LIMIT = 800
SKIPPED = 77


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit(f"avr_test: {' '.join(command)} failed ({done.returncode}):\n"
                 f"{done.stdout}{done.stderr}")
    return done.stdout


def c_string(data):
    """Bytes as a C string literal, each byte an octal escape."""
    return '"' + "".join(f"\\{b:03o}" for b in data) + '"'


def hex_glyphs(path):
    glyphs = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            code, digits = line.strip().split(":")
            glyphs[int(code, 16)] = digits
    return glyphs


def expected_output(glyphs):
    lines = ["BEGIN"]
    for c in TEXT.decode("utf-8", "replace"):
        number = f"{ord(c):04X}" if ord(c) <= 0xFFFF else f"{ord(c):06X}"
        lines.append(f"{number}:{glyphs[ord(c)]}" if 0xAC00 <= ord(c) <= 0xD7A3 else number)
    cells = b"".join(bytes.fromhex(glyphs[c]) for c in range(0xAC00, 0xD7A4))
    lines += [f"ALL D7A4 {zlib.crc32(cells):08X}", "END"]
    return lines


def uart_lines(stderr):
    """What the firmware wrote, from simavr's print of the UART: each line in
    colour, its line feed shown as '.'."""
    text = re.sub(r"\x1b\[[0-9;]*m", "", stderr)
    lines = [line[:-1] for line in text.split("\n") if line.endswith(".")]
    if "BEGIN" not in lines or "END" not in lines:
        return lines
    return lines[lines.index("BEGIN"):lines.index("END") + 1]


def sections(tool, elf):
    """{section: size} as avr-size -A tells them."""
    sizes = {}
    for line in run([tool, "-A", elf]).splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0].startswith(".") and parts[1].isdigit():
            sizes[parts[0]] = int(parts[1])
    return sizes


def flash_size(sizes):
    # The initial values of .data are stored in flash too.
    return sizes.get(".text", 0) + sizes.get(".data", 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the jamofont program")
    options = parser.parse_args()

    tools = {name: shutil.which(name) for name in
             ["avr-gcc", "avr-g++", "avr-size", "avr-objdump", "simavr"]}
    missing = [name for name, path in tools.items() if path is None]
    if "avr-gcc" in missing or "simavr" in missing:
        print(f"avr_test: skipped: {', '.join(missing)} not installed "
              "(Debian: gcc-avr avr-libc simavr)")
        return SKIPPED
    if missing:  # gcc-avr brings them
        sys.exit(f"avr_test: avr-gcc is installed, but not {', '.join(missing)}")

    work = tempfile.mkdtemp(prefix="jamopad-avr-")
    try:
        hex_path = os.path.join(work, "unijamo.hex")
        run([options.program, "export", SAMPLE, "-o", hex_path])
        expected = expected_output(hex_glyphs(hex_path))
        failures = []
        for arrangement, font_size in [("filled", 11520), ("compact", 11008)]:
            folder = os.path.join(work, arrangement)
            os.mkdir(folder)
            run([options.program, "export", SAMPLE, "-o", os.path.join(folder, "font.h"),
                 "--arrangement", arrangement])
            with open(os.path.join(folder, "text.h"), "w", encoding="ascii") as f:
                f.write(f"static const char text[] = {c_string(TEXT)};\n")
            for compiler, standard, language in [("avr-gcc", "-std=c99", "c"),
                                                 ("avr-g++", "-std=c++11", "c++")]:
                name = f"{arrangement}, {language}"
                elf = os.path.join(folder, f"firmware-{language}.elf")
                run([tools[compiler], f"-mmcu={MCU}", "-DF_CPU=16000000UL", "-Os", standard,
                     "-Wall", "-Wextra", "-pedantic", "-Werror", "-x", language,
                     "-I", folder, "-I", os.path.join(SOURCE, "c"), "-I", os.path.join(HERE, "avr"),
                     os.path.join(HERE, "avr", "compose_firmware.c"), "-o", elf])
                done = subprocess.run([tools["simavr"], "-m", MCU, "-f", "16000000", elf],
                                      capture_output=True, text=True, errors="replace",
                                      timeout=600)
                got = uart_lines(done.stderr)
                if done.returncode != 0 or got != expected:
                    wrong = [f"  got {g!r}\n  not {e!r}" for g, e in zip(got, expected) if g != e]
                    failures.append(f"{name}: simavr exited {done.returncode}, its UART gave "
                                    f"{len(got)} lines, not {len(expected)}:\n" +
                                    "\n".join(wrong[:5]) + f"\n{done.stderr[-2000:]}")

                # The font in flash: in .text, at a flash address, whole.
                sizes = sections(tools["avr-size"], elf)
                symbol = re.search(r"^([0-9a-f]{8}) .{7} (\S+)\s+([0-9a-f]{8}) font$",
                                   run([tools["avr-objdump"], "-t", "-C", elf]), re.M)
                ram = sizes.get(".data", 0) + sizes.get(".bss", 0)
                if (symbol is None or symbol.group(2) != ".text" or
                        int(symbol.group(1), 16) >= 0x800000 or
                        int(symbol.group(3), 16) != font_size):
                    failures.append(f"{name}: the font is not {font_size} bytes in flash: "
                                    f"{symbol.group(0) if symbol else 'no symbol font'}")
                if ram > 256:
                    failures.append(f"{name}: {ram} bytes of RAM (.data and .bss)")
                print(f"{name}: flash {flash_size(sizes)} bytes (the font {font_size}), "
                      f"RAM {ram} bytes of {RAM_SIZE}; {len(got)} lines from the UART")

        # What the composer alone adds, libgcc's division included.
        size_source = os.path.join(HERE, "avr", "composer_size.c")
        sizes, rams = [], []
        for defines in [[], ["-DCOMPOSER"]]:
            elf = os.path.join(work, f"size{len(defines)}.elf")
            run([tools["avr-gcc"], f"-mmcu={MCU}", "-Os", "-std=c99", "-Wall", "-Wextra",
                 "-pedantic", "-Werror", "-I", os.path.join(SOURCE, "c"), *defines, size_source,
                 "-o", elf])
            built = sections(tools["avr-size"], elf)
            sizes.append(flash_size(built))
            rams.append(built.get(".data", 0) + built.get(".bss", 0))
        composer, composer_ram = sizes[1] - sizes[0], rams[1] - rams[0]
        print(f"composer (jamo_compose and jamo_utf8_next, -Os): {composer} bytes of flash, "
              f"{composer_ram} of RAM")
        if composer > COMPOSER_LIMIT or composer_ram != 0:
            failures.append(f"the composer takes {composer} bytes of flash (at most "
                            f"{COMPOSER_LIMIT}) and {composer_ram} of RAM (none)")
        for failure in failures:
            print(f"avr_test: {failure}", file=sys.stderr)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
