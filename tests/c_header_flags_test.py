#!/usr/bin/env python3
"""c/jamo_compose.h and the headers jamofont exports, under the flags
firmware developers set: -Wall -Wextra -Wshadow -Wconversion
-Wsign-conversion -pedantic -Werror, by every compiler of this machine that
builds firmware or the host (gcc, g++, clang, clang++, avr-gcc, avr-g++,
arm-none-eabi-gcc, arm-none-eabi-g++), as C99 (C89's declarations), C11,
C17 and the GNU modes, and C++98 to C++17.

One program includes the platform's standard headers (avr-libc's and the
Arduino core's on AVR), a header exported under each name a user might
give, each name that clashes with those headers or with another among
them, a header made with --declare and defined, and the composer, and
calls it with every font: it must compile without a warning, which also
shows that no font's array is left out by another's guard.

The C snippets of doc/firmware.md (a block whose first line is
/* NAME.c */) compile under the same table as they are written, beside the
header they name; and the two files of its include-once case, linked by
avr-gcc, hold the font in flash once.

Exits 77 (skipped) when none of the cross compilers is installed.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
SAMPLE = os.path.join(SOURCE, "samples", "unijamo.hfn")
FIRMWARE_PAGE = os.path.join(SOURCE, "doc", "firmware.md")
ARDUINO_CORE = "/usr/share/arduino/hardware/arduino/avr"
SKIPPED = 77

FLAGS = ["-Wall", "-Wextra", "-Wshadow", "-Wconversion", "-Wsign-conversion", "-pedantic",
         "-Werror"]
# A name each for a clash with the C library, avr-libc, the toolchain, GNU C,
# the Arduino core or the composer, and names that once came out the same.
NAMES = ["NULL", "EOF", "errno", "stdin", "size_t", "uint8_t", "PORTB", "SREG", "F_CPU",
         "typeof", "strlen", "isdigit", "setup", "Serial", "min", "F", "font", "unijamo",
         "한글", "글꼴", "my-font", "my font", "my_font", "8x4x4"]
C_HEADERS = ["assert.h", "ctype.h", "errno.h", "float.h", "inttypes.h", "limits.h", "math.h",
             "setjmp.h", "stdarg.h", "stdbool.h", "stddef.h", "stdint.h", "stdio.h",
             "stdlib.h", "string.h", "time.h", "iso646.h"]
HOSTED_HEADERS = ["locale.h", "signal.h", "wchar.h", "wctype.h", "complex.h", "fenv.h"]
AVR_HEADERS = ["avr/io.h", "avr/pgmspace.h", "avr/interrupt.h", "avr/eeprom.h", "util/delay.h"]

C_STANDARDS = ["-std=c99 -Wdeclaration-after-statement", "-std=c11", "-std=gnu11", "-std=c17"]
CXX_STANDARDS = ["-std=c++98", "-std=c++03", "-std=c++11", "-std=gnu++11", "-std=c++14",
                 "-std=c++17"]
# Compiler, language, the flags for its target, the headers it has.
COMPILERS = [
    ("gcc", "c", [], C_HEADERS + HOSTED_HEADERS),
    ("clang", "c", [], C_HEADERS + HOSTED_HEADERS),
    ("g++", "c++", [], C_HEADERS + HOSTED_HEADERS),
    ("clang++", "c++", [], C_HEADERS + HOSTED_HEADERS),
    ("avr-gcc", "c", ["-mmcu=atmega328p", "-DF_CPU=16000000UL", "-Os"], C_HEADERS + AVR_HEADERS),
    ("avr-g++", "c++", ["-mmcu=atmega328p", "-DF_CPU=16000000UL", "-Os"],
     C_HEADERS + AVR_HEADERS),
    ("arm-none-eabi-gcc", "c", ["-mcpu=cortex-m0", "-mthumb", "-Os"], C_HEADERS),
    ("arm-none-eabi-g++", "c++", ["-mcpu=cortex-m0", "-mthumb", "-Os"], C_HEADERS),
]


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"c_header_flags_test: {' '.join(command)} failed ({done.returncode}):\n"
                 f"{done.stdout}{done.stderr}")


def array_name(header):
    with open(header, encoding="utf-8") as f:
        for line in f:
            for start in ("static const unsigned char ", "extern const unsigned char "):
                if line.startswith(start):
                    return line[len(start):line.index("[")]
    sys.exit(f"c_header_flags_test: no array in {header}")


def probe(headers, fonts, arduino):
    """The program: the platform's headers, every font, the composer using each."""
    lines = ["#include <Arduino.h>"] if arduino else []
    lines += [f"#include <{h}>" for h in headers]
    lines += ["#define shared_DEFINE", '#include "shared.h"']
    lines += [f'#include "{name}.h"' for name in NAMES]
    lines += ['#include "jamo_compose.h"', "",
              "unsigned int compose_with_every_font(const char *text, unsigned char cell[32]);",
              "unsigned int compose_with_every_font(const char *text, unsigned char cell[32])",
              "{", "    const char *end = text + strlen(text);",
              "    unsigned int drawn = 0u;",
              "    unsigned long code_point = jamo_utf8_next(&text, end);"]
    for name in fonts:
        lines.append(f"    drawn += (unsigned int)jamo_compose({name}, (unsigned int)sizeof {name}, "
                     "code_point, cell);")
    lines += ["    return drawn;", "}", ""]
    return "\n".join(lines)


def snippets():
    """{file name: text} of the page's C blocks."""
    with open(FIRMWARE_PAGE, encoding="utf-8") as f:
        page = f.read()
    return {name: text for text, name in
            ((m.group(1), m.group(2)) for m in
             re.finditer(r"```c\n(/\* (\w+\.c) \*/\n.*?)```", page, re.S))}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the jamofont program")
    options = parser.parse_args()
    compilers = [c for c in COMPILERS if shutil.which(c[0])]
    if not any(name.startswith(("avr-", "arm-")) for name, *_ in compilers):
        print("c_header_flags_test: skipped: no cross compiler is installed "
              "(Debian: gcc-avr avr-libc gcc-arm-none-eabi)")
        return SKIPPED

    work = tempfile.mkdtemp(prefix="jamopad-c-flags-")
    try:
        for name in NAMES:
            run([options.program, "export", SAMPLE, "-o", os.path.join(work, name + ".h")])
        run([options.program, "export", SAMPLE, "-o", os.path.join(work, "shared.h"),
             "--declare"])
        fonts = [array_name(os.path.join(work, name + ".h")) for name in NAMES + ["shared"]]
        if len(set(fonts)) != len(fonts):
            print(f"c_header_flags_test: names came out the same: {fonts}", file=sys.stderr)
            return 1

        # The page's snippets, each beside the header its case wants: the
        # two files of the include-once case share one made with --declare.
        pieces = snippets()
        if set(pieces) != {"draw_line.c", "font.c", "screen.c"}:
            print(f"c_header_flags_test: {FIRMWARE_PAGE} has the snippets {sorted(pieces)}",
                  file=sys.stderr)
            return 1
        for name, text in pieces.items():
            folder = os.path.join(work, "shared" if name != "draw_line.c" else "single")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        for folder, declare in [("single", []), ("shared", ["--declare"])]:
            run([options.program, "export", SAMPLE, "-o", os.path.join(work, folder, "font.h"),
                 *declare])

        jobs = []
        for compiler, language, target, headers in compilers:
            standards = C_STANDARDS if language == "c" else CXX_STANDARDS
            for standard in standards:
                # avr-g++ 5.4 knows C++17 by its draft name.
                standard = standard.replace("c++17", "c++1z") if compiler == "avr-g++" else standard
                if compiler == "avr-gcc" and standard == "-std=c17":
                    continue  # gcc 5.4 has no C17
                # What an Arduino sketch includes first, in its own mode.
                arduino = (compiler == "avr-g++" and standard == "-std=gnu++11" and
                           os.path.isdir(ARDUINO_CORE))
                jobs.append((compiler, language, target, headers, standard, arduino))

        def compile_one(job):
            compiler, language, target, headers, standard, arduino = job
            tag = f"{compiler} {standard.split()[0][5:]}{'-arduino' if arduino else ''}"
            path = os.path.join(work, f"probe-{tag}.{language.replace('+', 'p')}")
            with open(path, "w", encoding="utf-8") as f:
                f.write(probe(headers, fonts, arduino))
            # Quoted: a header named errno.h must not stand in for <errno.h>.
            command = [compiler, *target, *standard.split(), *FLAGS, "-iquote", work,
                       "-I", os.path.join(SOURCE, "c"), "-c", path, "-o", path + ".o"]
            if arduino:
                command += ["-DARDUINO=10819", "-DARDUINO_AVR_UNO", "-DARDUINO_ARCH_AVR",
                            "-I", os.path.join(ARDUINO_CORE, "cores", "arduino"),
                            "-I", os.path.join(ARDUINO_CORE, "variants", "standard")]
            done = subprocess.run(command, capture_output=True, text=True)
            if done.returncode == 0 and not done.stderr:
                for name in pieces:
                    folder = os.path.join(work, "shared" if name != "draw_line.c" else "single")
                    language_flags = ["-x", "c++"] if language == "c++" else []
                    snippet = [compiler, *target, *standard.split(), *FLAGS, "-I", folder,
                               "-I", os.path.join(SOURCE, "c"), *language_flags, "-c",
                               os.path.join(folder, name), "-o", f"{path}-{name}.o"]
                    done = subprocess.run(snippet, capture_output=True, text=True)
                    if done.returncode != 0 or done.stderr:
                        done.stderr = f"doc/firmware.md's {name}:\n{done.stderr}"
                        break
            return tag, done

        failed = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for tag, done in pool.map(compile_one, jobs):
                clean = done.returncode == 0 and not done.stderr
                print(f"{tag:32} {'clean' if clean else 'FAILED'}")
                if not clean:
                    failed += 1
                    print(done.stderr[-4000:], file=sys.stderr)
        # The include-once case linked: the font once in flash, not twice.
        if shutil.which("avr-gcc") and shutil.which("avr-size"):
            shared = os.path.join(work, "shared")
            main_file = os.path.join(shared, "main.c")
            with open(main_file, "w", encoding="ascii") as f:
                f.write("int compose(unsigned long code_point, unsigned char cell[32]);\n"
                        "unsigned char cell[32];\n"
                        "int main(void) { return compose(0xAC00UL, cell); }\n")
            elf = os.path.join(shared, "two_files.elf")
            run(["avr-gcc", "-mmcu=atmega328p", "-Os", "-flto", "-std=c99", *FLAGS,
                 "-I", shared, "-I", os.path.join(SOURCE, "c"), main_file,
                 os.path.join(shared, "font.c"), os.path.join(shared, "screen.c"), "-o", elf])
            sizes = subprocess.run(["avr-size", "-A", elf], capture_output=True, text=True,
                                   check=True).stdout
            text = int(re.search(r"^\.text\s+(\d+)", sizes, re.M).group(1))
            print(f"doc/firmware.md's two files, linked by avr-gcc -flto: {text} bytes of .text")
            if not 11520 <= text < 2 * 11520:
                print("c_header_flags_test: the font is not in flash once", file=sys.stderr)
                failed += 1
        missing = sorted(set(c[0] for c in COMPILERS) - set(c[0] for c in compilers))
        if missing:
            print(f"not installed: {', '.join(missing)}")
        return 1 if failed else 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
