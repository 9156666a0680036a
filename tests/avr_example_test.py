#!/usr/bin/env python3
"""The Arduino library JamoHangul as its users build it: every example
compiled by Debian's arduino-builder with arduino-core-avr (the real core
and Wire library) for an Arduino Uno, the one without a frame buffer also
for a Nano with an ATmega168, all with -warnings all and not one warning
from the library's or the examples' files.  Each runs under simavr with
simavr's SSD1306 on the I2C bus (tests/avr/display_sim.c): the display's
RAM must be `jamofont text` of the example's lines, drawn where the example
draws them (shifted by the SH1106's two columns for that switch), and what
the Serial example prints must be jamofont's pixels of its syllables.  The
flash and RAM each build takes are reported.

Exits 77 (skipped) when arduino-builder, arduino-core-avr, gcc-avr or
simavr's library is not installed.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from avr_test import SAMPLE, SKIPPED

HARDWARE = "/usr/share/arduino/hardware"
WIDTH, HEIGHT = 128, 64
# 16 MHz for a second: each example is done with its display or its Serial
# within a tenth of that.
FREQUENCY = 16000000
CYCLES = 16000000
# Debian's arduino-core-avr 1.8.7 wants a DECIMAL_DIG that gcc-avr 5.4's
# <float.h> gives C++ only from C++17 on; the core's String needs it.
CORE_FLAGS = "-DDECIMAL_DIG=__DECIMAL_DIG__"

# Example, board, MCU for simavr, defines.
BUILDS = [
    ("SSD1306Text", "arduino:avr:uno", "atmega328p", ""),
    ("SSD1306Text", "arduino:avr:uno", "atmega328p", "-DDISPLAY_SH1106=1"),
    ("PageByPage", "arduino:avr:uno", "atmega328p", ""),
    ("PageByPage", "arduino:avr:nano:cpu=atmega168", "atmega168", ""),
    ("SerialTextArt", "arduino:avr:uno", "atmega328p", ""),
]


def text_pixels(program, text):
    """The pixels of `jamofont text` in the terminal, in half blocks: a
    character is 1 pixel wide and 2 high."""
    environment = dict(os.environ, COLUMNS="1000")
    environment.pop("NO_COLOR", None)
    done = subprocess.run([program, "text", SAMPLE, "--color", "never", "--", text],
                          capture_output=True, text=True, env=environment, check=True)
    halves = {" ": (0, 0), "▀": (1, 0), "▄": (0, 1), "█": (1, 1)}
    rows = []
    for line in done.stdout.rstrip("\n").split("\n"):
        rows.append([halves[c][0] for c in line])
        rows.append([halves[c][1] for c in line])
    return rows


def display_ram(placed, first_column=0):
    """The display's 8 pages of 128 columns with each bitmap at its (left,
    top); from first_column on, the RAM's 128 columns wrapping round as
    simavr's SSD1306 wraps them in page addressing."""
    ram = bytearray(WIDTH * HEIGHT // 8)
    for bitmap, left, top in placed:
        for y, row in enumerate(bitmap):
            for x, ink in enumerate(row):
                if ink and 0 <= left + x < WIDTH and 0 <= top + y < HEIGHT:
                    column = (left + x + first_column) % WIDTH
                    ram[(top + y) // 8 * WIDTH + column] |= 1 << ((top + y) % 8)
    return bytes(ram)


def shown(ram):
    """The RAM as rows of '#' and '.', to read in a failure."""
    return "\n".join("".join("#" if ram[y // 8 * WIDTH + x] >> (y % 8) & 1 else "."
                             for x in range(WIDTH)) for y in range(HEIGHT))


def strings(sketch):
    return dict(re.findall(r'^const char (\w+)\[\] = "([^"\\]*)";$', sketch, re.M))


def expected(example, defines, sketch, program):
    """What the display's RAM, or the UART, must hold."""
    texts = strings(sketch)
    if example == "SSD1306Text":
        left, top = map(int, re.search(r"draw_text\(line, (\d+), (\d+)\);", sketch).groups())
        shift = 2 if "DISPLAY_SH1106=1" in defines else 0
        return display_ram([(text_pixels(program, texts["line"]), left, top)], shift), b""
    if example == "PageByPage":
        placed = [(text_pixels(program, texts[name]), int(left), 8 * int(page))
                  for name, left, page in
                  re.findall(r"^    draw_line\((\w+), (\d+), (\d+)\);", sketch, re.M)]
        return display_ram(placed), b""
    art = b""
    for syllable in texts["text"]:
        # The terminal's lines end at their last pixel, and its last lines at the last ink.
        rows = [row + [0] * (16 - len(row)) for row in text_pixels(program, syllable)]
        rows += [[0] * 16] * (16 - len(rows))
        art += syllable.encode() + b"\r\n"
        art += b"".join(bytes("".join("#" if ink else "." for ink in row), "ascii") + b"\r\n"
                        for row in rows)
        art += b"\r\n"
    return bytes(WIDTH * HEIGHT // 8), art


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the jamofont program")
    parser.add_argument("--library", required=True, help="the library JamoHangul, made")
    parser.add_argument("--display-sim", help="tests/avr/display_sim, built")
    options = parser.parse_args()
    builder = shutil.which("arduino-builder")
    if (not builder or not shutil.which("avr-g++") or not options.display_sim or
            not os.path.isdir(os.path.join(HARDWARE, "arduino", "avr"))):
        print("avr_example_test: skipped: arduino-builder, arduino-core-avr, gcc-avr or "
              "simavr's library is not installed (Debian: arduino-builder arduino-core-avr "
              "gcc-avr avr-libc libsimavr-dev libsimavrparts1)")
        return SKIPPED

    work = tempfile.mkdtemp(prefix="jamopad-arduino-")
    failures = []
    try:
        # The library installed as the IDE installs it: a folder of libraries.
        libraries = os.path.join(work, "libraries")
        shutil.copytree(options.library, os.path.join(libraries, "JamoHangul"))
        tools = os.path.join(work, "tools")
        os.mkdir(tools)
        print(f"{'example':28} {'board':32} {'flash':>14} {'RAM':>12}")
        for example, board, mcu, defines in BUILDS:
            name = example + (" " + defines if defines else "")
            sketch_path = os.path.join(libraries, "JamoHangul", "examples", example,
                                       example + ".ino")
            with open(sketch_path, encoding="utf-8") as f:
                sketch = f.read()
            build = os.path.join(work, f"build-{len(os.listdir(work))}")
            os.mkdir(build)
            done = subprocess.run(
                [builder, "-compile", "-hardware", HARDWARE,
                 "-hardware", "/usr/share/arduino-builder", "-tools", tools,
                 "-libraries", libraries, "-fqbn", board, "-build-path", build,
                 "-warnings", "all", "-prefs", f"compiler.cpp.extra_flags={CORE_FLAGS} {defines}",
                 sketch_path], capture_output=True, text=True)
            output = done.stdout + done.stderr
            if done.returncode != 0:
                failures.append(f"{name} for {board}: arduino-builder exited "
                                f"{done.returncode}:\n{output[-3000:]}")
                continue
            # The core's and Wire's own warnings are theirs.
            ours = [line for line in output.splitlines()
                    if re.search(r": (warning|error): ", line) and not line.startswith(HARDWARE)]
            if ours:
                failures.append(f"{name} for {board}: warnings:\n" + "\n".join(ours))
            flash = re.search(r"Sketch uses (\d+) bytes .* Maximum is (\d+) bytes", output)
            ram = re.search(r"Global variables use (\d+) bytes .* Maximum is (\d+) bytes", output)
            print(f"{name:28} {board:32} {flash[1]:>6} of {flash[2]:>5} {ram[1]:>5} of {ram[2]:>4}")
            # Room for the stack beside the globals.
            if int(flash[1]) > int(flash[2]) or int(ram[1]) + 256 > int(ram[2]):
                failures.append(f"{name} for {board}: {flash[1]} bytes of flash, {ram[1]} of RAM")

            ram_file, uart_file = os.path.join(build, "display"), os.path.join(build, "uart")
            elf = os.path.join(build, example + ".ino.elf")
            # simavr 1.6 keeps its IRQs to the end (avr_terminate frees
            # not them): a sanitized build's leak check is not for it.
            simulator_environment = dict(os.environ, ASAN_OPTIONS=":".join(
                filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))
            simulated = subprocess.run([options.display_sim, mcu, str(FREQUENCY), elf,
                                        str(CYCLES), ram_file, uart_file],
                                       capture_output=True, text=True, timeout=600,
                                       env=simulator_environment)
            if simulated.returncode != 0:
                failures.append(f"{name} on {mcu}: display_sim exited {simulated.returncode}:\n"
                                f"{simulated.stderr[-2000:]}")
                continue
            with open(ram_file, "rb") as f:
                got_ram = f.read()
            with open(uart_file, "rb") as f:
                got_uart = f.read()
            want_ram, want_uart = expected(example, defines, sketch, options.program)
            if got_ram != want_ram:
                failures.append(f"{name} on {mcu}: the display differs from jamofont text:\n"
                                f"{shown(got_ram)}\nnot\n{shown(want_ram)}")
            if got_uart != want_uart:
                failures.append(f"{name} on {mcu}: the Serial output differs from jamofont "
                                f"text:\n{got_uart.decode(errors='replace')}\nnot\n"
                                f"{want_uart.decode()}")
        for failure in failures:
            print(f"avr_example_test: {failure}", file=sys.stderr)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
