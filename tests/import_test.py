#!/usr/bin/env python3
"""Runs `jamofont import` in fresh directories: the editing round trips
through a sheet picture and the text form, the round trip of an export,
the refusals (each leaving no file and an old font whole), the report, and
the pipelines from real Debian fonts through pcf2bdf and otf2bdf."""
import gzip
import json
import os
import pty
import re
import shlex
import signal
import shutil
import struct
import subprocess
import sys
import time
import unittest
import zlib

import font_reference as ref
import jamofont_test as suite
from expected import filled_font
from jamofont_test import warning
from program_test import run_suite

# The first bytes of a PCF font: its signature and a table count.
PCF = b"\x01fcp" + struct.pack("<I", 8) + bytes(16)

OPTIONS = suite.OPTIONS
GULIM16 = "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz"
NANUM = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
REPORT = re.compile(
    r"(?P<name>.*): (?P<read>\d+) syllables read, (?P<exact>\d+) composed exactly \([0-9.]+%\)\n"
    r"differing pixels: (?P<differing>\d+) of (?P<pixels>\d+) \((?P<percent>[0-9.]+)%\)\n"
    r"pixels cut by placement: (?P<cut>\d+)\n"
    r"other glyphs ignored: (?P<ignored>\d+)\n"
    r"cells filled in from another set: (?P<filled>\d+)\n"
    r"(?P<cells>(  .*\n)*)"
    r"syllables that may read as another: (?P<misread>\d+) \((?P<misread_percent>[0-9.]+)%\)\n"
    r"(?P<examples>(  [\uac00-\ud7a3] may read as [\uac00-\ud7a3]\n){0,5})"
    r"(?P<reading>read by Tesseract: .*\n(  .*\n)*kept: .*\ncells redrawn .*\n)?"
    r"cells whose structure differs from the source's: (?P<defects>\d+)\n"
    r"(?P<defect_lines>(  .*\n)*)$")
# A line of the cells whose structure differs: the cell, what differs, and
# the most used syllable that shows it.
DEFECT = re.compile(
    r"  (initial|vowel|final) set [0-7] U\+11[0-9A-F]{2} \S: "
    r"(a stroke cut in two|strokes cut into \d+ parts more|a loop opened|\d+ loops opened|"
    r"a loop closed|\d+ loops closed|"
    r"the gap to vowel set [0-3] U\+11[0-9A-F]{2} \S filled), as in [\uac00-\ud7a3]")


def syllable_lines(hex_text):
    return [line for line in hex_text.splitlines()
            if 0xAC00 <= int(line.split(":")[0], 16) <= 0xD7A3]


def put_sample_with_a_syllable_no_cell_gives(test, name):
    """NAME: the sample's .hex with U+AC00 all ink, which no cell can give
    it alone, so that an import of it has a syllable to draw in --diff.  The
    sample, since the fit takes it apart quickly even under the sanitizers."""
    shutil.copy(suite.SAMPLE, test.path("F.hfn"))
    test.assertRun(test.run_program("export", "F.hfn", "-o", name), 0)
    lines = test.get(name).decode("ascii").split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("AC00:"))
    lines[at] = "AC00:" + "F" * 64
    test.put(name, "\n".join(lines).encode("ascii"))


class Import(suite.ProgramTest):
    hosts = ("posix", "win32")

    def report(self, result):
        self.assertEqual((result.status, result.err), (0, b""), result)
        out = result.out.decode("utf-8").replace("\r\n", "\n")
        match = REPORT.match(out)
        self.assertIsNotNone(match, out)
        return match

    def test_a_sheet_picture_reads_back_as_the_font_it_shows(self):
        compact = ref.distinct_font(21)
        self.put("F.hfn", compact)
        self.put("F.fnt", filled_font(compact))
        for font, output in suite.few([("F.hfn", "back.hfn"), ("F.fnt", "back.fnt")]):
            for scale in suite.few(["1", "3", "4"], 1):
                with self.subTest(font=font, scale=scale):
                    self.assertRun(self.run_program("sheet", font, "-o", "s.png",
                                                    "--scale", scale), 0)
                    self.assertRun(self.run_program("import", "s.png", "-o", output), 0)
                    self.assertEqual(self.get(output), self.get(font))
        # No extension: the arrangement the sheet shows, here the filled one.
        self.assertRun(self.run_program("import", "s.png", "-o", "plain"), 0)
        self.assertEqual(self.get("plain"), self.get("F.fnt"))

    def test_the_text_form_reads_back_and_an_edited_pixel_is_that_pixel(self):
        compact = ref.distinct_font(22)
        self.put("F.fnt", filled_font(compact))
        self.assertRun(self.run_program("export", "F.fnt", "-o", "f.txt"), 0)
        self.assertRun(self.run_program("import", "f.txt", "-o", "back.fnt"), 0)
        self.assertEqual(self.get("back.fnt"), filled_font(compact))

        # The first ink row of the first cell loses its leftmost pixel, or gains it.
        lines = self.get("f.txt").decode("utf-8").split("\n")
        row = next(i for i, line in enumerate(lines)
                   if len(line) == 16 and set(line) <= set("#-.") and i > 1)
        lines[row] = ("-" if lines[row][0] == "#" else "#") + lines[row][1:]
        self.put("edited.txt", "\n".join(lines).encode("utf-8"))
        self.assertRun(self.run_program("import", "edited.txt", "-o", "edited.fnt"), 0)
        before, after = self.get("back.fnt"), self.get("edited.fnt")
        changed = [(i, before[i] ^ after[i]) for i in range(len(before)) if before[i] != after[i]]
        self.assertEqual(len(changed), 1)
        self.assertIn(changed[0][1], (0x80,), "the leftmost pixel of a row")

    def test_an_export_imports_back_to_a_font_that_composes_the_same(self):
        sample = os.path.join(suite.HERE, "..", "samples", "unijamo.hfn")
        shutil.copy(sample, self.path("S.hfn"))
        self.put("D.hfn", ref.distinct_font(23))
        for font in suite.few(["S.hfn", "D.hfn"], 1):
            for kind in suite.few(["hex", "bdf"], 1):
                with self.subTest(font=font, kind=kind):
                    self.assertRun(self.run_program("export", font, "-o", "a." + kind), 0)
                    match = self.report(self.run_program("import", "a." + kind, "-o", "b.hfn"))
                    self.assertEqual((match["read"], match["exact"], match["differing"],
                                      match["cut"], match["filled"], match["misread"]),
                                     ("11172", "11172", "0", "0", "0", "0"))
                    self.assertRun(self.run_program("export", font, "-o", "a.hex"), 0)
                    self.assertRun(self.run_program("export", "b.hfn", "-o", "b.hex"), 0)
                    self.assertEqual(syllable_lines(self.get("b.hex").decode()),
                                     syllable_lines(self.get("a.hex").decode()))

    def test_refusals_leave_no_file_and_the_old_font_whole(self):
        with open(os.path.join(suite.HERE, "..", "samples", "unijamo.hfn"), "rb") as f:
            old = f.read()
        sixteen = "00" * 32
        cases = {
            "latin.hex": b"0041:" + sixteen.encode() + b"\n",
            "narrow.hex": b"0041:" + b"00" * 16 + b"\nAC00:" + b"00" * 16 + b"\n",
            "bad.hex": b"AC00:" + sixteen.encode() + b"\nnot a line\n",
            "truncated.bdf": b"STARTFONT 2.1\nFONT -x-y-medium-r-normal--16-160-75-75-c-160-"
                             b"iso10646-1\nSIZE 16 75 75\nFONTBOUNDINGBOX 16 16 0 -2\nCHARS 1\n"
                             b"STARTCHAR uAC00\nENCODING 44032\nBBX 16 16 0 -2\nBITMAP\n0000\n",
            "notsheet.png": None,
            "bad.txt": None,
            "empty": b"",
        }
        self.assertRun(self.run_program("export", "OLD.hfn", "-o", "f.txt"), 1,
                       err="jamofont: OLD.hfn: can't open it: no such file\n")
        self.put("OLD.hfn", old)
        self.assertRun(self.run_program("export", "OLD.hfn", "-o", "f.txt"), 0)
        lines = self.get("f.txt").decode("utf-8").split("\n")
        lines[5] = "#?" + lines[5][2:]
        cases["bad.txt"] = "\n".join(lines).encode("utf-8")
        os.unlink(self.path("f.txt"))
        self.assertRun(self.run_program("text", "OLD.hfn", "가", "-o", "t.png"), 0)
        cases["notsheet.png"] = self.get("t.png")
        os.unlink(self.path("t.png"))
        for name, data in cases.items():
            self.put(name, data)
        for name in suite.few(list(cases), 3):
            with self.subTest(source=name):
                result = self.run_program("import", name, "-o", "OLD.hfn")
                self.assertEqual(result.status, 1, result)
                self.assertEqual(result.out, b"")
                self.assertTrue(result.err.startswith(f"jamofont: {name}".encode()), result)
                self.assertEqual(result.err.count(b"\n"), 1, result)
                self.assertEqual(self.get("OLD.hfn"), old)
                self.assertEqual(self.listing(), set(cases) | {"OLD.hfn"})

    def test_a_filled_form_with_inked_leading_cells_loses_them_only_with_force(self):
        compact = ref.distinct_font(30)
        marked = ref.with_leading_cells(compact, {0: b"\x01" * 32, 13: b"\x80" + bytes(31)})
        self.put("M.fnt", marked)
        self.assertRun(self.run_program("export", "M.fnt", "-o", "m.txt"), 0, err=warning(
            "M.fnt: the set-leading cells of sets 0, 13 are not empty; they are never drawn"))
        self.put("old.hfn", b"old")
        # As export does: refused, the old font whole, unless --force.
        self.assertRun(self.run_program("import", "m.txt", "-o", "old.hfn"), 1, err=(
            "jamofont: m.txt: the set-leading cells of sets 0, 13 are not empty and would be "
            "lost in old.hfn; --force drops them\n"))
        self.assertEqual(self.get("old.hfn"), b"old")
        self.assertRun(self.run_program("import", "m.txt", "-o", "old.hfn", "--force"), 0,
                       err=warning("m.txt: the set-leading cells of sets 0, 13 are not empty; "
                                   "dropped from old.hfn"))
        self.assertEqual(self.get("old.hfn"), compact)
        # The filled arrangement keeps them, without a word.
        self.assertRun(self.run_program("import", "m.txt", "-o", "back.fnt"), 0)
        self.assertEqual(self.get("back.fnt"), marked)

    def test_what_no_font_reader_takes_is_named_for_what_it_is(self):
        self.put("F.hfn", ref.distinct_font(31))
        self.assertRun(self.run_program("export", "F.hfn", "-o", "f.bdf"), 0)
        self.assertRun(self.run_program("export", "F.hfn", "-o", "f.hex"), 0)
        self.assertRun(self.run_program("export", "F.hfn", "-o", "f.txt"), 0)
        mark = b"\xef\xbb\xbf"
        form = self.get("f.txt").split(b"\n", 1)[1]
        cases = [
            ("empty", b"", "empty: it is empty"),
            ("marked.bdf", mark + self.get("f.bdf"),
             "marked.bdf: it begins with a byte-order mark (EF BB BF), which a BDF font never "
             "has; save it without one"),
            ("marked.hex", mark + self.get("f.hex"),
             "marked.hex: it begins with a byte-order mark (EF BB BF), which a BDF or .hex font "
             "never has; save it without one"),
            ("wide.hex", "AC00:00".encode("utf-16"),
             "wide.hex: it is UTF-16 text (it begins with a byte-order mark); a BDF or .hex "
             "font, or the text form, is ASCII or UTF-8"),
            ("first.txt", b"jamofnt text font, compact\n" + form,
             "first.txt:1: not the first line of jamofont's text form: expected 'jamofont text "
             "font, compact' or 'jamofont text font, filled'"),
            ("headless.txt", form,
             "headless.txt:1: not the first line of jamofont's text form: expected 'jamofont "
             "text font, compact' or 'jamofont text font, filled'"),
            # Fonts of other formats, by their signatures, with what makes a BDF of them.
            ("gulim16.pcf", PCF, "gulim16.pcf: it is a PCF font; make a BDF of it with pcf2bdf "
             "gulim16.pcf > gulim16.bdf and import that"),
            ("gulim16.pcf.gz", gzip.compress(PCF), "gulim16.pcf.gz: it is a PCF font compressed "
             "with gzip; make a BDF of it with pcf2bdf gulim16.pcf.gz > gulim16.bdf and import "
             "that"),
            ("Nanum Gothic.ttf", b"\0\1\0\0" + bytes(12), "Nanum Gothic.ttf: it is a TrueType "
             "font; make a 16-pixel BDF of it with otf2bdf -p 16 -r 72 -o 'Nanum Gothic.bdf' "
             "'Nanum Gothic.ttf' and import that"),
            ("n.otf", b"OTTO" + bytes(12), "n.otf: it is an OpenType font; make a 16-pixel BDF "
             "of it with otf2bdf -p 16 -r 72 -o n.bdf n.otf and import that"),
            ("n.woff", b"wOFF" + bytes(12), "n.woff: it is a WOFF font; make a 16-pixel BDF of "
             "it with otf2bdf -p 16 -r 72 -o n.bdf n.woff and import that"),
            ("n.woff2", b"wOF2" + bytes(12), "n.woff2: it is a WOFF2 font; make a 16-pixel BDF "
             "of it with otf2bdf -p 16 -r 72 -o n.bdf n.woff2 and import that"),
            ("f.bdf.gz", gzip.compress(b"STARTFONT 2.1\n"), "f.bdf.gz: it is compressed with "
             "gzip; unpack it with gzip -dc f.bdf.gz > f.bdf and import that"),
            ("f.hex.xz", b"\xfd7zXZ\0" + bytes(8), "f.hex.xz: it is compressed with xz; unpack "
             "it with xz -dc f.hex.xz > f.hex and import that"),
            ("fonts.zip", b"PK\3\4" + bytes(8), "fonts.zip: it is a zip archive; take the font "
             "out of it first (unzip -l fonts.zip lists what it holds)"),
            ("ko.psf", b"\x72\xb5\x4a\x86" + bytes(8), "ko.psf: it is a Linux console font "
             "(PSF), which the import does not read (a BDF or .hex font, a sheet or the text "
             "form)"),
            ("s.jpg", b"\xff\xd8\xff\xe0" + bytes(8), "s.jpg: it is a JPEG image, which the "
             "import does not read (a BDF or .hex font, a sheet or the text form)"),
        ]
        for name, data, message in cases:
            with self.subTest(source=name):
                self.put(name, data)
                self.assertRun(self.run_program("import", name, "-o", "out.hfn"), 1,
                               err=f"jamofont: {message}\n")
        # The text form may begin with the mark, as editors save it.
        self.put("marked.txt", mark + self.get("f.txt"))
        self.assertRun(self.run_program("import", "marked.txt", "-o", "back.hfn"), 0)
        self.assertEqual(self.get("back.hfn"), self.get("F.hfn"))
        if OPTIONS.host == "posix":
            # A folder that is there, though it takes no new file.
            self.assertRun(self.run_program("import", "f.txt", "-o", "/proc/self/comm",
                                            "--format", "hfn"), 1,
                           err="jamofont: can't create a temporary file beside /proc/self/comm\n")

    def test_the_source_is_never_replaced_and_minus_is_standard_output(self):
        compact = ref.distinct_font(26)
        self.put("F.hfn", compact)
        self.assertRun(self.run_program("export", "F.hfn", "-o", "a.hex"), 0)
        self.assertRun(self.run_program("export", "F.hfn", "-o", "form", "--format", "txt"), 0)
        kept = {"F.hfn", "a.hex", "form"}
        cases = [("form", "form"), ("form", "./form"), ("a.hex", "a.hex")]
        if OPTIONS.host == "posix":
            os.symlink("a.hex", self.path("link.hfn"))
            kept.add("link.hfn")
            cases.append(("a.hex", "link.hfn"))
        before = {name: self.get(name) for name in ["a.hex", "form"]}
        for source, output in cases:
            with self.subTest(source=source, output=output):
                self.assertRun(self.run_program("import", source, "-o", output, "--format",
                                                "hfn"), 1,
                               err=f"jamofont: {output} is {source} itself; write the result "
                                   "to another file\n")
                self.assertEqual({name: self.get(name) for name in before}, before)
                self.assertEqual(self.listing(), kept)
        # The font as a stream; beside it, the report goes to standard error.
        result = self.run_program("import", "form", "-o", "-", "--format", "hfn")
        self.assertEqual((result.status, result.out, result.err), (0, compact, b""))
        result = self.run_program("import", "a.hex", "-o", "-", "--format", "fnt")
        self.assertEqual((result.status, len(result.out)), (0, 11520))
        self.assertTrue(result.err.startswith(b"a.hex: 11172 syllables read, 11172 composed "),
                        result)

    def test_the_report_escapes_the_name(self):
        if OPTIONS.host != "posix":
            self.skipTest("Windows names hold no control characters")
        self.put("F.hfn", ref.distinct_font(27))
        self.assertRun(self.run_program("export", "F.hfn", "-o", "a\x1b]0;T\x07.hex"), 0)
        match = self.report(self.run_program("import", "a\x1b]0;T\x07.hex", "-o", "b.hfn"))
        self.assertEqual(match["name"], "a\\x1B]0;T\\x07.hex")

    def test_usage_errors(self):
        self.put("F.hfn", ref.distinct_font(24))
        self.assertRun(self.run_program("export", "F.hfn", "-o", "f.hex"), 0)
        cases = [
            (["import", "f.hex", "-o", "out.bdf"],
             "import writes a font: name out.bdf .hfn or .fnt, or give --format hfn or fnt"),
            (["import", "f.hex", "-o", "out"],
             "import writes a font: name out .hfn or .fnt, or give --format hfn or fnt"),
            (["import", "f.hex", "-o", "out.hfn", "--format", "bdf"],
             "--format: unknown font format bdf (hfn or fnt)"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual(result.status, 2, result)
                self.assertTrue(result.err.startswith(self.text(f"jamofont: {message}\n")),
                                result)
        self.assertEqual(self.listing(), {"F.hfn", "f.hex"})

    def test_diff_draws_the_syllables_that_differ_most(self):
        if "pillow" in OPTIONS.without:
            self.skipTest("Pillow is not installed")
        from PIL import Image
        put_sample_with_a_syllable_no_cell_gives(self, "edited.hex")
        match = self.report(self.run_program("import", "edited.hex", "-o", "out.hfn",
                                             "--diff", "d.png"))
        self.assertLess(int(match["exact"]), 11172)
        with Image.open(self.path("d.png")) as image:
            self.assertEqual(image.format, "PNG")
            self.assertEqual(image.mode, "RGB")


class DiffAndFont(suite.ProgramTest):
    """import --diff writes two files: each is checked before either is
    written, the picture goes first and FONT is replaced last, so that
    status 1 always leaves the old FONT whole."""
    hosts = ("posix", "win32")

    def setUp(self):
        super().setUp()
        put_sample_with_a_syllable_no_cell_gives(self, "src.hex")
        self.put("src", self.get("src.hex"))
        self.old = b"an old font, to be kept whole"
        self.put("G.hfn", self.old)
        self.put("Other.hfn", self.old)
        self.kept = {"F.hfn", "src.hex", "src", "G.hfn", "Other.hfn"}

    def assertKept(self, result, status, err):
        self.assertEqual((result.status, result.out), (status, b""), result)
        self.assertTrue(result.err.startswith(self.text(err)), result)
        self.assertEqual(self.get("G.hfn"), self.old)
        self.assertEqual(self.get("Other.hfn"), self.old)
        self.assertEqual(self.get("src"), self.get("src.hex"))

    def test_every_output_is_checked_before_anything_is_written(self):
        cases = [
            # A font's or a text's name on the picture is a usage error.
            (["-o", "G.hfn", "--diff", "./G.hfn"], 2,
             "jamofont: --diff draws a PNG image, and ./G.hfn is named as a .hfn file\n"),
            (["-o", "G.hfn", "--diff", "Other.hfn"], 2,
             "jamofont: --diff draws a PNG image, and Other.hfn is named as a .hfn file\n"),
            (["-o", "G.hfn", "--diff", "src.hex"], 2,
             "jamofont: --diff draws a PNG image, and src.hex is named as a .hex file\n"),
            (["-o", "G.hfn", "--diff", ""], 2,
             "jamofont: --diff needs a file name, not an empty one\n"),
            (["--output=", "G.hfn"], 2,
             "jamofont: --output needs a file name, not an empty one\n"),
            (["-o", "G.hfn", "--diff="], 2,
             "jamofont: --diff needs a file name, not an empty one\n"),
            # Without an extension, the files themselves are compared.
            (["-o", "G.hfn", "--diff", "src"], 1,
             "jamofont: src is src itself; write the result to another file\n"),
            (["-o", "new", "--format", "hfn", "--diff", "./new"], 1,
             "jamofont: ./new and new are the same file; --diff and -o need two\n"),
            (["-o", "G.hfn", "--diff", "nodir/d.png"], 1,
             "jamofont: can't write nodir/d.png: the folder nodir does not exist\n"),
        ]
        # Standard output and a file it writes into, either way round.
        redirected = [
            (["-o", "-", "--format", "hfn", "--diff", "G.png"], "> G.png",
             "jamofont: G.png and - are the same file; --diff and -o need two\n"),
            (["-o", "G.hfn", "--diff", "-"], ">> G.hfn",
             "jamofont: - and G.hfn are the same file; --diff and -o need two\n"),
        ]
        # One new file by two names.
        same_new = "jamofont: {} and new are the same file; --diff and -o need two\n"
        if OPTIONS.host == "posix":
            os.link(self.path("G.hfn"), self.path("hard"))
            os.symlink(self.path("new"), self.path("link.png"))
            os.mkdir(self.path("sub"))
            os.symlink(self.dir, self.path("sub/up"))
            self.kept |= {"hard", "link.png", "sub", "sub/up"}
            cases.append((["-o", "G.hfn", "--diff", "hard"], 1,
                          "jamofont: hard and G.hfn are the same file; --diff and -o need two\n"))
            for name in ["link.png", self.path("new"), "sub/up/new", "sub/../new"]:
                cases.append((["-o", "new", "--format", "hfn", "--diff", name], 1,
                              same_new.format(name)))
        else:
            for name in ["NEW", "new.", "new .", ".\\New", "sub\\..\\new"]:
                cases.append((["-o", "new", "--format", "hfn", "--diff", name], 1,
                              same_new.format(name)))
            os.mkdir(self.path("sub"))
            self.kept.add("sub")
        for args, status, err, redirect in ([case + ("",) for case in cases] +
                                            [(args, 1, err, redirect)
                                             for args, redirect, err in redirected]):
            with self.subTest(args=args, redirect=redirect):
                source = "src" if args[-1] == "src" else "src.hex"
                if redirect:
                    self.put("G.png", b"")
                    result = self.run_redirected(["import", source, *args], redirect)
                else:
                    result = self.run_program("import", source, *args)
                self.assertKept(result, status, err)
                self.assertEqual(self.listing() - {"G.png"}, self.kept)
                if redirect:
                    self.assertEqual(self.get("G.png"), b"")

    def run_redirected(self, args, redirect):
        command = " ".join(shlex.quote(word) for word in
                           list(OPTIONS.runner) + [OPTIONS.program] + args)
        done = subprocess.run(f"{command} {redirect}", shell=True, cwd=self.dir,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        return suite.Result(done.returncode, done.stdout, done.stderr)

    def test_the_picture_comes_first_and_a_report_that_cannot_be_written_keeps_the_font(self):
        if OPTIONS.host != "posix":
            self.skipTest("no /dev/full")
        with open("/dev/full", "wb") as full:
            done = subprocess.run([OPTIONS.program, "import", "src.hex", "-o", "G.hfn",
                                   "--diff", "d.png"], cwd=self.dir, stdout=full,
                                  stderr=subprocess.PIPE, timeout=300)
        self.assertEqual((done.returncode, done.stderr),
                         (1, b"jamofont: can't write to standard output\n"))
        self.assertEqual(self.get("G.hfn"), self.old)
        self.assertTrue(self.get("d.png").startswith(b"\x89PNG"))
        # A folder that refuses the font's temporary file: the picture is
        # there, FONT is as it was.
        os.mkdir(self.path("locked"))
        self.put("locked/G.hfn", self.old, mode=0o666)
        os.chmod(self.path("locked"), 0o555)
        result = self.run_program("import", "src.hex", "-o", "locked/G.hfn", "--diff", "e.png",
                                  user="nobody")
        self.assertEqual(result.status, 1, result)
        self.assertEqual(self.get("locked/G.hfn"), self.old)
        self.assertTrue(self.get("e.png").startswith(b"\x89PNG"))

    def test_beside_a_picture_on_standard_output_the_report_goes_to_standard_error(self):
        result = self.run_program("import", "src.hex", "-o", "new.hfn", "--diff", "-")
        self.assertEqual(result.status, 0, result)
        self.assertTrue(result.out.startswith(b"\x89PNG\r\n\x1a\n"), result)
        self.assertTrue(result.out.endswith(png_chunk(b"IEND", b"")), result)
        self.assertIsNotNone(REPORT.match(result.err.decode("utf-8").replace("\r\n", "\n")),
                             result)
        self.assertEqual(len(self.get("new.hfn")), 11008)
        # Both on standard output can't be.
        result = self.run_program("import", "src.hex", "-o", "-", "--format", "hfn",
                                  "--diff", "-")
        self.assertEqual(result.status, 2, result)
        self.assertTrue(result.err.startswith(b"jamofont: --diff and -o name the same file, -"),
                        result)

    def test_a_picture_for_a_terminal_is_refused_before_the_font_is_written(self):
        if OPTIONS.host != "posix":
            self.skipTest("no pseudo-terminal")
        main, secondary = pty.openpty()
        done = subprocess.run([OPTIONS.program, "import", "src.hex", "-o", "G.hfn", "--diff", "-"],
                              cwd=self.dir, stdin=subprocess.DEVNULL, stdout=secondary,
                              stderr=subprocess.PIPE, timeout=300)
        os.close(secondary)
        os.close(main)
        self.assertEqual((done.returncode, done.stderr),
                         (1, b"jamofont: standard output is a terminal; with -o - send it to a "
                             b"file or a pipe\n"))
        self.assertEqual(self.get("G.hfn"), self.old)


@unittest.skipUnless(shutil.which("strace"), "strace is not installed")
class DiffFaults(suite.ProgramTest):
    """Each call of an import --diff run that writes, flushes, moves, opens
    or closes, failed in turn by strace: status 1 always leaves the old FONT
    whole (but where the message says the new one is in place, its
    directory not yet flushed), and no temporary file is left."""
    calls = ["openat", "write", "writev", "fsync", "rename", "close"]

    def test_every_fault_of_a_diff_run_keeps_the_old_font_or_makes_the_new(self):
        put_sample_with_a_syllable_no_cell_gives(self, "src.hex")
        command = [OPTIONS.program, "import", "src.hex", "-o", "G.hfn", "--diff", "d.png"]
        self.assertEqual(self.run_program(*command[1:]).status, 0)
        new, picture = self.get("G.hfn"), self.get("d.png")
        old = b"the old font"
        trace = self.path("trace")
        # LeakSanitizer stops a traced run; nothing else of the sanitizers does.
        options = os.environ.get("ASAN_OPTIONS", "")
        environment = {**os.environ, "ASAN_OPTIONS": (options + ":" if options else "") +
                       "detect_leaks=0"}
        subprocess.run(["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + ",".join(self.calls)]
                       + command, cwd=self.dir, capture_output=True, check=True, env=environment)
        with open(trace) as f:
            traced = f.read().splitlines()
        # The program's own calls, from the source's opening on: not the
        # loader's, nor a sanitizer's (which writes to a pipe of its own).
        start = next(i for i, line in enumerate(traced) if '"src.hex"' in line)
        occurrences = {call: [] for call in self.calls}
        seen = {call: 0 for call in self.calls}
        own_files = set()
        for i, line in enumerate(traced):
            match = re.match(r"\d+ +(\w+)\((.*)", line)
            if not match or match[1] not in self.calls:
                continue
            call, rest = match[1], match[2]
            seen[call] += 1
            own = i >= start
            if call == "openat":
                own = own and ('"src.hex"' in rest or ".jamopad-" in rest or ', ".",' in rest)
                opened = re.search(r"= (\d+)$", rest)
                if own and opened:
                    own_files.add(opened[1])
            elif call == "close":
                fd = rest.split(")")[0]
                own = own and fd in own_files
                own_files.discard(fd)
            elif call == "write":
                own = own and rest.startswith(("1,", "2,"))
            if own:
                occurrences[call].append(seen[call])
        os.unlink(trace)
        in_place = b"jamofont: the new file G.hfn is in place but may not be on disk yet\n"
        faults = 0
        for call, whens in occurrences.items():
            for when in whens:
                with self.subTest(call=call, when=when):
                    self.put("G.hfn", old)
                    for name in ("d.png", "out", "err"):
                        if os.path.exists(self.path(name)):
                            os.unlink(self.path(name))
                    done = subprocess.run(
                        ["strace", "-f", "-qq", "-o", "/dev/null", "-e",
                         f"inject={call}:error=EIO:when={when}"] + command,
                        cwd=self.dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                        env=environment)
                    font = self.get("G.hfn")
                    if done.returncode == 0 or done.stderr == in_place:
                        self.assertEqual(font, new, done)
                    else:
                        faults += 1
                        self.assertEqual(font, old, done)
                    if done.returncode == 0:
                        self.assertEqual(self.get("d.png"), picture)
                    strays = [n for n in os.listdir(self.dir) if n.startswith(".jamopad-")]
                    self.assertEqual(strays, [], done)
        self.assertGreater(faults, 10)


def png_chunk(name, data):
    body = name + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_of(width, height, depth, colour, data, piece=1 << 16):
    """A PNG of the zlib stream `data`, in IDAT chunks of `piece` bytes."""
    png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                                    depth, colour, 0, 0, 0))
    for at in range(0, len(data), piece):
        png += png_chunk(b"IDAT", data[at:at + piece])
    return png + png_chunk(b"IEND", b"")


def zeros_stream(size, block=1 << 20):
    """A zlib stream of `size` zero bytes (a whole number of blocks), made in
    a moment: after a full flush deflate starts afresh, so one block's bytes
    stand for every block.  Its checksum is left wrong: nothing that reads
    the image reaches it."""
    deflate = zlib.compressobj(9)
    first = deflate.compress(bytes(block)) + deflate.flush(zlib.Z_FULL_FLUSH)
    again = deflate.compress(bytes(block)) + deflate.flush(zlib.Z_FULL_FLUSH)
    return first + again * (size // block - 1) + deflate.flush()


class PngMemory(suite.ProgramTest):
    """A sheet is read a row at a time: memory stays small however far its
    data inflates, and data that inflates past the image is refused."""
    hosts = ("posix", "win32")
    limit = 64 << 20

    def import_measured(self, source, output):
        """The run, and its peak resident memory in bytes (None under Wine
        or the sanitizers, whose own memory would be counted).  A small
        Python of its own starts the program, since a process's peak
        outlives exec and would count this one's memory."""
        with open(OPTIONS.program, "rb") as f:
            sanitized = b"__asan_init" in f.read()
        command = list(OPTIONS.runner) + [OPTIONS.program, "import", source, "-o", output]
        measure = ("import os, sys\n"
                   "pid = os.posix_spawnp(sys.argv[1], sys.argv[1:], os.environ)\n"
                   "_, status, usage = os.wait4(pid, 0)\n"
                   "sys.stderr.write(f'{usage.ru_maxrss}\\n')\n"
                   "sys.exit(os.waitstatus_to_exitcode(status))\n")
        done = subprocess.run([sys.executable, "-c", measure] + command, cwd=self.dir,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        err, _, peak = done.stderr.rstrip(b"\n").rpartition(b"\n")
        err = err + b"\n" if err else b""
        result = suite.Result(done.returncode, done.stdout, err)
        measured = OPTIONS.host == "posix" and not sanitized
        return result, int(peak) * 1024 if measured else None

    def test_data_that_inflates_to_3_gib_is_refused_in_little_memory(self):
        # A compact sheet's size at scale 1; its rows would be 187,374 bytes.
        self.put("bomb.png", png_of(500, 374, 8, 0, zeros_stream(3 << 30)))
        self.assertLess(len(self.get("bomb.png")), 4 << 20)
        result, memory = self.import_measured("bomb.png", "F.hfn")
        self.assertRun(result, 1, err="jamofont: bomb.png: a damaged PNG image: its data "
                                      "inflates to more than the 187374 bytes of a 500x374 "
                                      "image\n")
        self.assertEqual(self.listing(), {"bomb.png"})
        if memory is not None:
            self.assertLess(memory, self.limit)

    def test_a_16_bit_rgba_sheet_at_scale_32_is_read_in_little_memory(self):
        if "pillow" in OPTIONS.without:
            self.skipTest("Pillow is not installed")
        from PIL import Image
        self.put("F.fnt", filled_font(ref.distinct_font(28)))
        self.assertRun(self.run_program("sheet", "F.fnt", "-o", "s1.png", "--scale", "1"), 0)
        with Image.open(self.path("s1.png")) as image:
            grey = image.convert("L")
        width, height, scale = grey.width, grey.height, 32
        # Each grey as a 16-bit RGBA pixel, opaque, as wide as the scale.
        pixel = [bytes([v, v] * 3 + [255, 255]) * scale for v in range(256)]
        deflate = zlib.compressobj(1)
        data = []
        values = list(grey.getdata())
        for y in range(height):
            row = b"\0" + b"".join(pixel[v] for v in values[y * width:(y + 1) * width])
            for _ in range(scale):
                data.append(deflate.compress(row))
        data.append(deflate.flush())
        self.put("s32.png", png_of(width * scale, height * scale, 16, 6, b"".join(data)))
        result, memory = self.import_measured("s32.png", "back.fnt")
        self.assertRun(result, 0)
        self.assertEqual(self.get("back.fnt"), self.get("F.fnt"))
        if memory is not None:
            self.assertLess(memory, self.limit)

    def test_a_sheet_padded_to_100_mb_is_read_in_little_memory(self):
        # The file is read a piece at a time, never held whole: chunks the
        # reader passes over, before or after the image data, and bytes
        # after the image's end cost no memory.
        self.put("F.fnt", filled_font(ref.distinct_font(28)))
        self.assertRun(self.run_program("sheet", "F.fnt", "-o", "s.png", "--scale", "2"), 0)
        sheet = self.get("s.png")
        header_end = 8 + 12 + 13  # the signature and the image header
        end = len(sheet) - 12
        self.assertEqual((sheet[12:16], sheet[end + 4:end + 8]), (b"IHDR", b"IEND"))
        padding = png_chunk(b"paDd", bytes(100 << 20))
        for place, padded in (
                ("before the data", sheet[:header_end] + padding + sheet[header_end:]),
                ("after the data", sheet[:end] + padding + sheet[end:]),
                ("after the end", sheet + bytes(100 << 20))):
            with self.subTest(place):
                self.put("padded.png", padded)
                result, memory = self.import_measured("padded.png", "back.fnt")
                self.assertRun(result, 0)
                self.assertEqual(self.get("back.fnt"), self.get("F.fnt"))
                if memory is not None:
                    self.assertLess(memory, self.limit)
                os.remove(self.path("back.fnt"))

@unittest.skipUnless(shutil.which("strace"), "strace is not installed")
class SheetReadFailure(suite.ProgramTest):
    """A sheet is read from its open file while it is decoded: a read of it,
    or a move in it, that fails at any point is told as the file's fault,
    and nothing is written."""

    def traced(self, *options):
        """The import under strace; the sanitizers' leak check can't run under it."""
        command = ["strace", "-o", "trace", "-e", "trace=readv,lseek", *options,
                   OPTIONS.program, "import", "s.png", "-o", "F.hfn"]
        done = subprocess.run(command, cwd=self.dir, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120,
                              env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        with open(self.path("trace")) as trace:
            calls = [line.split("(", 1)[0] for line in trace]
        os.remove(self.path("trace"))
        return suite.Result(done.returncode, done.stdout, done.stderr), calls

    def test_a_failed_read_or_move_is_told_as_the_files(self):
        self.put("F.fnt", filled_font(ref.distinct_font(28)))
        self.assertRun(self.run_program("sheet", "F.fnt", "-o", "sheet.png"), 0)
        sheet = self.get("sheet.png")
        # A chunk that the check of the data moves past and the decoder reads.
        header_end = 8 + 12 + 13
        self.put("s.png", sheet[:header_end] + png_chunk(b"paDd", bytes(1 << 20)) +
                 sheet[header_end:])
        result, calls = self.traced()
        self.assertRun(result, 0, out=result.out.decode())
        reads, moves = calls.count("readv"), calls.count("lseek")
        self.assertGreater(moves, 1)
        os.remove(self.path("F.hfn"))
        faults = [("readv", n) for n in sorted({1, 2, 3, reads // 2, reads})] + \
                 [("lseek", n) for n in range(1, moves + 1)]
        for call, ordinal in faults:
            with self.subTest(f"{call} {ordinal}"):
                result, _ = self.traced("-e", f"inject={call}:error=EIO:when={ordinal}")
                self.assertRun(result, 1, err="jamofont: s.png: can't read it\n")
                self.assertEqual(self.listing(), {"F.fnt", "sheet.png", "s.png"})
def tesseract_reads_korean():
    try:
        done = subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True)
    except OSError:
        return False
    return "kor" in done.stdout.split()


READING = re.compile(
    r"read by Tesseract: (?P<syllables>\d+) syllables in (?P<lines>\d+) lines, each line 5 ways\n"
    r"  the source's glyphs: (?P<source>\d+) errors? \([0-9.]+%\)\n"
    r"(?P<fits>(  fit \d+: \d+ errors? \([0-9.]+%\).*\n)+)"
    r"kept: fit (?P<kept>\d+)\n"
    r"cells redrawn as the reader chose: (?P<redrawn>\d+), then (?P<final>\d+) errors? \([0-9.]+%\)\n"
    r"cells whose structure differs")


class ReadWith(suite.ProgramTest):
    """--read-with: the fit that Tesseract reads a text best in."""
    hosts = ("posix", "win32")

    def test_refusals_keep_the_old_font(self):
        put_sample_with_a_syllable_no_cell_gives(self, "f.hex")
        self.assertRun(self.run_program("export", suite.SAMPLE, "-o", "f.txt"), 0)
        with open(suite.SAMPLE, "rb") as f:
            old = f.read()
        self.put("OLD.hfn", old)
        self.put("words.txt", "GNU/Linux: 한글 글꼴\n".encode("utf-8"))
        self.put("latin.txt", b"GNU/Linux 1.0\n")
        os.mkdir(self.path("empty"))
        temporary = self.path("tmp")
        os.mkdir(temporary)
        no_tesseract = {"PATH": self.path("empty")}
        if OPTIONS.host == "posix":  # Wine keeps its own server's files there
            no_tesseract["TMPDIR"] = temporary
        cases = [
            (["f.txt", "--read-with", "words.txt"], {}, 2,
             "--read-with chooses among fits of a BDF or .hex font's syllables; f.txt is a "
             "sheet or the text form"),
            (["f.hex", "--read-with", "latin.txt"], {}, 1,
             "latin.txt: it holds no Hangul syllable that the source draws"),
            (["f.hex", "--read-with", "none.txt"], {}, 1, "none.txt: can't open it: no such file"),
            (["f.hex", "--read-with", "OLD.hfn"], {}, 1, None),
            # Debian's packages where there are Debian's packages.
            (["f.hex", "--read-with", "words.txt"], no_tesseract, 1,
             "--read-with needs Tesseract (tesseract-ocr, with tesseract-ocr-kor), and no "
             "tesseract can be run" if OPTIONS.host == "posix" else
             "--read-with needs Tesseract (with its Korean model, kor.traineddata), and no "
             "tesseract can be run"),
        ]
        for args, env, status, message in cases:
            with self.subTest(args=args):
                result = self.run_program("import", *args, "-o", "OLD.hfn", env=env)
                self.assertEqual(result.status, status, result)
                if message:
                    self.assertTrue(result.err.startswith(self.text(f"jamofont: {message}\n")),
                                    result)
                self.assertEqual(result.out, b"")
                self.assertEqual(self.get("OLD.hfn"), old)
        self.assertEqual(self.listing(),
                         {"F.hfn", "f.hex", "f.txt", "OLD.hfn", "words.txt", "latin.txt", "empty",
                          "tmp"})
        if OPTIONS.host == "posix":
            self.assertEqual(os.listdir(temporary), [], "the reader's images are gone")

    @unittest.skipUnless(tesseract_reads_korean(), "Tesseract's Korean model is not installed")
    def test_the_fit_kept_is_the_one_read_best(self):
        if OPTIONS.host != "posix":
            self.skipTest("Tesseract runs on the POSIX host")
        put_sample_with_a_syllable_no_cell_gives(self, "f.hex")
        with open(os.path.join(suite.HERE, "reader_text.txt"), encoding="utf-8") as f:
            lines = [line for line in f if line.strip() and not line.startswith("#")]
        self.put("text.txt", "".join(lines[:4]).encode("utf-8"))
        temporary = self.path("tmp")
        os.mkdir(temporary)
        result = self.run_program("import", "f.hex", "-o", "out.hfn", "--read-with", "text.txt",
                                  env={"TMPDIR": temporary})
        self.assertEqual((result.status, result.err), (0, b""), result)
        out = result.out.decode("utf-8")
        match = READING.search(out)
        self.assertIsNotNone(match, out)
        self.assertTrue(REPORT.match(out), out)
        errors = [int(e) for e in re.findall(r"  fit \d+: (\d+) errors?", match["fits"])]
        self.assertEqual(len(errors), 7)
        self.assertTrue(match["fits"].split("\n")[0].endswith(", the fit without the reader"))
        # The first of the fewest errors, and that fit's font; a cell is
        # redrawn only for fewer errors.
        kept = int(match["kept"])
        self.assertEqual(kept, errors.index(min(errors)) + 1)
        redrawn, final = int(match["redrawn"]), int(match["final"])
        self.assertLessEqual(final, min(errors) - redrawn)
        self.assertEqual(len(self.get("out.hfn")), 11008)
        self.assertEqual(os.listdir(temporary), [], "the reader's images are gone")
        self.assertEqual(self.run_program("import", "f.hex", "-o", "plain.hfn").status, 0)
        if kept == 1 and redrawn == 0:
            self.assertEqual(self.get("out.hfn"), self.get("plain.hfn"))


# A stand-in for Tesseract, where the real one is not what is tested: it
# notes each run (its process group, the images of its list and of its
# folder) in FAKE_LOG, then per FAKE_MODE hangs, or reads FAKE_PAGE in every
# image ("one-error": but the first image read in the run, less a syllable).
FAKE_TESSERACT = """#!{python}
import json, os, sys, time
log, mode = os.environ["FAKE_LOG"], os.environ.get("FAKE_MODE", "read")
names = open(sys.argv[1], encoding="utf-8").read().split("\\n")[:-1]
with open(os.path.join(log, str(os.getpid())), "w") as f:
    json.dump({{"group": os.getpgid(0), "images": len(names),
               "pngs": len([n for n in os.listdir(".") if n.endswith(".png")])}}, f)
if mode == "hang":
    time.sleep(3600)
page = os.environ["FAKE_PAGE"]
pages = [page] * len(names)
if mode == "first-right":  # the first run reads right, every later one nothing
    try:
        os.close(os.open(os.path.join(log, "first"), os.O_CREAT | os.O_EXCL))
    except FileExistsError:
        pages = [""] * len(names)
if mode == "one-error":
    try:
        os.close(os.open(os.path.join(log, "first"), os.O_CREAT | os.O_EXCL))
        pages[0] = page[1:]
    except FileExistsError:
        pass
with open(sys.argv[2] + ".txt", "w", encoding="utf-8") as f:
    f.write("".join(p + "\\n\\f" for p in pages))
"""


def process_gone(pid, within=10.0):
    """Whether the process is gone (or a zombie) within `within` seconds."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.05)
    return False


class FakeReader(suite.ProgramTest):
    """--read-with with a stand-in for Tesseract: the reader's processes,
    its folder, its bounds, its messages and its progress."""
    hosts = ("posix",)

    def setUp(self):
        super().setUp()
        put_sample_with_a_syllable_no_cell_gives(self, "f.hex")
        self.put("text.txt", "한글 글꼴\n".encode("utf-8"))
        os.mkdir(self.path("bin"))
        self.put("bin/tesseract", FAKE_TESSERACT.format(python=sys.executable).encode(), 0o755)
        os.mkdir(self.path("log"))
        os.mkdir(self.path("tmp"))

    def tearDown(self):
        for run in self.runs():  # a reader that a failure left running
            try:
                os.killpg(run["group"], signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        super().tearDown()

    def env(self, mode="read", page="한글 글꼴", tmp="tmp"):
        return {"PATH": self.path("bin"), "FAKE_LOG": self.path("log"), "FAKE_MODE": mode,
                "FAKE_PAGE": page, "TMPDIR": self.path(tmp)}

    def runs(self):
        """What the stand-in noted of each of its runs."""
        runs = []
        for name in os.listdir(self.path("log")):
            if name.isdigit():
                with open(os.path.join(self.path("log"), name)) as f:
                    runs.append(json.load(f))
        return runs

    def start(self, *args, env, **streams):
        environment = dict(os.environ, **env)
        return subprocess.Popen([OPTIONS.program, "import", "f.hex", "-o", "out.hfn", *args],
                                cwd=self.dir, env=environment, stdin=subprocess.DEVNULL, **streams)

    def wait_for_a_reader(self, process):
        deadline = time.monotonic() + 60
        while not [n for n in os.listdir(self.path("log")) if n.isdigit()]:
            self.assertIsNone(process.poll(), "jamofont ended before a reader started")
            self.assertLess(time.monotonic(), deadline, "no reader started")
            time.sleep(0.05)
        time.sleep(0.2)  # its note written whole

    def test_an_interrupt_ends_the_readers_and_removes_their_folder(self):
        for sent in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sent):
                for name in os.listdir(self.path("log")):
                    os.remove(os.path.join(self.path("log"), name))
                process = self.start("--read-with", "text.txt", env=self.env("hang"),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.wait_for_a_reader(process)
                readers = [int(n) for n in os.listdir(self.path("log")) if n.isdigit()]
                # Each reader in a group of its own, not jamofont's.
                self.assertTrue(all(run["group"] != os.getpgid(0) for run in self.runs()))
                process.send_signal(sent)
                self.assertEqual(process.wait(timeout=30), -sent)
                for pid in readers:
                    self.assertTrue(process_gone(pid), f"reader {pid} still runs")
                self.assertEqual(os.listdir(self.path("tmp")), [], "the reader's folder is gone")
                self.assertFalse(os.path.exists(self.path("out.hfn")))

    def test_a_reader_that_hangs_is_ended_after_the_timeout(self):
        result = self.run_program("import", "f.hex", "-o", "out.hfn", "--read-with", "text.txt",
                                  "--read-timeout", "1", env=self.env("hang"))
        self.assertRun(result, 1, err="jamofont: tesseract took more than 1 second over its "
                                      "lines, and was ended; --read-timeout SECONDS gives it "
                                      "longer\n")
        for run in self.runs():
            self.assertTrue(process_gone(run["group"]))
        self.assertEqual(os.listdir(self.path("tmp")), [])
        self.assertFalse(os.path.exists(self.path("out.hfn")))
        for value in ("0", "86401", "1.5", "x"):
            with self.subTest(timeout=value):
                result = self.run_program("import", "f.hex", "-o", "out.hfn", "--read-with",
                                          "text.txt", "--read-timeout", value, env=self.env())
                self.assertEqual(result.status, 2, result)
                self.assertIn(f"{value} is not a whole number of seconds from 1 to 86400".encode(),
                              result.err)
        result = self.run_program("import", "f.hex", "-o", "out.hfn", "--read-timeout", "5")
        self.assertEqual(result.status, 2, result)
        self.assertTrue(result.err.startswith(
            b"jamofont: --read-timeout bounds the reader of --read-with, which is not given\n"))

    def test_the_images_are_made_and_read_a_batch_at_a_time(self):
        # 30 lines, 150 images a read; one processor, batches of 100.
        self.put("text.txt", "".join(chr(0xAC00 + n) * 20 + "\n" for n in range(30))
                 .encode("utf-8"))
        done = subprocess.run([OPTIONS.program, "import", "f.hex", "-o", "out.hfn",
                               "--read-with", "text.txt"], cwd=self.dir, capture_output=True,
                              env=dict(os.environ, **self.env()),
                              preexec_fn=lambda: os.sched_setaffinity(0, {0}))
        self.assertEqual((done.returncode, done.stderr), (0, b""), done)
        runs = self.runs()
        self.assertEqual(sum(run["images"] for run in runs), 8 * 150)
        self.assertEqual(max(run["pngs"] for run in runs), 100)
        self.assertEqual(sorted({run["images"] for run in runs}), [50, 100])

    def test_a_text_too_large_to_read_is_refused_with_the_figure(self):
        self.put("text.txt", ("가나다라마 " * 2001).encode("utf-8"))
        result = self.run_program("import", "f.hex", "-o", "out.hfn", "--read-with", "text.txt",
                                  env=self.env())
        self.assertRun(result, 1, err="jamofont: text.txt: it holds 10005 syllables that the "
                                      "source draws, too many to read in reasonable time (at "
                                      "most 10000; 1,600 take 15 to 30 minutes on two cores)\n")
        self.assertEqual(self.runs(), [])

    def test_messages_name_what_is_wrong(self):
        self.put("empty.txt", b"")
        os.mkfifo(self.path("fifo.txt"))
        os.mkfifo(self.path("fifo.hex"))
        self.put("euc-kr.txt", "한글 글꼴\n".encode("euc-kr"))
        self.put("utf-16.txt", "한글 글꼴\n".encode("utf-16"))
        self.put("utf-16be.txt", "한글 글꼴\n".encode("utf-16-be"))
        needs_utf8 = "it holds no Hangul syllable that the source draws; it looks like {}, and " \
                     "--read-with reads UTF-8 (iconv -f {} -t UTF-8 {})"
        cases = [
            ("f.hex", "empty.txt", "empty.txt: it is empty"),
            ("f.hex", "fifo.txt", "fifo.txt: is not a regular file"),
            ("f.hex", "/dev/stdin", "/dev/stdin: is not a regular file"),
            ("fifo.hex", "text.txt", "fifo.hex: is not a regular file"),
            ("f.hex", "euc-kr.txt",
             "euc-kr.txt: " + needs_utf8.format("EUC-KR (or CP949) text", "CP949", "euc-kr.txt")),
            ("f.hex", "utf-16.txt",
             "utf-16.txt: " + needs_utf8.format("UTF-16 text", "UTF-16", "utf-16.txt")),
            ("f.hex", "utf-16be.txt",
             "utf-16be.txt: " + needs_utf8.format("UTF-16 text", "UTF-16", "utf-16be.txt")),
        ]
        for source, text, message in cases:
            with self.subTest(text=text, source=source):
                result = self.run_program("import", source, "-o", "out.hfn", "--read-with", text,
                                          env=self.env())
                self.assertRun(result, 1, err=f"jamofont: {message}\n")
        self.assertFalse(os.path.exists(self.path("out.hfn")))
        self.assertEqual(self.runs(), [])

    def test_a_temporary_folder_with_a_line_feed_reads_and_one_error_is_one(self):
        os.mkdir(self.path("tmp\nfolder"))
        result = self.run_program("import", "f.hex", "-o", "out.hfn", "--read-with", "text.txt",
                                  env=self.env("one-error", tmp="tmp\nfolder"))
        self.assertEqual((result.status, result.err), (0, b""), result)
        out = result.out.decode("utf-8")
        match = READING.search(out)
        self.assertIsNotNone(match, out)
        self.assertIn("  the source's glyphs: 1 error (5.00%)\n", out)
        self.assertIn("  fit 1: 0 errors (0.00%), the fit without the reader\n", out)
        self.assertEqual(os.listdir(self.path("tmp\nfolder")), [])

    def on_a_terminal(self, *args, env, **options):
        """The status, standard output, and what standard error showed on a
        terminal (its line ends as written)."""
        leader, follower = pty.openpty()
        process = self.start(*args, env=env, stdout=subprocess.PIPE, stderr=follower, **options)
        os.close(follower)
        shown = b""
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:  # the terminal's other side has closed
                break
            if not chunk:
                break
            shown += chunk
        os.close(leader)
        out = process.stdout.read()
        process.stdout.close()
        return process.wait(), out, shown.decode("utf-8").replace("\r\n", "\n")

    def test_the_redrawing_shows_its_progress(self):
        # The source's glyphs read right (the first run, on one processor),
        # and nothing else, so that the kept fit loses 가 ten times, and its
        # cells are redrawn.
        self.put("text.txt", "가가 한글\n".encode("utf-8"))
        status, out, terminal = self.on_a_terminal(
            "--read-with", "text.txt", env=self.env("first-right", page="가가 한글"),
            preexec_fn=lambda: os.sched_setaffinity(0, {0}))
        self.assertEqual(status, 0, terminal)
        self.assertRegex(out.decode("utf-8"), r"cells redrawn as the reader chose: 0, then 20 "
                                              r"errors \(100.00%\)\ncells whose structure")
        self.assertRegex(terminal, r"\rjamofont: redrawing cell \d+ of (\d+): 0 of \d+ lines "
                                   r"read, at most about \d+ s left *\r")
        # The other placements are read only for a drawing that reads better.
        self.assertRegex(terminal, r"\rjamofont: redrawing cell (\d+) of \1: 1 of 5 lines read, "
                                   r"at most about \d+ s left *\r *\r$")

    def test_progress_shows_on_a_terminal_alone_and_quiet_drops_the_report(self):
        piped = self.run_program("import", "f.hex", "-o", "piped.hfn", "--read-with", "text.txt",
                                 env=self.env())
        self.assertEqual((piped.status, piped.err), (0, b""), piped)
        plain = self.run_program("import", "f.hex", "-o", "plain.hfn")
        for quiet in ([], ["-q"], ["--quiet"]):
            with self.subTest(quiet=quiet):
                status, out, terminal = self.on_a_terminal("--read-with", "text.txt", *quiet,
                                                           env=self.env())
                self.assertEqual(status, 0)
                self.assertEqual(self.get("out.hfn"), self.get("piped.hfn"))
                if quiet:
                    self.assertEqual((out, terminal), (b"", ""))
                    continue
                self.assertEqual(out, piped.out)
                # The fit without the reader first, then the progress on one
                # line rewritten in place, erased at the end.
                before = "jamofont: the fit without the reader, before it reads:\n" + \
                         plain.out.decode("utf-8")
                self.assertTrue(terminal.startswith(before), terminal)
                steps = terminal[len(before):].split("\r")
                self.assertEqual(steps[0], "")
                self.assertRegex(steps[1], r"^jamofont: reading the source's glyphs: 0 of 5 "
                                           r"lines read *$")
                self.assertIn("jamofont: fit 3 of 7: 5 of 5 lines read, about ", terminal)
                self.assertRegex(terminal, r"jamofont: fit 7 of 7: 5 of 5 lines read, about "
                                           r"\d+ s to the redrawing *\r *\r$")
                self.assertNotIn("\n", terminal[len(before):])
        result = self.run_program("import", "f.hex", "-o", "quiet.hfn", "-q")
        self.assertRun(result, 0)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class FakeReaderOnWindows(suite.ProgramTest):
    """--read-with on Windows with a stand-in for Tesseract: the program is
    found on PATH alone, and the readers end with jamofont."""
    hosts = ("win32",)

    def setUp(self):
        super().setUp()
        if not OPTIONS.fake_tesseract:
            self.skipTest("no fake_tesseract.exe given")
        put_sample_with_a_syllable_no_cell_gives(self, "f.hex")
        self.put("text.txt", "한글 글꼴\n".encode("utf-8"))
        os.mkdir(self.path("log"))
        os.mkdir(self.path("bin"))
        shutil.copy(OPTIONS.fake_tesseract, self.path("bin/tesseract.exe"))

    def env(self, mode="read", on_path=True):
        env = {"FAKE_LOG": windows_path(self.path("log")), "FAKE_MODE": mode,
               "FAKE_PAGE": "한글 글꼴"}
        if on_path:
            env["WINEPATH"] = windows_path(self.path("bin"))
        return env

    def readers(self):
        """This test's stand-ins running now, by their Unix process IDs."""
        log = ("FAKE_LOG=" + windows_path(self.path("log"))).encode()
        running = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    words = f.read()
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environment = f.read().split(b"\0")
            except OSError:
                continue
            if b"tesseract" in words and log in environment:
                running.append(int(pid))
        return running

    def test_tesseract_is_found_on_path_alone(self):
        # Beside the run and beside jamofont, where CreateProcessW looks first.
        shutil.copy(OPTIONS.fake_tesseract, self.path("tesseract.exe"))
        os.mkdir(self.path("app"))
        shutil.copy(OPTIONS.program, self.path("app/jamofont.exe"))
        shutil.copy(OPTIONS.fake_tesseract, self.path("app/tesseract.exe"))
        for program in (OPTIONS.program, self.path("app/jamofont.exe")):
            with self.subTest(program=program):
                done = subprocess.run(
                    list(OPTIONS.runner) + [program, "import", "f.hex", "-o", "out.hfn",
                                            "--read-with", "text.txt"],
                    cwd=self.dir, capture_output=True, env=dict(os.environ, **self.env(on_path=False)),
                    stdin=subprocess.DEVNULL, timeout=300)
                self.assertEqual((done.returncode, done.stdout), (1, b""), done)
                self.assertEqual(done.stderr, self.text(
                    "jamofont: --read-with needs Tesseract (with its Korean model, "
                    "kor.traineddata), and no tesseract can be run\n"))
                self.assertEqual(os.listdir(self.path("log")), [], "a stand-in ran")
        # On PATH, it is run, in a folder of its own.
        result = self.run_program("import", "f.hex", "-o", "out.hfn", "--read-with", "text.txt",
                                  env=self.env())
        self.assertEqual((result.status, result.err), (0, b""), result)
        self.assertIsNotNone(READING.search(result.out.decode("utf-8").replace("\r\n", "\n")))
        self.assertNotEqual(os.listdir(self.path("log")), [])

    def test_a_reader_that_hangs_is_ended_after_the_timeout(self):
        result = self.run_program("import", "f.hex", "-o", "out.hfn", "--read-with", "text.txt",
                                  "--read-timeout", "2", env=self.env("hang"))
        self.assertRun(result, 1, err="jamofont: tesseract took more than 2 seconds over its "
                                      "lines, and was ended; --read-timeout SECONDS gives it "
                                      "longer\n")
        self.assertEqual(self.readers(), [])

    def test_ctrl_c_ends_the_readers(self):
        run = subprocess.Popen(list(OPTIONS.runner) + [OPTIONS.program, "import", "f.hex", "-o",
                                                       "out.hfn", "--read-with", "text.txt"],
                               cwd=self.dir, env=dict(os.environ, **self.env("hang")),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = time.monotonic() + 120
            while not os.listdir(self.path("log")) or not self.readers():
                self.assertLess(time.monotonic(), deadline, "no reader started")
                time.sleep(0.1)
            os.kill(run.pid, signal.SIGINT)
            self.assertEqual(run.wait(timeout=120), 0xC000013A & 0xFF)
        finally:
            if run.poll() is None:
                os.killpg(run.pid, signal.SIGKILL)
                run.wait()
        deadline = time.monotonic() + 10
        while self.readers() and time.monotonic() < deadline:
            time.sleep(0.1)
        left = self.readers()
        for pid in left:
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(left, [], "readers still run")
        self.assertFalse(os.path.exists(self.path("out.hfn")))


@unittest.skipUnless(shutil.which("pcf2bdf") and os.path.exists(GULIM16),
                     "pcf2bdf or xfonts-baekmuk is not installed")
class RealFonts(suite.ProgramTest):
    """The README's pipelines, on the fonts Debian has."""

    def report(self, result):
        self.assertEqual((result.status, result.err), (0, b""), result)
        match = REPORT.match(result.out.decode("utf-8"))
        self.assertIsNotNone(match, result.out)
        return match

    def test_a_ks_x_1001_pcf_font_through_pcf2bdf(self):
        with open(self.path("gulim16.bdf"), "wb") as bdf:
            subprocess.run(["pcf2bdf", GULIM16], stdout=bdf, check=True)
        match = self.report(self.run_program("import", "gulim16.bdf", "-o", "gulim16.hfn",
                                             "--diff", "gulim16.png"))
        self.assertEqual(match["read"], "2350")
        self.assertLessEqual(int(match["differing"]) * 1000, 65 * int(match["pixels"]),
                             "at most 6.5% of the pixels differ")
        # How many may read as another, and the five that most may.
        misread = int(match["misread"])
        self.assertLessEqual(misread, 750, "what today's fit reaches: 675")
        self.assertEqual(match["examples"].count("\n"), min(misread, 5))
        self.assertEqual(len(self.get("gulim16.hfn")), 11008)
        # Its symbols and hanja are passed over, and counted.
        glyphs = self.get("gulim16.bdf").count(b"\nSTARTCHAR ")
        self.assertEqual(int(match["ignored"]), glyphs - 2350)
        # The cells whose strokes differ from every drawing gulim16 gives
        # their jamo, each named once, among them ㄴ cut in 니 (the eye's
        # first complaint).
        defects = match["defect_lines"].splitlines(keepends=True)
        self.assertEqual(len(defects), int(match["defects"]))
        self.assertLessEqual(len(defects), 200, "what today's fit reaches: 192, from 221 "
                                                "before strokes were mended")
        for line in defects:
            self.assertTrue(DEFECT.fullmatch(line.rstrip("\n")), line)
        self.assertEqual(len(set(defects)), len(defects))
        self.assertIn("  initial set 0 U+1102 \u1102: a stroke cut in two, as in \ub2c8\n", defects)

        # A glyph outside the set, as real fonts carry: passed over too.
        space = (b"STARTCHAR space\nENCODING 32\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 1 1 0 0\n"
                 b"BITMAP\n00\nENDCHAR\n")
        self.put("spaced.bdf", self.get("gulim16.bdf").replace(b"ENDFONT\n", space + b"ENDFONT\n"))
        spaced = self.report(self.run_program("import", "spaced.bdf", "-o", "spaced.hfn"))
        self.assertEqual(int(spaced["ignored"]), glyphs - 2350 + 1)
        self.assertEqual(self.get("spaced.hfn"), self.get("gulim16.hfn"))

    @unittest.skipUnless(shutil.which("otf2bdf") and os.path.exists(NANUM),
                         "otf2bdf or fonts-nanum is not installed")
    def test_a_truetype_font_through_otf2bdf(self):
        # 16 points at 72 dpi are 16 pixels; otf2bdf's own 100 dpi would make 22.
        done = subprocess.run(["otf2bdf", "-p", "16", "-r", "72", "-o", self.path("nanum.bdf"),
                               NANUM], capture_output=True)
        self.assertTrue(self.get("nanum.bdf").startswith(b"STARTFONT"), done)
        match = self.report(self.run_program("import", "nanum.bdf", "-o", "nanum.fnt"))
        self.assertEqual(match["read"], "11172")
        self.assertEqual(len(self.get("nanum.fnt")), 11520)


def main():
    run_suite(OPTIONS)


if __name__ == "__main__":
    main()
