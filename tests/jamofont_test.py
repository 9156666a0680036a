#!/usr/bin/env python3
"""Runs the built jamofont in fresh directories and checks its exit status,
both streams, the files it leaves, its pictures pixel by pixel against a
reference drawn here, and its exports in the programs that read them.

--host win32 runs a jamofont.exe through --runner (Wine): there a few cases
run, and the exports of the sample font must have the same SHA-256 digests
as on POSIX (tests/export_digests.txt; --write-digests makes them anew).
"""
import argparse
import fcntl
import hashlib
import os
import pty
import re
import resource
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import font_reference as ref
from program_test import (STRACE_LOST_TRACEE, DirectoryTest, Result, interrupted_at_every_write,
                          program_arguments, take_program_options, without_strace_lines)
from expected import COMPACT_SIZE, FILLED_SIZE, filled_font

OPTIONS = argparse.Namespace(program=None, host="posix", runner=[], jamopad=None, version=None,
                             write_digests=False, without=[], launcher=None, console_event=None)
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "samples", "unijamo.hfn")
DIGESTS = os.path.join(HERE, "export_digests.txt")
UNIFONT = "/usr/share/unifont/unifont.hex"
GULIM16 = "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz"

SYNOPSES = ["jamofont sheet FONT [-o FILE.png] [--scale N] [--color WHEN]",
            "jamofont text FONT [-o FILE.png] [--scale N] [--color WHEN] [--] TEXT",
            "jamofont export FONT -o FILE [--format F] [--family NAME] [--arrangement A] "
            "[--declare] [--latin FONT [--include RANGES]...] [--force]",
            "jamofont import SOURCE -o FONT [--format hfn|fnt] [--diff FILE.png] [--read-with TEXT] "
            "[--force]"]
USAGE = "Usage: " + "\n       ".join(SYNOPSES) + "\n"


def usage_of(args):
    """The usage a usage error ends with: its command's line, else every command's."""
    for word in args:
        if word == "--":
            break
        for synopsis in SYNOPSES:
            if synopsis.split()[1] == word:
                return f"Usage: {synopsis}\n"
    return USAGE
DEFAULT_SCALE = 4


def few(cases, count=2):
    """All the cases on POSIX; the first few under Wine, where a run takes seconds."""
    return cases if OPTIONS.host == "posix" else cases[:count]


def warning(text):
    return f"jamofont: warning: {text}\n"


class ProgramTest(DirectoryTest):
    hosts = ("posix",)  # where a class runs; most of it checks what both hosts share

    prefix = "jamofont-test-"

    def setUp(self):
        if OPTIONS.host not in self.hosts:
            self.skipTest(f"not on the {OPTIONS.host} host")
        super().setUp()

    def run_program(self, *args, user=None, file_size_limit=None, env=None, wide=False):
        """`wide` runs the program through the launcher, which takes "\\uXXXX"
        for a UTF-16 unit in an argument."""
        program = [OPTIONS.program]
        if wide:
            program = [OPTIONS.launcher, "Z:" + OPTIONS.program.replace("/", "\\")]
        command = list(OPTIONS.runner) + program + list(args)
        if user is not None and OPTIONS.host == "posix" and os.geteuid() == 0:
            command = ["setpriv", f"--reuid={user}", "--regid=nogroup", "--clear-groups",
                       "--"] + command

        def limits():
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)

        environment = {k: v for k, v in os.environ.items() if k not in ("COLUMNS", "NO_COLOR")}
        environment.update(env or {})
        done = subprocess.run(command, cwd=self.dir, stdin=subprocess.DEVNULL,
                              capture_output=True, preexec_fn=limits, env=environment,
                              timeout=300)
        return Result(done.returncode, done.stdout, done.stderr)

    def text(self, s):
        """Text as this host writes it."""
        if OPTIONS.host == "win32":
            s = s.replace("\n", "\r\n")
        return s.encode("utf-8")

    def assertRun(self, result, status, out="", err=""):
        self.assertEqual((result.status, result.out, result.err),
                         (status, self.text(out), self.text(err)))

    def assertGlyphs(self, glyphs, expected):
        """Glyph tables equal; named by code point where not (a diff of the whole takes ages)."""
        self.assertEqual(sorted(set(glyphs) ^ set(expected)), [], "code points not in both")
        wrong = [f"U+{code:04X}" for code in sorted(expected) if glyphs[code] != expected[code]]
        self.assertEqual(wrong[:10], [], f"{len(wrong)} glyphs differ")

    def assertImage(self, name, picture, scale):
        """The PNG `name` is `picture`, each font pixel `scale` image pixels square."""
        if "pillow" in OPTIONS.without:
            self.skipTest("Pillow is not installed")
        from PIL import Image
        with Image.open(self.path(name)) as image:
            image.load()
            self.assertEqual(image.format, "PNG")
            self.assertEqual(image.size, (len(picture[0]) * scale, len(picture) * scale))
            self.assertEqual(ref.picture_from_image(image, scale), picture)


def sheet_picture(compact, filled, columns=None):
    rows = ref.sheet_rows(compact, filled)
    if columns is None:
        return ref.image_picture(*rows, ref.SHEET_MARGIN)
    return ref.terminal_picture(*rows, columns, ref.SHEET_LABELS)


def text_picture(font, lines, columns=None):
    """`lines` of characters drawn with `font` (a ref.Font); a character
    without a glyph is an empty cell."""
    cells = [[font.glyph(ord(c)) or ref.EMPTY for c in line] for line in lines]
    rows = ref.text_rows(cells)
    if columns is None:
        return ref.image_picture(*rows, ref.TEXT_MARGIN)
    return ref.terminal_picture(*rows, columns)


class CommandLine(ProgramTest):
    hosts = ("posix", "win32")

    def test_help_goes_to_standard_output(self):
        cases = [(["--help"], USAGE), (["-h"], USAGE),
                 (["sheet", "--help"], f"Usage: {SYNOPSES[0]}\n"),
                 (["text", "F", "-h"], f"Usage: {SYNOPSES[1]}\n"),
                 (["export", "--help"], f"Usage: {SYNOPSES[2]}\n")]
        for args, usage in few(cases, 3):
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual((result.status, result.err), (0, b""))
                self.assertIn(self.text(usage), result.out)
                self.assertTrue(result.out.endswith(self.text("\n")))
        self.assertEqual(self.listing(), set())

    def test_version(self):
        result = self.run_program("--version")
        if OPTIONS.version is None:
            self.assertRegex(result.out.decode(), r"\Ajamofont [0-9]+\.[0-9]+\.[0-9]+\r?\n\Z")
        else:
            self.assertRun(result, 0, f"jamofont {OPTIONS.version}\n")

    def test_a_usage_error_says_what_is_wrong_then_gives_the_usage(self):
        self.put("F.hfn", ref.distinct_font())
        cases = [
            ([], "a command is needed: sheet, text, export or import"),
            (["draw", "F.hfn"], "unknown command draw (sheet, text, export or import)"),
            # A slip of the command's name, or the command after its font.
            (["shet", "F.hfn"], "unknown command shet; did you mean sheet?"),
            (["exprot", "F.hfn", "-o", "F.bdf"], "unknown command exprot; did you mean export?"),
            (["F.hfn", "sheet"], "the command goes first: jamofont sheet F.hfn"),
            (["F.hfn", "export", "-o", "F.bdf"], "the command goes first: jamofont export F.hfn"),
            (["--bogus"], "unknown option --bogus"),
            (["sheet"], "FONT is required"),
            (["text", "F.hfn"], "TEXT is required"),
            (["export", "F.hfn"], "--output is required"),
            (["export", "F.hfn", "-o"], "--output: 1 required FILE missing"),
            (["sheet", "F.hfn", "G.hfn"], "the following argument was not expected: G.hfn"),
            (["sheet", "F.hfn", "G.hfn", "H.hfn"],
             "the following arguments were not expected: G.hfn H.hfn"),
            (["text", "F.hfn", "가", "나"], "the following argument was not expected: 나"),
            # The file to write, without its -o.
            (["export", "F.hfn", "F.bdf"],
             "the following argument was not expected: F.bdf; did you mean -o F.bdf?"),
            (["import", "F.bdf", "G.hfn"],
             "the following argument was not expected: G.hfn; did you mean -o G.hfn?"),
            (["sheet", "F.hfn", "s.png"],
             "the following argument was not expected: s.png; did you mean -o s.png?"),
            (["text", "F.hfn", "가", "t.png"],
             "the following argument was not expected: t.png; did you mean -o t.png?"),
            (["sheet", "F.hfn", "--bogus"], "unknown option --bogus"),
            (["sheet", "F.hfn", "--bogus=1"], "unknown option --bogus"),
            # Misspelt, or of another command: the option meant, in the order given.
            (["sheet", "F.hfn", "--colour", "never"], "unknown option --colour; did you mean --color?"),
            (["text", "F.hfn", "가", "--colour=never"],
             "unknown option --colour; did you mean --color?"),
            (["export", "F.hfn", "-o", "F.bdf", "--froce"],
             "unknown option --froce; did you mean --force?"),
            (["sheet", "F.hfn", "--force"], "--force is an option of export and import, not of sheet"),
            (["text", "F.hfn", "가", "--format", "bdf"],
             "--format is an option of export and import, not of text"),
            (["export", "F.hfn", "-o", "F.bdf", "--scale=2"],
             "--scale is an option of sheet and text, not of export"),
            # Text that begins with "-" goes after "--", and options before it.
            (["text", "F.hfn", "-x"],
             "unknown option -x; a TEXT that begins with '-' goes after '--'"),
            (["text", "F.hfn", "--", "-x", "-o", "t.png"],
             "the following arguments were not expected: -o t.png; options go before '--'"),
            (["text", "F.hfn", "가", "--", "-o"], "the following argument was not expected: -o"),
            (["text", "F.hfn", "가", "--", "shet"],
             "the following argument was not expected: shet"),
            # Given twice: which one was meant is anyone's guess.
            (["sheet", "F.hfn", "-o", "a.png", "-o", "b.png"], "--output is given twice"),
            (["text", "F.hfn", "가", "--output=a.png", "-o", "b.png", "-o", "c.png"],
             "--output is given 3 times"),
            (["sheet", "F.hfn", "--scale", "2", "--scale", "2"], "--scale is given twice"),
            (["export", "F.hfn", "-o", "F.bdf", "--force", "--force"], "--force is given twice"),
            (["export", "F.hfn", "-o", "F.bdf", "--format", "bdf", "--format", "hex"],
             "--format is given twice"),
            # An empty name is no file; "-o=" would make a file named "=...".
            (["sheet", "F.hfn", "-o", ""], "--output needs a file name, not an empty one"),
            (["text", "F.hfn", "가", "--output="], "--output needs a file name, not an empty one"),
            (["export", "F.hfn", "-o", "", "--format", "bdf"],
             "--output needs a file name, not an empty one"),
            (["export", "F.hfn", "-o=x.bdf"],
             "-o=x.bdf: a short option takes its value without '=' (-o x.bdf)"),
            (["sheet", "F.hfn", "-o=x.png"],
             "-o=x.png: a short option takes its value without '=' (-o x.png)"),
            (["text", "F.hfn", "-a=b"],
             "unknown option -a; a TEXT that begins with '-' goes after '--'"),
            # Pictures are PNG images: a font's or a text's extension is a slip.
            (["sheet", "F.hfn", "-o", "F.hfn"], "sheet writes a PNG image, and F.hfn is named as "
             "a .hfn file"),
            (["text", "F.hfn", "가", "-o", "out.FNT"],
             "text writes a PNG image, and out.FNT is named as a .fnt file"),
            (["sheet", "F.hfn", "-o", "d/x.bdf"], "sheet writes a PNG image, and d/x.bdf is named "
             "as a .bdf file"),
            (["sheet", "missing.hfn", "-o", "x.hex"], "sheet writes a PNG image, and x.hex is "
             "named as a .hex file"),
            (["text", "F.hfn", "가", "-o", "x.txt"],
             "text writes a PNG image, and x.txt is named as a .txt file"),
            (["sheet", "F.hfn", "--scale", "0"], "--scale: 0 is not a whole number from 1 to 32"),
            (["sheet", "F.hfn", "--scale", "33"],
             "--scale: 33 is not a whole number from 1 to 32"),
            (["text", "F.hfn", "가", "--scale", "2.5"],
             "--scale: 2.5 is not a whole number from 1 to 32"),
            (["sheet", "F.hfn", "--scale", "-1"], "--scale: -1 is not a whole number from 1 to 32"),
            (["sheet", "F.hfn", "--scale", "00"], "--scale: 00 is not a whole number from 1 to 32"),
            (["sheet", "F.hfn", "--scale", "033"],
             "--scale: 033 is not a whole number from 1 to 32"),
            (["sheet", "F.hfn", "--scale", "0x10"],
             "--scale: 0x10 is not a whole number from 1 to 32"),
            (["sheet", "F.hfn", "--color", "sometimes"],
             "--color: sometimes is not auto, always or never"),
            (["sheet", "F.hfn", "--scale"], "--scale: 1 required N missing"),
            (["export", "F.hfn", "-o", "F.png"],
             "can't tell the format of F.png by its extension; "
             "name it with --format (bdf, hex, hfn, fnt, txt, h, ttf or woff2)"),
            (["export", "F.hfn", "-o", "F"],
             "can't tell the format of F by its extension; "
             "name it with --format (bdf, hex, hfn, fnt, txt, h, ttf or woff2)"),
            (["export", "F.hfn", "-o", "F.bdf", "--format", "otf"],
             "--format: unknown format otf (bdf, hex, hfn, fnt, txt, h, ttf or woff2)"),
            (["export", "missing.hfn", "-o", "jamo_compose.h"],
             "a C header's array is named after its file, jamo_compose.h, and jamo_compose.h "
             "takes jamo and the names that begin with jamo_, in any case"),
            (["export", "F.hfn", "-o", "F.bdf", "--declare"],
             "--declare is for a C header (.h); F.bdf is a .bdf file"),
            (["export", "missing.hfn", "-o", "F.bdf", "--format", "otf"],
             "--format: unknown format otf (bdf, hex, hfn, fnt, txt, h, ttf or woff2)"),
            (["export", "F.hfn", "-o", "F.hex", "--family", "F"],
             "--family is for a BDF, TrueType or WOFF2 font; F.hex is a .hex file"),
            (["export", "F.hfn", "-o", "F.bdf", "--latin", "L.hex"],
             "--latin is for a TrueType or WOFF2 font; F.bdf is a .bdf file"),
            (["export", "F.hfn", "-o", "F.ttf", "--include", "U+00E9"],
             "--include names code points of the --latin font; give one"),
            (["export", "F.hfn", "-o", "F.ttf", "--latin", "L.hex", "--include", "U+00A0-00G0"],
             "--include U+00A0-00G0: 'U+00A0-00G0' is not a code point or range, such as U+00E9 "
             "or U+00A0-00FF"),
            (["export", "F.hfn", "-o", "F.ttf", "--latin", "L.hex", "--include", "U+00FF-00A0"],
             "--include U+00FF-00A0: 'U+00FF-00A0' is not a code point or range, such as U+00E9 "
             "or U+00A0-00FF"),
            (["export", "F.hfn", "-o", "F.woff2", "--latin", "L.hex", "--include", "E9,3130-3131"],
             "--include E9,3130-3131: U+3131 is Hangul, which the font draws from its own cells"),
            (["export", "F.hfn", "-o", "F.ttf", "--latin", "L.hex", "--include", "U+1F600"],
             "--include U+1F600: U+1F600 is beyond U+FFFD"),
            (["export", "missing.hfn", "-o", "F.bdf", "--family", "My \"F\""],
             "--family My \"F\": a family can't hold '\"', which BDF readers take back in "
             "different ways"),
            (["export", "F.hfn", "-o", "F.bdf", "--family", "A\tB"],
             "--family A\\x09B: a family can't hold control characters or characters that "
             "change the text's direction"),
            (["export", "F.hfn", "-o", "F.bdf", "--family", ""],
             "--family: a family needs a name, not an empty one"),
            (["export", "F.hfn", "-o", "F.bdf", "--family", "F" * 199],
             f"--family {'F' * 199}: a family of 199 bytes is longer than the 198 that a BDF "
             "font's X name leaves it"),
            (["export", "F.hfn", "-o", "say \"F\".bdf"],
             "the family say \"F\" (say \"F\".bdf's stem; give one with --family): a family "
             "can't hold '\"', which BDF readers take back in different ways"),
        ]
        for args, message in few(cases, 3):
            with self.subTest(args=args):
                self.assertRun(self.run_program(*args), 2,
                               err=f"jamofont: {message}\n{usage_of(args)}")
                self.assertEqual(self.listing(), {"F.hfn"})


class Streams(ProgramTest):
    """Help and the version on a standard output that cannot take them."""

    def test_help_and_the_version_that_cannot_be_written_are_a_failure(self):
        def close_standard_output():
            os.close(1)

        for args in [["--help"], ["--version"], ["text", "--help"]]:
            for how in ["full", "closed"]:
                with self.subTest(args=args, stdout=how):
                    with open("/dev/full", "wb") as full:
                        done = subprocess.run(
                            [OPTIONS.program] + args, cwd=self.dir, stdin=subprocess.DEVNULL,
                            stdout=full if how == "full" else None, stderr=subprocess.PIPE,
                            preexec_fn=close_standard_output if how == "closed" else None,
                            timeout=60)
                    self.assertEqual((done.returncode, done.stderr),
                                     (1, b"jamofont: can't write to standard output\n"))
        self.assertEqual(self.listing(), set())


class Options(ProgramTest):
    """What the parser would take otherwise than meant."""

    def test_a_scale_is_decimal_whatever_its_leading_zeros(self):
        compact = ref.distinct_font(14)
        self.put("F.hfn", compact)
        for value, scale in [("08", 8), ("09", 9), ("010", 10), ("0032", 32), ("7", 7)]:
            with self.subTest(scale=value):
                self.assertRun(self.run_program("text", "F.hfn", "가", "-o", "t.png",
                                                "--scale", value), 0)
                self.assertImage("t.png", text_picture(ref.Font(compact), ["가"]), scale)

    def test_text_that_begins_with_a_dash_goes_after_two_dashes(self):
        compact = ref.distinct_font(15)
        self.put("F.hfn", compact)
        result = self.run_program("text", "F.hfn", "-o", "t.png", "--scale", "1", "--", "-가")
        self.assertRun(result, 0, err=warning("no glyph for U+002D '-'; drawn as an empty cell"))
        self.assertImage("t.png", text_picture(ref.Font(compact), ["-가"]), 1)

    def test_an_output_given_with_an_equals_sign_or_joined_is_that_name(self):
        compact = ref.distinct_font(16)
        self.put("F.hfn", compact)
        for args, name in [(["--output=a.fnt"], "a.fnt"), (["-ob.fnt"], "b.fnt"),
                           (["-o", "=c.fnt", "--format", "fnt"], "=c.fnt")]:
            with self.subTest(args=args):
                self.assertRun(self.run_program("export", "F.hfn", *args), 0)
                self.assertEqual(self.get(name), filled_font(compact))
        self.assertEqual(self.listing(), {"F.hfn", "a.fnt", "b.fnt", "=c.fnt"})


class Names(ProgramTest):
    """Names in messages, as a terminal may show them: control, format and
    invisible characters, and bytes that are not UTF-8, escaped."""

    def test_every_message_escapes_what_a_name_would_do_to_the_terminal(self):
        title = "no\x1b]0;TITLE\x07such\nfile"
        cases = [  # arguments, files made first, status, message
            (["sheet", title], {}, 1, "jamofont: no\\x1B]0;TITLE\\x07such\\x0Afile: "
             "can't open it: no such file\n"),
            (["text", "F\u202e.hfn", "가"], {}, 1,
             "jamofont: F\\u202E.hfn: can't open it: no such file\n"),
            (["sheet", "\udcff\udcfe.hfn"], {}, 1,  # bytes that are not UTF-8
             "jamofont: \\xFF\\xFE.hfn: can't open it: no such file\n"),
            (["sheet", "\u3164\u200b.hfn"], {}, 1,
             "jamofont: \\u3164\\u200B.hfn: can't open it: no such file\n"),
            (["sheet", "글꼴 \\ \u00e9.hfn"], {}, 1,
             "jamofont: 글꼴 \\ \u00e9.hfn: can't open it: no such file\n"),
            (["export", "F.hfn", "-o", "out\x1b[2J.bdf", "--family", "F"],
             {"out\x1b[2J.bdf/inside": b""}, 1, "jamofont: out\\x1B[2J.bdf is not a regular file\n"),
            (["export", "F.hfn", "-o", "out\x1b[2J.bdf"], {}, 2,
             "jamofont: the family out\\x1B[2J (out\\x1B[2J.bdf's stem; give one with --family): "
             "a family can't hold control characters or characters that change the text's "
             "direction\n" + usage_of(["export"])),
            # A C1 control, told from the lone byte of the same value.
            (["sheet", "F.hfn", "-o", "d\x9b/x.png"], {}, 1,
             "jamofont: can't write d\\u009B/x.png: the folder d\\u009B does not exist\n"),
            (["sheet", "F.hfn", "-o", "d\udc9b/x.png"], {}, 1,
             "jamofont: can't write d\\x9B/x.png: the folder d\\x9B does not exist\n"),
            (["export", "F\u2066.fnt", "-o", "x\u2069.hfn"], {"F\u2066.fnt": "marked"}, 1,
             "jamofont: F\\u2066.fnt: the set-leading cell of set 3 is not empty and would "
             "be lost in x\\u2069.hfn; --force drops them\n"),
            (["sheet", "F\r.fnt", "-o", "s.png"], {"F\r.fnt": "marked"}, 0,
             warning("F\\x0D.fnt: the set-leading cell of set 3 is not empty; it is never drawn")),
            (["export", "F.hfn", "-o", "x\u202e.png"], {}, 2,
             "jamofont: can't tell the format of x\\u202E.png by its extension; name it with "
             "--format (bdf, hex, hfn, fnt, txt, h, ttf or woff2)\n" + usage_of(["export"])),
            (["sheet", "F.hfn", "--bogus\x1b"], {}, 2,
             "jamofont: unknown option --bogus\\x1B\n" + usage_of(["sheet"])),
        ]
        compact = ref.distinct_font(17)
        marked = ref.with_leading_cells(compact, {3: b"\xff" * 32})
        for args, files, status, err in cases:
            with self.subTest(args=args):
                self.fresh_directory()
                self.put("F.hfn", compact)
                for name, data in files.items():
                    self.put(name, marked if data == "marked" else data)
                result = self.run_program(*args)
                self.assertEqual((result.status, result.err.decode("utf-8", "surrogateescape")),
                                 (status, err))
                self.assertEqual(self.get("F.hfn"), compact)


class PictureBounds(ProgramTest):
    """Pictures too large for the image writer or the memory, refused before
    anything is drawn."""

    def test_an_image_beyond_256_megapixels_is_refused_with_its_size(self):
        compact = ref.distinct_font(18)
        self.put("F.hfn", compact)
        syllables = lambda n: "한" * n
        cases = [  # text, scale, width and height refused (None: drawn)
            (syllables(10923), "32", (5592832, 768)),   # 4 Gi pixels: the int in stb wraps
            (syllables(10922), "32", (5592320, 768)),
            (syllables(43690), "32", (22369536, 768)),  # the longest argument Linux passes
            (syllables(43690), "7", (4893336, 168)),
            ("\n".join([syllables(400)] * 100), "32", (205056, 51456)),
            ("\n" * 40000, "32", (768, 20480768)),     # tall, not wide
            (syllables(43690), "1", None),              # 16.8 megapixels
        ]
        for text, scale, refused in cases:
            with self.subTest(characters=len(text), scale=scale):
                process = subprocess.Popen(
                    [OPTIONS.program, "text", "F.hfn", text, "-o", "t.png", "--scale", scale],
                    cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE)
                err = process.stderr.read()
                process.stdout.close()
                process.stderr.close()
                _, status, usage = os.wait4(process.pid, 0)
                process.returncode = os.waitstatus_to_exitcode(status)
                if refused:
                    self.assertEqual((process.returncode, err.decode()), (1, (
                        f"jamofont: the image would be {refused[0]} x {refused[1]} pixels, "
                        "more than the 268435456 pixels (256 megapixels) drawn at most; "
                        "try a smaller --scale\n")))
                    self.assertEqual(self.listing(), {"F.hfn"})
                    # Measured, not allocated: far less than the picture would take.
                    self.assertLess(usage.ru_maxrss, 200 * 1024, "kilobytes at most")
                else:
                    self.assertEqual((process.returncode, err), (0, b""))
                    os.unlink(self.path("t.png"))


class Sheets(ProgramTest):
    def test_a_sheet_image_shows_every_cell_and_marks_the_leading_ones(self):
        compact = ref.distinct_font(2)
        self.put("F.hfn", compact)
        self.put("F.fnt", filled_font(compact))
        for name, filled in [("F.hfn", False), ("F.fnt", True)]:
            for scale in [None, 1, 3]:
                with self.subTest(font=name, scale=scale):
                    args = ["sheet", name, "-o", "out.png"]
                    if scale:
                        args += ["--scale", str(scale)]
                    self.assertRun(self.run_program(*args), 0)
                    self.assertImage("out.png", sheet_picture(compact, filled),
                                     scale or DEFAULT_SCALE)
        self.assertEqual(self.listing(), {"F.hfn", "F.fnt", "out.png"})

    def test_the_terminal_sheet_wraps_between_cells_never_through_one(self):
        compact = ref.distinct_font(3)
        self.put("F.hfn", compact)
        self.put("F.fnt", filled_font(compact))
        # COLUMNS, the width drawn in (80 without it); 10 is narrower than one cell
        for env, columns in [({}, 80), ({"COLUMNS": "600"}, 600), ({"COLUMNS": "52"}, 52),
                             ({"COLUMNS": "10"}, 10), ({"COLUMNS": "wide"}, 80)]:
            for name, filled in [("F.hfn", False), ("F.fnt", True)]:
                with self.subTest(env=env, font=name):
                    result = self.run_program("sheet", name, env=env)
                    self.assertEqual((result.status, result.err), (0, b""))
                    text = result.out.decode("utf-8")
                    self.assertNotIn("\x1b", text, "no colour where output is not a terminal")
                    self.assertLessEqual(max(len(line) for line in text.splitlines()),
                                         max(columns, 16))
                    self.assertEqual(ref.picture_from_terminal(text),
                                     sheet_picture(compact, filled, columns))

    def test_colour_is_used_on_a_terminal_that_takes_it_and_when_asked(self):
        compact = ref.distinct_font(4)
        self.put("F.fnt", filled_font(compact))
        picture = sheet_picture(compact, True, 90)
        cases = [  # how it runs, whether colour is expected
            (["--color", "always"], {}, False, True),
            (["--color", "never"], {}, False, False),
            ([], {}, False, False),
            ([], {"TERM": "xterm"}, True, True),
            ([], {"TERM": "xterm", "NO_COLOR": "1"}, True, False),
            ([], {"TERM": "dumb"}, True, False),
            (["--color", "never"], {"TERM": "xterm"}, True, False),
        ]
        for options, env, on_terminal, colour in cases:
            with self.subTest(options=options, env=env, terminal=on_terminal):
                args = ["sheet", "F.fnt"] + options
                if on_terminal:
                    status, out, err = self.run_on_terminal(args, env, columns=90)
                else:
                    result = self.run_program(*args, env={"COLUMNS": "90", **env})
                    status, out, err = result.status, result.out, result.err
                self.assertEqual((status, err), (0, b""))
                text = out.decode("utf-8")
                self.assertEqual("\x1b[" in text, colour)
                self.assertEqual(ref.picture_from_terminal(text), picture)

    def test_a_closed_standard_output_is_a_failure(self):
        self.put("F.hfn", ref.distinct_font())
        read_end, write_end = os.pipe()
        os.close(read_end)
        done = subprocess.run([OPTIONS.program, "sheet", "F.hfn"], cwd=self.dir,
                              stdout=write_end, stderr=subprocess.PIPE, timeout=60)
        os.close(write_end)
        self.assertEqual((done.returncode, done.stderr),
                         (1, b"jamofont: can't write to standard output\n"))

    def run_on_terminal(self, args, env, columns):
        """Runs with standard output on a pseudo-terminal `columns` wide."""
        main, secondary = pty.openpty()
        fcntl.ioctl(secondary, termios.TIOCSWINSZ, struct.pack("HHHH", 50, columns, 0, 0))
        environment = {k: v for k, v in os.environ.items() if k not in ("COLUMNS", "NO_COLOR")}
        environment.update(env)
        environment["COLUMNS"] = "20"  # the window's own size comes first
        process = subprocess.Popen([OPTIONS.program] + args, cwd=self.dir, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=secondary,
                                   stderr=subprocess.PIPE)
        os.close(secondary)
        out = b""
        while True:
            try:
                piece = os.read(main, 65536)
            except OSError:  # the other end is closed
                break
            if not piece:
                break
            out += piece
        os.close(main)
        err = process.stderr.read()
        process.stderr.close()
        return process.wait(), out, err


class Texts(ProgramTest):
    def test_text_is_composed_by_the_rules_in_an_image_and_in_the_terminal(self):
        compact = ref.distinct_font(5)
        font = ref.Font(compact)
        self.put("F.hfn", compact)
        self.put("F.fnt", filled_font(compact))
        cases = [  # the text, the lines it draws (conjoining sequences as their syllable)
            ("한글 글꼴", ["한글 글꼴"]),
            ("가\n\n  각꿕", ["가", "", "  각꿕"]),
            ("\u1112\u1161\u11ab\u1100\u1173\u11af", ["한글"]),
            ("\u1100 \u1161 \u11a8", ["\u1100 \u1161 \u11a8"]),
            ("", [""]),
            ("괅뷁쵋퓶힣", ["괅뷁쵋퓶힣"]),
        ]
        for text, lines in cases:
            for name in ["F.hfn", "F.fnt"]:
                with self.subTest(text=text, font=name):
                    self.assertRun(self.run_program("text", name, text, "-o", "t.png",
                                                    "--scale", "2"), 0)
                    self.assertImage("t.png", text_picture(font, lines), 2)
                    result = self.run_program("text", name, text, env={"COLUMNS": "40"})
                    self.assertEqual((result.status, result.err), (0, b""))
                    self.assertEqual(ref.picture_from_terminal(result.out.decode("utf-8")),
                                     text_picture(font, lines, 40))

    def test_a_character_without_a_glyph_is_an_empty_cell_with_one_warning(self):
        compact = ref.distinct_font(6)
        self.put("F.hfn", compact)
        # What would hide, combine or turn the text around is named by number alone.
        text = "A가A€\tㄱ\u0301\u061c\U000e0041\u115f\u3164"
        result = self.run_program("text", "F.hfn", text, "-o", "t.png", "--scale", "1")
        self.assertRun(result, 0, err=(
            warning("no glyph for U+0041 'A'; drawn as an empty cell") +
            warning("no glyph for U+20AC '€'; drawn as an empty cell") +
            warning("no glyph for U+0009; drawn as an empty cell") +
            warning("no glyph for U+3131 'ㄱ'; drawn as an empty cell") +
            "".join(warning(f"no glyph for U+{code}; drawn as an empty cell")
                    for code in ["0301", "061C", "E0041", "115F", "3164"])))
        self.assertImage("t.png", text_picture(ref.Font(compact), [text]), 1)

    def test_bytes_that_are_not_utf8_are_named_in_a_warning(self):
        self.put("F.hfn", ref.distinct_font(7))
        text = b"\xff\xc3\x28".decode("utf-8", "surrogateescape")
        result = self.run_program("text", "F.hfn", text, "-o", "t.png")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.err, self.text(
            warning("invalid UTF-8 byte 0xFF; drawn as an empty cell") +
            warning("invalid UTF-8 byte 0xC3; drawn as an empty cell") +
            warning("no glyph for U+0028 '('; drawn as an empty cell")))


class Exports(ProgramTest):
    def test_bdf_and_hex_hold_the_syllables_the_jamo_and_the_space(self):
        compact = ref.distinct_font(8)
        expected = ref.Font(compact).exported()
        self.put("F.hfn", compact)
        self.put("F.fnt", filled_font(compact))
        cases = [  # output, options, the parser it takes
            ("out.bdf", [], "bdf"), ("out.hex", [], "hex"), ("OUT.BDF", [], "bdf"),
            ("out.txt", ["--format", "hex"], "hex"), ("out.hex", ["--format", ".BDF"], "bdf"),
        ]
        for font in ["F.hfn", "F.fnt"]:
            for output, options, kind in cases:
                with self.subTest(font=font, output=output, options=options):
                    self.assertRun(self.run_program("export", font, "-o", output, *options), 0)
                    text = self.get(output).decode("ascii")
                    if kind == "bdf":
                        glyphs, header = ref.parse_bdf(text)
                        self.assertEqual(header[0], "STARTFONT 2.1")
                        self.assertIn(f"CHARS {len(expected)}", header)
                        self.assertTrue(text.endswith("ENDFONT\n"))
                    else:
                        glyphs = ref.parse_hex(text)
                    self.assertEqual(len(glyphs), 11172 + 67 + 1)
                    self.assertGlyphs(glyphs, expected)
                    os.unlink(self.path(output))

    def test_the_arrangements_round_trip_and_equal_what_jamopad_writes(self):
        compact = ref.distinct_font(9)
        self.put("F.hfn", compact)
        self.assertRun(self.run_program("export", "F.hfn", "-o", "out.fnt"), 0)
        self.assertEqual(self.get("out.fnt"), filled_font(compact))
        if OPTIONS.jamopad:
            subprocess.run(OPTIONS.runner + [OPTIONS.jamopad, "F.hfn"], cwd=self.dir, check=True,
                           capture_output=True)
            self.assertEqual(self.get("out.fnt"), self.get("F.fnt"))
        for source, output, expected in [("out.fnt", "back.hfn", compact),
                                         ("back.hfn", "again.hfn", compact),
                                         ("out.fnt", "again.fnt", filled_font(compact)),
                                         ("out.fnt", "over.fnt", filled_font(compact))]:
            with self.subTest(source=source, output=output):
                self.put(output, b"old")
                self.assertRun(self.run_program("export", source, "-o", output), 0)
                self.assertEqual(self.get(output), expected)
        # In place, both ways: the font is read whole first, and stays a font.
        self.assertRun(self.run_program("export", "out.fnt", "-o", "out.fnt", "--format", "hfn"),
                       0)
        self.assertEqual(self.get("out.fnt"), compact)
        self.assertRun(self.run_program("export", "out.fnt", "-o", "out.fnt"), 0)
        self.assertEqual(self.get("out.fnt"), filled_font(compact))

    def test_leading_cells_that_are_not_empty_are_named_and_never_lost_unasked(self):
        compact = ref.distinct_font(10)
        marked = ref.with_leading_cells(compact, {0: b"\x01" * 32, 13: b"\x80" + bytes(31)})
        self.put("M.fnt", marked)
        self.put("one.fnt", ref.with_leading_cells(compact, {9: b"\xff" * 32}))
        never_drawn = warning("M.fnt: the set-leading cells of sets 0, 13 are not empty; "
                              "they are never drawn")
        for args in [["sheet", "M.fnt", "-o", "s.png"], ["text", "M.fnt", "가", "-o", "t.png"],
                     ["export", "M.fnt", "-o", "M.bdf"], ["export", "M.fnt", "-o", "M.hex"]]:
            with self.subTest(args=args):
                self.assertRun(self.run_program(*args), 0, err=never_drawn)
        self.assertImage("s.png", sheet_picture(compact, True), DEFAULT_SCALE)
        self.assertGlyphs(ref.parse_hex(self.get("M.hex").decode()), ref.Font(compact).exported())
        self.assertRun(self.run_program("sheet", "one.fnt", "-o", "s.png"), 0, err=warning(
            "one.fnt: the set-leading cell of set 9 is not empty; it is never drawn"))

        # A filled font keeps them; the compact arrangement would lose them.
        self.assertRun(self.run_program("export", "M.fnt", "-o", "kept.fnt"), 0, err=never_drawn)
        self.assertEqual(self.get("kept.fnt"), marked)
        self.put("old.hfn", b"old")
        self.assertRun(self.run_program("export", "M.fnt", "-o", "old.hfn"), 1, err=(
            "jamofont: M.fnt: the set-leading cells of sets 0, 13 are not empty and would be "
            "lost in old.hfn; --force drops them\n"))
        self.assertEqual(self.get("old.hfn"), b"old")
        self.assertRun(self.run_program("export", "M.fnt", "-o", "old.hfn", "--force"), 0,
                       err=warning("M.fnt: the set-leading cells of sets 0, 13 are not empty; "
                                   "dropped from old.hfn"))
        self.assertEqual(self.get("old.hfn"), compact)
        self.assertEqual(self.listing(), {"M.fnt", "one.fnt", "s.png", "t.png", "M.bdf", "M.hex",
                                          "kept.fnt", "old.hfn"})


def header_array(text):
    """The name and the bytes of the array a C header that export wrote defines."""
    name = re.search(r"^static const unsigned char (\w+)\[\w+\] PROGMEM = \{$", text, re.M)
    body = text[name.end():text.index("\n};\n")]
    body = re.sub(r"/\*.*?\*/", "", body)
    return name.group(1), bytes(int(b, 16) for b in re.findall(r"0x([0-9A-F]{2}),", body))


# A program that includes the header twice, checks its size constant, and
# writes the array to standard output.
HEADER_READER = """#include <stdio.h>
#include "NAME.h"
#include "NAME.h"
typedef char size_is_right[sizeof(NAME) == SIZE_MACRO && SIZE_MACRO == BYTES ? 1 : -1];
int main(void)
{
    size_is_right check = {0};
    (void)check;
    return fwrite(NAME, 1, sizeof NAME, stdout) == sizeof NAME ? 0 : 1;
}
"""
# A second unit that includes it and takes nothing from it.
HEADER_BYSTANDER = '#include "NAME.h"\nint bystander(void);\nint bystander(void) { return 0; }\n'


class CHeaders(ProgramTest):
    def test_the_header_holds_either_arrangement_named_after_the_file(self):
        compact = ref.distinct_font(11)
        self.put("F.hfn", compact)
        self.put("F.fnt", filled_font(compact))
        cases = [  # font, output, options, array name, arrangement
            ("F.hfn", "my_font.h", [], "my_font", "filled"),
            ("F.fnt", "my_font.h", [], "my_font", "filled"),
            ("F.hfn", "my-font v2.H", ["--arrangement", "compact"], "my_002D_font_0020_v2",
             "compact"),
            ("F.fnt", "8x4.h", ["--arrangement", "compact"], "font_8x4", "compact"),
            ("F.fnt", "sub/int.inc", ["--format", "h", "--arrangement", "filled"], "font_int",
             "filled"),
        ]
        os.mkdir(self.path("sub"))
        for font, output, options, name, arrangement in cases:
            with self.subTest(output=output, options=options):
                self.assertRun(self.run_program("export", font, "-o", output, *options), 0)
                text = self.get(output).decode("utf-8")
                expected = compact if arrangement == "compact" else filled_font(compact)
                self.assertEqual(header_array(text), (name, expected))
                base = os.path.basename(output)
                self.assertEqual(text.splitlines()[:3], [
                    f"/* {base}: an 8x4x4 Hangul bitmap font, from {font}.",
                    f" * Arrangement: {arrangement}, {len(expected)} bytes "
                    f"({len(expected) // 32} cells of 32).",
                    " * Made by: jamofont export " + " ".join(
                        shlex.quote(word) for word in [font, "-o", output] + options)])
                self.assertIn(f"\n#ifndef {name.upper()}_H\n#define {name.upper()}_H\n", text)
                self.assertIn(f"\n#define {name.upper()}_SIZE {len(expected)}u\n", text)
                self.assertTrue(text.endswith(f"\n#endif /* {name.upper()}_H */\n"))
        # On standard output the array is named after the font.
        result = self.run_program("export", "F.hfn", "-o", "-", "--format", "h")
        self.assertEqual(result.status, 0)
        self.assertEqual(header_array(result.out.decode()), ("font_F", filled_font(compact)))

    def test_a_compact_header_follows_the_rule_of_the_compact_arrangement(self):
        compact = ref.distinct_font(12)
        marked = ref.with_leading_cells(compact, {3: b"\x01" * 32})
        self.put("M.fnt", marked)
        never_drawn = warning("M.fnt: the set-leading cell of set 3 is not empty; "
                              "it is never drawn")
        self.assertRun(self.run_program("export", "M.fnt", "-o", "kept.h"), 0, err=never_drawn)
        self.assertEqual(header_array(self.get("kept.h").decode()), ("kept", marked))
        self.put("old.h", b"old")
        self.assertRun(self.run_program("export", "M.fnt", "-o", "old.h", "--arrangement",
                                        "compact"), 1, err=(
            "jamofont: M.fnt: the set-leading cell of set 3 is not empty and would be "
            "lost in old.h; --force drops them\n"))
        self.assertEqual(self.get("old.h"), b"old")
        self.assertRun(self.run_program("export", "M.fnt", "-o", "old.h", "--arrangement",
                                        "compact", "--force"), 0,
                       err=warning("M.fnt: the set-leading cell of set 3 is not empty; "
                                   "dropped from old.h"))
        self.assertEqual(header_array(self.get("old.h").decode()), ("old", compact))
        self.assertEqual(self.listing(), {"M.fnt", "kept.h", "old.h"})

    def test_arrangement_is_for_a_c_header(self):
        self.put("F.hfn", ref.distinct_font(13))
        for args, message in [
                (["-o", "F.bdf", "--arrangement", "compact"],
                 "--arrangement is for a C header (.h); F.bdf is a .bdf file"),
                (["-o", "F.fnt", "--arrangement", "filled"],
                 "--arrangement is for a C header (.h); F.fnt is a .fnt file"),
                (["-o", "F.h", "--arrangement", "round"],
                 "--arrangement: unknown arrangement round (compact or filled)")]:
            with self.subTest(args=args):
                self.assertRun(self.run_program("export", "F.hfn", *args), 2,
                               err=f"jamofont: {message}\n{usage_of(['export'])}")
        self.assertEqual(self.listing(), {"F.hfn"})

    def test_the_header_compiles_clean_as_c99_and_cxx11(self):
        compilers = [("gcc", "-std=c99", "c"), ("g++", "-std=c++11", "cpp")]
        if not all(shutil.which(compiler) for compiler, _, _ in compilers):
            self.skipTest("gcc and g++ are not installed")
        compact = ref.distinct_font(14)
        self.put("F.hfn", compact)
        for arrangement, expected in [("filled", filled_font(compact)), ("compact", compact)]:
            name = f"font_{arrangement}"
            self.assertRun(self.run_program("export", "F.hfn", "-o", f"{name}.h",
                                            "--arrangement", arrangement), 0)
            for compiler, standard, suffix in compilers:
                with self.subTest(arrangement=arrangement, compiler=compiler):
                    for unit, source in [("reader", HEADER_READER), ("bystander", HEADER_BYSTANDER)]:
                        source = (source.replace("SIZE_MACRO", f"{name.upper()}_SIZE")
                                  .replace("NAME", name).replace("BYTES", str(len(expected))))
                        self.put(f"{unit}.{suffix}", source.encode())
                    program = self.path(f"reader-{suffix}")
                    done = subprocess.run(
                        [compiler, standard, "-Wall", "-Wextra", "-pedantic", "-Werror",
                         f"reader.{suffix}", f"bystander.{suffix}", "-o", program],
                        cwd=self.dir, capture_output=True, text=True)
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    done = subprocess.run([program], capture_output=True)
                    self.assertEqual(done.returncode, 0)
                    self.assertEqual(done.stdout, expected)


# Every command that writes a file: its arguments before "-o".
WRITERS = [["sheet", "F.hfn"], ["text", "F.hfn", "한글"], ["export", "F.hfn"]]


def output_name(writer, stem="OUT"):
    return stem + (".bdf" if writer[0] == "export" else ".png")


class Refusals(ProgramTest):
    hosts = ("posix", "win32")

    def assertRefused(self, args, err, kept, **run):
        """Status 1, that one message, and the files as they were."""
        before = {name: self.get(name) for name in self.listing()
                  if os.path.isfile(self.path(name))}
        self.assertRun(self.run_program(*args, **run), 1, err=err)
        self.assertEqual(self.listing(), kept)
        for name, data in before.items():
            self.assertEqual(self.get(name), data, name)

    def test_a_missing_font_is_refused_and_nothing_is_written(self):
        for writer in WRITERS:
            with self.subTest(command=writer[0]):
                self.fresh_directory()
                out = output_name(writer)
                self.put(out, b"old output")
                self.assertRefused(writer + ["-o", out],
                                   "jamofont: F.hfn: can't open it: no such file\n", {out})

    def test_a_font_of_any_other_size_is_refused_with_its_size(self):
        for size in few([COMPACT_SIZE + 1, 0, 1, COMPACT_SIZE - 1, FILLED_SIZE - 1,
                         FILLED_SIZE + 1, 2 * COMPACT_SIZE], 1):
            for writer in WRITERS:
                with self.subTest(size=size, command=writer[0]):
                    self.fresh_directory()
                    out = output_name(writer)
                    self.put("F.hfn", b"\x55" * size)
                    self.put(out, b"old output")
                    self.assertRefused(
                        writer + ["-o", out],
                        f"jamofont: F.hfn: not a font of either arrangement: {size} bytes "
                        "(a font has 11008 or 11520)\n", {"F.hfn", out})

    def test_a_latin_font_is_refused_with_its_reason_and_nothing_is_written(self):
        self.put("F.hfn", ref.distinct_font())
        a = "0041:" + "18" * 16
        bdf = ("STARTFONT 2.1\nFONT -x-t-medium-r-normal--13-130-75-75-c-80-iso10646-1\n"
               "FONTBOUNDINGBOX 8 {h} 0 -3\nSTARTPROPERTIES 2\nFONT_ASCENT {a}\nFONT_DESCENT 3\n"
               "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nDWIDTH 8 0\n"
               "BBX 8 2 0 {y}\nBITMAP\nFF\nFF\nENDCHAR\nENDFONT\n")
        cases = [  # the Latin font, options, the reason
            ("a.hex", a + "\n", ["--include", "U+00E9"],
             "a.hex: it has no glyph for U+00E9, which --include asks for"),
            ("wide.hex", "0041:" + "0" * 96 + "\n", [],
             "wide.hex:1: U+0041 is 24 pixels wide; a glyph beside the cells is at most 16"),
            ("bad.hex", a + "\nnot hex\n", [], "bad.hex:2: not a CODE:HEX line"),
            ("many.hex", "".join(f"{c:04X}:{'0' * 32}\n" for c in range(0x100, 0x2041)),
             ["--include", "U+0100-2040"],
             "many.hex: it gives 8001 glyphs of those code points; at most 8000 go beside the "
             "cells"),
            ("13.bdf", bdf.format(h=13, a=10, y=0), [],
             "13.bdf: it is 13 pixels high; the glyphs beside the cells must be 16, as they are"),
            ("high.bdf", bdf.format(h=16, a=13, y=13), [],
             "high.bdf:9: U+0041 has ink outside its 16x16 place in the line"),
        ]
        for latin, text, options, reason in few(cases, 2):
            with self.subTest(latin=latin):
                self.put(latin, text.encode("ascii"))
                self.assertRefused(["export", "F.hfn", "-o", "F.ttf", "--latin", latin] + options,
                                   f"jamofont: {reason}\n", self.listing())
        # The ASCII it lacks is left out, and told.
        self.assertRun(self.run_program("export", "F.hfn", "-o", "F.ttf", "--latin", "a.hex"), 0,
                       err=warning("a.hex: 94 of U+0020-U+007E are not in it, and left out"))

    def test_a_target_that_is_a_directory_is_refused_and_kept(self):
        for writer in WRITERS:
            with self.subTest(command=writer[0]):
                self.fresh_directory()
                self.put("F.hfn", ref.distinct_font())
                out = output_name(writer)
                self.put(out + "/inside", b"kept")
                self.assertRefused(writer + ["-o", out],
                                   f"jamofont: {out} is not a regular file\n",
                                   {"F.hfn", out, out + "/inside"})

    def test_a_read_only_target_is_refused_and_kept(self):
        for writer in WRITERS:
            with self.subTest(command=writer[0]):
                self.fresh_directory()
                self.put("F.hfn", ref.distinct_font())
                out = output_name(writer)
                self.put(out, b"old output", mode=0o444)
                self.assertRefused(writer + ["-o", out], f"jamofont: {out} is read-only\n",
                                   {"F.hfn", out}, user="nobody")

    def test_a_directory_that_cannot_take_the_new_file_is_refused(self):
        if OPTIONS.host != "posix":
            self.skipTest("POSIX permissions")
        self.put("F.hfn", ref.distinct_font())
        self.put("locked/OUT.bdf", b"old output", mode=0o666)
        self.put("locked/OUT.png", b"old output", mode=0o666)
        os.chmod(self.path("locked"), 0o555)
        kept = {"F.hfn", "locked", "locked/OUT.bdf", "locked/OUT.png"}
        for writer in WRITERS:
            for out, why in [(output_name(writer, "locked/OUT"), None),
                             (output_name(writer, "locked/NEW"), None),
                             (output_name(writer, "missing/OUT"), "the folder missing")]:
                with self.subTest(command=writer[0], output=out):
                    message = f"can't create a temporary file beside {out}"
                    if why:
                        message = f"can't write {out}: {why} does not exist"
                    self.assertRefused(writer + ["-o", out], f"jamofont: {message}\n",
                                       kept, user="nobody")

    def test_a_failed_write_leaves_the_old_output_whole(self):
        if OPTIONS.host != "posix":
            self.skipTest("a file-size limit")
        for writer in WRITERS:
            with self.subTest(command=writer[0]):
                self.fresh_directory()
                self.put("F.hfn", ref.distinct_font())
                out = output_name(writer)
                self.put(out, b"old output")
                # Less than any output file.
                self.assertRefused(writer + ["-o", out], f"jamofont: can't write {out}\n",
                                   {"F.hfn", out}, file_size_limit=16)


class PosixFiles(ProgramTest):
    """What the shared safe replacement keeps, seen through jamofont."""

    def mode(self, name):
        return stat.S_IMODE(os.lstat(self.path(name)).st_mode)

    def test_a_replaced_output_keeps_its_mode_and_its_link(self):
        compact = ref.distinct_font(12)
        self.put("F.hfn", compact)
        self.put("real/OUT.fnt", b"old", mode=0o640)
        os.symlink("real/OUT.fnt", self.path("OUT.fnt"))
        self.assertRun(self.run_program("export", "F.hfn", "-o", "OUT.fnt"), 0)
        self.assertEqual(os.readlink(self.path("OUT.fnt")), "real/OUT.fnt")
        self.assertEqual(self.get("real/OUT.fnt"), filled_font(compact))
        self.assertEqual(self.mode("real/OUT.fnt"), 0o640)
        self.assertEqual(self.listing(), {"F.hfn", "OUT.fnt", "real", "real/OUT.fnt"})

    def test_a_link_into_a_locked_directory_names_the_file_it_reaches(self):
        self.put("F.hfn", ref.distinct_font())
        self.put("locked/OUT.png", b"old", mode=0o666)
        os.chmod(self.path("locked"), 0o555)
        os.symlink("locked/OUT.png", self.path("OUT.png"))
        self.assertRun(self.run_program("sheet", "F.hfn", "-o", "OUT.png", user="nobody"), 1,
                       err="jamofont: can't create a temporary file beside locked/OUT.png\n")
        self.assertEqual(self.get("locked/OUT.png"), b"old")


    def test_a_directory_that_cannot_be_flushed_is_told_of_with_the_file_in_place(self):
        compact = ref.distinct_font(13)
        self.put("F.hfn", compact)
        os.makedirs(self.path("blind"))
        os.chmod(self.path("blind"), 0o333)  # may be written, not read
        self.assertRun(self.run_program("export", "F.hfn", "-o", "blind/OUT.fnt", user="nobody"),
                       1, err="jamofont: the new file blind/OUT.fnt is in place but may not be "
                       "on disk yet\n")
        os.chmod(self.path("blind"), 0o755)
        self.assertEqual(self.get("blind/OUT.fnt"), filled_font(compact))
        self.assertEqual(self.listing(), {"F.hfn", "blind", "blind/OUT.fnt"})


class Consumers(ProgramTest):
    """The exports of the sample font, read by the programs they are for."""

    @classmethod
    def setUpClass(cls):
        cls.exports = tempfile.mkdtemp(prefix="jamofont-exports-")
        if OPTIONS.host not in cls.hosts:
            return
        for name in ["unijamo.bdf", "unijamo.hex"]:
            subprocess.run([OPTIONS.program, "export", SAMPLE, "-o", name], cwd=cls.exports,
                           check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.exports)

    def consume(self, tool, *args, stdin=None):
        if tool in OPTIONS.without:
            self.skipTest(f"{tool} is not installed")
        with open(os.path.join(self.exports, stdin), "rb") if stdin else open(os.devnull) as f:
            return subprocess.run([tool] + list(args), cwd=self.dir, stdin=f,
                                  capture_output=True, timeout=300)

    def source(self, name):
        return os.path.join(self.exports, name)

    def test_bdftopcf_takes_the_bdf_without_a_word(self):
        done = self.consume("bdftopcf", "-o", "u.pcf", self.source("unijamo.bdf"))
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""))
        self.assertGreater(os.path.getsize(self.path("u.pcf")), 0)

    def test_fonttosfnt_takes_the_bdf_without_a_word(self):
        done = self.consume("fonttosfnt", "-o", "u.otb", self.source("unijamo.bdf"))
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""))
        self.assertGreater(os.path.getsize(self.path("u.otb")), 0)

    def test_fontforge_opens_the_bdf_with_every_glyph(self):
        script = self.path("count.py")
        with open(script, "w") as f:
            f.write("import sys, fontforge\n"
                    "font = fontforge.open(sys.argv[1])\n"
                    "codes = sorted(g.unicode for g in font.glyphs())\n"
                    "print(len(codes), codes[0], codes[-1], font.bitmapSizes)\n")
        done = self.consume("fontforge", "-lang=py", "-script", script, self.source("unijamo.bdf"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, b"11240 32 55203 (16,)\n")

    def test_each_consumer_shows_the_family_as_named(self):
        # By the file's stem, or by --family: spaces, Hangul and a hyphen,
        # which the X name can't hold and has as a space.
        cases = [(["-o", "gulim 16.bdf"], "gulim 16", "gulim 16"),
                 (["-o", "g.bdf", "--family", "한글 글꼴 Bold"], "한글 글꼴 Bold", "한글 글꼴 Bold"),
                 (["-o", "my-font.bdf"], "my-font", "my font")]
        script = self.path("family.py")
        with open(script, "w") as f:
            f.write("import sys, fontforge\n"
                    "print(fontforge.open(sys.argv[1]).familyname)\n")
        for args, family, xlfd in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("export", SAMPLE, *args), 0)
                bdf = self.path(args[1])
                with open(bdf, encoding="utf-8") as f:
                    header = f.read(1024).splitlines()
                self.assertEqual(header[1], f"FONT -jamofont-{xlfd}-Medium-R-Normal--16-160-75-75-"
                                            "C-160-ISO10646-1")
                self.assertIn(f'FAMILY_NAME "{family}"', header)
                done = self.consume("bdftopcf", "-o", "f.pcf", bdf)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                done = self.consume("fc-scan", "--format", "%{family}", "f.pcf")
                self.assertEqual((done.returncode, done.stdout.decode("utf-8")), (0, family))
                done = self.consume("fontforge", "-lang=py", "-script", script, bdf)
                self.assertEqual((done.returncode, done.stdout.decode("utf-8")),
                                 (0, family + "\n"), done.stderr)

    def test_hex2bdf_takes_the_hex_and_draws_the_same_glyphs(self):
        done = self.consume("hex2bdf", stdin="unijamo.hex")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        glyphs, _ = ref.parse_bdf(done.stdout.decode("ascii"))
        with open(SAMPLE, "rb") as f:
            self.assertGlyphs(glyphs, ref.Font(f.read()).exported())


class Digests(ProgramTest):
    """The sample font's exports and pictures, and the imports of real fonts,
    byte for byte the same on every host."""
    hosts = ("posix", "win32")
    OUTPUTS = [  # name, arguments
        ("unijamo.bdf", ["export", "unijamo.hfn", "-o", "unijamo.bdf"]),
        ("unijamo.hex", ["export", "unijamo.hfn", "-o", "unijamo.hex"]),
        ("unijamo.fnt", ["export", "unijamo.hfn", "-o", "unijamo.fnt"]),
        ("sheet-compact.png", ["sheet", "unijamo.hfn", "-o", "sheet-compact.png"]),
        ("sheet-filled.png", ["sheet", "unijamo.fnt", "-o", "sheet-filled.png", "--scale", "1"]),
        ("text.png", ["text", "unijamo.hfn", "한글 글꼴\n가나다", "-o", "text.png"]),
        ("unijamo.txt", ["export", "unijamo.hfn", "-o", "unijamo.txt"]),
        ("unijamo.h", ["export", "unijamo.hfn", "-o", "unijamo.h"]),
        ("unijamo.ttf", ["export", "unijamo.hfn", "-o", "unijamo.ttf"]),
        ("unijamo.woff2", ["export", "unijamo.hfn", "-o", "unijamo.woff2"]),
        ("latin.ttf", ["export", "unijamo.hfn", "-o", "latin.ttf", "--latin", "unifont.hex"]),
        # Imports: Unifont taken apart (the sample itself), a KS X 1001 BDF font, and a sheet.
        ("unifont.hfn", ["import", "unifont.hex", "-o", "unifont.hfn"]),
        ("gulim16.hfn", ["import", "gulim16.bdf", "-o", "gulim16.hfn"]),
        ("sheet.fnt", ["import", "sheet-filled.png", "-o", "sheet.fnt"]),
    ]

    def test_the_outputs_of_the_sample_font_have_the_recorded_digests(self):
        shutil.copy(SAMPLE, self.path("unijamo.hfn"))
        # The sources of the imports, made here by the tools font users have.
        shutil.copy(UNIFONT, self.path("unifont.hex"))
        with open(self.path("gulim16.bdf"), "wb") as bdf:
            subprocess.run(["pcf2bdf", GULIM16], stdout=bdf, check=True)
        digests = {}
        for name, args in self.OUTPUTS:
            result = self.run_program(*args)
            self.assertEqual((result.status, result.err), (0, b""), result)  # imports report
            digests[name] = hashlib.sha256(self.get(name)).hexdigest()
        if OPTIONS.write_digests:
            with open(DIGESTS, "w") as f:
                f.write("# SHA-256 of jamofont's outputs for samples/unijamo.hfn, and of its\n"
                        "# imports of Debian's Unifont and gulim16, the same on every host.\n"
                        "# Made by: python3 tests/jamofont_test.py --program\n"
                        "# build/release/jamofont --write-digests Digests\n")
                for name, _ in self.OUTPUTS:
                    f.write(f"{digests[name]}  {name}\n")
        with open(DIGESTS) as f:
            recorded = dict(reversed(line.split()) for line in f if not line.startswith("#"))
        self.assertEqual(digests, recorded, "if the sample font or the outputs changed on "
                         "purpose, remake them with --write-digests (see " + DIGESTS + ")")


class Win32Names(ProgramTest):
    hosts = ("win32",)

    def test_hangul_names_and_text_come_through_the_wide_command_line(self):
        compact = ref.distinct_font(11)
        self.put("글꼴.hfn", compact)
        self.assertRun(self.run_program("text", "글꼴.hfn", "한글", "-o", "그림.png",
                                        "--scale", "1"), 0)
        self.assertImage("그림.png", text_picture(ref.Font(compact), ["한글"]), 1)
        self.assertRun(self.run_program("export", "글꼴.hfn", "-o", "글꼴.fnt"), 0)
        self.assertEqual(self.get("글꼴.fnt"), filled_font(compact))
        self.assertRun(self.run_program("sheet", "없는.hfn"), 1, err="jamofont: 없는.hfn: can't open it: no such file\n")
        self.assertRun(self.run_program("sheet", "없는\u202e.hfn"), 1,
                       err="jamofont: 없는\\u202E.hfn: can't open it: no such file\n")

    def test_an_argument_that_is_not_unicode_is_a_usage_error(self):
        if not OPTIONS.launcher:
            self.skipTest("no launcher")
        self.put("F.hfn", ref.distinct_font())
        for args in [["text", "F.hfn", "a\\ud800b", "-o", "t.png"],
                     ["sheet", "F.hfn", "-o", "\\udc00.png"]]:
            with self.subTest(args=args):
                self.assertRun(self.run_program(*args, wide=True), 2, err=(
                    "jamofont: an argument is not valid Unicode (an unpaired surrogate)\n" +
                    usage_of(args)))
                self.assertEqual(self.listing(), {"F.hfn"})

    def test_the_program_needs_no_dll_beyond_the_systems(self):
        dump = subprocess.run(["i686-w64-mingw32-objdump", "-p", OPTIONS.program],
                              capture_output=True, text=True, check=True).stdout
        needed = [line.split(":")[1].strip() for line in dump.splitlines() if "DLL Name:" in line]
        self.assertEqual(sorted(needed), ["KERNEL32.dll", "msvcrt.dll"])

    def test_a_slash_starts_a_path_not_an_option(self):
        self.put("F.hfn", ref.distinct_font())
        result = self.run_program("sheet", "F.hfn", "/o", "x.png")
        self.assertEqual(result.status, 2)
        self.assertTrue(result.err.startswith(self.text(
            "jamofont: the following arguments were not expected:")))

TEMPORARY_NAME = r"\.jamopad-[0-9]+-[0-9]{20}\.tmp"

# Fails the first COLLISIONS exclusive creations of a temporary file with
# EEXIST, as if another run or a stale file had the name, and writes every
# name tried to NAMES_LOG.
COLLIDING_OPEN = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int collide(const char *path, int flags)
{
    static int count;
    if (!(flags & O_EXCL) || !strstr(path, ".jamopad-")) return 0;
    FILE *log = fopen(getenv("NAMES_LOG"), "a");
    if (log) { fprintf(log, "%s\n", path); fclose(log); }
    return count++ < atoi(getenv("COLLISIONS"));
}

int open(const char *path, int flags, ...)
{
    va_list list; va_start(list, flags); int mode = va_arg(list, int); va_end(list);
    if (collide(path, flags)) { errno = EEXIST; return -1; }
    int (*real)(const char *, int, ...) = dlsym(RTLD_NEXT, "open");
    return real(path, flags, mode);
}
int open64(const char *path, int flags, ...)
{
    va_list list; va_start(list, flags); int mode = va_arg(list, int); va_end(list);
    if (collide(path, flags)) { errno = EEXIST; return -1; }
    int (*real)(const char *, int, ...) = dlsym(RTLD_NEXT, "open64");
    return real(path, flags, mode);
}
"""


# LeakSanitizer can't run under ptrace; a sanitized build's leaks are
# checked by the runs without strace.
UNDER_STRACE = dict(os.environ,
                    ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))


def strace_or_skip(test):
    if not shutil.which("strace"):
        test.skipTest("strace is not installed")


class StandardOutputBytes(ProgramTest):
    """-o - writes to standard output the very bytes a file would hold."""
    hosts = ("posix", "win32")

    def test_dash_writes_the_result_to_standard_output_as_a_file_would_hold_it(self):
        compact = ref.distinct_font(20)
        self.put("F.hfn", compact)
        # A BDF is named after its file unless told: here, the same.
        cases = [(["export", "F.hfn"], ["--format", "bdf", "--family", "F"], "F.bdf"),
                 (["export", "F.hfn"], ["--format", "hex"], "F.hex"),
                 (["export", "F.hfn"], ["--format", "fnt"], "F.fnt"),
                 (["export", "F.hfn"], ["--format", "hfn"], "G.hfn"),
                 (["sheet", "F.hfn"], ["--scale", "1"], "s.png"),
                 (["text", "F.hfn", "한글"], [], "t.png")]
        for head, tail, name in cases:
            with self.subTest(args=head + tail):
                self.assertRun(self.run_program(*head, "-o", name, *tail), 0)
                result = self.run_program(*head, "-o", "-", *tail)
                self.assertEqual((result.status, result.err), (0, b""))
                self.assertEqual(result.out, self.get(name))
                os.unlink(self.path(name))
                self.assertEqual(self.listing(), {"F.hfn"})


class StandardOutput(ProgramTest):
    """-o - writes the bytes to standard output; a link to an open
    descriptor is refused, and what it leads to is never replaced."""

    def test_dash_into_a_pipe_feeds_the_program_that_reads_it(self):
        if "bdftopcf" in OPTIONS.without:
            self.skipTest("bdftopcf is not installed")
        self.put("F.hfn", ref.distinct_font(21))
        done = subprocess.run(f"'{OPTIONS.program}' export F.hfn -o - --format bdf | "
                              "bdftopcf -o F.pcf", shell=True, cwd=self.dir, capture_output=True)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""))
        self.assertGreater(os.path.getsize(self.path("F.pcf")), 0)

    def test_an_image_or_a_font_is_not_sent_to_a_terminal_but_text_is(self):
        self.put("F.hfn", ref.distinct_font(22))
        for args, refused in [(["sheet", "F.hfn", "-o", "-"], True),
                              (["export", "F.hfn", "-o", "-", "--format", "fnt"], True),
                              (["export", "F.hfn", "-o", "-", "--format", "hex"], False)]:
            with self.subTest(args=args):
                status, out, err = Sheets.run_on_terminal(self, args, {}, columns=80)
                if refused:
                    self.assertEqual((status, out, err), (1, b"", (
                        b"jamofont: standard output is a terminal; with -o - send it to a "
                        b"file or a pipe\n")))
                else:
                    self.assertEqual((status, err), (0, b""))
                    self.assertTrue(out.startswith(b"0020:"))
        self.assertEqual(self.listing(), {"F.hfn"})

    def run_shell(self, command):
        done = subprocess.run(command, shell=True, cwd=self.dir, capture_output=True,
                              env=dict(os.environ, J=OPTIONS.program), timeout=60)
        return Result(done.returncode, done.stdout, done.stderr)

    def test_a_descriptor_link_is_refused_and_the_file_behind_it_kept(self):
        self.put("F.hfn", ref.distinct_font(23))
        os.symlink("/dev/stdout", self.path("out.hex"))
        os.symlink("/proc/self/fd/1", self.path("fd.hex"))
        kept = {"F.hfn", "out.hex", "fd.hex", "log.txt"}
        for output, redirect in [("/dev/stdout", ">> log.txt"), ("/dev/stderr", "2>> log.txt"),
                                 ("/dev/fd/1", ">> log.txt"), ("/proc/self/fd/1", ">> log.txt"),
                                 ("out.hex", ">> log.txt"), ("fd.hex", ">> log.txt"),
                                 ("/dev/stdout", "| cat >> log.txt"),
                                 ("/dev/fd/3", "3>> log.txt")]:
            with self.subTest(output=output, redirect=redirect):
                self.put("log.txt", b"LOG\n")
                result = self.run_shell(
                    f'{{ "$J" export F.hfn -o {output} --format hex; echo $? > status; }} '
                    f'{redirect}')
                with open(self.path("status")) as f:
                    result.status = int(f.read())
                os.unlink(self.path("status"))
                message = (f"jamofont: {output} leads to an open file descriptor, not to a "
                           "file; -o - writes to standard output\n").encode()
                self.assertEqual(result.status, 1)
                self.assertIn(message, result.err + self.get("log.txt"))
                self.assertTrue(self.get("log.txt").startswith(b"LOG\n"))
                self.assertEqual(self.listing(), kept)

    def test_a_stream_into_the_font_itself_is_refused_and_writes_nothing_there(self):
        font = ref.distinct_font(47)
        self.put("mine.hfn", font)
        # Inked set-leading cells, whose warning would go to standard error.
        inked = ref.with_leading_cells(font, {0: b"\xff" * 32})
        self.put("inked.fnt", inked)
        into_output = (b"jamofont: standard output is mine.hfn itself; write the result to "
                       b"another file\n")
        cases = [(redirect, args, into_output)
                 for redirect in [">> mine.hfn", "1<> mine.hfn"]
                 for args in ["export mine.hfn -o - --format hex", "sheet mine.hfn -o -",
                              "export mine.hfn -o mine.bdf --format bdf"]]
        # Standard error is the font: not a word goes there, nor anywhere else.
        cases += [(f"2>> {name}", f"export {name} -o out.bdf --format bdf", b"")
                  for name in ["mine.hfn", "inked.fnt"]]
        # In place too, where a font may replace itself.
        cases += [("2>> inked.fnt", "export inked.fnt -o inked.fnt --format hfn --force", b""),
                  ("2<> mine.hfn", "sheet mine.hfn -o out.png", b"")]
        for redirect, args, err in cases:
            with self.subTest(redirect=redirect, args=args):
                result = self.run_shell(f'"$J" {args} {redirect}')
                self.assertEqual((result.status, result.err), (1, err))
                self.assertEqual(self.get("mine.hfn"), font)
                self.assertEqual(self.get("inked.fnt"), inked)
                self.assertEqual(self.listing(), {"mine.hfn", "inked.fnt"})

    def test_a_deleted_file_behind_standard_output_gets_no_namesake(self):
        self.put("F.hfn", ref.distinct_font(24))
        result = self.run_shell('exec > gone.hex; rm gone.hex; '
                                '"$J" export F.hfn -o /dev/stdout --format hex')
        self.assertEqual(result.status, 1)
        self.assertEqual(self.listing(), {"F.hfn"})


class TheFontItself(ProgramTest):
    """A result never takes the place of the font it is made from."""
    hosts = ("posix", "win32")

    def test_an_output_that_is_the_font_by_any_name_is_refused_before_anything_is_written(self):
        # No extension, so that no name is refused as a slip before it is looked at.
        font = ref.distinct_font(25)
        self.put("mine", font)
        names = ["mine", "./mine", os.path.join(self.dir, "mine")]
        kept = {"mine"}
        if OPTIONS.host == "posix":
            os.symlink("mine", self.path("link.png"))
            os.link(self.path("mine"), self.path("hard"))
            names += ["link.png", "hard"]
            kept |= {"link.png", "hard"}
        else:
            names += ["MINE", ".\\Mine"]
        for writer in [["sheet", "mine"], ["text", "mine", "한"],
                       ["export", "mine", "--format", "bdf"]]:
            for name in few(names, 5):
                with self.subTest(command=writer[0], output=name):
                    self.assertRun(self.run_program(*writer, "-o", name), 1, err=(
                        f"jamofont: {name} is mine itself; write the result to another "
                        "file\n"))
                    self.assertEqual(self.get("mine"), font)
                    self.assertEqual(self.listing(), kept)

    def test_a_copy_of_the_font_is_another_file(self):
        font = ref.distinct_font(26)
        self.put("mine.hfn", font)
        self.put("copy.hfn", font)
        self.assertRun(self.run_program("export", "mine.hfn", "-o", "copy.hfn"), 0)
        self.assertEqual(self.get("copy.hfn"), font)


class Interrupts(ProgramTest):
    """An interrupt during the write removes the temporary file and ends the
    run by that signal.  strace delivers it at a chosen call, so the moment
    is the same in every run."""

    def interrupted(self, args, call, signal_number, ignored=False):
        def ignore():
            if ignored:
                signal.signal(signal_number, signal.SIG_IGN)
        done = subprocess.run(["strace", "-qq", "-o", os.devnull, "-e",
                               f"inject={call}:signal={signal_number}:when=1",
                               OPTIONS.program] + args, cwd=self.dir, capture_output=True,
                              stdin=subprocess.DEVNULL, preexec_fn=ignore, timeout=120,
                              env=UNDER_STRACE)
        return Result(done.returncode, done.stdout, done.stderr)

    def test_an_interrupt_removes_the_temporary_file_and_ends_the_run_by_its_signal(self):
        strace_or_skip(self)
        compact = ref.distinct_font(27)
        self.put("F.hfn", compact)
        for number in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]:
            for writer in WRITERS:
                # While the data is written, and while it is flushed to disk.
                for call in ["writev", "fsync"]:
                    with self.subTest(signal=number.name, command=writer[0], call=call):
                        old = output_name(writer, "OLD")
                        self.put(old, b"old")
                        result = self.interrupted(writer + ["-o", old], call, number)
                        self.assertEqual((result.status, result.err), (-number, b""))
                        self.assertEqual(self.get(old), b"old")
                        self.assertEqual(self.listing(), {"F.hfn", old})
                        os.unlink(self.path(old))

    def test_an_interrupt_as_the_file_moves_leaves_the_new_file_alone(self):
        strace_or_skip(self)
        compact = ref.distinct_font(28)
        self.put("F.hfn", compact)
        self.put("F.fnt", b"old")
        result = self.interrupted(["export", "F.hfn", "-o", "F.fnt"], "rename", signal.SIGTERM)
        self.assertEqual((result.status, result.err), (-signal.SIGTERM, b""))
        self.assertEqual(self.get("F.fnt"), filled_font(compact))
        self.assertEqual(self.listing(), {"F.hfn", "F.fnt"})

    def test_an_interrupt_ignored_from_the_start_stays_ignored(self):
        strace_or_skip(self)
        compact = ref.distinct_font(29)
        self.put("F.hfn", compact)
        result = self.interrupted(["export", "F.hfn", "-o", "F.fnt"], "fsync", signal.SIGINT,
                                  ignored=True)
        self.assertEqual((result.status, result.err), (0, b""))
        self.assertEqual(self.get("F.fnt"), filled_font(compact))


class TemporaryNames(ProgramTest):
    def traced_names(self, args):
        done = subprocess.run(["strace", "-qq", "-e", "trace=openat", "-o", self.path("trace"),
                               OPTIONS.program] + args, cwd=self.dir, capture_output=True,
                              timeout=120, env=UNDER_STRACE)
        with open(self.path("trace")) as f:
            names = re.findall(r'"(?:[^"]*/)?(\.jamopad-[^"]*)", [^)]*O_EXCL', f.read())
        os.unlink(self.path("trace"))
        return done.returncode, names

    def test_every_run_draws_a_name_of_its_own(self):
        strace_or_skip(self)
        self.put("F.hfn", ref.distinct_font(30))
        names = []
        for _ in range(5):
            status, tried = self.traced_names(["export", "F.hfn", "-o", "F.bdf"])
            self.assertEqual((status, len(tried)), (0, 1))
            self.assertRegex(tried[0], TEMPORARY_NAME + r"\Z")
            names += tried
        self.assertEqual(len(set(names)), 5)
        self.assertEqual(self.listing(), {"F.hfn", "F.bdf"})

    def test_stale_files_of_a_run_with_the_same_process_id_are_no_obstacle(self):
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("a process ID of one's choice needs the superuser's unshare")
        compact = ref.distinct_font(31)
        self.put("F.hfn", compact)
        # In a new PID namespace the program is process 1, as a killed run was.
        stale = {f".jamopad-1-{n}.tmp" for n in range(100)}
        for name in stale:
            self.put(name, b"left by a killed run", mode=0o600)
        done = subprocess.run(["unshare", "--pid", "--fork", OPTIONS.program, "export", "F.hfn",
                               "-o", "F.fnt"], cwd=self.dir, capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.get("F.fnt"), filled_font(compact))
        self.assertEqual(self.listing(), stale | {"F.hfn", "F.fnt"})

    def colliding_run(self, collisions):
        compiler = shutil.which("cc") or shutil.which("gcc")
        if not compiler:
            self.skipTest("no C compiler for the library that fakes collisions")
        library = os.path.join(os.path.dirname(self.dir), f"collide-{os.getpid()}.so")
        if not os.path.exists(library):
            done = subprocess.run([compiler, "-shared", "-fPIC", "-o", library, "-x", "c", "-",
                                   "-ldl"], input=COLLIDING_OPEN.encode(), capture_output=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.addCleanup(os.unlink, library)
        log = os.path.join(os.path.dirname(self.dir), f"names-{os.getpid()}.log")
        if os.path.exists(log):
            os.unlink(log)
        preload = [library] + os.environ.get("LD_PRELOAD", "").split()
        result = self.run_program("export", "F.hfn", "-o", "F.fnt", env={
            "LD_PRELOAD": " ".join(preload), "COLLISIONS": str(collisions), "NAMES_LOG": log,
            "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")})
        with open(log) as f:
            names = f.read().split()
        os.unlink(log)
        return result, names

    def test_a_collision_is_tried_again_under_another_name(self):
        compact = ref.distinct_font(32)
        self.put("F.hfn", compact)
        result, names = self.colliding_run(3)
        self.assertRun(result, 0)
        self.assertEqual(len(set(names)), 4, names)
        self.assertEqual(self.get("F.fnt"), filled_font(compact))
        self.assertEqual(self.listing(), {"F.hfn", "F.fnt"})
        # Past a few collisions, something other than chance is at work.
        self.put("F.fnt", b"old")
        result, names = self.colliding_run(1000)
        self.assertRun(result, 1, err="jamofont: can't create a temporary file beside F.fnt\n")
        self.assertEqual(len(set(names)), 16)
        self.assertEqual(self.get("F.fnt"), b"old")


class LeftBehind(ProgramTest):
    """Where the temporary file can't be removed (a directory one may add to
    but not remove from: chattr +a), the message names it.  Under Wine the
    delete says it succeeded: the file was to go as it closed."""
    hosts = ("posix", "win32")

    def setUp(self):
        super().setUp()
        self.mounted = False
        os.makedirs(self.path("append"))
        if not shutil.which("chattr"):
            self.skipTest("chattr is not installed")
        if not self.append_only(True) and not self.mount_ext4():
            self.skipTest("no append-only directory here (chattr +a needs the superuser and "
                          "a file system such as ext4, or a loop-mounted one)")
        self.append_only(False)

    def append_only(self, on):
        return subprocess.run(["chattr", "+a" if on else "-a", self.path("append")],
                              capture_output=True).returncode == 0

    def mount_ext4(self):
        """Where the test directory's file system has no such attribute, a
        small ext4 image mounted on the directory, as the superuser."""
        if os.geteuid() != 0 or not shutil.which("mkfs.ext4") or not shutil.which("mount"):
            return False
        image = os.path.join(self.dir, "..", os.path.basename(self.dir) + ".ext4")
        image = os.path.normpath(image)
        with open(image, "wb") as f:
            f.truncate(8 << 20)
        self.addCleanup(os.unlink, image)
        made = subprocess.run(["mkfs.ext4", "-q", "-F", image], capture_output=True)
        if made.returncode != 0 or subprocess.run(
                ["mount", "-o", "loop", image, self.path("append")],
                capture_output=True).returncode != 0:
            return False
        self.mounted = True
        shutil.rmtree(self.path("append/lost+found"), ignore_errors=True)
        os.chmod(self.path("append"), 0o777)
        return self.append_only(True)

    def tearDown(self):
        if getattr(self, "mounted", False) or os.path.isdir(self.path("append")):
            self.append_only(False)
        if getattr(self, "mounted", False):
            subprocess.run(["umount", self.path("append")], capture_output=True)
        super().tearDown()

    def test_the_temporary_file_left_in_an_append_only_directory_is_named(self):
        self.put("F.hfn", ref.distinct_font(33))
        self.put("append/OLD.bdf", b"old")
        subprocess.run(["chattr", "+a", self.path("append")], check=True)
        for output in ["append/OLD.bdf", "append/NEW.bdf"]:
            with self.subTest(output=output):
                before = self.listing()
                result = self.run_program("export", "F.hfn", "-o", output)
                self.assertEqual(result.status, 1)
                left = sorted(self.listing() - before)
                self.assertEqual(len(left), 1, left)
                self.assertRegex(left[0], r"\Aappend/" + TEMPORARY_NAME + r"\Z")
                self.assertEqual(result.err, self.text(
                    f"jamofont: can't replace {output}; the temporary file {left[0]} is left "
                    "behind and could not be removed\n"))
                self.assertEqual(self.get("append/OLD.bdf"), b"old")


class Reasons(ProgramTest):
    """A refusal says why, where the reason is one the user can act on."""

    def test_a_font_or_an_output_that_cannot_be_reached_is_refused_with_the_reason(self):
        self.put("F.hfn", ref.distinct_font(34))
        self.put("file", b"a file")
        os.makedirs(self.path("folder.hfn"))
        os.symlink("loop.hfn", self.path("loop.hfn"))
        os.symlink("loop.png", self.path("loop.png"))
        long_name = "n" * 300
        os.mkfifo(self.path("fifo.hfn"))
        kept = {"F.hfn", "file", "folder.hfn", "loop.hfn", "loop.png", "fifo.hfn"}
        cases = [
            (["sheet", "folder.hfn"], "folder.hfn: is a directory, not a font"),
            (["export", "folder.hfn", "-o", "x.bdf"], "folder.hfn: is a directory, not a font"),
            (["sheet", "nofont.hfn"], "nofont.hfn: can't open it: no such file"),
            (["import", "nodir/a.bdf", "-o", "x.hfn"], "nodir/a.bdf: can't open it: no such file"),
            (["sheet", "fifo.hfn"], "fifo.hfn: is not a regular file"),
            (["import", "fifo.hfn", "-o", "x.hfn"], "fifo.hfn: is not a regular file"),
            (["sheet", "/dev/null"], "/dev/null: is not a regular file"),
            (["text", "loop.hfn", "가"],
             "loop.hfn: can't open it: too many levels of symbolic links"),
            (["sheet", long_name + ".hfn"],
             long_name + ".hfn: can't open it: the name is too long"),
            (["sheet", "file/F.hfn"],
             "file/F.hfn: can't open it: a part of its path is not a folder"),
            (["sheet", "F.hfn", "-o", "missing/deeper/x.png"],
             "can't write missing/deeper/x.png: the folder missing/deeper does not exist"),
            (["sheet", "F.hfn", "-o", "loop.png"],
             "can't write loop.png: too many levels of symbolic links"),
            (["sheet", "F.hfn", "-o", long_name + ".png"],
             f"can't write {long_name}.png: the name is too long"),
            (["export", "F.hfn", "-o", "file/x.bdf"],
             "can't write file/x.bdf: a part of its path is not a folder"),
        ]
        for args, message in cases:
            with self.subTest(args=[a[:20] for a in args]):
                self.assertRun(self.run_program(*args), 1, err=f"jamofont: {message}\n")
                self.assertEqual(self.listing(), kept)

    def test_a_font_that_may_not_be_read_is_refused_as_such(self):
        if os.geteuid() != 0:
            self.skipTest("runs as another user, which needs the superuser")
        self.put("F.hfn", ref.distinct_font(35))
        os.chmod(self.path("F.hfn"), 0o200)
        for args in [["sheet", "F.hfn"], ["import", "F.hfn", "-o", "x.hfn"]]:
            with self.subTest(args=args):
                self.assertRun(self.run_program(*args, user="nobody"), 1,
                               err="jamofont: F.hfn: can't open it: permission denied\n")
        self.assertEqual(self.listing(), {"F.hfn"})


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def traced_names(trace, marker):
    """The names handed to the file calls, in Wine's trace+file, that hold `marker`."""
    calls = ("CreateFileW", "GetFileAttributesW", "MoveFileWithProgressW", "DeleteFileW",
             "FindFirstFileExW")
    names = []
    for line in trace.splitlines():
        if ":trace:file:" in line and any(call + " " in line or call + " (" in line
                                          for call in calls):
            names += [n for n in re.findall(r'L"((?:[^"\\]|\\.)*)', line) if marker in n]
    return names


class Win32Host(ProgramTest):
    """What only the Windows host does, seen under Wine."""
    hosts = ("win32",)

    def wine_tool(self, name):
        return os.path.join(os.path.dirname(shutil.which(OPTIONS.runner[0]) or
                                            OPTIONS.runner[0]), name)

    def in_console(self, command, env=None):
        """Runs a Wine command line on a console of its own (a pseudo-terminal
        through script), and gives what the console showed."""
        if not shutil.which("script"):
            self.skipTest("script (util-linux) is not installed")
        line = " ".join(shlex.quote(word) for word in OPTIONS.runner + command)
        done = subprocess.run(["script", "-qec", line, "/dev/null"], cwd=self.dir,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                              env=dict(os.environ, **(env or {})))
        return done.returncode, done.stdout

    def test_redirected_output_is_utf8_whatever_the_consoles_code_page(self):
        compact = ref.distinct_font(40)
        self.put("F.hfn", compact)
        program = windows_path(OPTIONS.program)
        self.in_console(["cmd", "/c", f"chcp 949 >nul & {program} text F.hfn 한A --color never "
                         f"> E.out 2> E.err & {program} sheet 없는.hfn 2> N.err"])
        piped = self.run_program("text", "F.hfn", "한A")
        self.assertEqual(self.get("E.out"), piped.out)
        self.assertEqual(ref.picture_from_terminal(self.get("E.out").decode("utf-8")),
                         text_picture(ref.Font(compact), ["한A"], 80))
        self.assertEqual(self.get("E.err"), self.text(
            warning("no glyph for U+0041 'A'; drawn as an empty cell")))
        self.assertEqual(self.get("N.err"), self.text("jamofont: 없는.hfn: can't open it: no such file\n"))

    def test_the_console_gets_back_the_mode_the_program_found(self):
        self.put("F.hfn", ref.distinct_font(41))
        for colour in ["never", "always", "auto"]:
            with self.subTest(colour=colour):
                _, shown = self.in_console(
                    [OPTIONS.program, "text", "F.hfn", "한", "--color", colour],
                    env={"WINEDEBUG": "-all,+relay"})
                modes = re.findall(r"KERNEL32\.SetConsoleMode\(([0-9a-f]+),([0-9a-f]+)\)",
                                   shown.decode("utf-8", "replace"))
                self.assertTrue(modes, "the console's mode was never set")
                handle, first = modes[0]
                last = [mode for h, mode in modes if h == handle][-1]
                # Each write puts the VT bit on for its length, then the mode back.
                self.assertEqual(int(last, 16), int(first, 16) & ~0x4, modes)

    def test_an_output_name_with_trailing_dots_or_spaces_is_told_by_what_windows_makes_of_it(self):
        compact = ref.distinct_font(42)
        self.put("F.hfn", compact)
        for output, made in [("x.bdf.", "x.bdf"), ("y.bdf ", "y.bdf"), ("z.hex. .", "z.hex"),
                             ("w.fnt...", "w.fnt")]:
            with self.subTest(output=output):
                self.assertRun(self.run_program("export", "F.hfn", "-o", output), 0)
                self.assertEqual(self.listing(), {"F.hfn", made})
                data = self.get(made)
                if made.endswith(".fnt"):
                    self.assertEqual(data, filled_font(compact))
                else:
                    self.assertTrue(data.startswith(b"STARTFONT" if made.endswith(".bdf")
                                                    else b"0020:"))
                os.unlink(self.path(made))

    def test_a_refusal_says_why_as_on_posix(self):
        self.put("F.hfn", ref.distinct_font(48))
        os.makedirs(self.path("folder.hfn"))
        long_name = "n" * 300
        for args, message in [
                (["sheet", "folder.hfn"], "folder.hfn: is a directory, not a font"),
                (["sheet", long_name + ".hfn"],
                 long_name + ".hfn: can't open it: the name is too long"),
                (["sheet", "F.hfn", "-o", "missing\\x.png"],
                 "can't write missing\\x.png: the folder missing does not exist"),
                # Named, since the file's name is too long for a family too.
                (["export", "F.hfn", "-o", long_name + ".bdf", "--family", "F"],
                 f"can't write {long_name}.bdf: the name is too long"),
                (["export", "F.hfn", "-o", long_name + "/x.bdf"],
                 f"can't write {long_name}/x.bdf: the name is too long")]:
            with self.subTest(args=[a[:20] for a in args]):
                self.assertRun(self.run_program(*args), 1, err=f"jamofont: {message}\n")
                self.assertEqual(self.listing(), {"F.hfn", "folder.hfn"})

    def test_a_file_another_program_holds_open_is_said_to_be_in_use(self):
        self.put("F.hfn", ref.distinct_font(43))
        self.put("OUT.bdf", b"old")
        program = windows_path(OPTIONS.program)
        # cmd holds the file its output is appended to open while the program runs.
        for command, held, message in [
                (f"{program} export F.hfn -o OUT.bdf 2> err.txt >> OUT.bdf", "OUT.bdf",
                 "can't replace OUT.bdf: it is in use by another program"),
                (f"{program} sheet F.hfn 2> err.txt >> F.hfn", "F.hfn",
                 "F.hfn: can't open it: it is in use by another program")]:
            with self.subTest(held=held):
                before = self.get(held)
                subprocess.run(OPTIONS.runner + ["cmd", "/c", command], cwd=self.dir,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
                self.assertEqual(self.get("err.txt"), self.text(f"jamofont: {message}\n"))
                self.assertEqual(self.get(held), before)
                self.assertEqual(self.listing(), {"F.hfn", "OUT.bdf", "err.txt"})

    def test_runs_at_once_on_one_target_each_replace_it_whole(self):
        # Under Wine any handle open on the target, such as another run's
        # look at it, blocks the move for a moment.
        self.put("F.hfn", ref.distinct_font(49))
        self.assertRun(self.run_program("export", "F.hfn", "-o", "OUT.bdf"), 0)
        expected = self.get("OUT.bdf")
        runs = [subprocess.Popen(OPTIONS.runner + [OPTIONS.program, "export", "F.hfn", "-o",
                                                   "OUT.bdf"],
                                 cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE) for _ in range(16)]
        results = [(run.wait(timeout=300), run.stdout.read(), run.stderr.read()) for run in runs]
        for run in runs:
            run.stdout.close()
            run.stderr.close()
        self.assertEqual(results, [(0, b"", b"")] * len(runs))
        self.assertEqual(self.get("OUT.bdf"), expected)
        self.assertEqual(self.listing(), {"F.hfn", "OUT.bdf"})

    def test_paths_of_max_path_or_more_reach_the_system_in_their_long_form(self):
        # Wine takes any length, so the names handed over are what is checked.
        compact = ref.distinct_font(44)
        folder = "f" * 120 + "/" + "g" * 120
        self.put(folder + "/F.hfn", compact)
        self.assertGreater(len(windows_path(self.path(folder + "/F.hfn"))), 260)
        for args in [["export", folder + "/F.hfn", "-o", folder + "/OUT.bdf"],
                     ["sheet", folder + "/F.hfn", "-o", folder + "/OUT.png"]]:
            with self.subTest(command=args[0]):
                result = self.run_program(*args, env={"WINEDEBUG": "-all,trace+file"})
                self.assertEqual(result.status, 0)
                names = traced_names(result.err.decode("utf-8", "replace"), "g" * 120)
                self.assertGreaterEqual(len(names), 4, names)
                plain = [n for n in names if not n.startswith("\\\\\\\\?\\\\")]
                self.assertEqual(plain, [])
        self.assertEqual(len(self.listing()), 5)

    def test_both_programs_carry_a_manifest_that_takes_long_paths(self):
        programs = [OPTIONS.program] + ([OPTIONS.jamopad] if OPTIONS.jamopad else [])
        for program in programs:
            with self.subTest(program=os.path.basename(program)):
                headers = subprocess.run(["i686-w64-mingw32-objdump", "-p", program],
                                         capture_output=True, text=True, check=True).stdout
                # Resource type 24 (RT_MANIFEST), ID 1: the one the loader reads.
                self.assertRegex(headers, r"Entry: ID: 0x000018, .*\n.*\n.*Entry: ID: 0x000001,")
                dump = subprocess.run(["i686-w64-mingw32-objdump", "-s", "-j", ".rsrc", program],
                                      capture_output=True, text=True, check=True).stdout
                # " ADDRESS WORD WORD WORD WORD  TEXT": the words, as bytes.
                data = bytes.fromhex("".join("".join(line.strip().split("  ")[0].split()[1:])
                                             for line in dump.splitlines()
                                             if re.match(r" [0-9a-f]+ ", line)))
                self.assertRegex(data, rb"<(\w+:)?longPathAware>true</")

    def test_standard_output_that_a_unix_shell_opened_is_never_a_font_it_is_made_from(self):
        # Wine's handle for a file the shell opened tells the file's ID, but
        # neither its volume nor its path: a file with the ID of an input
        # may be that input, and is refused; another takes the result.
        font = ref.distinct_font(49)
        self.put("mine.hfn", font)
        self.assertRun(self.run_program("export", "mine.hfn", "-o", "mine.bdf"), 0)
        bdf = self.get("mine.bdf")
        program = " ".join(shlex.quote(word) for word in OPTIONS.runner + [OPTIONS.program])

        def shell(command):
            return subprocess.run(f"{program} {command}", shell=True, cwd=self.dir,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        for args, source in [("export mine.hfn -o - --format bdf", "mine.hfn"),
                             ("sheet mine.hfn -o -", "mine.hfn"),
                             ("import mine.bdf -o - --format hfn", "mine.bdf")]:
            for redirect in [">>", "1<>"]:
                with self.subTest(args=args, redirect=redirect):
                    done = shell(f"{args} {redirect} {source}")
                    self.assertEqual((done.returncode, done.stderr), (1, self.text(
                        f"jamofont: can't tell whether standard output is {source} itself; "
                        "write the result to a file named with -o\n")))
                    self.assertEqual((self.get("mine.hfn"), self.get("mine.bdf")), (font, bdf))
        # Named after mine.bdf, as the BDF written to it is.
        done = shell("export mine.hfn -o - --format bdf --family mine > other.bdf")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.get("other.bdf"), bdf)

    def test_stale_temporary_files_of_reused_process_ids_are_no_obstacle(self):
        # Wine gives the same few process IDs again and again.
        compact = ref.distinct_font(45)
        self.put("F.hfn", compact)
        for pid in range(4, 1024, 4):
            for n in range(100):
                with open(self.path(f".jamopad-{pid}-{n}.tmp"), "wb"):
                    pass
        stale = self.listing() - {"F.hfn"}
        self.assertRun(self.run_program("export", "F.hfn", "-o", "F.fnt"), 0)
        self.assertEqual(self.get("F.fnt"), filled_font(compact))
        self.assertEqual(self.listing(), stale | {"F.hfn", "F.fnt"})

    def test_ctrl_c_removes_the_temporary_file_and_ends_the_run_as_ctrl_c_does(self):
        # The interrupt comes as the data is flushed: strace gives the main
        # thread a SIGINT, which Wine hands to the console's handlers on a
        # thread of its own, and holds the main thread for two seconds once
        # it has made that thread, so that the handler comes before the move.
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        compact = ref.distinct_font(46)
        self.put("F.hfn", compact)
        # Already running, so that strace sees the program alone (status 2
        # says one already is).
        subprocess.run([self.wine_tool("wineserver"), "-p10"])
        for output, old in [("OUT.fnt", b"old"), ("NEW.fnt", None)]:
            with self.subTest(output=output):
                if old is not None:
                    self.put(output, old)
                before = self.listing()
                done = subprocess.run(["strace", "-qq", "-o", os.devnull,
                                       "-e", "trace=fsync,clone3",
                                       "-e", "inject=fsync:signal=INT:when=1",
                                       "-e", "inject=clone3:delay_exit=2000000:when=1"] +
                                      OPTIONS.runner + [OPTIONS.program, "export", "F.hfn", "-o",
                                                        output],
                                      cwd=self.dir, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=300)
                err = b"".join(line for line in done.stderr.splitlines(keepends=True)
                               if not line.startswith(b"strace: "))
                # STATUS_CONTROL_C_EXIT, as much of it as a Unix status holds.
                self.assertEqual((done.returncode, err), (0xC000013A & 0xFF, b""))
                self.assertEqual(self.listing(), before)
                if old is not None:
                    self.assertEqual(self.get(output), old)


def waited_for(condition, timeout=120):
    """Whether `condition()` came true within `timeout` seconds (a bound on
    a hang, not a measure: it is looked at every 20 ms)."""
    for _ in range(int(timeout / 0.02)):
        if condition():
            return True
        time.sleep(0.02)
    return False


def stopped_tracee(strace, log):
    """The process that `strace` runs, once strace has written to `log`
    that it stands stopped by SIGSTOP; None when it has ended (or strace
    has) first."""
    def stopped():
        with open(log, "rb") as f:
            return strace.poll() is not None or b"--- stopped by SIGSTOP ---" in f.read()

    if not waited_for(stopped) or strace.poll() is not None:
        return None
    with open(f"/proc/{strace.pid}/task/{strace.pid}/children") as f:
        return int(f.read().split()[0])


def signal_pending(process, number):
    """Whether signal `number` waits for the main thread of `process`, or
    for the process."""
    with open(f"/proc/{process}/task/{process}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return (int(fields["SigPnd"], 16) | int(fields["ShdPnd"], 16)) >> (number - 1) & 1 == 1


class Win32Interrupts(ProgramTest):
    """Ctrl+C at any moment, and the console's other events, under Wine."""
    hosts = ("win32",)

    def setUp(self):
        super().setUp()
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        # Already running, so that strace sees the program alone (status 2
        # says one already is).
        subprocess.run([Win32Host.wine_tool(self, "wineserver"), "-p10"])

    def test_ctrl_c_at_any_moment_ends_the_run_whole_or_not_at_all(self):
        # A SIGINT at each write call of a run in turn, Wine's own from the
        # loader's first on.  A handler that ended the process with
        # ExitProcess hung at some of them, on the loader lock; one set only
        # by main left the earlier ones to Wine's, which ends a run with
        # status 0 and no file; one that ended the process while the main
        # thread held a lock of Wine's own hung in a few hundred runs.
        compact = ref.distinct_font(50)
        runs, faults = interrupted_at_every_write(
            self, OPTIONS.runner + [OPTIONS.program, "export", "F.hfn", "-o", "OUT.fnt"],
            "F.hfn", compact, "OUT.fnt", filled_font(compact))
        self.assertEqual(faults, [], f"{len(faults)} of {runs} runs")

    def test_closing_the_console_logging_off_and_shutting_down_remove_the_temporary_file(self):
        # The system tells a process of these by starting a thread of it at
        # kernelbase's CtrlRoutine, as console_event does.  Wine has one of
        # the process's threads make that thread, suspended, and starts it
        # only once that one has handed it over: were that one free to go on,
        # it would race the handler to the move.  So strace stops the program
        # (SIGSTOP) as its temporary file is flushed, console_event suspends
        # its threads before it sends the event, and the program goes on only
        # once Wine has signalled its main thread to stand suspended: the
        # handler then meets it before its move, whatever the load.
        if not OPTIONS.console_event:
            self.skipTest("no console_event.exe given")
        compact = ref.distinct_font(51)
        self.put("F.hfn", compact)
        for event, name in [(2, "CTRL_CLOSE_EVENT"), (5, "CTRL_LOGOFF_EVENT"),
                            (6, "CTRL_SHUTDOWN_EVENT")]:
            with self.subTest(event=name):
                for _ in range(3):
                    self.put("OUT.fnt", b"old")
                    with tempfile.TemporaryFile() as err, \
                            tempfile.NamedTemporaryFile() as trace, \
                            tempfile.TemporaryFile() as sender_err:
                        run = subprocess.Popen(
                            ["strace", "-qq", "-o", trace.name, "-e", "trace=fsync",
                             "-e", "inject=fsync:signal=SIGSTOP:when=1"] +
                            OPTIONS.runner + [OPTIONS.program, "export", "F.hfn", "-o",
                                              "OUT.fnt"],
                            cwd=self.dir, stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                            start_new_session=True)
                        sender = None
                        try:
                            program = stopped_tracee(run, trace.name)
                            self.assertIsNotNone(program, "the program did not stop at its flush")
                            temporary = [n for n in os.listdir(self.dir) if n.endswith(".tmp")]
                            self.assertEqual(len(temporary), 1, temporary)
                            process_id = re.match(r"\.jamopad-([0-9]+)-", temporary[0]).group(1)
                            sender = subprocess.Popen(
                                OPTIONS.runner + [OPTIONS.console_event, process_id, str(event)],
                                cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=sender_err,
                                start_new_session=True)
                            waited_for(lambda: sender.poll() is not None or
                                       signal_pending(program, signal.SIGUSR1))
                            os.kill(program, signal.SIGCONT)
                            sender.wait(timeout=120)
                            run.wait(timeout=120)
                        finally:
                            for started in (run, sender):
                                if started is not None and started.poll() is None:
                                    os.killpg(started.pid, signal.SIGKILL)
                                    started.wait()
                        sender_err.seek(0)
                        sent = (sender.returncode, sender_err.read())
                        err.seek(0)
                        shown = err.read()
                    if STRACE_LOST_TRACEE not in shown:
                        break
                self.assertEqual(sent, (0, b""))
                self.assertEqual((run.returncode, without_strace_lines(shown)),
                                 (0xC000013A & 0xFF, b""))
                self.assertEqual(self.listing(), {"F.hfn", "OUT.fnt"})
                self.assertEqual(self.get("OUT.fnt"), b"old")


def main():
    parser = program_arguments()
    parser.add_argument("--jamopad", help="jamopad, whose filled fonts exports must equal")
    parser.add_argument("--version", dest="expected_version", default=None,
                        help="the version the program must print")
    parser.add_argument("--write-digests", action="store_true",
                        help="record the digests of this build's outputs, then check them")
    options, rest = parser.parse_known_args()
    take_program_options(options, OPTIONS)
    OPTIONS.jamopad = options.jamopad and os.path.abspath(options.jamopad)
    OPTIONS.version = options.expected_version
    OPTIONS.write_digests = options.write_digests
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
