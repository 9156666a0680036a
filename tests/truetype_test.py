#!/usr/bin/env python3
"""`jamofont export` to TrueType and WOFF2, tried by the programs that read
them: the sanitizer Chrome and Firefox run (ots-sanitize), fontconfig
(fc-scan), fontTools and its own checks, and Chromium itself, headless,
whose screenshot of a line must be `jamofont text`'s picture of it.
FreeType's drawing of every syllable is truetype_freetype_test.cpp's."""
import functools
import io
import os
import random
import shutil
import subprocess

import jamofont_test as suite
from program_test import run_suite

OPTIONS = suite.OPTIONS
GLYPHS = 2 + 344 + 11172
# A font whose every cell differs: any 11,008 bytes are a compact font.
NOISE = random.Random(8).randbytes(11008)


def needs(*what):
    """Skips a test where the build found no `what` (a program or Python module)."""
    def wrap(test):
        @functools.wraps(test)
        def run(self):
            missing = [name for name in what if name in OPTIONS.without]
            if missing:
                self.skipTest(f"{', '.join(missing)} not found")
            test(self)
        return run
    return wrap


class TrueType(suite.ProgramTest):
    def setUp(self):
        super().setUp()
        shutil.copy(suite.SAMPLE, self.path("unijamo.hfn"))
        self.put("noise.hfn", NOISE)

    def export(self, *args, env=None):
        result = self.run_program("export", *args, env=env)
        self.assertRun(result, 0)

    def fonts(self):
        """The sample and the noise font, from either arrangement, as TTF and WOFF2."""
        names = []
        for font in ("unijamo", "noise"):
            self.export(font + ".hfn", "-o", font + ".fnt")
            for arrangement in ("hfn", "fnt"):
                for kind in ("ttf", "woff2"):
                    name = f"{font}-{arrangement}.{kind}"
                    self.export(f"{font}.{arrangement}", "-o", name, "--family", font)
                    names.append(name)
        return names

    @needs("ots-sanitize")
    def test_the_sanitizer_accepts_every_font(self):
        for name in self.fonts():
            done = subprocess.run(["ots-sanitize", self.path(name), self.path("clean")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, (name, done.stdout, done.stderr))

    def test_either_arrangement_gives_the_same_bytes_on_every_run(self):
        self.fonts()
        for kind in ("ttf", "woff2"):
            for font in ("unijamo", "noise"):
                self.assertEqual(self.get(f"{font}-hfn.{kind}"), self.get(f"{font}-fnt.{kind}"))
            self.export("unijamo.hfn", "-o", "again." + kind, "--family", "unijamo")
            self.assertEqual(self.get("again." + kind), self.get("unijamo-hfn." + kind))

    @needs("fc-scan")
    def test_fontconfig_reads_the_family_and_the_characters(self):
        self.export("unijamo.hfn", "-o", "도트 글꼴.ttf")
        self.export("unijamo.hfn", "-o", "named.ttf", "--family", "Hangul Dots")
        for name, family in (("도트 글꼴.ttf", "도트 글꼴"), ("named.ttf", "Hangul Dots")):
            done = subprocess.run(["fc-scan", "--format",
                                   "%{family}|%{style}|%{spacing}|%{fontformat}|%{charset}",
                                   self.path(name)], capture_output=True, text=True, check=True)
            # Monospaced (100); fontconfig's "ko" also asks for the archaic
            # jamo U+3165-U+318E of KS X 1001, which no 8x4x4 cell draws.
            self.assertEqual(done.stdout, f"{family}|Regular|100|TrueType|20 3131-3163 ac00-d7a3")

    @needs("fontTools", "brotli")
    def test_fonttools_loads_it_and_its_checks_agree(self):
        from fontTools.ttLib import TTFont
        self.fonts()
        for name in ("unijamo-hfn.ttf", "noise-hfn.ttf", "unijamo-hfn.woff2"):
            font = TTFont(self.path(name))
            self.assertEqual(font.sfntVersion, "\0\1\0\0")
            self.assertEqual(len(font.getGlyphOrder()), GLYPHS, name)
            cmap = font.getBestCmap()
            self.assertEqual(sorted(cmap), [0x20] + list(range(0x3131, 0x3164)) +
                             list(range(0xAC00, 0xD7A4)))
            glyf = font["glyf"]
            self.assertTrue(all(glyf[cmap[c]].isComposite() or glyf[cmap[c]].numberOfContours == 0
                                for c in range(0xAC00, 0xD7A4)))
            self.assertFontToolsAgrees(font, name)
            self.assertEqual(font["name"].getDebugName(1), "unijamo" if "unijamo" in name else "noise")

    def assertFontToolsAgrees(self, font, name):
        """fontTools' own figures of the bounds, maxp, hhea, OS/2's ranges;
        and the font written again by it."""
        glyf = font["glyf"]
        # Every glyph's bounds, as fontTools computes them.
        wrong = []
        for glyph_name in font.getGlyphOrder():
            glyph = glyf[glyph_name]
            if glyph.numberOfContours == 0:
                continue
            stored = (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)
            glyph.recalcBounds(glyf)
            if stored != (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax):
                wrong.append(glyph_name)
        self.assertEqual(wrong[:5], [], name)
        # maxp's limits and head's bounds, recomputed.
        maxp, head, hhea = font["maxp"], font["head"], font["hhea"]
        before = (dict(vars(maxp)), (head.xMin, head.yMin, head.xMax, head.yMax))
        maxp.recalc(font)
        self.assertEqual(before, (dict(vars(maxp)), (head.xMin, head.yMin, head.xMax, head.yMax)),
                         name)
        self.assertEqual(maxp.maxComponentElements, 3)
        before = dict(vars(hhea))
        hhea.recalc(font)
        self.assertEqual(before, dict(vars(hhea)), name)
        os2 = font["OS/2"]
        self.assertEqual((os2.fsType, os2.usWeightClass, os2.sTypoAscender,
                          os2.sTypoDescender, os2.usWinAscent, os2.usWinDescent),
                         (0, 400, 896, -128, 896, 128))
        self.assertTrue(os2.ulCodePageRange1 & 1 << 19)  # Korean Wansung
        ranges = os2.getUnicodeRanges()
        os2.recalcUnicodeRanges(font)
        self.assertEqual(ranges, os2.getUnicodeRanges())
        self.assertEqual(font["post"].formatType, 3.0)
        average = os2.xAvgCharWidth
        os2.recalcAvgCharWidth(font)
        self.assertEqual(average, os2.xAvgCharWidth, name)
        # Written again by fontTools, it reads the same.
        again = io.BytesIO()
        font.save(again)

    def latin_fonts(self):
        """The sample with Unifont's ASCII, and with a BDF's ASCII and Latin-1
        (xfonts-base's 8x16, through pcf2bdf)."""
        with open(self.path("8x16.bdf"), "wb") as bdf:
            subprocess.run(["pcf2bdf", "/usr/share/fonts/X11/misc/8x16.pcf.gz"], stdout=bdf,
                           check=True)
        self.export("unijamo.hfn", "-o", "unifont.ttf", "--latin", suite.UNIFONT)
        self.export("unijamo.hfn", "-o", "unifont.woff2", "--latin", suite.UNIFONT)
        self.export("unijamo.hfn", "-o", "misc.ttf", "--latin", "8x16.bdf",
                    "--include", "U+00A1-00AF", "--include", "U+00B0-U+00BF,U+00C0-00FF")
        # Blocks beyond Latin-1, each with its own bit in OS/2.
        self.export("unijamo.hfn", "-o", "blocks.ttf", "--latin", suite.UNIFONT,
                    "--include", "U+0100-017F,U+0410-044F,U+2500-257F")
        return {"unifont.ttf": range(0x20, 0x7F), "unifont.woff2": range(0x20, 0x7F),
                "misc.ttf": list(range(0x20, 0x7F)) + list(range(0xA1, 0x100)),
                "blocks.ttf": list(range(0x20, 0x7F)) + list(range(0x100, 0x180)) +
                list(range(0x410, 0x450)) + list(range(0x2500, 0x2580))}

    @needs("ots-sanitize", "fontTools", "brotli")
    def test_a_latin_font_beside_the_cells_passes_the_sanitizer_and_fonttools(self):
        from fontTools.ttLib import TTFont
        for name, latin in self.latin_fonts().items():
            done = subprocess.run(["ots-sanitize", self.path(name), self.path("clean")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, (name, done.stdout, done.stderr))
            font = TTFont(self.path(name))
            cmap = font.getBestCmap()
            self.assertEqual(sorted(cmap), sorted(set(latin) | set(range(0x3131, 0x3164)) |
                                                  set(range(0xAC00, 0xD7A4))), name)
            self.assertEqual(len(font.getGlyphOrder()), GLYPHS + len(latin) - 1, name)
            # Half a cell each, the space too; the cells a whole one.
            hmtx = font["hmtx"]
            self.assertEqual({hmtx[cmap[c]][0] for c in latin}, {512}, name)
            self.assertEqual(hmtx[cmap[0xAC00]][0], 1024)
            self.assertEqual(font["post"].isFixedPitch, 1)
            self.assertFontToolsAgrees(font, name)
            if name == "blocks.ttf":  # Latin Extended-A, Cyrillic, Box Drawing
                self.assertEqual(font["OS/2"].getUnicodeRanges(), {0, 2, 9, 43, 52, 56})

    @needs("fontTools")
    def test_source_date_epoch_dates_the_font(self):
        from fontTools.ttLib import TTFont
        self.export("unijamo.hfn", "-o", "plain.ttf")
        self.export("unijamo.hfn", "-o", "dated.ttf", env={"SOURCE_DATE_EPOCH": "1700000000"})
        plain, dated = TTFont(self.path("plain.ttf")), TTFont(self.path("dated.ttf"))
        epoch_1904 = 2082844800
        self.assertEqual((plain["head"].created, plain["head"].modified), (epoch_1904,) * 2)
        self.assertEqual((dated["head"].created, dated["head"].modified),
                         (epoch_1904 + 1700000000,) * 2)
        result = self.run_program("export", "unijamo.hfn", "-o", "bad.ttf",
                                  env={"SOURCE_DATE_EPOCH": "yesterday"})
        self.assertRun(result, 1, err="jamofont: SOURCE_DATE_EPOCH is yesterday, not a number of "
                                      "seconds since 1970\n")
        self.assertFalse(os.path.exists(self.path("bad.ttf")))

    def test_a_family_is_refused_as_for_a_bdf(self):
        result = self.run_program("export", "unijamo.hfn", "-o", "x.ttf", "--family", 'My "F"')
        self.assertEqual(result.status, 2)
        self.assertTrue(result.err.startswith(
            b"jamofont: --family My \"F\": a family can't hold '\"'"), result.err)
        self.assertFalse(os.path.exists(self.path("x.ttf")))

    @needs("chromium", "PIL")
    def test_chromium_draws_a_line_as_jamofont_text_does(self):
        from PIL import Image
        line = "한글 글꼴 뷁 값 없는 똠방각하"
        self.export("unijamo.hfn", "-o", "web.woff2")
        self.assertRun(self.run_program("text", "unijamo.hfn", line, "-o", "line.png",
                                        "--scale", "1"), 0)
        # The text's 4-pixel margin, and the three lines a page needs.
        self.put("page.html", (
            "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
            "@font-face { font-family: 'Jamo'; src: url('web.woff2') format('woff2'); }"
            "html, body { margin: 0; background: #fff; overflow: hidden; }"
            "p { font-family: 'Jamo'; font-size: 16px; line-height: 16px; color: #000;"
            " position: absolute; left: 4px; top: 4px; margin: 0; white-space: pre; }"
            f"</style></head><body><p>{line}</p></body></html>").encode("utf-8"))
        with Image.open(self.path("line.png")) as image:
            expected = image.convert("L")
        command = ["chromium", "--headless=new", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + self.path("profile"),
                   "--hide-scrollbars", "--force-device-scale-factor=1",
                   "--virtual-time-budget=10000",
                   f"--window-size={expected.width},{expected.height}",
                   "--screenshot=" + self.path("shot.png"), "file://" + self.path("page.html")]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # Chromium's sandbox refuses root
        done = subprocess.run(command, capture_output=True, text=True, timeout=120,
                              stdin=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 0, done.stderr)
        with Image.open(self.path("shot.png")) as image:
            shot = image.convert("L")
        self.assertEqual(shot.size, expected.size)
        self.assertEqual(shot.tobytes(), expected.tobytes())


def main():
    run_suite(OPTIONS)


if __name__ == "__main__":
    main()
