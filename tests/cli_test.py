#!/usr/bin/env python3
"""Runs the built jamopad in fresh directories and checks its exit status,
both streams byte for byte, and the files it leaves behind.

One suite for every host: --host win32 runs a jamopad.exe through --runner
(Wine) and expects that host's ways (CRLF on both streams, drive prefixes
and both separators, the runtime's expansion of file-name patterns).
"""
import argparse
import os
import re
import resource
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import unittest

from program_test import (INTERRUPTED_STATUS, DirectoryTest, Result, interrupted_at_every_write,
                          program_arguments, take_program_options, whole_interrupted_run)
from expected import (COMPACT_SIZE, FILLED_SIZE, NOT_FOUND, NOT_UNICODE, USAGE, WILDCARDS,
                      WRONG_SIZE, announce, fatal, filled_font, not_on_disk, too_long)

OPTIONS = argparse.Namespace(program=None, host="posix", runner=[], check_linkage=False,
                             launcher=None, console_event=None)

# Users and groups that exist only as numbers, for runs as someone else.
OWNER, MEMBER = 4001, 4002
SHARED_GROUP, OWNER_GROUP, MEMBER_GROUP = 4100, 4101, 4102


def compact_font(seed=1):
    """An 11,008-byte font whose bytes differ from cell to cell and font to font."""
    return bytes((i * 131 + i // 251 + seed * 17) & 0xFF for i in range(COMPACT_SIZE))


def too_long_message():
    return too_long("bytes" if OPTIONS.host == "posix" else "characters")


def as_root(test):
    """Runs as another user need the superuser to start them."""
    def run(self):
        if OPTIONS.host != "posix" or os.geteuid() != 0:
            self.skipTest("POSIX host, as root, only")
        test(self)
    run.__name__ = test.__name__
    return run


def posix_only(test):
    """Decided when the test runs, once the host is known."""
    def run(self):
        if OPTIONS.host != "posix":
            self.skipTest("POSIX host only")
        test(self)
    run.__name__ = test.__name__
    return run


class ProgramTest(DirectoryTest):
    host = None  # the one host a whole class is for

    prefix = "jamopad-test-"

    def setUp(self):
        if self.host not in (None, OPTIONS.host):
            self.skipTest(f"{self.host} host only")
        super().setUp()

    # Runs ---------------------------------------------------------------

    def run_program(self, *args, user=None, group="nogroup", groups=(), umask=None,
                    file_size_limit=None, merge_streams=False, cwd=None, closed=None,
                    wide=False, environment=None):
        """`closed` names a stream ("stdout", "stderr") that is a pipe with
        no reader; `wide` runs the program through the launcher, which
        takes "\\uXXXX" for a UTF-16 unit in an argument."""
        program = [OPTIONS.program]
        if wide:
            program = [OPTIONS.launcher, "Z:" + OPTIONS.program.replace("/", "\\")]
        command = list(OPTIONS.runner) + program + list(args)
        if user is not None and OPTIONS.host == "posix" and os.geteuid() == 0:
            member_of = ["--groups=" + ",".join(map(str, groups))] if groups else \
                        ["--clear-groups"]
            command = ["setpriv", f"--reuid={user}", f"--regid={group}"] + member_of + \
                ["--"] + command

        def limits():
            if umask is not None:
                os.umask(umask)
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE,
                                   (file_size_limit, file_size_limit))
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)

        streams = {"stdout": subprocess.PIPE,
                   "stderr": subprocess.STDOUT if merge_streams else subprocess.PIPE}
        if closed:
            reader, streams[closed] = os.pipe()
            os.close(reader)
        try:
            done = subprocess.run(
                command, cwd=cwd or self.dir, stdin=subprocess.DEVNULL,
                preexec_fn=limits, timeout=120,
                env=None if environment is None else dict(os.environ, **environment),
                **streams)
        finally:
            if closed:
                os.close(streams[closed])
        return Result(done.returncode, done.stdout or b"", done.stderr or b"")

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
        # "[" and the "\\?\" prefix too, on every host, whatever the runtime makes of them.
        for arg in ["F*", "F?.hfn", "F[1]", "A[B]\\FONT", "[:FONT", "*", "\\\\?\\C:\\FONT"]:
            with self.subTest(arg=arg):
                self.assertRun(self.run_program(arg), 1, err=WILDCARDS)
                self.assertEqual(self.listing(), set())

    def test_over_long_parts_and_paths_are_refused_before_the_announce_line(self):
        self.put("FONT.hfn", compact_font())
        # The file names, with their extensions, count: "n" * 252 + ".h"
        # would make a target of 256.
        for arg in ["n" * 256, "d" * 256 + "/x", "x." + "e" * 255,
                    "a" * 100 + "/" + "b" * 100 + "/" + "n" * 54,
                    "C:" + "n" * 254, "x" * 5000, "n" * 252 + ".h", "n" * 252,
                    "x" * 200 + "." + "e" * 60, "가" * 252]:
            with self.subTest(length=len(arg)):
                self.assertRun(self.run_program(arg), 1, err=too_long_message())
                self.assertEqual(self.listing(), {"FONT.hfn"})

    def test_a_file_name_of_255_characters_converts(self):
        name = "n" * 251
        font = compact_font(4)
        self.put(name + ".h", font)
        self.assertConverted(self.run_program(name + ".h"), name + ".h", name + ".fnt",
                             name + ".fnt", font)

    def test_bounds_count_bytes_on_posix_and_utf16_units_on_windows(self):
        # directories, name; bytes and UTF-16 units of the longer path
        smile = "\U0001F600"  # 4 bytes, 2 units
        cases = [
            (["한" * 40], "글" * 46),                          # 263 bytes, 91 units
            (["가" * 80, "나" * 80, "다" * 80], "라" * 12),    # 763 bytes, 259 units
            (["가" * 80, "나" * 80, "다" * 80], "라" * 13),    # 766 bytes, 260 units
            ([smile * 60, smile * 60], "n" * 10),              # 496 bytes, 256 units
            ([smile * 60, smile * 60], "n" * 14),              # 500 bytes, 260 units
        ]
        for seed, (directories, name) in enumerate(cases):
            argument = "/".join(directories + [name])
            units = len((argument + ".fnt").encode("utf-16-le")) // 2
            with self.subTest(units=units):
                self.fresh_directory()
                font = compact_font(seed)
                self.put(argument + ".hfn", font)
                result = self.run_program(argument)
                if OPTIONS.host == "win32" and units <= 259:
                    self.assertConverted(result, argument + ".hfn", argument + ".fnt",
                                         argument + ".fnt", font)
                else:
                    self.assertRun(result, 1, err=too_long_message())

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
        # The superuser may write anything, but a file that grants write to
        # nobody was marked so on purpose.
        for user in ["nobody", None]:
            with self.subTest(user=user or "this user"):
                self.put("FONT.hfn", compact_font())
                self.put("FONT.fnt", b"old", mode=0o444)
                self.assertRun(self.run_program("FONT", user=user), 1,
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
    def test_a_link_into_a_directory_that_cannot_take_the_temporary_file_names_that_file(self):
        self.put("FONT.hfn", compact_font())
        self.put("locked/FONT.fnt", b"old", mode=0o666)
        os.chmod(self.path("locked"), 0o555)
        os.symlink("locked/FONT.fnt", self.path("FONT.fnt"))
        self.assertRun(self.run_program("FONT", user="nobody"), 1,
                       announce("FONT.hfn", "FONT.fnt"),
                       fatal("Can't create a temporary file beside locked/FONT.fnt"))
        self.assertEqual(self.get("locked/FONT.fnt"), b"old")
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt", "locked", "locked/FONT.fnt"})

    @posix_only
    def test_an_unreadable_source_is_not_found(self):
        self.put("FONT.hfn", compact_font(), mode=0o000)
        self.assertRun(self.run_program("FONT", user="nobody"), 1,
                       announce("FONT.hfn", "FONT.fnt"), NOT_FOUND)
        self.assertEqual(self.listing(), {"FONT.hfn"})


class Streams(ProgramTest):
    def test_standard_output_without_a_reader_does_not_stop_the_conversion(self):
        # As in "(sleep 1; jamopad FONT) | true": the announce line finds
        # the pipe closed, and the font is still converted.
        font = compact_font(10)
        self.put("FONT.hfn", font)
        result = self.run_program("FONT", closed="stdout")
        self.assertEqual((result.status, result.err), (0, b""))
        self.assertEqual(self.get("FONT.fnt"), filled_font(font))
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt"})

    def test_a_refusal_without_a_reader_on_standard_error_still_fails(self):
        result = self.run_program("FONT", closed="stderr")
        self.assertEqual((result.status, result.out), (1, self.text(announce("FONT.hfn",
                                                                              "FONT.fnt"))))
        self.assertEqual(self.listing(), set())


    def test_a_stream_into_the_source_writes_nothing_there_and_refuses_it(self):
        # ">> J.hfn" would put the announce line into the font itself; where
        # standard error is the font, the refusal goes unsaid.
        font = compact_font(11)
        program = " ".join(shlex.quote(word) for word in list(OPTIONS.runner) + [OPTIONS.program])
        for redirect, out, err in [(">> J.hfn", "", fatal("Can't read J.hfn")),
                                   ("1<> J.hfn", "", fatal("Can't read J.hfn")),
                                   (">> J.hfn 2>&1", "", ""),
                                   ("2>> J.hfn", announce("J.hfn", "J.fnt"), ""),
                                   ("2>> J.hfn > /dev/null", "", "")]:
            with self.subTest(redirect=redirect):
                self.put("J.hfn", font)
                done = subprocess.run(f"{program} J {redirect}", shell=True, cwd=self.dir,
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=120)
                self.assertRun(Result(done.returncode, done.stdout, done.stderr), 1, out, err)
                self.assertEqual(self.get("J.hfn"), font)
                self.assertEqual(self.listing(), {"J.hfn"})


class PosixFiles(ProgramTest):
    host = "posix"

    def mode(self, name):
        return stat.S_IMODE(os.lstat(self.path(name)).st_mode)

    def owner(self, name):
        status = os.lstat(self.path(name))
        return status.st_uid, status.st_gid

    def put_owned(self, name, data, mode, uid, gid):
        path = self.put(name, data, mode)
        os.chown(path, uid, gid)
        os.chmod(path, mode)  # chown clears the set-ID bits
        return path

    def acl(self, name):
        return subprocess.run(["getfacl", "--omit-header", "--numeric", self.path(name)],
                              capture_output=True, text=True, check=True).stdout

    def user_attributes(self, name):
        path = self.path(name)
        return {key: os.getxattr(path, key) for key in os.listxattr(path)
                if key.startswith("user.")}

    def require_acls(self):
        if shutil.which("setfacl") is None:
            self.skipTest("setfacl is not installed (Debian: acl)")
        probe = self.put("probe", b"")
        if subprocess.run(["setfacl", "-m", "u:1000:r", probe],
                          capture_output=True).returncode != 0:
            self.skipTest("the file system here holds no ACLs")
        os.unlink(probe)

    def setfacl(self, *args):
        subprocess.run(["setfacl"] + list(args), check=True)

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

    @as_root
    def test_an_owner_who_is_not_root_keeps_the_set_id_and_sticky_bits(self):
        # The kernel clears set-user-ID and set-group-ID when such a user
        # writes, so the bits must come after the data.
        for mode in [0o4755, 0o2755, 0o6755, 0o1755, 0o6775]:
            with self.subTest(mode=oct(mode)):
                font = compact_font(11)
                self.put("FONT.hfn", font)
                self.put_owned("FONT.fnt", b"old", mode, OWNER, OWNER_GROUP)
                result = self.run_program("FONT", user=OWNER, group=OWNER_GROUP)
                self.assertConverted(result, "FONT.hfn", "FONT.fnt", "FONT.fnt", font)
                self.assertEqual((self.mode("FONT.fnt"), self.owner("FONT.fnt")),
                                 (mode, (OWNER, OWNER_GROUP)))

    @as_root
    def test_a_group_member_who_replaces_a_shared_font_keeps_its_group(self):
        font = compact_font(12)
        self.put("FONT.hfn", font)
        self.put_owned("FONT.fnt", b"old", 0o660, OWNER, SHARED_GROUP)
        result = self.run_program("FONT", user=MEMBER, group=MEMBER_GROUP,
                                  groups=[SHARED_GROUP])
        self.assertConverted(result, "FONT.hfn", "FONT.fnt", "FONT.fnt", font)
        # Only the superuser could have kept the owner; the group still lets
        # the owner in.
        self.assertEqual((self.mode("FONT.fnt"), self.owner("FONT.fnt")),
                         (0o660, (MEMBER, SHARED_GROUP)))
        read = subprocess.run(["setpriv", f"--reuid={OWNER}", f"--regid={OWNER_GROUP}",
                               f"--groups={SHARED_GROUP}", "--", "cat", self.path("FONT.fnt")],
                              capture_output=True)
        self.assertEqual((read.returncode, read.stdout), (0, filled_font(font)))

    def test_a_replaced_target_keeps_its_acl_and_user_attributes(self):
        self.require_acls()
        # as this user, and (as root) as an owner who is not root
        for user in [None] + ([OWNER] if os.geteuid() == 0 else []):
            with self.subTest(user=user or "this user"):
                font = compact_font(13)
                self.put("FONT.hfn", font)
                uid = os.geteuid() if user is None else user
                self.put_owned("FONT.fnt", b"old", 0o600, uid, os.getegid())
                self.setfacl("-m", "u:1000:rw,g:1001:r", self.path("FONT.fnt"))
                os.setxattr(self.path("FONT.fnt"), "user.origin", b"hand drawn")
                acl = self.acl("FONT.fnt")
                self.assertIn("user:1000:rw-", acl)
                result = self.run_program("FONT", user=user, group=os.getegid())
                self.assertConverted(result, "FONT.hfn", "FONT.fnt", "FONT.fnt", font)
                # With an ACL, the group bits are its mask: copying them
                # alone would have given the owning group rw- and dropped 1000.
                self.assertEqual(self.acl("FONT.fnt"), acl)
                self.assertEqual(self.mode("FONT.fnt"), 0o660)
                self.assertEqual(self.user_attributes("FONT.fnt"), {"user.origin": b"hand drawn"})
                os.unlink(self.path("FONT.fnt"))

    def test_a_target_without_an_acl_gets_none_from_the_directory(self):
        self.require_acls()
        font = compact_font(14)
        self.put("fonts/FONT.hfn", font)
        self.put("fonts/FONT.fnt", b"old", mode=0o640)
        self.setfacl("-d", "-m", "u:1000:rwx", self.path("fonts"))
        self.assertConverted(self.run_program("fonts/FONT"), "fonts/FONT.hfn", "fonts/FONT.fnt",
                             "fonts/FONT.fnt", font)
        self.assertNotIn("user:1000", self.acl("fonts/FONT.fnt"))
        self.assertEqual(self.mode("fonts/FONT.fnt"), 0o640)
        # A new target gets what the directory gives every new file.
        os.unlink(self.path("fonts/FONT.fnt"))
        self.assertEqual(self.run_program("fonts/FONT").status, 0)
        self.assertIn("user:1000:rwx", self.acl("fonts/FONT.fnt"))

    @as_root
    def test_a_directory_that_cannot_be_synced_is_reported_with_the_font_in_place(self):
        # Writable and searchable but not readable: the new file goes in,
        # but this user cannot open the directory to flush it to disk.
        font = compact_font(15)
        self.put("drop/FONT.hfn", font)
        self.put("drop/FONT.fnt", b"old", mode=0o666)
        os.chmod(self.path("drop"), 0o333)
        self.assertRun(self.run_program("drop/FONT", user="nobody"), 1,
                       announce("drop/FONT.hfn", "drop/FONT.fnt"), not_on_disk("drop/FONT.fnt"))
        self.assertEqual(self.get("drop/FONT.fnt"), filled_font(font))
        self.assertEqual(self.listing(), {"drop", "drop/FONT.hfn", "drop/FONT.fnt"})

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
            ("x" * 131071, too_long_message()),  # the longest argument Linux passes at all
            ("/" * 259, too_long_message()),
            ("/" * 200, None),
            ("\\" * 100, None),
            ("." * 251, None),
            ("." * 252, too_long_message()),  # the target's name would be 256
            ("." * 255, too_long_message()),
            ("." * 256, too_long_message()),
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

    def test_names_show_their_control_and_invisible_characters_escaped(self):
        # The fixed words stay; in a name, what would act on the terminal,
        # break the line or turn the text around is an escape, and so is
        # each byte that is not UTF-8.  Everything else is as it was.
        cases = [  # argument ("\udcXX" the byte XX), the source and target as announced
            ("x\u202egnp", "x\\u202Egnp.hfn", "x\\u202Egnp.fnt"),
            ("\u3164\u200b글꼴e\u0301", "\\u3164\\u200B글꼴e\u0301.hfn",
             "\\u3164\\u200B글꼴e\u0301.fnt"),
        ]
        if OPTIONS.host == "posix":  # names that Windows forbids, and bytes
            cases += [
                ("no\x1b]0;TITLE\x07file", "no\\x1B]0;TITLE\\x07file.hfn",
                 "no\\x1B]0;TITLE\\x07file.fnt"),
                ("a\nb\tc\x7f", "a\\x0Ab\\x09c\\x7F.hfn", "a\\x0Ab\\x09c\\x7F.fnt"),
                ("\u0085\udcff\u115f", "\\u0085\\xFF\\u115F.hfn",
                 "\\u0085\\xFF\\u115F.fnt"),
                ("글꼴\\e", "글꼴\\e.hfn", "글꼴\\e.fnt"),
            ]
        for seed, (arg, source, target) in enumerate(cases):
            with self.subTest(arg=arg):
                self.fresh_directory()
                font = compact_font(seed)
                self.put(arg + ".hfn", font)
                self.assertConverted(self.run_program(arg), source, target, arg + ".fnt", font)
        # A refusal that names the target.
        self.fresh_directory()
        self.put("x\u2066.hfn", compact_font())
        self.put("x\u2066.fnt/inside", b"")
        self.assertRun(self.run_program("x\u2066"), 1, announce("x\\u2066.hfn", "x\\u2066.fnt"),
                       fatal("x\\u2066.fnt is not a regular file"))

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

    def test_a_pattern_expanded_to_an_extensionless_name_converts_that_name_hfn(self):
        # The runtime expands "ONL?" to "ONLY"; the default extension comes after.
        font = compact_font(16)
        self.put("ONLY", b"not a font")
        self.put("ONLY.hfn", font)
        self.assertConverted(self.run_program("ONL?"), "ONLY.hfn", "ONLY.fnt", "ONLY.fnt", font)
        self.assertEqual(self.get("ONLY"), b"not a font")

    def test_a_bracket_is_refused_though_the_runtime_passes_it_as_it_is(self):
        self.put("F[1].hfn", compact_font())
        self.assertRun(self.run_program("F[1]"), 1, err=WILDCARDS)
        self.assertEqual(self.listing(), {"F[1].hfn"})

    def test_an_unpaired_surrogate_is_refused_before_anything_is_opened(self):
        # It would reach the program as U+FFFD, naming a file the user never typed.
        font = compact_font(17)
        self.put("A\uFFFDB.hfn", font)
        self.assertRun(self.run_program("A\\uD800B", wide=True), 1, err=NOT_UNICODE)
        self.assertRun(self.run_program("A\\uDC00B", wide=True), 1, err=NOT_UNICODE)
        self.assertEqual(self.listing(), {"A\uFFFDB.hfn"})
        # The same way in, a whole character converts.
        self.assertConverted(self.run_program("A\\uFFFDB", wide=True), "A\uFFFDB.hfn",
                             "A\uFFFDB.fnt", "A\uFFFDB.fnt", font)

    def traced_file_calls(self, argument):
        """The run, and the temporary file's name and the move as the
        program handed them to the system."""
        result = self.run_program(argument, environment={"WINEDEBUG": "-all,trace+file"})
        created, moved, err = [], [], []
        for line in result.err.decode("utf-8", "replace").splitlines(keepends=True):
            if ":trace:" not in line:
                err.append(line)
            elif "CreateFileW" in line and "creation 1 " in line:  # CREATE_NEW
                created.append(line.split('L"', 1)[1].split('"', 1)[0])
            elif "MoveFileWithProgressW" in line:
                moved.append(line)
        result.err = "".join(err).encode()
        return result, created, moved

    def test_a_temporary_name_past_max_path_goes_by_the_long_form(self):
        # Wine takes any length, so the names handed over are what is checked:
        # a plain one where it is short, the "\\?\" form of the full path where
        # the temporary name beside a target near 259 would exceed MAX_PATH.
        # (Wine's trace shows some 290 characters of a name: no more is needed.)
        full_directory = "Z:" + self.dir.replace("/", "\\") + "\\"
        long_directory = "d" * (265 - len(full_directory) - len("\\.jamopad-9999-0.tmp"))
        self.assertLessEqual(len(long_directory + "/x.fnt"), 259)
        for argument, long_form in [("FONT", False), (long_directory + "/x", True)]:
            with self.subTest(long_form=long_form):
                font = compact_font(18)
                self.put(argument + ".hfn", font)
                result, created, moved = self.traced_file_calls(argument)
                self.assertConverted(result, argument + ".hfn", argument + ".fnt",
                                     argument + ".fnt", font)
                self.assertEqual(len(created), 1, created)
                self.assertEqual(len(moved), 1, moved)
                if long_form:
                    traced = ("\\\\?\\" + full_directory + long_directory).replace("\\", "\\\\")
                    self.assertTrue(created[0].startswith(traced + "\\\\.jamopad-"), created[0])
                    # The trace may cut the temporary name short ("...").
                    names = re.search(r'\(L"(.*?)"(?:\.\.\.)?,L"(.*?)"', moved[0])
                    self.assertIsNotNone(names, moved[0])
                    self.assertTrue(created[0].startswith(names[1]), moved[0])
                    self.assertTrue(names[1].startswith(traced + "\\\\.jamopad-"), moved[0])
                    self.assertEqual(names[2], traced + "\\\\x.fnt")
                else:
                    self.assertTrue(created[0].startswith(".jamopad-"), created[0])
                    self.assertIn(f'(L"{created[0]}",L"FONT.fnt"', moved[0])

    def test_a_pattern_matching_several_files_gives_the_usage(self):
        self.put("A1.hfn", compact_font())
        self.put("A2.hfn", compact_font())
        self.assertRun(self.run_program("A?.hfn"), 1, err=USAGE)
        self.assertEqual(self.listing(), {"A1.hfn", "A2.hfn"})


class Interrupts(ProgramTest):
    """An interrupt during the write removes the temporary file and ends the
    run by that signal; strace delivers it at a chosen call."""
    host = "posix"

    def test_an_interrupt_removes_the_temporary_file_and_ends_the_run_by_its_signal(self):
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        for number in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]:
            for call in ["writev", "fsync"]:
                with self.subTest(signal=number.name, call=call):
                    self.put("FONT.hfn", compact_font(20))
                    self.put("FONT.fnt", b"old")
                    done = subprocess.run(
                        ["strace", "-qq", "-o", os.devnull, "-e",
                         f"inject={call}:signal={number}:when=1", OPTIONS.program, "FONT"],
                        cwd=self.dir, capture_output=True, stdin=subprocess.DEVNULL, timeout=120,
                        # LeakSanitizer can't run under ptrace.
                        env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
                    self.assertEqual((done.returncode, done.stderr), (-number, b""))
                    self.assertEqual(self.get("FONT.fnt"), b"old")
                    self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt"})


class TemporaryFiles(ProgramTest):
    host = "posix"

    def test_stale_files_of_a_run_with_the_same_process_id_are_no_obstacle(self):
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("a process ID of one's choice needs the superuser's unshare")
        font = compact_font(21)
        self.put("FONT.hfn", font)
        # In a new PID namespace the program is process 1, as a killed run was.
        stale = {f".jamopad-1-{n}.tmp" for n in range(100)}
        for name in stale:
            self.put(name, b"left by a killed run", mode=0o600)
        done = subprocess.run(["unshare", "--pid", "--fork", OPTIONS.program, "FONT"],
                              cwd=self.dir, capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.get("FONT.fnt"), filled_font(font))
        self.assertEqual(self.listing(), stale | {"FONT.hfn", "FONT.fnt"})

    def test_a_target_that_links_to_a_descriptor_is_refused_and_what_it_leads_to_kept(self):
        self.put("FONT.hfn", compact_font(22))
        for link in ["/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"]:
            with self.subTest(link=link):
                os.symlink(link, self.path("FONT.fnt"))
                self.put("log.txt", b"LOG\n")
                with open(self.path("log.txt"), "ab") as log:
                    done = subprocess.run([OPTIONS.program, "FONT"], cwd=self.dir, stdout=log,
                                          stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((done.returncode, done.stderr),
                                 (1, self.text(fatal("FONT.fnt is not a regular file"))))
                self.assertEqual(self.get("log.txt"),
                                 b"LOG\n" + self.text(announce("FONT.hfn", "FONT.fnt")))
                self.assertEqual(os.readlink(self.path("FONT.fnt")), link)
                self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt", "log.txt"})
                os.unlink(self.path("FONT.fnt"))


class Win32Paths(ProgramTest):
    host = "win32"

    def test_every_path_of_max_path_or_more_goes_by_the_long_form(self):
        # The source, the target and the temporary file beside it: a relative
        # argument within 259 characters is longer than MAX_PATH in full.
        directory = "d" * 200 + "/" + "e" * 40
        argument = directory + "/FONT"
        full = "Z:" + self.path(argument + ".hfn").replace("/", "\\")
        self.assertLessEqual(len(argument + ".fnt"), 259)
        self.assertGreater(len(full), 260)
        font = compact_font(23)
        self.put(argument + ".hfn", font)
        result = self.run_program(argument, environment={"WINEDEBUG": "-all,trace+file"})
        names = []
        for line in result.err.decode("utf-8", "replace").splitlines():
            if ":trace:file:" in line and any(call in line for call in (
                    "CreateFileW", "GetFileAttributesW", "MoveFileWithProgressW", "DeleteFileW")):
                names += [n for n in re.findall(r'L"((?:[^"\\]|\\.)*)', line) if "e" * 40 in n]
        self.assertGreaterEqual(len(names), 5, names)
        self.assertEqual([n for n in names if not n.startswith("\\\\\\\\?\\\\")], [])
        self.assertEqual(self.get(argument + ".fnt"), filled_font(font))

    def test_stale_temporary_files_of_reused_process_ids_are_no_obstacle(self):
        # Wine gives the same few process IDs again and again.
        font = compact_font(24)
        self.put("FONT.hfn", font)
        for pid in range(4, 1024, 4):
            for n in range(100):
                with open(self.path(f".jamopad-{pid}-{n}.tmp"), "wb"):
                    pass
        stale = self.listing() - {"FONT.hfn"}
        self.assertConverted(self.run_program("FONT"), "FONT.hfn", "FONT.fnt", "FONT.fnt", font)
        self.assertEqual(self.listing(), stale | {"FONT.hfn", "FONT.fnt"})


class Win32Interrupts(ProgramTest):
    host = "win32"

    def test_ctrl_c_removes_the_temporary_file_and_ends_the_run_as_ctrl_c_does(self):
        # As in jamofont's suite: a SIGINT from strace as the data is flushed,
        # which Wine hands to the console's handlers on a thread of their own,
        # and the main thread held for two seconds once it has made that thread.
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        wine = shutil.which(OPTIONS.runner[0]) or OPTIONS.runner[0]
        # Status 2 says a server is already running, as wanted.
        subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-p10"])
        self.put("FONT.hfn", compact_font(25))
        self.put("FONT.fnt", b"old")
        done = subprocess.run(["strace", "-qq", "-o", os.devnull, "-e", "trace=fsync,clone3",
                               "-e", "inject=fsync:signal=INT:when=1",
                               "-e", "inject=clone3:delay_exit=2000000:when=1"] +
                              OPTIONS.runner + [OPTIONS.program, "FONT"], cwd=self.dir,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        # STATUS_CONTROL_C_EXIT, as much of it as a Unix status holds.
        self.assertEqual(done.returncode, 0xC000013A & 0xFF)
        self.assertEqual(done.stdout, self.text(announce("FONT.hfn", "FONT.fnt")))
        self.assertEqual(self.get("FONT.fnt"), b"old")
        self.assertEqual(self.listing(), {"FONT.hfn", "FONT.fnt"})

    def test_a_run_that_wines_own_fault_ends_is_judged_by_its_files(self):
        files = ["FONT.fnt", "FONT.hfn"]
        new = filled_font(compact_font(27))
        fault = 0xC0000005 & 0xFF  # the program's own, a Windows exception
        for status, err, listing, target, whole in [
                (-signal.SIGSEGV, b"", files, b"old", True),
                (-signal.SIGSEGV, b"", files, new, True),
                (-signal.SIGSEGV, b"", files, new[:100], False),
                (-signal.SIGSEGV, b"", files + ["FONT.tmp"], b"old", False),
                (fault, b"", files, b"old", False),
                (-signal.SIGKILL, b"", files, b"old", False),
                (INTERRUPTED_STATUS, b"", files, b"old", True),
                (INTERRUPTED_STATUS, b"wine client error:0: sendmsg\n", files, b"old", True),
                (INTERRUPTED_STATUS, b"jamopad: ...\n", files, b"old", False),
                (0, b"", files, b"old", False)]:
            with self.subTest(status=status, err=err, listing=listing, target=target[:8]):
                self.assertEqual(whole_interrupted_run(status, err, listing, target, files, new),
                                 whole)

    def test_ctrl_c_at_any_moment_ends_the_run_whole_or_not_at_all(self):
        # As in jamofont's suite: a SIGINT at each write call of a run in
        # turn, Wine's own from the loader's first on.
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        wine = shutil.which(OPTIONS.runner[0]) or OPTIONS.runner[0]
        subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-p10"])
        font = compact_font(26)

        runs, faults = interrupted_at_every_write(self, OPTIONS.runner + [OPTIONS.program, "FONT"],
                                                  "FONT.hfn", font, "FONT.fnt", filled_font(font))
        self.assertEqual(faults, [], f"{len(faults)} of {runs} runs")


def main():
    parser = program_arguments()
    parser.add_argument("--check-linkage", action="store_true",
                        help="check that the program needs the C library alone")
    options, rest = parser.parse_known_args()
    take_program_options(options, OPTIONS)
    OPTIONS.check_linkage = options.check_linkage
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
