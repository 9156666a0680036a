#!/usr/bin/env python3
"""The reader on Debian's fonts: gulim16 (xfonts-baekmuk, through pcf2bdf),
NanumGothic (fonts-nanum, through otf2bdf at 16 pixels) and GNU Unifont,
each imported by the built jamofont, plain and with --read-with, and both
made fonts read by Tesseract beside the source's own glyphs
(reader_test.py) under two readers at two scales: `kor`, which --read-with
consults, and `Hangul`, which nothing in the import consults (the
held-out judge), each at 1x and 3x.

The text read is the three chapters reader_text_*.txt, which chose none of
the fit's figures; --read-with is given reader_text.txt, the text that
chose them, so that neither font is judged on a line its fit saw.  Each
line is read in three placements (reader_test.READING has five; three
chapters read three ways are more readings than one text read five, in
less time).

It prints every figure, the ratio (made errors over the source's) under
each reader at each scale, and fails when a made font's worst ratio under
the held-out judge, or under `kor`, is above the bound below (what
today's fit meets), and says which fonts meet the goal under both.
Skipped (77) only when Tesseract or one of its two models, or Pillow, is
absent.  With --all, the other 16-pixel KS X 1001 fonts of xfonts-baekmuk
and xfonts-base are measured too, their figures printed and bound by
nothing.  Below the table, each font's syllables whose reading the plain
import turned under the held-out judge (reader_test.turned_text).

    python3 tests/reader_fonts_test.py --program build/release/jamofont [--all]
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
JUDGED = [os.path.join(reader_test.HERE, f"reader_text_{chapter}.txt")
          for chapter in ("software", "pkgtools", "customizing")]
GUIDE = reader_test.DEFAULT_TEXT
PLACEMENTS = reader_test.READING["placements"][:3]

# name: (how the source is made, the source's own error rate at most under
# every reader at 1x (a guard that the reader reads), the plain import's
# worst ratio at most (what today's fit meets, to be tightened as the fit
# improves), the same for --read-with's font, the goal).
FONTS = {
    "gulim16": (["pcf2bdf", "-o", "{out}", GULIM16], 0.04, 1.40, 1.12, 1.15),
    "NanumGothic": (["otf2bdf", "-p", "16", "-r", "72", "-o", "{out}", NANUM], 0.04, 2.90, 2.60,
                    1.15),
    "Unifont": (None, 0.08, 1.08, 1.06, 1.03),
}
MORE_FONTS = {
    name: (["pcf2bdf", "-o", "{out}", f"/usr/share/fonts/X11/{folder}/{name}.pcf.gz"],
           None, None, None, 1.30 if name == "hline16" else 1.15)
    for folder, names in (("75dpi", ("gulim16b", "batang16", "batang16b", "dotum16", "hline16")),
                          ("misc", ("hanglg16", "hanglm16")))
    for name in names
}
KINDS = ("plain", "guided")


def source_of(name, command, work):
    if command is None:
        return UNIFONT
    out = os.path.join(work, name + ".bdf")
    done = subprocess.run([out if word == "{out}" else word for word in command],
                          capture_output=True, text=True)
    if not os.path.exists(out) or not open(out, "rb").read(9) == b"STARTFONT":
        raise reader_test.Failure(f"{' '.join(command)} made no BDF: {done.stderr.strip()}")
    return out


def summed(measurements):
    """The Measured of several texts as one, for each reading."""
    return {reading: reader_test.Measured(
        sum(m[reading].syllables for m in measurements),
        sum(m[reading].readings for m in measurements),
        sum(m[reading].source_errors for m in measurements),
        sum(m[reading].made_errors for m in measurements),
        reader_test.combined([m[reading].turned for m in measurements]))
        for reading in measurements[0]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--all", action="store_true")
    options = parser.parse_args()
    fonts = {**FONTS, **MORE_FONTS} if options.all else FONTS
    absent = reader_test.tesseract_ready()
    if absent:
        print(f"skipped: {absent}")
        return SKIPPED
    reader_test.READING["placements"] = PLACEMENTS
    program = os.path.abspath(options.program)
    cores = len(os.sched_getaffinity(0))
    slots = threading.BoundedSemaphore(cores)

    def measured(item):
        name, (command, *_) = item
        work = tempfile.mkdtemp(prefix=f"reader-{name}-")
        jobs = max(1, cores // len(fonts))
        try:
            source = source_of(name, command, work)
            made = {"plain": reader_test.import_font(program, source,
                                                     os.path.join(work, "plain.hfn")),
                    "guided": reader_test.import_font(program, source,
                                                      os.path.join(work, "guided.hfn"),
                                                      read_with=GUIDE)}
            per_text = [reader_test.measure(program, source, made, text, jobs, slots=slots)
                        for text in JUDGED]
            return {kind: summed([figures[kind] for figures in per_text]) for kind in KINDS}
        finally:
            for entry in os.listdir(work):
                os.remove(os.path.join(work, entry))
            os.rmdir(work)

    try:
        with ThreadPoolExecutor(len(fonts)) as pool:
            figures = dict(zip(fonts, pool.map(measured, fonts.items())))
    except (reader_test.Failure, OSError) as failure:
        print(f"reader_fonts_test: {failure}")
        return 1
    readings = [(model, scale) for model in reader_test.MODELS
                for scale in reader_test.READING["scales"]]
    judge = reader_test.HELD_OUT_MODEL
    heading = " ".join(f"{model + ' ' + str(scale) + 'x':>10}" for model, scale in readings)
    print(f"ratio of errors, made over source, on {len(JUDGED)} texts the fit never saw, "
          f"each line read {len(PLACEMENTS)} ways; the held-out judge is {judge}")
    print(f"{'source':<12} {'kind':<7} {heading}  goal")
    failed = False
    for name, kinds in figures.items():
        _, source_bound, plain_bound, guided_bound, goal = fonts[name]
        some = kinds["plain"][readings[0]]
        rates = " ".join(f"{100 * kinds['plain'][r].source_errors / some.readings:>9.2f}%"
                         for r in readings)
        print(f"{name:<12} {'source':<7} {rates}  ({some.syllables} syllables; source's errors)")
        for kind, bound in zip(KINDS, (plain_bound, guided_bound)):
            ratios = {r: reader_test.ratio_of(m.made_errors, m.source_errors)
                      for r, m in kinds[kind].items()}
            worst = max(ratios.values())
            worst_judged = max(v for (model, _), v in ratios.items() if model == judge)
            cells = " ".join(f"{ratios[r]:>10.2f}" for r in readings)
            print(f"{'':<12} {kind:<7} {cells}  at most {goal}: "
                  f"{'met' if worst <= goal else 'not met'} (worst {worst:.2f}, "
                  f"{judge} {worst_judged:.2f})")
            if bound is not None and worst > bound:
                print(f"  FAIL: {kind}: the made font reads {worst:.2f} times as badly "
                      f"(at most {bound})")
                failed = True
        for (model, scale) in readings:
            rate = kinds["plain"][(model, scale)].source_errors / some.readings
            if source_bound is not None and scale == 1 and rate > source_bound:
                print(f"  FAIL: {model} misreads {100 * rate:.2f}% of the source's own glyphs "
                      f"at 1x (at most {100 * source_bound:.0f}%)")
                failed = True
    for name, kinds in figures.items():
        for scale in reader_test.READING["scales"]:
            turned = kinds["plain"][(judge, scale)].turned
            print(f"{name} {judge} {scale}x: {reader_test.turned_text(turned)}; most lost: " +
                  " ".join(f"{s} {n}" for s, n in turned.lost.most_common(8)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
