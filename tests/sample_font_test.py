#!/usr/bin/env python3
"""The bundled sample font is what its script makes from Debian's Unifont,
and the script composes by the same set rules as the programs."""
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SCRIPT = os.path.join(ROOT, "samples", "make_unijamo.py")
SAMPLE = os.path.join(ROOT, "samples", "unijamo.hfn")
LAYOUT = os.path.join(ROOT, "src", "common", "font_layout.hpp")
UNIFONT = "/usr/share/unifont/unifont.hex"

script_module = importlib.util.spec_from_file_location("make_unijamo", SCRIPT)
make_unijamo = importlib.util.module_from_spec(script_module)
script_module.loader.exec_module(make_unijamo)


class SampleFont(unittest.TestCase):
    def test_rules_match_the_layout_header(self):
        with open(LAYOUT, encoding="utf-8") as f:
            header = f.read()
        for name in ("initial_set_without_final", "initial_set_with_final", "final_set_by_vowel"):
            with self.subTest(table=name):
                body = re.search(name + r"\{([^}]*)\}", header).group(1)
                self.assertEqual([int(n) for n in body.split(",")],
                                 getattr(make_unijamo, name.upper()))
        own_vowels = re.search(r"initial_kiyeok = (\d+), initial_khieukh = (\d+);", header)
        self.assertEqual([int(n) for n in own_vowels.groups()],
                         [make_unijamo.KIYEOK, make_unijamo.KHIEUKH])

    @unittest.skipUnless(os.path.exists(UNIFONT), UNIFONT + " not installed")
    def test_rebuilt_from_unifont_equals_the_committed_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "unijamo.hfn")
            subprocess.run([sys.executable, SCRIPT, "--hex", UNIFONT, "-o", out],
                           check=True, stdout=subprocess.DEVNULL)
            with open(out, "rb") as built, open(SAMPLE, "rb") as committed:
                self.assertTrue(built.read() == committed.read(),
                                "samples/unijamo.hfn differs from what make_unijamo.py makes")


if __name__ == "__main__":
    unittest.main(verbosity=2)
