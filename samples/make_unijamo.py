#!/usr/bin/env python3
"""Build samples/unijamo.hfn, a compact 8x4x4 Hangul bitmap font, from GNU Unifont.

The jamo are taken apart from Unifont's precomposed syllables U+AC00..U+D7A3,
so that each set is drawn the way Unifont draws that jamo in the syllables
the set stands for (see README.md for the method).

Output is a bare run of 32-byte cells (16 rows x 2 bytes, MSB = leftmost pixel):
  8 initial-consonant sets x 19 cells (U+1100..U+1112)   4864 bytes
  4 vowel sets             x 21 cells (U+1161..U+1175)   2688 bytes
  4 final-consonant sets   x 27 cells (U+11A8..U+11C2)   3456 bytes

Usage:
  python3 make_unijamo.py                        write unijamo.hfn next to this script
  python3 make_unijamo.py --check                also count the syllables it reproduces
  python3 make_unijamo.py --show [GROUP [SET]]   print glyphs as ASCII art
"""
import argparse
import sys
from functools import reduce
from pathlib import Path

HEX = "/usr/share/unifont/unifont.hex"
OUT = Path(__file__).resolve().parent / "unijamo.hfn"

INITIALS, VOWELS, FINALS = 19, 21, 27
GROUPS = {"initial": (8, INITIALS), "vowel": (4, VOWELS), "final": (4, FINALS)}
KIYEOK, KHIEUKH = 0, 15

# The 8x4x4 rules, by vowel: ㅏ ㅐ ㅑ ㅒ ㅓ ㅔ ㅕ ㅖ ㅗ ㅘ ㅙ ㅚ ㅛ ㅜ ㅝ ㅞ ㅟ ㅠ ㅡ ㅢ ㅣ
INITIAL_SET_WITHOUT_FINAL = [0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0]
INITIAL_SET_WITH_FINAL = [5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5]
FINAL_SET_BY_VOWEL = [0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1]

# A glyph is one 256-bit int: row 0 in the top 16 bits, MSB = leftmost pixel.
FULL = (1 << 256) - 1
NOT_LEFT_COLUMN = int("7fff" * 16, 16)
NOT_RIGHT_COLUMN = int("fffe" * 16, 16)

SYLLABLES = [(l, v, t) for l in range(INITIALS) for v in range(VOWELS) for t in range(FINALS + 1)]


def cells_of(syllable):
    """The (group, set, jamo) cells whose OR draws a syllable; t = 0 is no final."""
    l, v, t = syllable
    initial_set = (INITIAL_SET_WITH_FINAL if t else INITIAL_SET_WITHOUT_FINAL)[v]
    vowel_set = (0 if l in (KIYEOK, KHIEUKH) else 1) + (2 if t else 0)
    cells = [("initial", initial_set, l), ("vowel", vowel_set, v)]
    if t:
        cells.append(("final", FINAL_SET_BY_VOWEL[v], t - 1))
    return cells


def load_syllables(path):
    """Return {(l, v, t): glyph} for the 11,172 syllables of a .hex file."""
    glyphs = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            code, _, bits = line.strip().partition(":")
            n = int(code, 16) - 0xAC00
            if 0 <= n < len(SYLLABLES):
                if len(bits) != 64:
                    sys.exit(f"U+{n + 0xAC00:04X}: a syllable must be 16 pixels wide")
                glyphs[SYLLABLES[n]] = int(bits, 16)
    if len(glyphs) != len(SYLLABLES):
        sys.exit(f"{path}: {len(SYLLABLES) - len(glyphs)} Hangul syllables missing")
    return glyphs


def popcount(x):
    return bin(x).count("1")


def union(glyphs):
    return reduce(lambda a, b: a | b, glyphs, 0)


def intersection(glyphs):
    return reduce(lambda a, b: a & b, glyphs, FULL)


def grow(x):
    """x and its 8 neighbours of every pixel."""
    row = x | (x << 1) & NOT_RIGHT_COLUMN | (x >> 1) & NOT_LEFT_COLUMN
    return (row | row << 16 | row >> 16) & FULL


def majority(glyphs):
    """Pixels set in more than half of the glyphs (bit-sliced counting)."""
    count, n = [], 0
    for x in glyphs:
        n += 1
        for i in range(len(count) + 1):
            if not x:
                break
            if i == len(count):
                count.append(0)
            count[i], x = count[i] ^ x, count[i] & x
    doubled = [0] + count  # on-count * 2 > n, compared from the top bit down
    above, equal = 0, FULL
    for i in reversed(range(max(len(doubled), n.bit_length()))):
        a = doubled[i] if i < len(doubled) else 0
        b = FULL if n >> i & 1 else 0
        above |= equal & a & ~b
        equal &= ~(a ^ b)
    return above


def components(x):
    """The 8-connected parts of a glyph, in a fixed order."""
    parts = []
    while x:
        part = x & -x
        while (bigger := grow(part) & x) != part:
            part = bigger
        parts.append(part)
        x &= ~part
    return parts


class Design:
    def __init__(self, syllables):
        self.syl = syllables
        self.users = {}
        for s in SYLLABLES:
            for c in cells_of(s):
                self.users.setdefault(c, []).append(s)
        self.order = sorted(self.users, key=lambda c: (list(GROUPS).index(c[0]), c[1], c[2]))
        self.cell = {}

    def drawn(self, s, without=None):
        return union(self.cell[c] for c in cells_of(s) if c != without)

    def exact(self):
        return sum(self.drawn(s) == self.syl[s] for s in SYLLABLES)

    def take_apart(self):
        """First estimate of every jamo's part in every syllable."""
        syl = self.syl
        # Vowel and final: what a context has in common under 17 different
        # initials.  ㄱ and ㅋ get vowels of their own, usually a pixel off,
        # so their initial is what lies clear of that.
        others = [l for l in range(INITIALS) if l not in (KIYEOK, KHIEUKH)]
        rest = {(v, t): intersection(syl[l, v, t] for l in others)
                for v in range(VOWELS) for t in range(FINALS + 1)}
        self.initial_part = {}
        for s in SYLLABLES:
            l, v, t = s
            vowel_final = grow(rest[v, t]) if l in (KIYEOK, KHIEUKH) else rest[v, t]
            self.initial_part[s] = syl[s] & ~vowel_final
        # The vowel: what that has in common under all 27 finals.
        vowel = {v: intersection(rest[v, t] for t in range(1, FINALS + 1))
                 for v in range(VOWELS)}
        for c, users in self.users.items():
            if c[0] == "initial":
                self.cell[c] = majority(self.initial_part[s] for s in users)
            elif c[0] == "final":
                self.cell[c] = majority(rest[v, t] & ~vowel[v] for l, v, t in users)
        for c, users in self.users.items():
            if c[0] == "vowel":
                self.cell[c] = majority(self.syl[s] & ~self.drawn(s, c) for s in users)

    def own(self, c, s):
        """Pixels of syllable s that cell c may draw."""
        if c[0] == "initial":
            return self.initial_part[s]
        return self.syl[s] & ~self.initial_part[s]

    def refine(self):
        """Redraw each cell as whichever candidate reproduces most syllables."""
        while True:
            changed = False
            for c in self.order:
                users = self.users[c]
                targets = [(self.syl[s], self.drawn(s, c)) for s in users]
                leftovers = [want & ~got & self.own(c, s)
                             for s, (want, got) in zip(users, targets)]

                def score(x):
                    exact = sum(got | x == want for want, got in targets)
                    wrong = sum(popcount((got | x) ^ want) for want, got in targets)
                    return exact, -wrong, -popcount(x), x

                best = max({majority(leftovers), *leftovers}, key=score)
                changed |= best != self.cell[c]
                self.cell[c] = best
            if not changed:
                return

    def tidy(self):
        """Drop specks that belong to a neighbouring jamo's stroke."""
        for c in self.order:
            users = self.users[c]
            for part in components(self.cell[c]):
                if popcount(part) > 2:
                    continue
                touching = sum(1 for s in users if grow(part) & self.drawn(s, c) & ~part)
                if 2 * touching > len(users):
                    self.cell[c] &= ~part

    def sets(self):
        """Yield (group, set index, [glyph, ...]) in file order."""
        for name, (sets, count) in GROUPS.items():
            for s in range(sets):
                yield name, s, [self.cell[name, s, j] for j in range(count)]


def build(syllables):
    design = Design(syllables)
    design.take_apart()
    design.refine()
    design.tidy()
    return design


def show(name, cells, per_line=8):
    first = {"initial": 0x1100, "vowel": 0x1161, "final": 0x11A8}[name]
    for i in range(0, len(cells), per_line):
        chunk = cells[i:i + per_line]
        print("  ".join(f"U+{first + i + j:04X}".ljust(16) for j in range(len(chunk))))
        for y in range(16):
            print("  ".join("".join("#" if g >> (255 - 16 * y - x) & 1 else "."
                                    for x in range(16)) for g in chunk))
        print()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--hex", default=HEX, help="unifont.hex to read")
    ap.add_argument("-o", "--output", default=OUT, help="font file to write")
    ap.add_argument("--check", action="store_true",
                    help="report how many syllables the font composes exactly")
    ap.add_argument("--show", nargs="*", metavar="GROUP [SET]",
                    help="print a glyph set (default: set 0 of every group)")
    args = ap.parse_args()

    if args.show is not None:
        group = args.show[0] if args.show else None
        index = int(args.show[1]) if len(args.show) > 1 else 0
        if group is not None and group not in GROUPS:
            ap.error(f"GROUP must be one of {', '.join(GROUPS)}")
        if not 0 <= index < GROUPS[group or "vowel"][0]:
            ap.error("SET out of range for this group")
    design = build(load_syllables(args.hex))

    if args.show is not None:
        for name, s, cells in design.sets():
            if group in (None, name) and s == index:
                print(f"== {name} set {s} ==")
                show(name, cells)
        return

    data = b"".join(g.to_bytes(32, "big") for _, _, cells in design.sets() for g in cells)
    assert len(data) == 11008, len(data)
    Path(args.output).write_bytes(data)
    print(f"wrote {args.output} ({len(data)} bytes)")
    if args.check:
        print(f"{design.exact()} of {len(SYLLABLES)} syllables composed exactly as in {args.hex}")


if __name__ == "__main__":
    main()
