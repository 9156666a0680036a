#!/usr/bin/env python3
"""Runs the built jamopad in fresh directories and checks its exit status,
both streams byte for byte, and the files it leaves behind.

One suite for every host: --host win32 runs a jamopad.exe through --runner
(Wine) and expects that host's ways (CRLF on both streams, drive prefixes
and both separators, the runtime's expansion of file-name patterns).
"""
import argparse
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

from expected import (COMPACT_SIZE, FILLED_SIZE, NOT_FOUND, TOO_LONG, USAGE, WILDCARDS,
                      WRONG_SIZE, announce, fatal, filled_font)

OPTIONS = argparse.Namespace(program=None, host="posix", runner=[], check_linkage=False)


def compact_font(seed=1):
    """An 11,008-byte font whose bytes differ from cell to cell and font to font."""
    return bytes((i * 131 + i // 251 + seed * 17) & 0xFF for i in range(COMPACT_SIZE))


def posix_only(test):
    """Decided when the test runs, once the host is known."""
    def run(self):
        if OPTIONS.host != "posix":
            self.skipTest("POSIX host only")
        test(self)
    run.__name__ = test.__name__
    return run


class Result:
    def __init__(self, status, out, err):
        self.status, self.out, self.err = status, out, err

    def __repr__(self):
        return f"status {self.status}, out {self.out!r}, err {self.err!r}"


class ProgramTest(unittest.TestCase):
    host = None  # the one host a whole class is for

    def setUp(self):
        if self.host not in (None, OPTIONS.host):
            self.skipTest(f"{self.host} host only")
        self.dir = tempfile.mkdtemp(prefix="jamopad-test-")
        os.chmod(self.dir, 0o777)

    def tearDown(self):
        for root, dirs, _ in os.walk(self.dir):
            for d in dirs:
                path = os.path.join(root, d)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        os.chmod(self.dir, 0o755)
        shutil.rmtree(self.dir)

    def fresh_directory(self):
        self.tearDown()
        self.setUp()

    # Files --------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, data, mode=0o644):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        return path

    def get(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def listing(self):
        """Every entry below the test directory, links and all."""
        names = set()
        for root, dirs, files in os.walk(self.dir):
            for n in dirs + files:
                names.add(os.path.relpath(os.path.join(root, n), self.dir))
        return names

    # Runs ---------------------------------------------------------------

    def run_program(self, *args, user=None, umask=None, file_size_limit=None,
                    merge_streams=False, cwd=None):
        command = list(OPTIONS.runner) + [OPTIONS.program] + list(args)
        if user is not None and OPTIONS.host == "posix" and os.geteuid() == 0:
            command = ["setpriv", f"--reuid={user}", "--regid=nogroup",
                       "--clear-groups", "--"] + command

        def limits():
            if umask is not None:
                os.umask(umask)
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE,
                                   (file_size_limit, file_size_limit))
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)

        done = subprocess.run(
            command, cwd=cwd or self.dir, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT if merge_streams else subprocess.PIPE,
            preexec_fn=limits, timeout=120)
        return Result(done.returncode, done.stdout, done.stderr or b"")

    def text(self, s):
        """A message as this host writes it."""
        if OPTIONS.host == "win32":
            s = s.replace("\n", "\r\n")
        return s.encode("utf-8", "surrogateescape")

    def assertRun(self, result, status, out="", err=""):
        self.assertEqual((result.status, result.out, result.err),
                         (status, self.text(out), self.text(err)))

    def assertConverted(self, result, source, target, target_file, font):
        self.assertRun(result, 0, announce(source, target))
        self.assertEqual(self.get(target_file), filled_font(font))


class CommandLine(ProgramTest):
    def test_anything_but_one_argument_gives_the_usage_and_touches_nothing(self):
        self.put("FONT.hfn", compact_font())
        for args in [(), ("FONT", "FONT"), ("FONT", "A", "B")]:
            with self.subTest(args=args):
                self.assertRun(self.run_program(*args), 1, err=USAGE)
                self.assertEqual(self.listing(), {"FONT.hfn"})

    def test_wildcards_are_refused_before_anything_else(self):
        for arg in ["F*", "F?.hfn", "F[1]", "A[B]\\FONT", "[:FONT", "*"]:
            with self.subTest(arg=arg):
                self.assertRun(self.run_program(arg), 1, err=WILDCARDS)
                self.assertEqual(self.listing(), set())

    def test_over_long_parts_and_paths_are_refused_before_the_announce_line(self):
        self.put("FONT.hfn", compact_font())
        for arg in ["n" * 256, "d" * 256 + "/x", "x." + "e" * 255,
                    "a" * 100 + "/" + "b" * 100 + "/" + "n" * 54,
                    "C:" + "n" * 254, "x" * 5000]:
            with self.subTest(length=len(arg)):
                self.assertRun(self.run_program(arg), 1, err=TOO_LONG)
                self.assertEqual(self.listing(), {"FONT.hfn"})

    @posix_only
    def test_a_path_of_259_characters_converts(self):
        directory = "a" * 100 + "/" + "b" * 100 + "/"
        name = directory + "n" * 53
        font = compact_font(3)
        self.put(name + ".hfn", font)
        result = self.run_program(name)
        self.assertEqual(len(name + ".fnt"), 259)
        self.assertConverted(result, name + ".hfn", name + ".fnt", name + ".fnt", font)


class Conversion(ProgramTest):
    def test_the_default_extension_is_assumed_and_the_font_filled(self):
        font = compact_font()
        self.put("FONT.hfn", font)
        self.assertConverted(self.run_program("FONT"), "FONT.hfn", "FONT.fnt", "FONT.fnt", font)
        self.assertEqual(self.get("FONT.hfn"), font)
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt"})

    def test_the_bundled_sample_converts(self):
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              "..", "samples", "unijamo.hfn")
        with open(sample, "rb") as f:
            font = f.read()
        self.put("unijamo.hfn", font)
        self.assertConverted(self.run_program("unijamo"), "unijamo.hfn", "unijamo.fnt",
                             "unijamo.fnt", font)

    def test_fonts_of_all_zeros_and_all_ones(self):
        for byte in (0x00, 0xFF):
            with self.subTest(byte=byte):
                font = bytes([byte]) * COMPACT_SIZE
                self.put("FONT.hfn", font)
                self.assertConverted(self.run_program("FONT.hfn"), "FONT.hfn", "FONT.fnt",
                                     "FONT.fnt", font)

    def test_names_are_derived_from_the_argument(self):
        # argument, announced source and target, their files on this host
        cases = [
            ("FONT.BIN", "FONT.BIN", "FONT.fnt", "FONT.BIN", "FONT.fnt"),
            ("A.B.C", "A.B.C", "A.B.fnt", "A.B.C", "A.B.fnt"),
            (".hfn", ".hfn.hfn", ".hfn.fnt", ".hfn.hfn", ".hfn.fnt"),
            ("", ".hfn", ".fnt", ".hfn", ".fnt"),
            ("F]", "F].hfn", "F].fnt", "F].hfn", "F].fnt"),
            ("sub.d/FONT", "sub.d/FONT.hfn", "sub.d/FONT.fnt", "sub.d/FONT.hfn",
             "sub.d/FONT.fnt"),
        ]
        if OPTIONS.host == "posix":
            # The split is the same everywhere; only opening follows the host,
            # and here a backslash and a drive are just characters of a name.
            cases += [
                ("FONT.", "FONT.", "FONT.fnt", "FONT.", "FONT.fnt"),
                ("OLD.DIR\\FONT", "OLD.DIR\\FONT.hfn", "OLD.DIR\\FONT.fnt",
                 "OLD.DIR\\FONT.hfn", "OLD.DIR\\FONT.fnt"),
                ("C:FONT", "C:FONT.hfn", "C:FONT.fnt", "C:FONT.hfn", "C:FONT.fnt"),
                ("a/b\\font", "a/b\\font.hfn", "a/b\\font.fnt", "a/b\\font.hfn",
                 "a/b\\font.fnt"),
            ]
        else:
            cases += [
                ("OLD.DIR\\FONT", "OLD.DIR\\FONT.hfn", "OLD.DIR\\FONT.fnt",
                 "OLD.DIR/FONT.hfn", "OLD.DIR/FONT.fnt"),
                ("Z:FONT", "Z:FONT.hfn", "Z:FONT.fnt", "FONT.hfn", "FONT.fnt"),
                ("a/b\\font", "a/b\\font.hfn", "a/b\\font.fnt", "a/b/font.hfn",
                 "a/b/font.fnt"),
                ("글꼴", "글꼴.hfn", "글꼴.fnt", "글꼴.hfn", "글꼴.fnt"),
            ]
        for seed, (arg, source, target, source_file, target_file) in enumerate(cases):
            with self.subTest(arg=arg):
                self.fresh_directory()
                font = compact_font(seed)
                self.put(source_file, font)
                self.assertConverted(self.run_program(arg), source, target, target_file, font)
                self.assertEqual(self.get(source_file), font)
                expected = set()
                for name in (source_file, target_file):
                    while name:
                        expected.add(name)
                        name = os.path.dirname(name)
                self.assertEqual(self.listing(), expected)

    def test_an_existing_target_is_replaced_whole(self):
        font = compact_font(5)
        self.put("FONT.hfn", font)
        self.put("FONT.fnt", b"\xAA" * 20000)
        self.assertConverted(self.run_program("FONT"), "FONT.hfn", "FONT.fnt", "FONT.fnt", font)
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt"})

    def test_a_compact_font_named_like_the_target_converts_in_place(self):
        font = compact_font(6)
        self.put("FONT.fnt", font)
        self.assertConverted(self.run_program("FONT.fnt"), "FONT.fnt", "FONT.fnt",
                             "FONT.fnt", font)
        self.assertEqual(self.listing(), {"FONT.fnt"})


class Refusals(ProgramTest):
    def test_a_missing_source_is_announced_then_refused(self):
        for arg, source, target in [("FONT", "FONT.hfn", "FONT.fnt"),
                                    ("nodir/FONT", "nodir/FONT.hfn", "nodir/FONT.fnt")]:
            with self.subTest(arg=arg):
                self.assertRun(self.run_program(arg), 1, announce(source, target), NOT_FOUND)
                self.assertEqual(self.listing(), set())

    def test_a_source_of_any_other_size_is_refused_and_nothing_changes(self):
        old_target = b"old target"
        for size in [0, 1, COMPACT_SIZE - 1, COMPACT_SIZE + 1, FILLED_SIZE]:
            with self.subTest(size=size):
                source = compact_font()[:size] + b"\x01" * max(0, size - COMPACT_SIZE)
                self.put("FONT.hfn", source)
                self.put("FONT.fnt", old_target)
                self.assertRun(self.run_program("FONT"), 1,
                               announce("FONT.hfn", "FONT.fnt"), WRONG_SIZE)
                self.assertEqual(self.get("FONT.hfn"), source)
                self.assertEqual(self.get("FONT.fnt"), old_target)
                self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt"})

    def test_an_already_filled_font_is_not_converted_again(self):
        filled = filled_font(compact_font())
        self.put("FONT.fnt", filled)
        self.assertRun(self.run_program("FONT.fnt"), 1,
                       announce("FONT.fnt", "FONT.fnt"), WRONG_SIZE)
        self.assertEqual(self.get("FONT.fnt"), filled)

    def test_the_announce_line_comes_before_a_refusal_on_one_stream(self):
        result = self.run_program("FONT", merge_streams=True)
        self.assertEqual(result.out, self.text(announce("FONT.hfn", "FONT.fnt") + NOT_FOUND))

    def test_a_target_that_is_a_directory_is_refused_and_kept(self):
        self.put("FONT.hfn", compact_font())
        self.put("FONT.fnt/inside", b"kept")
        self.assertRun(self.run_program("FONT"), 1, announce("FONT.hfn", "FONT.fnt"),
                       fatal("FONT.fnt is not a regular file"))
        self.assertEqual(self.get("FONT.fnt/inside"), b"kept")
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt", "FONT.fnt/inside"})

    def test_a_read_only_target_is_refused_and_kept(self):
        self.put("FONT.hfn", compact_font())
        self.put("FONT.fnt", b"old", mode=0o444)
        self.assertRun(self.run_program("FONT", user="nobody"), 1,
                       announce("FONT.hfn", "FONT.fnt"), fatal("FONT.fnt is read-only"))
        self.assertEqual(self.get("FONT.fnt"), b"old")
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt"})

    @posix_only
    def test_a_directory_that_cannot_take_the_temporary_file_is_refused(self):
        self.put("fonts/FONT.hfn", compact_font())
        self.put("fonts/FONT.fnt", b"old", mode=0o666)
        os.chmod(self.path("fonts"), 0o555)
        self.assertRun(self.run_program("fonts/FONT", user="nobody"), 1,
                       announce("fonts/FONT.hfn", "fonts/FONT.fnt"),
                       fatal("Can't create a temporary file beside fonts/FONT.fnt"))
        self.assertEqual(self.get("fonts/FONT.fnt"), b"old")
        self.assertEqual(self.listing(), {"fonts", "fonts/FONT.hfn", "fonts/FONT.fnt"})

    @posix_only
    def test_a_failed_write_is_reported_and_leaves_the_old_target(self):
        self.put("FONT.hfn", compact_font())
        self.put("FONT.fnt", b"old")
        self.assertRun(self.run_program("FONT", file_size_limit=4096), 1,
                       announce("FONT.hfn", "FONT.fnt"), fatal("Can't write FONT.fnt"))
        self.assertEqual(self.get("FONT.fnt"), b"old")
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt"})

    @posix_only
    def test_an_unreadable_source_is_not_found(self):
        self.put("FONT.hfn", compact_font(), mode=0o000)
        self.assertRun(self.run_program("FONT", user="nobody"), 1,
                       announce("FONT.hfn", "FONT.fnt"), NOT_FOUND)
        self.assertEqual(self.listing(), {"FONT.hfn"})


class PosixFiles(ProgramTest):
    host = "posix"

    def mode(self, name):
        return stat.S_IMODE(os.lstat(self.path(name)).st_mode)

    def test_a_new_target_gets_ordinary_permissions_less_the_umask(self):
        for umask, mode in [(0o022, 0o644), (0o027, 0o640), (0o000, 0o666)]:
            with self.subTest(umask=oct(umask)):
                self.put("FONT.hfn", compact_font())
                if os.path.exists(self.path("FONT.fnt")):
                    os.unlink(self.path("FONT.fnt"))
                self.assertEqual(self.run_program("FONT", umask=umask).status, 0)
                self.assertEqual(self.mode("FONT.fnt"), mode)

    def test_a_replaced_target_keeps_its_permissions(self):
        for mode in [0o600, 0o755, 0o640, 0o2664]:
            with self.subTest(mode=oct(mode)):
                self.put("FONT.hfn", compact_font())
                self.put("FONT.fnt", b"old", mode=mode)
                self.assertEqual(self.run_program("FONT", umask=0o077).status, 0)
                self.assertEqual(self.mode("FONT.fnt"), mode)

    def test_a_target_behind_symbolic_links_stays_linked(self):
        # link chain: FONT.fnt -> sub/hop -> ../real/FONT.fnt
        font = compact_font(7)
        self.put("FONT.hfn", font)
        self.put("real/FONT.fnt", b"old", mode=0o640)
        os.makedirs(self.path("sub"))
        os.symlink("../real/FONT.fnt", self.path("sub/hop"))
        os.symlink("sub/hop", self.path("FONT.fnt"))
        self.assertConverted(self.run_program("FONT"), "FONT.hfn", "FONT.fnt",
                             "real/FONT.fnt", font)
        self.assertEqual(os.readlink(self.path("FONT.fnt")), "sub/hop")
        self.assertEqual(os.readlink(self.path("sub/hop")), "../real/FONT.fnt")
        self.assertEqual(self.mode("real/FONT.fnt"), 0o640)
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt", "sub", "sub/hop", "real",
                                          "real/FONT.fnt"})

    def test_a_dangling_link_gets_the_file_it_names(self):
        font = compact_font(8)
        self.put("FONT.hfn", font)
        os.symlink("made.fnt", self.path("FONT.fnt"))
        self.assertConverted(self.run_program("FONT"), "FONT.hfn", "FONT.fnt", "made.fnt", font)
        self.assertTrue(os.path.islink(self.path("FONT.fnt")))

    def test_a_link_loop_is_refused(self):
        self.put("FONT.hfn", compact_font())
        os.symlink("FONT.fnt", self.path("FONT.fnt"))
        self.assertRun(self.run_program("FONT"), 1, announce("FONT.hfn", "FONT.fnt"),
                       fatal("Can't write FONT.fnt"))
        self.assertTrue(os.path.islink(self.path("FONT.fnt")))

    def test_a_source_that_is_not_a_regular_file_is_refused_without_waiting(self):
        os.mkfifo(self.path("fifo.hfn"))
        os.makedirs(self.path("dir.hfn"))
        os.symlink("/dev/zero", self.path("zero.hfn"))
        for name in ["fifo", "dir", "zero"]:
            with self.subTest(name=name):
                self.assertRun(self.run_program(name), 1,
                               announce(name + ".hfn", name + ".fnt"), WRONG_SIZE)
        self.assertEqual(self.listing(), {"fifo.hfn", "dir.hfn", "zero.hfn"})

    def test_a_device_as_target_is_refused_and_left_alone(self):
        self.put("FONT.hfn", compact_font())
        os.symlink("/dev/null", self.path("FONT.fnt"))
        self.assertRun(self.run_program("FONT"), 1, announce("FONT.hfn", "FONT.fnt"),
                       fatal("FONT.fnt is not a regular file"))
        self.assertEqual(os.readlink(self.path("FONT.fnt")), "/dev/null")


class HostileArguments(ProgramTest):
    host = "posix"

    def test_odd_arguments_get_a_clear_answer_and_change_nothing(self):
        # argument, expected stderr (None: announced, then not found)
        cases = [
            ("x" * 131071, TOO_LONG),  # the longest argument Linux passes at all
            ("/" * 259, TOO_LONG),
            ("/" * 200, None),
            ("\\" * 100, None),
            ("." * 255, None),
            ("." * 256, TOO_LONG),
            ("C:", None),
            ("\xff\xfe\x80.hfn", None),
            ("a\nb\tc\x1b[0m", WILDCARDS),
            ("a\nb\tc\x7f", None),
            ("-", None),
            ("--help", None),
        ]
        self.put("FONT.hfn", compact_font())
        for arg, err in cases:
            with self.subTest(arg=arg[:40]):
                arg = arg.encode("latin-1").decode("utf-8", "surrogateescape")
                result = self.run_program(arg)
                if err is None:
                    self.assertEqual((result.status, result.err), (1, self.text(NOT_FOUND)))
                    self.assertTrue(result.out.startswith(self.text("\nConverting ")))
                else:
                    self.assertRun(result, 1, err=err)
                self.assertEqual(self.listing(), {"FONT.hfn"})

    def test_a_source_in_a_link_loop_is_not_found(self):
        os.symlink("loop.hfn", self.path("loop.hfn"))
        self.assertRun(self.run_program("loop"), 1, announce("loop.hfn", "loop.fnt"), NOT_FOUND)
        self.assertEqual(self.listing(), {"loop.hfn"})


class Linkage(ProgramTest):
    def test_the_program_needs_the_c_library_alone(self):
        if not OPTIONS.check_linkage:
            self.skipTest("an instrumented build brings its own libraries")
        if OPTIONS.host == "posix":
            dump = subprocess.run(["readelf", "-d", OPTIONS.program], capture_output=True,
                                  text=True, check=True).stdout
            needed = [line.split("[")[1].rstrip("]") for line in dump.splitlines()
                      if "(NEEDED)" in line]
            self.assertEqual(needed, ["libc.so.6"])
        else:
            dump = subprocess.run(["i686-w64-mingw32-objdump", "-p", OPTIONS.program],
                                  capture_output=True, text=True, check=True).stdout
            needed = [line.split(":")[1].strip() for line in dump.splitlines()
                      if "DLL Name:" in line]
            self.assertEqual(sorted(needed), ["KERNEL32.dll", "msvcrt.dll"])


class Win32Runtime(ProgramTest):
    host = "win32"

    def test_a_pattern_matching_one_font_converts_it(self):
        font = compact_font(9)
        self.put("ONLY.hfn", font)
        self.assertConverted(self.run_program("O*.hfn"), "ONLY.hfn", "ONLY.fnt", "ONLY.fnt", font)

    def test_a_pattern_matching_several_files_gives_the_usage(self):
        self.put("A1.hfn", compact_font())
        self.put("A2.hfn", compact_font())
        self.assertRun(self.run_program("A?.hfn"), 1, err=USAGE)
        self.assertEqual(self.listing(), {"A1.hfn", "A2.hfn"})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--host", choices=["posix", "win32"], default="posix")
    parser.add_argument("--runner", action="append", default=[],
                        help="a word of the command that runs the program (e.g. wine)")
    parser.add_argument("--check-linkage", action="store_true",
                        help="check that the program needs the C library alone")
    options, rest = parser.parse_known_args()
    OPTIONS.program = os.path.abspath(options.program)
    OPTIONS.host = options.host
    OPTIONS.runner = options.runner
    OPTIONS.check_linkage = options.check_linkage
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
