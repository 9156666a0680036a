#!/usr/bin/env python3
"""The reader on Debian's fonts: gulim16 (xfonts-baekmuk, through pcf2bdf),
NanumGothic (fonts-nanum, through otf2bdf at 16 pixels) and GNU Unifont,
each imported by the built jamofont and its made font read by Tesseract
beside the source's own glyphs (reader_test.py).  It prints every figure,
fails when a made font reads worse than the bound below (what today's fit
meets), and says which fonts meet the goal.  Skipped (77) only when
Tesseract or its Korean model, or Pillow, is absent.  With --all, the other
16-pixel KS X 1001 fonts of xfonts-baekmuk and xfonts-base are measured
too, their figures printed and bound by nothing.  With --held-out, each
made font is also read on three more texts that chose none of the fit's
figures (reader_text_*.txt), their figures printed beside the others and
bound by nothing.  Each font is also imported with --read-with the three
chapters (the reader then chooses among fits, and redraws cells, by how it
reads them), and that font is read on the first text, which chose nothing
of it.  Below the
table, each font's syllables whose reading the made font turned
(reader_test.turned_text), on all texts read by the plain import's font.

    python3 tests/reader_fonts_test.py --program build/release/jamofont [--all] [--held-out]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

SKIPPED = 77
try:
    import reader_test
except ModuleNotFoundError as missing:  # Pillow, which draws the lines
    print(f"skipped: {missing}")
    sys.exit(SKIPPED)
GULIM16 = "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz"
NANUM = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
UNIFONT = "/usr/share/unifont/unifont.hex"
HELD_OUT = [os.path.join(reader_test.HERE, f"reader_text_{chapter}.txt")
            for chapter in ("software", "pkgtools", "customizing")]

# name: (how the source is made, the source's own error rate at most (a
# guard that the reader reads), made/source at most (what today's fit
# meets, to be tightened as the fit improves), the same for the font the
# reader chose, the goal).
FONTS = {
    "gulim16": (["pcf2bdf", "-o", "{out}", GULIM16], 0.03, 1.35, 0.85, 1.15),
    "NanumGothic": (["otf2bdf", "-p", "16", "-r", "72", "-o", "{out}", NANUM], 0.03, 0.65, 0.35,
                    1.15),
    "Unifont": (None, 0.07, 1.06, 1.03, 1.03),
}
MORE_FONTS = {
    name: (["pcf2bdf", "-o", "{out}", f"/usr/share/fonts/X11/{folder}/{name}.pcf.gz"],
           None, None, None, 1.15)
    for folder, names in (("75dpi", ("gulim16b", "batang16", "batang16b", "dotum16", "hline16")),
                          ("misc", ("hanglg16", "hanglm16")))
    for name in names
}


def source_of(name, command, work):
    if command is None:
        return UNIFONT
    out = os.path.join(work, name + ".bdf")
    done = subprocess.run([out if word == "{out}" else word for word in command],
                          capture_output=True, text=True)
    if not os.path.exists(out) or not open(out, "rb").read(9) == b"STARTFONT":
        raise reader_test.Failure(f"{' '.join(command)} made no BDF: {done.stderr.strip()}")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--held-out", action="store_true")
    options = parser.parse_args()
    fonts = {**FONTS, **MORE_FONTS} if options.all else FONTS
    texts = [reader_test.DEFAULT_TEXT] + (HELD_OUT if options.held_out else [])
    absent = reader_test.tesseract_ready()
    if absent:
        print(f"skipped: {absent}")
        return SKIPPED
    program = os.path.abspath(options.program)
    cores = len(os.sched_getaffinity(0))
    slots = threading.BoundedSemaphore(cores)

    def measured(item):
        name, (command, *_) = item
        work = tempfile.mkdtemp(prefix=f"reader-{name}-")
        jobs = max(1, cores // len(fonts))
        try:
            source = source_of(name, command, work)
            made = reader_test.import_font(program, source, os.path.join(work, "made.hfn"))
            guided = reader_test.import_font(program, source, os.path.join(work, "guided.hfn"),
                                             read_with=guide)
            return ([reader_test.measure(program, source, guided, reader_test.DEFAULT_TEXT, jobs,
                                         slots=slots)] +
                    [reader_test.measure(program, source, made, text, jobs, slots=slots)
                     for text in texts])
        finally:
            for entry in os.listdir(work):
                os.remove(os.path.join(work, entry))
            os.rmdir(work)

    guiding = tempfile.mkdtemp(prefix="reader-guide-")
    guide = os.path.join(guiding, "chapters.txt")
    with open(guide, "w", encoding="utf-8") as f:
        for chapter in HELD_OUT:
            f.write("\n".join(reader_test.read_text(chapter)) + "\n")
    try:
        with ThreadPoolExecutor(len(fonts)) as pool:
            figures = dict(zip(fonts, pool.map(measured, fonts.items())))
    except (reader_test.Failure, OSError) as failure:
        print(f"reader_fonts_test: {failure}")
        return 1
    finally:
        os.remove(guide)
        os.rmdir(guiding)
    failed = False
    held_out_heading = f" {'held-out':>9} {'ratio':>6}" if options.held_out else ""
    print(f"{'source':<12} {'syllables':>9} {'source':>8} {'made':>8} {'ratio':>6}"
          f"{held_out_heading} {'guided':>7} {'ratio':>6}  goal")
    for name, (guided, main_text, *others) in figures.items():
        total, readings, source_errors, made_errors, _ = main_text
        _, source_bound, ratio_bound, guided_bound, goal = fonts[name]
        source_rate, made_rate = source_errors / readings, made_errors / readings
        ratio = reader_test.ratio_of(made_errors, source_errors)
        guided_ratio = reader_test.ratio_of(guided.made_errors, guided.source_errors)
        verdict = ", ".join(f"{kind} {'met' if r <= goal else 'not met'}"
                            for kind, r in (("plain", ratio), ("guided", guided_ratio)))
        held_out = ""
        if others:
            held_out_ratio = reader_test.ratio_of(sum(m.made_errors for m in others),
                                                  sum(m.source_errors for m in others))
            held_out = f" {sum(m.syllables for m in others):>9} {held_out_ratio:>6.2f}"
        print(f"{name:<12} {total:>9} {100 * source_rate:>7.2f}% {100 * made_rate:>7.2f}% "
              f"{ratio:>6.2f}{held_out} {100 * guided.made_errors / readings:>6.2f}% "
              f"{guided_ratio:>6.2f}  at most {goal}: {verdict}")
        if source_bound is not None and source_rate > source_bound:
            print(f"  FAIL: the reader misreads {100 * source_rate:.2f}% of the source's own "
                  f"glyphs (at most {100 * source_bound:.0f}%)")
            failed = True
        if ratio_bound is not None and ratio > ratio_bound:
            print(f"  FAIL: the made font reads {ratio:.2f} times as badly (at most {ratio_bound})")
            failed = True
        if guided_bound is not None and guided_ratio > guided_bound:
            print(f"  FAIL: the font the reader chose reads {guided_ratio:.2f} times as badly "
                  f"(at most {guided_bound})")
            failed = True
    for name, (_, *measurements) in figures.items():
        turned = reader_test.combined([m.turned for m in measurements])
        print(f"{name}: {reader_test.turned_text(turned)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
