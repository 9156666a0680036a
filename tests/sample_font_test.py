#!/usr/bin/env python3
"""The bundled sample font is what `jamofont import` makes from Debian's
GNU Unifont, byte for byte, and the report says what samples/README.md says."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SAMPLE = os.path.join(ROOT, "samples", "unijamo.hfn")
README = os.path.join(ROOT, "samples", "README.md")
UNIFONT = "/usr/share/unifont/unifont.hex"
PROGRAM = None


class SampleFont(unittest.TestCase):
    @unittest.skipUnless(os.path.exists(UNIFONT), UNIFONT + " not installed")
    def test_rebuilt_from_unifont_equals_the_committed_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "unijamo.hfn")
            done = subprocess.run([PROGRAM, "import", UNIFONT, "-o", out], check=True,
                                  capture_output=True, text=True)
            with open(out, "rb") as built, open(SAMPLE, "rb") as committed:
                self.assertTrue(built.read() == committed.read(),
                                "samples/unijamo.hfn differs from what jamofont import makes")
        with open(README, encoding="utf-8") as f:
            readme = f.read()
        # The report as the README shows it, its first line less the path.
        shown = re.search(r"```\n(/usr/share/unifont/unifont.hex: .*?)```", readme, re.S)
        self.assertIsNotNone(shown, "samples/README.md shows no report")
        self.assertEqual(done.stdout, shown.group(1))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
