"""What jamofont should draw and export, worked out here from the 8x4x4 rules
and the documented layouts, without the program's code: fonts whose cells
all differ, composed syllables, the exported glyphs, and the pictures as
grids of dots."""
import random
import re

from expected import CELL, COMPACT_SIZE, GROUPS, filled_font

INITIALS, VOWELS, FINALS = 19, 21, 27  # FINALS excludes "no final"
SYLLABLES = 11172
FIRST_SYLLABLE = 0xAC00

# The initial's set by vowel (U+1161...U+1175), without and with a final.
_A_LIKE = set(range(0, 8)) | {20}           # ㅏ...ㅖ, ㅣ
INITIAL_SET_WITHOUT_FINAL = {**{v: 0 for v in _A_LIKE},
                             **{v: 1 for v in (8, 12, 18)},         # ㅗ ㅛ ㅡ
                             **{v: 2 for v in (13, 17)},            # ㅜ ㅠ
                             **{v: 3 for v in (9, 10, 11, 19)},     # ㅘ ㅙ ㅚ ㅢ
                             **{v: 4 for v in (14, 15, 16)}}        # ㅝ ㅞ ㅟ
INITIAL_SET_WITH_FINAL = {**{v: 5 for v in _A_LIKE},
                          **{v: 6 for v in (8, 12, 13, 17, 18)},
                          **{v: 7 for v in (9, 10, 11, 19, 14, 15, 16)}}
# The final's set by vowel, ㅏ ㅐ ㅑ ... ㅣ.
FINAL_SET = [0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1]
KIYEOK, KHIEUKH = 0, 15

EMPTY = bytes(CELL)


def distinct_font(seed=1):
    """A compact font whose 344 cells all differ."""
    rng = random.Random(seed)
    cells = set()
    while len(cells) < COMPACT_SIZE // CELL:
        cells.add(rng.randbytes(CELL))
    order = sorted(cells)
    rng.shuffle(order)
    return b"".join(order)


def with_leading_cells(compact, cells):
    """The filled font, with `cells` {set: 32 bytes} in place of its empty leading cells."""
    out = bytearray(filled_font(compact))
    offsets, at = [], 0
    for sets, count in GROUPS:
        for _ in range(sets):
            offsets.append(at)
            at += (count + 1) * CELL
    for s, cell in cells.items():
        out[offsets[s]:offsets[s] + CELL] = cell
    return bytes(out)


class Font:
    """A compact font's cells by group, set and jamo."""

    def __init__(self, compact):
        assert len(compact) == COMPACT_SIZE
        self.groups, at = [], 0
        for sets, count in GROUPS:
            group = []
            for _ in range(sets):
                group.append([compact[at + i * CELL:at + (i + 1) * CELL] for i in range(count)])
                at += count * CELL
            self.groups.append(group)

    def sets(self):
        """All 16 sets, initial sets first."""
        return [s for group in self.groups for s in group]

    def syllable(self, initial, vowel, final):
        """The OR of the chosen cells; `final` 0 for none, else 1-27."""
        has_final = final > 0
        i_set = (INITIAL_SET_WITH_FINAL if has_final else INITIAL_SET_WITHOUT_FINAL)[vowel]
        v_set = (0 if initial in (KIYEOK, KHIEUKH) else 1) + (2 if has_final else 0)
        final_cell = self.groups[2][FINAL_SET[vowel]][final - 1] if has_final else EMPTY
        return bytes(a | b | c for a, b, c in zip(self.groups[0][i_set][initial],
                                                  self.groups[1][v_set][vowel], final_cell))

    def glyph(self, code):
        """The glyph of a syllable, a conjoining jamo (set 0) or U+0020; None for others."""
        if FIRST_SYLLABLE <= code < FIRST_SYLLABLE + SYLLABLES:
            n = code - FIRST_SYLLABLE
            return self.syllable(n // (VOWELS * 28), n // 28 % VOWELS, n % 28)
        for first, count, group in ((0x1100, INITIALS, 0), (0x1161, VOWELS, 1),
                                    (0x11A8, FINALS, 2)):
            if first <= code < first + count:
                return self.groups[group][0][code - first]
        return EMPTY if code == 0x20 else None

    def exported(self):
        """Every glyph an export holds: {code point: cell}."""
        codes = ([0x20] + list(range(0x1100, 0x1100 + INITIALS)) +
                 list(range(0x1161, 0x1161 + VOWELS)) + list(range(0x11A8, 0x11A8 + FINALS)) +
                 list(range(FIRST_SYLLABLE, FIRST_SYLLABLE + SYLLABLES)))
        return {code: self.glyph(code) for code in codes}


def rows_of(cell):
    """The 16 rows of a cell, as 16-bit numbers, leftmost pixel the top bit."""
    return [cell[2 * y] << 8 | cell[2 * y + 1] for y in range(16)]


# Pictures ----------------------------------------------------------------
# A picture is a list of strings, one a pixel row: ' ' paper, '#' ink,
# '~' a shaded cell (a filled font's set-leading cell).

SHEET_GAP, SHEET_SET_GAP, SHEET_GROUP_GAP, SHEET_MARGIN = 2, 6, 12, 8
TEXT_MARGIN = 4


def cell_dots(cell):
    return ["".join("#" if row >> (15 - x) & 1 else " " for x in range(16))
            for row in rows_of(cell)]


SHADED = ["~" * 16] * 16


def sheet_rows(compact, filled):
    """The sheet's rows of cells (as dots) and the blank pixel rows above each."""
    rows, gaps = [], []
    for g, group in enumerate(Font(compact).groups):
        for s, cells in enumerate(group):
            rows.append(([SHADED] if filled else []) + [cell_dots(c) for c in cells])
            gaps.append(SHEET_SET_GAP if s else (SHEET_GROUP_GAP if g else 0))
    return rows, gaps, SHEET_GAP


# The label of each of a sheet's rows in the terminal, as the text form names the sets.
SHEET_LABELS = [f"{group} {s}" for group, sets in (("initial", 8), ("vowel", 4), ("final", 4))
                for s in range(sets)]


def text_rows(lines):
    """Lines of cells (32 bytes each) as rows with no gaps."""
    return [[cell_dots(c) for c in line] for line in lines], [0] * len(lines), 0


def _width(cells, gap):
    return cells * 16 + max(cells - 1, 0) * gap


def _paint(rows, gaps, gap, width, margin, labels=None):
    """Rows of cells as lines of dots; a label ("label:TEXT") stands for the
    two pixel rows of its line, which starts a character."""
    blank = " " * width
    picture = [blank] * margin
    dots = margin
    for r, (cells, before) in enumerate(zip(rows, gaps)):
        picture += [blank] * before
        dots += before
        if labels and labels[r]:
            if dots % 2:
                picture.append(blank)
                dots += 1
            picture.append("label:" + labels[r])
            dots += 2
        dots += 16
        for y in range(16):
            line = " " * margin
            for i, cell in enumerate(cells):
                line += (" " * gap if i else "") + cell[y]
            picture.append(line.ljust(width))
    picture += [blank] * margin
    return picture


def image_picture(rows, gaps, gap, margin):
    """What a PNG shows, in font pixels: every row whole, a margin around."""
    width = max([16] + [_width(len(r), gap) for r in rows]) + 2 * margin
    return _paint(rows, gaps, gap, width, margin)


def terminal_picture(rows, gaps, gap, columns, labels=None):
    """What the terminal shows: rows cut into bands of whole cells that fit
    `columns` (at least one a band), a gap between bands, no margin; each
    row's label, if any, on a line above its first band."""
    banded_rows, banded_gaps, banded_labels = [], [], []
    for r, (cells, before) in enumerate(zip(rows, gaps)):
        start = 0
        while True:
            count = 1
            while start + count < len(cells) and _width(count + 1, gap) <= columns:
                count += 1
            banded_rows.append(cells[start:start + count])
            banded_gaps.append(before if start == 0 else gap)
            banded_labels.append(labels[r] if labels and start == 0 else None)
            start += count
            if start >= len(cells):
                break
    width = max([0] + [_width(len(r), gap) for r in banded_rows])
    picture = _paint(banded_rows, banded_gaps, gap, width, 0, banded_labels)
    if (len(picture) + sum(1 for label in banded_labels if label)) % 2:
        picture.append("")
    # Lines carry no trailing spaces, so neither does a pixel row here.
    return [row.rstrip(" ") for row in picture]


def picture_from_image(image, scale):
    """A Pillow image back as font pixels; None unless every block of
    scale x scale pixels is one of ink (0), paper (255) and shade (192)."""
    if image.mode != "L" or image.width % scale or image.height % scale:
        return None
    pixels = image.tobytes()
    values = {0: "#", 255: " ", 192: "~"}
    picture = []
    for y in range(image.height):
        row = pixels[y * image.width:(y + 1) * image.width]
        dots = []
        for x in range(0, image.width, scale):
            block = row[x:x + scale]
            if block != bytes([block[0]]) * scale or block[0] not in values:
                return None
            dots.append(values[block[0]])
        picture.append("".join(dots))
    # Each font pixel row repeats `scale` times.
    if any(picture[y] != picture[y - y % scale] for y in range(len(picture))):
        return None
    return picture[::scale]


_HALF_BLOCKS = {" ": "  ", "▀": "# ", "▄": " #", "█": "##", "░": "~~"}
_COLOUR = re.compile("\x1b\\[[0-9;]*m")


def picture_from_terminal(text):
    """Half blocks back as dots, each line two pixel rows, without trailing
    paper; colour sequences dropped.  A line with other characters is a
    label, "label:TEXT"."""
    lines = _COLOUR.sub("", text.replace("\r\n", "\n")).split("\n")
    assert lines[-1] == "", "the text ends with a line feed"
    picture = []
    for line in lines[:-1]:
        if any(c not in _HALF_BLOCKS for c in line):
            picture.append("label:" + line)
            continue
        pairs = [_HALF_BLOCKS[c] for c in line]
        picture.append("".join(p[0] for p in pairs).rstrip(" "))
        picture.append("".join(p[1] for p in pairs).rstrip(" "))
    return picture


# Exports -----------------------------------------------------------------

def parse_bdf(text):
    """{encoding: cell} of a BDF font, and its header lines.  Bitmaps must be
    16 rows of 4 hex digits and their box 16 x 16."""
    glyphs, header = {}, []
    lines = iter(text.splitlines())
    for line in lines:
        if line.startswith("STARTCHAR"):
            break
        header.append(line)
    code, box = None, None
    for line in lines:
        word = line.split(" ", 1)[0]
        if word == "ENCODING":
            code = int(line.split()[1])
        elif word == "BBX":
            box = line.split()[1:3]
        elif word == "BITMAP":
            rows = [next(lines) for _ in range(16)]
            assert next(lines) == "ENDCHAR", f"U+{code:04X}: more than 16 rows"
            assert box == ["16", "16"], f"U+{code:04X}: box {box}"
            assert all(re.fullmatch("[0-9A-Fa-f]{4}", r) for r in rows), rows
            assert code not in glyphs, f"U+{code:04X} twice"
            glyphs[code] = bytes.fromhex("".join(rows))
    return glyphs, header


def parse_hex(text):
    """{code point: cell} of a GNU Unifont .hex file of 16x16 glyphs."""
    glyphs = {}
    for line in text.splitlines():
        code, bitmap = line.split(":")
        assert re.fullmatch("[0-9A-F]{4,6}", code) and re.fullmatch("[0-9A-F]{64}", bitmap), line
        assert int(code, 16) not in glyphs
        glyphs[int(code, 16)] = bytes.fromhex(bitmap)
    return glyphs
