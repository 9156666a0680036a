#!/usr/bin/env python3
"""The pictures of doc/import.md: a few lines of text the fit never saw
(tests/reader_text_*.txt), each drawn three times, in the source's own
glyphs, in the font `jamofont import` makes of it, and in the font it
makes with `--read-with tests/reader_text.txt`, at scale 2, one picture a
font: doc/import-NAME.png.

    python3 tools/reader_pictures.py --program build/release/jamofont [NAME...]
"""
import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests"))
import reader_test  # noqa: E402
from PIL import Image  # noqa: E402

X11 = "/usr/share/fonts/X11"
SOURCES = {
    "gulim16": ["pcf2bdf", "-o", "{out}", f"{X11}/75dpi/gulim16.pcf.gz"],
    "batang16": ["pcf2bdf", "-o", "{out}", f"{X11}/75dpi/batang16.pcf.gz"],
    "dotum16": ["pcf2bdf", "-o", "{out}", f"{X11}/75dpi/dotum16.pcf.gz"],
    "hanglg16": ["pcf2bdf", "-o", "{out}", f"{X11}/misc/hanglg16.pcf.gz"],
    "hline16": ["pcf2bdf", "-o", "{out}", f"{X11}/75dpi/hline16.pcf.gz"],
    "NanumGothic": ["otf2bdf", "-p", "16", "-r", "72", "-o", "{out}",
                    "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"],
    "Unifont": None,
}
# The eye's first complaints: 니 in 없습니다, 께 in 함께, 에 in 에서.
LINES = ["바꿀 필요가 없습니다 사용자의 셸이나", "함께 작동합니다 그러나 지원 리눅스",
         "이름과 함께 동작하며 에서 온"]
SCALE, GAP = 2, 4


def picture(program, name, command, work):
    work = os.path.join(work, name)
    os.mkdir(work)
    if command is None:
        source = "/usr/share/unifont/unifont.hex"
    else:
        source = os.path.join(work, name + ".bdf")
        # otf2bdf's exit status is not its success: the BDF is.
        subprocess.run([source if w == "{out}" else w for w in command], capture_output=True)
        if not os.path.exists(source):
            raise SystemExit(f"{' '.join(command)} made no BDF")
    plain = reader_test.import_font(program, source, os.path.join(work, name + ".hfn"))
    guided = reader_test.import_font(program, source, os.path.join(work, name + "-guided.hfn"),
                                     read_with=reader_test.DEFAULT_TEXT)
    cells = reader_test.read_source(source)
    rows = []
    made = {font: reader_test.made_lines(program, font, LINES, work) for font in (plain, guided)}
    for i, line in enumerate(LINES):
        rows += [reader_test.source_line(cells, line), made[plain][i], made[guided][i], None]
    width = max(r.width for r in rows if r)
    height = sum(reader_test.CELL if r else GAP for r in rows[:-1])
    image = Image.new("1", (width, height), 1)
    y = 0
    for row in rows[:-1]:
        if row:
            image.paste(row.convert("1"), (0, y))
        y += reader_test.CELL if row else GAP
    image = image.resize((width * SCALE, height * SCALE), Image.NEAREST)
    image.save(os.path.join(ROOT, "doc", f"import-{name}.png"), optimize=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("names", nargs="*", choices=[[]] + list(SOURCES), metavar="NAME",
                        help="the fonts to draw (default: all)")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    chosen = {name: SOURCES[name] for name in options.names or SOURCES}
    with tempfile.TemporaryDirectory() as work:
        with ThreadPoolExecutor(4) as pool:
            list(pool.map(lambda item: picture(program, *item, work), chosen.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
