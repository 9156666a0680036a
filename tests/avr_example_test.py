#!/usr/bin/env python3
"""The example sketch examples/ssd1306_hangul, built for the ATmega328P with
gcc-avr and a stand-in for the little of the Arduino core it uses
(tests/avr/arduino), run under simavr.  The frame buffer it sends the
SSD1306 over I2C must be `jamofont text` of the same line, drawn where the
sketch draws it, in the display's page layout.

Exits 77 (skipped) when avr-gcc or simavr is not installed.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from avr_test import HERE, MCU, SAMPLE, SKIPPED, SOURCE, run, uart_lines

SKETCH = os.path.join(SOURCE, "examples", "ssd1306_hangul", "ssd1306_hangul.ino")
WIDTH, HEIGHT = 128, 64
ADDRESS = 0x3C


def terminal_bitmap(program, text):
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


def expected_frame(bitmap, left, top):
    frame = bytearray(WIDTH * HEIGHT // 8)
    for y, row in enumerate(bitmap):
        for x, ink in enumerate(row):
            if ink and 0 <= left + x < WIDTH and 0 <= top + y < HEIGHT:
                frame[(top + y) // 8 * WIDTH + left + x] |= 1 << ((top + y) % 8)
    return bytes(frame)


def sent_frame(lines):
    """The display's RAM after the I2C transmissions, in horizontal
    addressing over the whole screen; None where the sketch set it up
    otherwise."""
    frame = bytearray(WIDTH * HEIGHT // 8)
    at = None
    for line in lines:
        if not line.startswith("I2C "):
            continue
        words = [int(word, 16) for word in line.split()[1:]]
        if words[0] != ADDRESS or len(words) < 2 or len(words) > 33:
            return None
        control, payload = words[1], words[2:]
        if control == 0x00:
            if payload[:6] == [0x21, 0, WIDTH - 1, 0x22, 0, HEIGHT // 8 - 1]:
                at = 0
        elif control == 0x40:
            if at is None or at + len(payload) > len(frame):
                return None
            frame[at:at + len(payload)] = bytes(payload)
            at += len(payload)
    return bytes(frame) if at == len(frame) else None


def shown(frame):
    """The frame as rows of '#' and '.', to read in a failure."""
    return "\n".join("".join("#" if frame[y // 8 * WIDTH + x] >> (y % 8) & 1 else "."
                             for x in range(WIDTH)) for y in range(HEIGHT))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the jamofont program")
    options = parser.parse_args()
    tools = {name: shutil.which(name) for name in ["avr-g++", "simavr"]}
    if None in tools.values():
        print("avr_example_test: skipped: avr-gcc or simavr is not installed "
              "(Debian: gcc-avr avr-libc simavr)")
        return SKIPPED

    with open(SKETCH, encoding="utf-8") as f:
        sketch = f.read()
    text = re.search(r'^const char line\[\] = "([^"\\]*)";$', sketch, re.M).group(1)
    left, top = map(int, re.search(r"draw_text\(line, (\d+), (\d+)\);", sketch).groups())

    work = tempfile.mkdtemp(prefix="jamopad-avr-example-")
    try:
        # As the sketch's comment says to make it.
        run([options.program, "export", SAMPLE, "-o", os.path.join(work, "font.h")])
        elf = os.path.join(work, "sketch.elf")
        run([tools["avr-g++"], f"-mmcu={MCU}", "-DF_CPU=16000000UL", "-Os", "-std=c++11",
             "-Wall", "-Wextra", "-pedantic", "-Werror", "-I", work,
             "-I", os.path.join(SOURCE, "c"), "-I", os.path.join(HERE, "avr"),
             "-I", os.path.join(HERE, "avr", "arduino"),
             "-x", "c++", "-include", "Arduino.h", SKETCH,
             os.path.join(HERE, "avr", "sketch_main.cpp"), "-o", elf])
        done = subprocess.run([tools["simavr"], "-m", MCU, "-f", "16000000", elf],
                              capture_output=True, text=True, errors="replace", timeout=600)
        lines = uart_lines(done.stderr)
        frame = sent_frame(lines)
        expected = expected_frame(terminal_bitmap(options.program, text), left, top)
        if done.returncode != 0 or frame is None:
            print(f"avr_example_test: simavr exited {done.returncode}; the sketch sent no "
                  f"whole frame:\n{done.stderr[-3000:]}", file=sys.stderr)
            return 1
        if frame != expected:
            print(f"avr_example_test: the frame differs from jamofont text {text!r}:\n"
                  f"{shown(frame)}\nnot\n{shown(expected)}", file=sys.stderr)
            return 1
        ink = sum(bin(b).count("1") for b in frame)
        print(f"{text!r} at ({left}, {top}): the frame of {len(frame)} bytes is jamofont's, "
              f"{ink} pixels lit")
        return 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
