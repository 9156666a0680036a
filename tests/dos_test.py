#!/usr/bin/env python3
"""JAMOPAD.COM under DOSBox: every case in a folder of its own, all of them
in one DOSBox session, started headless from a generated configuration.
RUN.COM runs each case with standard output and standard error in files
and keeps the errorlevel; then both streams (CR LF line ends), the
errorlevel and every file left are checked here.

Drives: C: the cases and the programs, D: a second mounted folder, E: and
on: a floppy image a case of its own (the folders DOSBox mounts report no
attributes, and its free space is made up).  Run as root, DOSBox runs
without root's right to write any file, so that a file without write
permission is one for it too."""

import argparse
import ctypes
import os
import shutil
import subprocess
import sys
import unittest
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import expected  # noqa: E402

OPTIONS = argparse.Namespace()

# DOSBox ends after the last case, long before this; it never waits for
# input, but a program that hangs would keep it running.
DOSBOX_TIMEOUT = 120


def compact_font(seed):
    """11,008 bytes that differ from cell to cell and font to font."""
    return bytes((i * 7 + seed * 31 + (i >> 5)) & 0xFF for i in range(expected.COMPACT_SIZE))


FONT = compact_font(1)
FILLED = expected.filled_font(FONT)
OLD_TARGET = b"an old target\r\n"


def dos_text(text):
    return text.replace("\n", "\r\n").encode("latin-1")


def announce(source, target):
    return expected.announce(source, target)


@dataclass
class Case:
    """One run: the files its folder C:\\Tnn holds before (name: bytes, or
    None for a folder), the command line, what the run must write and
    every file the folder must hold afterwards."""
    title: str
    arguments: str
    before: dict
    out: str
    err: str
    errorlevel: int
    after: dict
    drive: str = "C"  # the drive whose folder the case's files are in
    folder: str = ""  # that folder, from the root, when it is not C:\Tnn
    runner: str = ""  # RUN.COM's options, each with a blank after it
    dos_version: str = ""  # the DOS version DOSBox reports for the run ("3 20")
    without_write: tuple = ()  # files in a mounted folder with no write permission
    image: "Image" = None  # the floppy image that is the case's drive


@dataclass
class Image:
    """A 360 KB floppy image: the bytes it keeps free (all it has, when
    None), the mtools attributes its files get before the run
    ("+h +s"), and those they must have after it ("AHS")."""
    free: int = None
    attributes: dict = field(default_factory=dict)
    attributes_after: dict = field(default_factory=dict)


def converted(source, target):
    return dict(out=announce(source, target), err="", errorlevel=0)


def refused(source, target, message):
    return dict(out=announce(source, target), err=message, errorlevel=1)


def usage():
    return dict(out="", err=expected.USAGE, errorlevel=1)


def wildcards():
    return dict(out="", err=expected.WILDCARDS, errorlevel=1)


ONE_FONT = {"FONT.HFN": FONT}
NOT_ENOUGH_MEMORY = "\nNot enough memory\n"
OLD_DOS = "\nThis program needs DOS 3.3 or later\n"


def dos_temporary_names(count):
    """The names DOSBox's own temporary files get in a session, in turn:
    eight letters of its C library's rand(), which nothing else draws on."""
    libc = ctypes.CDLL(None)
    libc.srand(1)
    return ["".join(chr(ord("A") + libc.rand() % 26) for _ in range(8)) for _ in range(count)]


def own_temporary_names(count):
    """The names the program tries for its temporary file, in turn, on
    3 January 2027 at 12:34:56.78 (RUN.COM's /CLOCK): six hexadecimal
    digits of xorshift from the date and the time as DOS gives them."""
    state = ((2027 << 16 | 0x0103) * 0x9E3779B1) & 0xFFFFFFFF
    state ^= 0x0C22 << 16 | 0x384E | 1
    names = []
    for _ in range(count):
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        names.append("JP" + "".join("0123456789ABCDEF"[state >> (4 * i) & 0xF]
                                    for i in range(6)) + ".TMP")
    return names


TAKEN_OWN_NAMES = {name: b"keep me\r\n" for name in own_temporary_names(2)}

# More than the temporary files made in the session before the case that
# holds them.
DOS_TEMPORARY_FILES = {name: b"keep me\r\n" for name in dos_temporary_names(32)}
SAMPLE = (Path(__file__).resolve().parent.parent / "samples" / "unijamo.hfn").read_bytes()

CASES = [
    Case("no argument", "", ONE_FONT, **usage(), after=ONE_FONT),
    Case("two arguments", " FONT FONT", ONE_FONT, **usage(), after=ONE_FONT),
    Case("blanks and tabs around the one argument", " \t FONT\t ", ONE_FONT,
         **converted("FONT.hfn", "FONT.fnt"), after={**ONE_FONT, "FONT.FNT": FILLED}),
    Case("a pattern that matches one file converts it", " F*.HFN",
         {"FONT.HFN": FONT, "FONT.BIN": FONT}, **converted("FONT.HFN", "FONT.fnt"),
         after={"FONT.HFN": FONT, "FONT.BIN": FONT, "FONT.FNT": FILLED}),
    Case("a pattern is expanded before the default extension", " F?NT",
         {"FONT": b"x", "FONT.HFN": FONT}, **converted("FONT.hfn", "FONT.fnt"),
         after={"FONT": b"x", "FONT.HFN": FONT, "FONT.FNT": FILLED}),
    Case("a pattern keeps its folder", " SUB\\*.HFN", {"SUB": None, "SUB\\FONT.HFN": FONT},
         **converted("SUB\\FONT.HFN", "SUB\\FONT.fnt"),
         after={"SUB": None, "SUB\\FONT.HFN": FONT, "SUB\\FONT.FNT": FILLED}),
    Case("a pattern that matches two files gives the usage", " *.HFN",
         {"A.HFN": FONT, "B.HFN": FONT}, **usage(), after={"A.HFN": FONT, "B.HFN": FONT}),
    Case("a pattern that matches nothing is refused", " X*.HFN", ONE_FONT, **wildcards(),
         after=ONE_FONT),
    Case("a bracket is refused, not expanded", " F[1]", ONE_FONT, **wildcards(),
         after=ONE_FONT),
    Case("a missing font", " NONE", ONE_FONT,
         **refused("NONE.hfn", "NONE.fnt", expected.NOT_FOUND), after=ONE_FONT),
    *[Case(f"a font of {size} bytes, and the old target kept", " FONT",
           {"FONT.HFN": FONT[:size] + bytes(max(0, size - len(FONT))), "FONT.FNT": OLD_TARGET},
           **refused("FONT.hfn", "FONT.fnt", expected.WRONG_SIZE),
           after={"FONT.HFN": FONT[:size] + bytes(max(0, size - len(FONT))),
                  "FONT.FNT": OLD_TARGET})
      for size in (0, expected.COMPACT_SIZE - 1, expected.COMPACT_SIZE + 1)],
    Case("a wrong size makes no target", " SMALL", {"SMALL.HFN": FONT[:100]},
         **refused("SMALL.hfn", "SMALL.fnt", expected.WRONG_SIZE),
         after={"SMALL.HFN": FONT[:100]}),
    Case("a plain conversion", " FONT", ONE_FONT, **converted("FONT.hfn", "FONT.fnt"),
         after={**ONE_FONT, "FONT.FNT": FILLED}),
    Case("files of the names DOS gives temporary files are kept", " FONT",
         {**ONE_FONT, **DOS_TEMPORARY_FILES}, **converted("FONT.hfn", "FONT.fnt"),
         after={**ONE_FONT, **DOS_TEMPORARY_FILES, "FONT.FNT": FILLED}),
    Case("a temporary file's name that is taken is passed over", " FONT",
         {**ONE_FONT, **TAKEN_OWN_NAMES}, **converted("FONT.hfn", "FONT.fnt"),
         after={**ONE_FONT, **TAKEN_OWN_NAMES, "FONT.FNT": FILLED}, runner="/CLOCK "),
    Case("/? gives the usage", " /?", ONE_FONT, **usage(), after=ONE_FONT),
    Case("/? with blanks gives the usage", "  /? ", ONE_FONT, **usage(), after=ONE_FONT),
    Case("a command tail whose length counts its CR", " FONT", ONE_FONT,
         **converted("FONT.hfn", "FONT.fnt"), after={**ONE_FONT, "FONT.FNT": FILLED},
         runner="/CR "),
    Case("less than 64 KiB of memory", " FONT", ONE_FONT, out="", err=NOT_ENOUGH_MEMORY,
         errorlevel=1, after=ONE_FONT, runner="/LOW "),
    Case("DOS changes every register's upper half", " FONT",
         {**ONE_FONT, "FONT.FNT": OLD_TARGET}, **converted("FONT.hfn", "FONT.fnt"),
         after={**ONE_FONT, "FONT.FNT": FILLED}, runner="/HOOK "),
    Case("DOS 3.2 is refused", " FONT", ONE_FONT, out="", err=OLD_DOS, errorlevel=1,
         after=ONE_FONT, dos_version="3 20"),
    Case("DOS 3.3 will do", " FONT", ONE_FONT, **converted("FONT.hfn", "FONT.fnt"),
         after={**ONE_FONT, "FONT.FNT": FILLED}, dos_version="3 30"),
    Case("a target without write permission in a mounted folder", " FONT",
         {**ONE_FONT, "FONT.FNT": OLD_TARGET},
         **refused("FONT.hfn", "FONT.fnt", expected.fatal("FONT.fnt is read-only")),
         after={**ONE_FONT, "FONT.FNT": OLD_TARGET}, without_write=("FONT.FNT",)),
    Case("the sample font", " UNIJAMO", {"UNIJAMO.HFN": SAMPLE},
         **converted("UNIJAMO.hfn", "UNIJAMO.fnt"),
         after={"UNIJAMO.HFN": SAMPLE, "UNIJAMO.FNT": expected.filled_font(SAMPLE)}),
    Case("another extension", " FONT.BIN", {"FONT.BIN": FONT},
         **converted("FONT.BIN", "FONT.fnt"), after={"FONT.BIN": FONT, "FONT.FNT": FILLED}),
    Case("a full path", " C:\\DIR\\SUB\\FONT", {"SUB": None, "SUB\\FONT.HFN": FONT},
         **converted("C:\\DIR\\SUB\\FONT.hfn", "C:\\DIR\\SUB\\FONT.fnt"),
         after={"SUB": None, "SUB\\FONT.HFN": FONT, "SUB\\FONT.FNT": FILLED}, folder="DIR"),
    Case("a dot in the folder", " OLD.DIR\\FONT", {"OLD.DIR": None, "OLD.DIR\\FONT.HFN": FONT},
         **converted("OLD.DIR\\FONT.hfn", "OLD.DIR\\FONT.fnt"),
         after={"OLD.DIR": None, "OLD.DIR\\FONT.HFN": FONT, "OLD.DIR\\FONT.FNT": FILLED}),
    Case("a slash", " SUB/FONT", {"SUB": None, "SUB\\FONT.HFN": FONT},
         **converted("SUB/FONT.hfn", "SUB/FONT.fnt"),
         after={"SUB": None, "SUB\\FONT.HFN": FONT, "SUB\\FONT.FNT": FILLED}),
    Case("another drive", " D:\\FONT", ONE_FONT, **converted("D:\\FONT.hfn", "D:\\FONT.fnt"),
         after={**ONE_FONT, "FONT.FNT": FILLED}, drive="D"),
    Case("a drive and its current folder", " C:FONT", ONE_FONT,
         **converted("C:FONT.hfn", "C:FONT.fnt"), after={**ONE_FONT, "FONT.FNT": FILLED}),
    Case("in place", " FONT.FNT", {"FONT.FNT": FONT}, **converted("FONT.FNT", "FONT.fnt"),
         after={"FONT.FNT": FILLED}),
    Case("an already filled font is left alone", " FONT.FNT", {"FONT.FNT": FILLED},
         **refused("FONT.FNT", "FONT.fnt", expected.WRONG_SIZE), after={"FONT.FNT": FILLED}),
    Case("an old target replaced", " FONT", {**ONE_FONT, "FONT.FNT": OLD_TARGET * 1000},
         **converted("FONT.hfn", "FONT.fnt"), after={**ONE_FONT, "FONT.FNT": FILLED}),
    Case("a directory as the target", " FONT", {**ONE_FONT, "FONT.FNT": None},
         **refused("FONT.hfn", "FONT.fnt", expected.fatal("FONT.fnt is not a regular file")),
         after={**ONE_FONT, "FONT.FNT": None}),
    # A device's name (NUL, CON, PRN) names it in every folder and with any
    # extension: the source is the device too, which holds no font.
    Case("a device's name", " NUL", {"NUL.HFN": FONT},
         **refused("NUL.hfn", "NUL.fnt", expected.WRONG_SIZE), after={"NUL.HFN": FONT}),
    Case("a long name is cut to 8.3 by DOS, not by the converter", " LONGNAMEFONT",
         {"LONGNAME.HFN": FONT, "LONGNAME.FNT": OLD_TARGET},
         **converted("LONGNAMEFONT.hfn", "LONGNAMEFONT.fnt"),
         after={"LONGNAME.HFN": FONT, "LONGNAME.FNT": FILLED}),
    # DOS's names are bytes of its code page, which is not UTF-8.  (DOSBox
    # finds no such name in a mounted folder.)
    Case("a byte above 0x7F is shown escaped", " F\xB1NT", ONE_FONT,
         **refused("F\\xB1NT.hfn", "F\\xB1NT.fnt", expected.NOT_FOUND), after=ONE_FONT),
    Case("a missing folder", " NONE\\FONT", ONE_FONT,
         **refused("NONE\\FONT.hfn", "NONE\\FONT.fnt", expected.NOT_FOUND), after=ONE_FONT),
]

# On the floppy images, which DOSBox reads and writes itself: each holds
# only what its case puts there.  The file system must be whole after the
# run.
IMAGE_CASES = [
    # Room for a few clusters of the new font, not for all of it.
    Case("a nearly full disk", " E:FONT", {**ONE_FONT, "FONT.FNT": OLD_TARGET},
         **refused("E:FONT.hfn", "E:FONT.fnt", expected.fatal("Can't write E:FONT.fnt")),
         after={**ONE_FONT, "FONT.FNT": OLD_TARGET}, drive="E", image=Image(free=4096)),
    Case("a full disk, in place", " F:FONT.FNT", {"FONT.FNT": FONT},
         **refused("F:FONT.FNT", "F:FONT.fnt", expected.fatal("Can't write F:FONT.fnt")),
         after={"FONT.FNT": FONT}, drive="F", image=Image(free=0)),
    Case("a read-only target", " G:\\FONT", {**ONE_FONT, "FONT.FNT": OLD_TARGET},
         **refused("G:\\FONT.hfn", "G:\\FONT.fnt", expected.fatal("G:\\FONT.fnt is read-only")),
         after={**ONE_FONT, "FONT.FNT": OLD_TARGET}, drive="G",
         image=Image(attributes={"FONT.FNT": "+r"}, attributes_after={"FONT.FNT": "AR"})),
    Case("a hidden system target keeps its attributes", " H:FONT",
         {**ONE_FONT, "FONT.FNT": OLD_TARGET}, **converted("H:FONT.hfn", "H:FONT.fnt"),
         after={**ONE_FONT, "FONT.FNT": FILLED}, drive="H",
         image=Image(attributes={"FONT.FNT": "+h +s"},
                     attributes_after={"FONT.FNT": "AHS", "FONT.HFN": "A"})),
    Case("a new target has the archive attribute", " I:FONT", ONE_FONT,
         **converted("I:FONT.hfn", "I:FONT.fnt"), after={**ONE_FONT, "FONT.FNT": FILLED},
         drive="I", image=Image(attributes_after={"FONT.FNT": "A"})),
]


def case_name(index):
    return f"T{index:02}"


def mtools(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "MTOOLS_SKIP_CHECK": "1", "MTOOLS_NO_VFAT": "1"})


def free_bytes(image):
    listing = subprocess.run(["mdir", "-i", image, "::"], check=True, capture_output=True,
                             text=True, env={**os.environ, "MTOOLS_SKIP_CHECK": "1"}).stdout
    for line in listing.splitlines():
        if line.strip().endswith("bytes free"):
            return int(line.split("bytes")[0].replace(" ", "").replace("\u202f", ""))
    raise AssertionError(f"mdir gave no free space:\n{listing}")


def make_image(path, case, work):
    """A 360 KB floppy image holding the case's files, with the bytes it
    keeps free and its files' attributes."""
    mtools("mformat", "-i", path, "-C", "-f", "360", "::")
    for name, data in case.before.items():
        copy = work / "image-file"
        copy.write_bytes(data)
        mtools("mcopy", "-i", path, str(copy), "::" + name)
    if case.image.free is not None:
        filler = work / "filler"
        filler.write_bytes(bytes(free_bytes(path) - case.image.free))
        mtools("mcopy", "-i", path, str(filler), "::FILLER")
        case.before = {**case.before, "FILLER": filler.read_bytes()}
        case.after = {**case.after, "FILLER": filler.read_bytes()}
    for name, flags in case.image.attributes.items():
        mtools("mattrib", "-i", path, *flags.split(), "::" + name)


def image_attributes(path, name):
    """A file's attributes on an image as mattrib shows them: "AHS"."""
    listing = subprocess.run(["mattrib", "-i", path, "::" + name], check=True,
                             capture_output=True, text=True,
                             env={**os.environ, "MTOOLS_SKIP_CHECK": "1"}).stdout
    return "".join(sorted(listing.split("::")[0].replace(" ", "")))


def check_file_system(path):
    """fsck.fat's findings on an image; empty when it is whole."""
    check = subprocess.run(["fsck.fat", "-n", path], capture_output=True, text=True)
    return "" if check.returncode == 0 else check.stdout + check.stderr


def image_files(path, work):
    """Every file on an image, as name: bytes."""
    listing = subprocess.run(["mdir", "-i", path, "-b", "-a", "::"], check=True,
                             capture_output=True, text=True,
                             env={**os.environ, "MTOOLS_SKIP_CHECK": "1"}).stdout
    files = {}
    for line in listing.split():
        name = line.removeprefix("::/")
        copy = work / "image-file"
        copy.unlink(missing_ok=True)
        mtools("mcopy", "-n", "-i", path, "::" + name, str(copy))
        files[name] = copy.read_bytes()
    return files


def host_name(name):
    """A DOS name's bytes as the mounted folder holds them."""
    return os.fsdecode(name.encode("latin-1"))


def dos_name(name):
    return os.fsencode(name).decode("latin-1")


def put_files(folder, files):
    for name, data in files.items():
        path = folder.joinpath(*host_name(name).split("\\"))
        if data is None:
            path.mkdir(parents=True, exist_ok=True)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)


def folder_files(folder):
    """Every file and folder under `folder`, named as DOS names them."""
    files = {}
    for path in sorted(folder.rglob("*")):
        name = dos_name("\\".join(path.relative_to(folder).parts))
        files[name] = None if path.is_dir() else path.read_bytes()
    return files


class DosSession:
    """Lays out every case, runs them all in one DOSBox session and keeps
    what each left."""

    def __init__(self, work):
        self.work = work
        self.c, self.d = work / "c", work / "d"
        self.results = {}

    def image(self, case):
        return self.work / f"{case.drive}.IMG"

    def case_folder(self, index, case):
        if case.drive == "C":
            return self.c / (case.folder or case_name(index))
        return self.d / case.folder if case.drive == "D" else None

    def run(self):
        shutil.rmtree(self.work, ignore_errors=True)
        (self.c / "OUT").mkdir(parents=True)
        self.d.mkdir()
        shutil.copy(OPTIONS.program, self.c / "JAMOPAD.COM")
        shutil.copy(OPTIONS.runner, self.c / "RUN.COM")

        lines = [f"mount c {self.c}", f"mount d {self.d}"]
        for case in IMAGE_CASES:
            make_image(self.image(case), case, self.work)
            lines.append(f"imgmount {case.drive.lower()} {self.image(case)} -t floppy")
        lines.append("c:")
        for index, case in enumerate(CASES + IMAGE_CASES):
            folder = self.case_folder(index, case)
            if folder is not None:
                folder.mkdir(parents=True, exist_ok=True)
                put_files(folder, case.before)
                for name in case.without_write:
                    folder.joinpath(*host_name(name).split("\\")).chmod(0o444)
            # Each runs in a folder of its own, C:\\Tnn, which its files are
            # in unless it names another.
            (self.c / case_name(index)).mkdir(exist_ok=True)
            lines.append(f"cd \\{case_name(index)}")
            if case.dos_version:
                lines.append(f"ver set {case.dos_version}")
            lines.append(f"C:\\RUN.COM {case.runner}C:\\OUT\\{case_name(index)} "
                         f"C:\\JAMOPAD.COM{case.arguments}")
            if case.dos_version:
                lines.append("ver set 5 0")
        lines.append("exit")

        config = self.work / "dosbox.conf"
        config.write_bytes((DOSBOX_CONFIG + "\n".join(lines) + "\n").encode("latin-1"))
        environment = {**os.environ, "HOME": str(self.work), "SDL_VIDEODRIVER": "dummy",
                       "SDL_AUDIODRIVER": "dummy"}
        command = [OPTIONS.dosbox, "-conf", str(config), "-exit"]
        if os.geteuid() == 0:
            # Root may write any file, whatever its permissions, unless it
            # lacks the capability to.
            command = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--",
                       *command]
        log = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=DOSBOX_TIMEOUT)
        self.log = log.stdout.decode(errors="replace") + log.stderr.decode(errors="replace")

        for index, case in enumerate(CASES + IMAGE_CASES):
            out = self.c / "OUT" / case_name(index)
            result = {ext: (out.with_suffix("." + ext).read_bytes()
                            if out.with_suffix("." + ext).exists() else None)
                      for ext in ("OUT", "ERR", "RC")}
            folder = self.case_folder(index, case)
            if folder is not None:
                result["files"] = folder_files(folder)
            else:
                result["files"] = image_files(self.image(case), self.work)
                result["attributes"] = {name: image_attributes(self.image(case), name)
                                        for name in case.image.attributes_after}
                result["file system"] = check_file_system(self.image(case))
            self.results[case.title] = result


DOSBOX_CONFIG = """\
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
keyboardlayout=none
[autoexec]
"""

SESSION = None


class DosTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global SESSION
        if SESSION is None:
            SESSION = DosSession(Path(OPTIONS.work))
            SESSION.run()

    def check(self, case):
        result = SESSION.results[case.title]
        self.assertIsNotNone(result["RC"], f"RUN.COM kept no errorlevel; DOSBox said:\n"
                                           f"{SESSION.log}")
        self.assertEqual(result["RC"].decode(), str(case.errorlevel))
        self.assertEqual(result["OUT"], dos_text(case.out))
        self.assertEqual(result["ERR"], dos_text(case.err))
        self.assertEqual(sorted(result["files"]), sorted(case.after))
        for name, data in case.after.items():
            self.assertEqual(result["files"][name], data, name)
        if case.image is not None:
            self.assertEqual(result["attributes"], case.image.attributes_after)
            self.assertEqual(result["file system"], "")


class DosProgramSize(unittest.TestCase):
    def test_the_program_stays_within_16_kib(self):
        # A .COM shares its 64 KiB segment with its data and stack; 16 KiB
        # is the bound the program keeps.
        self.assertLessEqual(os.path.getsize(OPTIONS.program), 16 * 1024)


def add_case_tests():
    for index, case in enumerate(CASES + IMAGE_CASES):
        def test(self, case=case):
            self.check(case)
        setattr(DosTest, f"test_{index:02}_" + "_".join(case.title.split()), test)


add_case_tests()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--dosbox", default="dosbox")
    parser.add_argument("--work", required=True)
    global OPTIONS
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
