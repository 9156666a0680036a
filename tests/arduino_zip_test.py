#!/usr/bin/env python3
"""The Arduino library's zip, made again from the same folder in another
folder, under another umask and another time zone, is the build's to the
byte; and it is what zip.cmake promises: its entries in order of their
names, of one time, 644 or 755, with no extra fields."""
import argparse
import os
import subprocess
import sys
import tempfile
import time
import zipfile


def main():
    parser = argparse.ArgumentParser()
    for option in ("cmake", "zip-program", "script", "library", "zip", "date"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        again = os.path.join(folder, os.path.basename(args.zip))
        os.umask(0o077)
        subprocess.run([args.cmake, "-DZIP_PROGRAM=" + args.zip_program,
                        "-DLIBRARY=" + args.library, "-DZIP=" + again,
                        "-DSTAGING=" + os.path.join(folder, "staging"),
                        "-DDATE=" + args.date, "-P", args.script],
                       env=dict(os.environ, TZ="XYZ-14"), check=True)
        with open(args.zip, "rb") as built, open(again, "rb") as made:
            if built.read() != made.read():
                sys.exit(f"{again} differs from {args.zip}")

    date = max(int(args.date), 315532800)
    with zipfile.ZipFile(args.zip) as archive:
        entries = archive.infolist()
        names = [entry.filename for entry in entries]
        if names != sorted(names, key=lambda name: name.rstrip("/").encode()):
            sys.exit(f"entries out of order: {names}")
        for entry in entries:
            mode = entry.external_attr >> 16
            wanted = 0o40755 if entry.is_dir() else 0o100644
            if mode != wanted or entry.extra or entry.date_time != time.gmtime(date)[:6]:
                sys.exit(f"{entry.filename}: mode {mode:o}, extra {entry.extra!r}, "
                         f"time {entry.date_time}")


if __name__ == "__main__":
    main()
