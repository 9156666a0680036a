"""What the black-box suites of both programs share: a fresh directory for
every test, the files in it, and what a run of the program gave."""
import argparse
import os
import shutil
import tempfile
import unittest


def program_arguments():
    """The options both suites take: the program, the host it is built for,
    the command that runs it there, and the launcher for wide arguments."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--host", choices=["posix", "win32"], default="posix")
    parser.add_argument("--runner", action="append", default=[],
                        help="a word of the command that runs the program (e.g. wine)")
    parser.add_argument("--launcher",
                        help="wide_launcher.exe, to pass what no Unix command line carries")
    return parser


def take_program_options(options, into):
    """Puts the options `program_arguments` parsed into the suite's own."""
    into.program = os.path.abspath(options.program)
    into.host = options.host
    into.runner = options.runner
    into.launcher = options.launcher and os.path.abspath(options.launcher)


class Result:
    def __init__(self, status, out, err):
        self.status, self.out, self.err = status, out, err

    def __repr__(self):
        return f"status {self.status}, out {self.out[:300]!r}, err {self.err!r}"


class DirectoryTest(unittest.TestCase):
    """Each test runs in a directory of its own, open to every user (some
    runs are made as another user) and removed afterwards."""
    prefix = "program-test-"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)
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
