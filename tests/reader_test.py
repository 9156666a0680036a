#!/usr/bin/env python3
"""A reader's judgement of a made font: Tesseract reads the same Korean
running text drawn with the source font's own glyphs and with the font
`jamofont import` made from it, and the two character error rates are
compared.

Usage:

    python3 tests/reader_test.py --program build/release/jamofont --source SRC.bdf|SRC.hex
        [--made MADE.hfn] [--text FILE] [--jobs N] [--keep DIR]
        [--at-most RATIO] [--source-at-most RATE] [--lost N]

  --source   a BDF (Unicode or KS X 1001) or GNU Unifont .hex font of 16x16
             syllables; its own glyphs draw the reference lines
  --made     the 8x4x4 font to judge (.hfn or .fnt); without it, SRC is
             imported with --program into a temporary directory first
  --text     the lines to read (default tests/reader_text.txt: Korean
             running text; '#' lines are comments)
  --jobs     Tesseract processes at once (default: the cores this process
             may use)
  --keep     write the line images and what Tesseract read into DIR
  --at-most  exit 1 unless made's error rate <= RATIO x the source's
  --source-at-most  exit 1 unless the source's own error rate <= RATE (a
             guard that the reader reads at all)
  --lost N   also list the N syllables the made font loses most often: read
             right where the source's glyphs draw them, not where the made
             font does

It prints, for the syllables of the text, under each reader at each scale:

    unifont.hex: kor 1x: source: 1600 syllables read 5 ways, errors 419 (5.24%)
    unifont.hex: kor 1x: made:   1600 syllables read 5 ways, errors 430 (5.38%)
    unifont.hex: kor 1x: ratio:  1.03 (0.14 points more)
    unifont.hex: kor 1x: turned: 45 read right only in the source's glyphs (22 drawn alike), 34 only in the made font's (29 drawn alike)

The ratio is made's error rate over the source's; a source read almost
without error makes it large for few errors, so the points (the difference
of the rates, in percent) are printed beside it.  The last line counts the
syllables whose reading the made font turned, one way or the other, and of
them those it draws as the source does: Tesseract reads a line as a whole,
so a syllable drawn alike may be read otherwise beside neighbours drawn
otherwise.  Those are the reader's context, not the font's drawing.

Each line is one image: the line's cells 16 pixels wide (a space is an
empty cell), the source's glyphs placed in their cells by the import's
one shift for the whole font, the made font's composed by `jamofont
text`.  Both go through the same steps (READING): at 1x and at 3x
(nearest-neighbour), with a white
margin of 6 pixels at the sides and, in turn, each of five margins above
and below, since where a line sits in its image moves Tesseract's errors
as much as a font's drawing may.  Tesseract 5 reads each with two models
(MODELS): Debian's Korean model `kor`, which `import --read-with` consults,
and its Hangul-script model `Hangul`, which no part of the import consults:
the held-out judge.  Each reads with `--psm 7` (one line), `OMP_THREAD_LIMIT=1`, the lines
shared among processes bounded by --jobs.  The error rate is the edit
distance between the Hangul syllables of the line and the Hangul
syllables Tesseract read (spaces and anything else dropped on both
sides), summed over the lines and placements, over the reference's
syllables times the placements.  Exit status: 0, 1 when a bound is not
met (under any reader, at any scale), 2 when Tesseract or either model is absent, 3 for any other
failure.
"""
import argparse
import collections
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_TEXT = os.path.join(HERE, "reader_text.txt")
CELL = 16
TEXT_MARGIN = 4          # the margin `jamofont text -o` draws around its lines
# Chosen on the source glyphs of Unifont, gulim16 and NanumGothic:
# Tesseract reads the 16-pixel lines as they are better than scaled up
# (errors 5.2%, 1.7%, 1.6% at 1x; 9.4%, 8.1%, 6.1% at 2x; 13.1%, 17.1%,
# 6.3% at 4x, nearest-neighbour), and wants white space around a line (6
# pixels read best of 4, 6, 10 and 16).  One placement alone is noise: the
# same glyphs a pixel lower in the image, or with a pixel more or less of
# margin, read with up to 55% more errors, or 46% fewer (gulim16b 35, 19;
# dotum16 22, 34; NanumGothic 26, 20), and a setting chosen because the
# source read best there favours the source.  So every line is read in five
# placements, the margins above and below it 6 and 6, 5 and 7, 7 and 5,
# 5 and 5, 7 and 7 (6 at the sides, where a pixel changes nothing), and the
# errors are summed.
# Scaled 3x as well, as a reader on a larger screen sees them: a font that
# reads well only at its own size, to one reader, is not judged well.
READING = {"scales": (1, 3), "side": 6, "placements": ((6, 6), (5, 7), (7, 5), (5, 5), (7, 7))}
# kor: the reader `import --read-with` consults.  Hangul (Debian's
# tesseract-ocr-script-hang): the held-out judge, which nothing in the
# import may consult, so that a fit that learns one reader is seen.
MODELS = ("kor", "Hangul")
HELD_OUT_MODEL = "Hangul"
HANGUL = re.compile("[\uac00-\ud7a3]")
FIRST_SYLLABLE, LAST_SYLLABLE = 0xAC00, 0xD7A3


class Failure(Exception):
    pass


# The text -----------------------------------------------------------------

def read_text(path):
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    for line in lines:
        if re.search("[^\uac00-\ud7a3 ]", line):
            raise Failure(f"{path}: a line holds more than syllables and spaces: {line!r}")
    return lines


class _Paragraphs(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.paragraphs, self._open = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "p":
            self._open = []

    def handle_endtag(self, tag):
        if tag == "p" and self._open is not None:
            self.paragraphs.append("".join(self._open))
            self._open = None

    def handle_data(self, data):
        if self._open is not None:
            self._open.append(data)


def lines_from_html(path, syllables=1600, width=20):
    """How reader_text.txt was made: the paragraphs of a page in order, its
    runs of Hangul syllables as words (any other character ends a word),
    packed into lines of at most `width` cells, until `syllables`."""
    parser = _Paragraphs()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    words = [w for p in parser.paragraphs for w in re.findall("[\uac00-\ud7a3]+", p)]
    lines, line, count = [], [], 0
    for word in words:
        if line and len(" ".join(line + [word])) > width:
            lines.append(" ".join(line))
            count += sum(len(w) for w in line)
            line = []
            if count >= syllables:
                return lines
        line.append(word)
    return lines + [" ".join(line)] if line else lines


# The source's glyphs --------------------------------------------------------

def _bits(rows_hex, width):
    """Rows of a BDF or hex bitmap as lists of 0/1, `width` pixels each."""
    rows = []
    for row in rows_hex:
        value, digits = int(row, 16), len(row) * 4
        rows.append([value >> (digits - 1 - x) & 1 for x in range(width)])
    return rows


def read_hex(text):
    glyphs = {}
    for line in text.splitlines():
        code, _, bitmap = line.partition(":")
        if re.fullmatch("[0-9A-Fa-f]{4,6}", code) and len(bitmap) == 64:
            value = int(code, 16)
            if FIRST_SYLLABLE <= value <= LAST_SYLLABLE:
                rows = [bitmap[i:i + 4] for i in range(0, 64, 4)]
                glyphs[chr(value)] = (0, 0, _bits(rows, 16))
    return glyphs


def _ks_x_1001_character(code):
    try:
        return bytes([code >> 8 | 0x80, code & 0xFF | 0x80]).decode("euc_kr")
    except UnicodeDecodeError:
        return None


def read_bdf(text):
    """{syllable: (left, top, rows)} with left and top from the cell's
    top-left corner at the font's ascent, before the font-wide placement."""
    properties = dict(re.findall(r"^(FONT_ASCENT|CHARSET_REGISTRY|FONTBOUNDINGBOX) (.*)$",
                                 text, re.M))
    ks = "KSC5601" in properties.get("CHARSET_REGISTRY", "")
    if "FONT_ASCENT" in properties:
        ascent = int(properties["FONT_ASCENT"])
    else:
        box = [int(v) for v in properties["FONTBOUNDINGBOX"].split()]
        ascent = box[1] + box[3]
    glyphs = {}
    for block in re.findall(r"^STARTCHAR.*?^ENDCHAR", text, re.M | re.S):
        encoding = re.search(r"^ENCODING (-?\d+)", block, re.M)
        box = re.search(r"^BBX (-?\d+) (-?\d+) (-?\d+) (-?\d+)", block, re.M)
        if not encoding or not box:
            continue
        code = int(encoding[1])
        character = _ks_x_1001_character(code) if ks else (chr(code) if code >= 0 else None)
        if not character or not HANGUL.fullmatch(character):
            continue
        width, height, left, bottom = (int(v) for v in box.groups())
        rows = block.split("BITMAP", 1)[1].split()[:height]
        glyphs[character] = (left, ascent - (bottom + height), _bits(rows, width))
    return glyphs


def place(glyphs):
    """Each syllable as 16 rows of 16 bits, all moved by the import's one
    shift for the font: the one that cuts the fewest pixels, then the
    smallest, a vertical one before a horizontal one, up before down and
    left before right."""
    ink = collections.Counter((left + x, top + y) for left, top, rows in glyphs.values()
                              for y, row in enumerate(rows) for x, bit in enumerate(row) if bit)
    if not ink:
        raise Failure("the source has no ink in its syllables")
    low_x, high_x = min(p[0] for p in ink), max(p[0] for p in ink)
    low_y, high_y = min(p[1] for p in ink), max(p[1] for p in ink)

    def rank(shift):
        shift_x, shift_y = shift
        cut = sum(n for (x, y), n in ink.items()
                  if not (0 <= x + shift_x < CELL and 0 <= y + shift_y < CELL))
        return cut, abs(shift_x) + abs(shift_y), abs(shift_x), shift_y, shift_x

    shift_x, shift_y = min(((x, y) for x in range(-high_x, CELL - low_x)
                            for y in range(-high_y, CELL - low_y)), key=rank)
    cells = {}
    for character, (left, top, rows) in glyphs.items():
        cell = [[0] * CELL for _ in range(CELL)]
        for y, row in enumerate(rows):
            for x, bit in enumerate(row):
                cx, cy = left + x + shift_x, top + y + shift_y
                if bit and 0 <= cx < CELL and 0 <= cy < CELL:
                    cell[cy][cx] = 1
        cells[character] = cell
    return cells


def read_source(path):
    with open(path, encoding="latin-1") as f:
        text = f.read()
    glyphs = read_bdf(text) if text.startswith("STARTFONT") else read_hex(text)
    return place(glyphs)


def source_line(cells, line):
    image = Image.new("L", (CELL * len(line), CELL), 255)
    pixels = image.load()
    for i, character in enumerate(line):
        cell = cells.get(character)
        if character != " " and cell is None:
            raise Failure(f"the source has no glyph for {character}")
        for y in range(CELL if cell else 0):
            for x in range(CELL):
                if cell[y][x]:
                    pixels[i * CELL + x, y] = 0
    return image


# The made font's lines ------------------------------------------------------

def made_lines(program, font, lines, work):
    """All lines composed by `jamofont text` in one picture, cut apart."""
    picture = os.path.join(work, "made-text.png")
    done = subprocess.run([program, "text", font, "-o", picture, "--scale", "1",
                           "--color", "never", "--", "\n".join(lines)],
                          capture_output=True, text=True)
    if done.returncode != 0 or done.stderr:
        raise Failure(f"jamofont text failed: {done.stderr.strip()}")
    with Image.open(picture) as image:
        image = image.convert("L")
        return [image.crop((TEXT_MARGIN, TEXT_MARGIN + i * CELL,
                            TEXT_MARGIN + CELL * len(line), TEXT_MARGIN + (i + 1) * CELL))
                for i, line in enumerate(lines)]


# Reading ------------------------------------------------------------------

def for_reading(image, placement, scale):
    (above, below), side = placement, READING["side"]
    padded = Image.new("L", (image.width + 2 * side, image.height + above + below), 255)
    padded.paste(image, (side, above))
    return padded.resize((padded.width * scale, padded.height * scale), Image.NEAREST)


def tesseract_read(paths, work, name, slots, model):
    """What Tesseract reads with `model` in each image (one page each, in
    order), once one of `slots` is free."""
    listing = os.path.join(work, name + ".list")
    with open(listing, "w") as f:
        f.write("".join(p + "\n" for p in paths))
    environment = dict(os.environ, OMP_THREAD_LIMIT="1")
    with slots:
        done = subprocess.run(["tesseract", listing, "stdout", "-l", model, "--psm", "7"],
                              capture_output=True, env=environment)
    if done.returncode != 0:
        raise Failure(f"tesseract failed: {done.stderr.decode(errors='replace').strip()}")
    pages = done.stdout.decode("utf-8", errors="replace").split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    if len(pages) != len(paths):
        raise Failure(f"tesseract read {len(pages)} pages of {len(paths)}")
    return pages


def read_all(images, work, name, jobs, slots):
    """What each model reads in each image at each scale, in each
    placement, the placements one after another: {(model, scale): pages}."""
    chunks = []
    for scale in READING["scales"]:
        paths = []
        for k, placement in enumerate(READING["placements"]):
            for i, image in enumerate(images):
                path = os.path.join(work, f"{name}-{scale}-{k}-{i:03d}.png")
                for_reading(image, placement, scale).save(path)
                paths.append(path)
        chunks += [(model, scale, j, paths[j::jobs]) for model in MODELS for j in range(jobs)]
    with ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(
            lambda c: tesseract_read(c[3], work, f"{name}-{c[0]}-{c[1]}-{c[2]}", slots, c[0]),
            chunks))
    read = {}
    for (model, scale, j, _), pages in zip(chunks, results):
        pages_of = read.setdefault((model, scale), [None] * (len(images) * len(READING["placements"])))
        for k, page in enumerate(pages):
            pages_of[j + k * jobs] = page
    return read


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        current = [i]
        for j, y in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1,
                               previous[j - 1] + (x != y)))
        previous = current
    return previous[-1]


def read_right(want, got):
    """For each syllable of `want`, whether one alignment of least edits
    matches it with the same syllable of `got`."""
    table = [list(range(len(got) + 1))]
    for i, x in enumerate(want, 1):
        row = [i]
        for j, y in enumerate(got, 1):
            row.append(min(table[i - 1][j] + 1, row[j - 1] + 1, table[i - 1][j - 1] + (x != y)))
        table.append(row)
    right, i, j = [False] * len(want), len(want), len(got)
    while i > 0 and j > 0:
        if table[i][j] == table[i - 1][j - 1] + (want[i - 1] != got[j - 1]):
            right[i - 1] = want[i - 1] == got[j - 1]
            i, j = i - 1, j - 1
        elif table[i][j] == table[i - 1][j] + 1:
            i -= 1
        else:
            j -= 1
    return right


def drawn_alike(lines, source_images, made_images):
    """For each Hangul syllable of each line, whether the made font draws
    its cell pixel for pixel as the source's glyphs do."""
    alike = []
    for line, source, made in zip(lines, source_images, made_images):
        cells = [(i * CELL, 0, (i + 1) * CELL, CELL)
                 for i, character in enumerate(line) if HANGUL.fullmatch(character)]
        alike.append([source.crop(box).tobytes() == made.crop(box).tobytes() for box in cells])
    return alike


Turned = collections.namedtuple("Turned", "lost lost_alike gained gained_alike")


def turned_syllables(lines, source_read, made_read, alike):
    """The syllables lost (read right in the source's glyphs and not in the
    made font's), by how often each is, and the counts of those lost and
    of those gained (the other way round), in all and where drawn alike."""
    lost = collections.Counter()
    lost_alike = gained = gained_alike = 0
    for line, source_page, made_page, same in zip(lines, source_read, made_read, alike):
        want = HANGUL.findall(line)
        for syllable, in_source, in_made, drawn_same in zip(
                want, read_right(want, HANGUL.findall(source_page)),
                read_right(want, HANGUL.findall(made_page)), same):
            if in_source and not in_made:
                lost[syllable] += 1
                lost_alike += drawn_same
            elif in_made and not in_source:
                gained += 1
                gained_alike += drawn_same
    return Turned(lost, lost_alike, gained, gained_alike)


def combined(turned):
    """The Turned of several texts as one."""
    return Turned(sum((t.lost for t in turned), start=collections.Counter()),
                  sum(t.lost_alike for t in turned), sum(t.gained for t in turned),
                  sum(t.gained_alike for t in turned))


def ratio_of(made_errors, source_errors):
    """Made's error rate over the source's, on the same text."""
    return (made_errors / source_errors if source_errors
            else 1.0 if not made_errors else float("inf"))


def turned_text(turned):
    """"12 read right only in the source's glyphs (6 drawn alike), ..."."""
    return (f"{sum(turned.lost.values())} read right only in the source's glyphs "
            f"({turned.lost_alike} drawn alike), {turned.gained} only in the made font's "
            f"({turned.gained_alike} drawn alike)")


def errors(lines, read):
    """Syllables of the reference and the edit distance, over all lines."""
    total = wrong = 0
    for line, page in zip(lines, read):
        want = HANGUL.findall(line)
        total += len(want)
        wrong += edit_distance(want, HANGUL.findall(page))
    return total, wrong


def tesseract_ready():
    if not shutil.which("tesseract"):
        return "tesseract is not installed"
    done = subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True)
    for model, package in zip(MODELS, ("tesseract-ocr-kor", "tesseract-ocr-script-hang")):
        if model not in done.stdout.split():
            return f"tesseract has no {model} model ({package})"
    return None


def import_font(program, source, made, read_with=None):
    """`made`, the 8x4x4 font `jamofont import` makes of `source` (with
    `--read-with read_with`, where given)."""
    guide = ["--read-with", read_with] if read_with else []
    done = subprocess.run([program, "import", source, "-o", made] + guide, capture_output=True,
                          text=True)
    if done.returncode != 0:
        raise Failure(f"jamofont import failed: {done.stderr.strip()}")
    return made


# Errors are summed over the placements: a rate is over `readings`, the
# text's syllables once for each placement.
Measured = collections.namedtuple("Measured", "syllables readings source_errors made_errors turned")


def measure(program, source, made, text, jobs, keep=None, slots=None):
    """For each made font of `made` ({name: path}; a path of None: `source`
    imported by `program`), under each reader at each scale, the syllables
    of the text, the errors in each, and the syllables whose reading the
    made font turned (turned_syllables): {name: {(model, scale): Measured}}.
    The source's glyphs are read once for all.  At most `jobs` Tesseract
    processes at once, or as many as `slots` (a semaphore shared with other
    measurements) lets run."""
    slots = slots or threading.BoundedSemaphore(jobs)
    lines = read_text(text)
    with tempfile.TemporaryDirectory(prefix="reader-") as tmp:
        work = keep or tmp
        os.makedirs(work, exist_ok=True)
        cells = read_source(source)
        source_images = [source_line(cells, line) for line in lines]
        source_read = read_all(source_images, work, "source", jobs, slots)
        placements = len(READING["placements"])
        every_line = lines * placements
        figures = {}
        for name, font in made.items():
            font = font or import_font(program, source, os.path.join(work, name + ".hfn"))
            made_images = made_lines(program, font, lines, work)
            made_read = read_all(made_images, work, name, jobs, slots)
            alike = drawn_alike(lines, source_images, made_images) * placements
            figures[name] = {}
            for reading, pages in made_read.items():
                readings, source_errors = errors(every_line, source_read[reading])
                _, made_errors = errors(every_line, pages)
                figures[name][reading] = Measured(
                    readings // placements, readings, source_errors, made_errors,
                    turned_syllables(every_line, source_read[reading], pages, alike))
            if keep:
                for who, read in (("source", source_read), (name, made_read)):
                    for (model, scale), pages in read.items():
                        with open(os.path.join(work, f"{who}-{model}-{scale}.txt"), "w",
                                  encoding="utf-8") as f:
                            f.write("".join(p.strip() + "\n" for p in pages))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--made")
    parser.add_argument("--text", default=DEFAULT_TEXT)
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--keep")
    parser.add_argument("--at-most", type=float)
    parser.add_argument("--source-at-most", type=float)
    parser.add_argument("--lost", type=int, default=0)
    options = parser.parse_args()
    absent = tesseract_ready()
    if absent:
        print(f"reader_test: {absent}", file=sys.stderr)
        return 2
    try:
        figures = measure(os.path.abspath(options.program), options.source,
                          {"made": options.made}, options.text, max(1, options.jobs),
                          options.keep)["made"]
    except (Failure, OSError) as failure:
        print(f"reader_test: {failure}", file=sys.stderr)
        return 3
    name = os.path.basename(options.source)
    placements = len(READING["placements"])
    failed = False
    for (model, scale), (total, readings, source_errors, made_errors, turned) in figures.items():
        source_rate, made_rate = source_errors / readings, made_errors / readings
        ratio = ratio_of(made_errors, source_errors)
        who = f"{name}: {model} {scale}x"
        print(f"{who}: source: {total} syllables read {placements} ways, errors "
              f"{source_errors} ({100 * source_rate:.2f}%)")
        print(f"{who}: made:   {total} syllables read {placements} ways, errors "
              f"{made_errors} ({100 * made_rate:.2f}%)")
        print(f"{who}: ratio:  {ratio:.2f} ({100 * (made_rate - source_rate):.2f} points more)")
        print(f"{who}: turned: {turned_text(turned)}")
        if options.lost:
            print(f"{who}: lost:   " + " ".join(f"{syllable} {count}" for syllable, count
                                                in turned.lost.most_common(options.lost)))
        if options.source_at_most is not None and source_rate > options.source_at_most:
            print(f"{who}: the source's own error rate is above {options.source_at_most}")
            failed = True
        if options.at_most is not None and ratio > options.at_most:
            print(f"{who}: the ratio is above {options.at_most}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
