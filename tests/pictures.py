#!/usr/bin/env python3
"""The README's pictures in doc/, drawn by jamofont from the sample font.

Checks that the committed pictures are byte for byte what the given build
draws; with --write, draws them anew into doc/ instead:

    python3 tests/pictures.py --program build/release/jamofont --write
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SAMPLE = os.path.join(ROOT, "samples", "unijamo.hfn")
DOC = os.path.join(ROOT, "doc")

# Each picture and the runs that draw it, in a directory holding unijamo.hfn.
PICTURES = [
    ("sheet-compact.png", [["sheet", "unijamo.hfn", "-o", "sheet-compact.png", "--scale", "2"]]),
    ("sheet-filled.png", [["export", "unijamo.hfn", "-o", "unijamo.fnt"],
                          ["sheet", "unijamo.fnt", "-o", "sheet-filled.png", "--scale", "2"]]),
    ("text.png", [["text", "unijamo.hfn", "한글 글꼴", "-o", "text.png", "--scale", "4"]]),
]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the jamofont to draw with")
    parser.add_argument("--runner", action="append", default=[],
                        help="a word of the command that runs the program (e.g. wine)")
    parser.add_argument("--write", action="store_true", help="draw the pictures into doc/")
    options = parser.parse_args()
    program = os.path.abspath(options.program)

    stale = []
    with tempfile.TemporaryDirectory(prefix="jamofont-pictures-") as work:
        shutil.copy(SAMPLE, os.path.join(work, "unijamo.hfn"))
        for name, runs in PICTURES:
            for args in runs:
                subprocess.run(options.runner + [program] + args, cwd=work, check=True)
            committed = os.path.join(DOC, name)
            if options.write:
                shutil.copy(os.path.join(work, name), committed)
                print(f"drew doc/{name}")
                continue
            if not os.path.exists(committed) or read(committed) != read(os.path.join(work, name)):
                stale.append(name)
    for name in stale:
        print(f"doc/{name} is not what this build draws.", file=sys.stderr)
    if stale:
        print("If the change is meant, draw the pictures anew and commit them:\n"
              "    python3 tests/pictures.py --program build/release/jamofont --write",
              file=sys.stderr)
        return 1
    if not options.write:
        print("The pictures in doc/ are what this build draws.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
