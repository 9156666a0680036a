#!/usr/bin/env python3
"""Writes character_classes.inc: the ranges of code points that the two
programs never show raw in a message, from the Unicode Character Database.

General categories and bidirectional classes come from Python's unicodedata;
Default_Ignorable_Code_Point, a derived property that unicodedata lacks, from
Perl's Unicode::UCD.  Both must carry the same version of the database.

    python3 src/common/make_character_classes.py > src/common/character_classes.inc
    python3 src/common/make_character_classes.py --check src/common/character_classes.inc

--check compares the file with what this machine's database makes: status 0
when they are equal, 1 when they differ, 77 when the machine's database is of
another version than the file's (then the comparison means nothing).
"""
import argparse
import re
import subprocess
import sys
import unicodedata

# Hidden in a name: what moves the cursor, ends a line, changes the
# terminal's state, reorders text or draws nothing at all.
NAME_CATEGORIES = {"Cc", "Cf", "Zl", "Zp"}
# Hidden in quotes after a character's number: all of those, and what joins
# the quote before it (marks), what looks like nothing (spaces) and what has
# no meaning yet (unassigned code points and noncharacters).
TEXT_CATEGORIES = NAME_CATEGORIES | {"Mn", "Mc", "Me", "Zs", "Cn", "Cs"}
# The classes that start, end or override a direction, or end a paragraph
# or segment, in the bidirectional algorithm.
DIRECTIONAL = {"LRE", "RLE", "LRO", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI", "B", "S"}

HIDDEN_IN_NAMES, HIDDEN_IN_TEXT = 1, 2
LAST_CODE_POINT = 0x10FFFF


def perl_property(name):
    """The code points of a binary property, and the database's version, from Perl."""
    script = ('use Unicode::UCD qw(prop_invlist); '
              'print Unicode::UCD::UnicodeVersion(), "\\n", join(" ", prop_invlist($ARGV[0])), "\\n";')
    out = subprocess.run(["perl", "-e", script, name], capture_output=True, text=True,
                         check=True).stdout.split("\n")
    version, bounds = out[0], [int(b) for b in out[1].split()]
    members = set()
    for i in range(0, len(bounds), 2):
        end = bounds[i + 1] if i + 1 < len(bounds) else LAST_CODE_POINT + 1
        members.update(range(bounds[i], end))
    return version, members


def classes():
    """The class bits of every code point that has any."""
    version, ignorable = perl_property("Default_Ignorable_Code_Point")
    if version != unicodedata.unidata_version:
        sys.exit(f"Perl's database is Unicode {version}, Python's {unicodedata.unidata_version}")
    bits = {}
    for code in range(LAST_CODE_POINT + 1):
        c = chr(code)
        category, direction = unicodedata.category(c), unicodedata.bidirectional(c)
        hidden = category in NAME_CATEGORIES or direction in DIRECTIONAL or code in ignorable
        value = (HIDDEN_IN_NAMES | HIDDEN_IN_TEXT if hidden
                 else HIDDEN_IN_TEXT if category in TEXT_CATEGORIES else 0)
        if value:
            bits[code] = value
    return version, bits


def ranges(bits):
    """Runs of consecutive code points with the same bits."""
    runs = []
    for code in sorted(bits):
        if runs and runs[-1][1] == code - 1 and runs[-1][2] == bits[code]:
            runs[-1][1] = code
        else:
            runs.append([code, code, bits[code]])
    return runs


def table():
    version, bits = classes()
    lines = [f"// Made by make_character_classes.py from Unicode {version}; do not edit.",
             "// First code point, last code point, classes (1: hidden in names, 2: in text).",
             f"#define VISIBLE_TEXT_UNICODE_VERSION \"{version}\""]
    for first, last, value in ranges(bits):
        lines.append(f"{{0x{first:04X}, 0x{last:04X}, {value}}},")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", metavar="FILE", help="compare FILE with the database")
    options = parser.parse_args()
    if not options.check:
        sys.stdout.write(table())
        return 0
    with open(options.check, encoding="utf-8") as f:
        recorded = f.read()
    found = re.search(r'UNICODE_VERSION "([^"]+)"', recorded)
    if not found or found.group(1) != unicodedata.unidata_version:
        print(f"{options.check} is of Unicode {found and found.group(1)}, this machine's "
              f"database of {unicodedata.unidata_version}: not compared")
        return 77
    if recorded != table():
        print(f"{options.check} is not what the database makes; make it again (see {__file__})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
