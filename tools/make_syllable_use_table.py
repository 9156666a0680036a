#!/usr/bin/env python3
"""Counts the Hangul syllables of the Korean gettext catalogues installed
(/usr/share/locale/ko/LC_MESSAGES/*.mo, the translated messages of the
programs Debian installs) and prints the 1,024 used most, most used first,
as the table of src/jamofont/fit/syllable_use.cpp wants them: 32 to a line.

Usage: python3 tools/make_syllable_use_table.py [FOLDER]
"""
import collections
import gettext
import glob
import os
import sys


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/locale/ko/LC_MESSAGES"
    counts = collections.Counter()
    for path in sorted(glob.glob(os.path.join(folder, "*.mo"))):
        with open(path, "rb") as catalogue:
            try:
                messages = gettext.GNUTranslations(catalogue)._catalog
            except (OSError, UnicodeDecodeError) as error:
                print(f"{path}: {error}", file=sys.stderr)
                continue
        for text in messages.values():
            counts.update(ch for ch in text if "\uac00" <= ch <= "\ud7a3")
    # Ties in code point order, so that the table is the same from run to run.
    ranked = sorted(counts, key=lambda ch: (-counts[ch], ch))[:1024]
    print(f"// {sum(counts.values()):,} syllables of {len(counts):,} kinds", file=sys.stderr)
    for start in range(0, len(ranked), 32):
        print('    "' + "".join(ranked[start:start + 32]) + '"')


if __name__ == "__main__":
    main()
