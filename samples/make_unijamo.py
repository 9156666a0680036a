#!/usr/bin/env python3
"""Build samples/unijamo.hfn, a compact 8x4x4 Hangul bitmap font, from GNU Unifont.

Output is a bare run of 32-byte cells (16 rows x 2 bytes, MSB = leftmost pixel):
  8 initial-consonant sets x 19 cells (U+1100..U+1112)   4864 bytes
  4 vowel sets             x 21 cells (U+1161..U+1175)   2688 bytes
  4 final-consonant sets   x 27 cells (U+11A8..U+11C2)   3456 bytes
Set 0 of each group is the Unifont glyph unchanged; the other sets are the
same glyph shifted by the (dx, dy) pixels below (dx > 0 right, dy > 0 down).

Usage:
  python3 make_unijamo.py                    write unijamo.hfn next to this script
  python3 make_unijamo.py --show [GROUP [SET]]   print glyphs as ASCII art
"""
import argparse
import sys
from pathlib import Path

HEX = "/usr/share/unifont/unifont.hex"
OUT = Path(__file__).resolve().parent / "unijamo.hfn"

# name: (first codepoint, count, per-set (dx, dy) shifts)
GROUPS = {
    "initial": (0x1100, 19, [(0, 0), (1, 0), (2, 0), (3, 0),
                             (0, 1), (1, 1), (2, 1), (3, 1)]),
    "vowel":   (0x1161, 21, [(0, 0), (1, 0), (0, 1), (1, 1)]),
    "final":   (0x11A8, 27, [(0, 0), (1, 0), (0, -1), (1, -1)]),
}


def load_hex(path):
    """Return {codepoint: 16 row ints (16 bits wide)} for the jamo we need."""
    wanted = {first + i for first, n, _ in GROUPS.values() for i in range(n)}
    glyphs = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            code, _, bits = line.strip().partition(":")
            cp = int(code, 16)
            if cp not in wanted:
                continue
            if len(bits) == 64:
                rows = [int(bits[i:i + 4], 16) for i in range(0, 64, 4)]
            elif len(bits) == 32:  # 8 wide: centre it in the 16-wide cell
                rows = [int(bits[i:i + 2], 16) << 4 for i in range(0, 32, 2)]
            else:
                sys.exit(f"U+{cp:04X}: unexpected glyph length {len(bits)}")
            glyphs[cp] = rows
    for cp in sorted(wanted - glyphs.keys()):
        print(f"warning: U+{cp:04X} missing from {path}, using a blank cell",
              file=sys.stderr)
        glyphs[cp] = [0] * 16
    return glyphs


def shift(rows, dx, dy):
    """Move a glyph dx pixels right and dy down; refuse to lose pixels."""
    out = [0] * 16
    for y, row in enumerate(rows):
        if 0 <= y + dy < 16:
            out[y + dy] = (row >> dx if dx >= 0 else row << -dx) & 0xFFFF
    if sum(bin(r).count("1") for r in out) != sum(bin(r).count("1") for r in rows):
        raise ValueError(f"shift ({dx}, {dy}) would clip the glyph")
    return out


def build_sets(glyphs):
    """Yield (group, set index, [(codepoint, rows), ...]) in file order."""
    for name, (first, count, shifts) in GROUPS.items():
        for s, (dx, dy) in enumerate(shifts):
            cells = [(cp, shift(glyphs[cp], dx, dy))
                     for cp in range(first, first + count)]
            yield name, s, cells


def show(cells, per_line=8):
    for i in range(0, len(cells), per_line):
        chunk = cells[i:i + per_line]
        print("  ".join(f"U+{cp:04X}".ljust(16) for cp, _ in chunk))
        for y in range(16):
            print("  ".join("".join("#" if r[y] >> (15 - x) & 1 else "."
                                    for x in range(16)) for _, r in chunk))
        print()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--hex", default=HEX, help="unifont.hex to read")
    ap.add_argument("-o", "--output", default=OUT, help="font file to write")
    ap.add_argument("--show", nargs="*", metavar="GROUP [SET]",
                    help="print a glyph set (default: set 0 of every group)")
    args = ap.parse_args()
    sets = list(build_sets(load_hex(args.hex)))

    if args.show is not None:
        group = args.show[0] if args.show else None
        index = int(args.show[1]) if len(args.show) > 1 else 0
        if group is not None and group not in GROUPS:
            ap.error(f"GROUP must be one of {', '.join(GROUPS)}")
        if not 0 <= index < len(GROUPS[group or "vowel"][2]):
            ap.error("SET out of range for this group")
        for name, s, cells in sets:
            if (group in (None, name)) and s == index:
                print(f"== {name} set {s} ==")
                show(cells)
        return

    data = b"".join(r.to_bytes(2, "big") for _, _, cells in sets
                    for _, rows in cells for r in rows)
    assert len(data) == 11008, len(data)
    Path(args.output).write_bytes(data)
    print(f"wrote {args.output} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
