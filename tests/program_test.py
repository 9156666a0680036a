"""What the black-box suites of both programs share: a fresh directory for
every test, the files in it, and what a run of the program gave."""
import argparse
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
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
    parser.add_argument("--console-event",
                        help="console_event.exe, to send a process a console's control event")
    parser.add_argument("--fake-tesseract",
                        help="fake_tesseract.exe, a stand-in for Tesseract on Windows")
    parser.add_argument("--without", action="append", default=[],
                        help="a program (or pillow) that is not installed: its checks are skipped")
    return parser


def take_program_options(options, into):
    """Puts the options `program_arguments` parsed into the suite's own."""
    into.program = os.path.abspath(options.program)
    into.host = options.host
    into.runner = options.runner
    into.launcher = options.launcher and os.path.abspath(options.launcher)
    into.console_event = options.console_event and os.path.abspath(options.console_event)
    into.fake_tesseract = options.fake_tesseract and os.path.abspath(options.fake_tesseract)
    into.without = options.without


def run_suite(into):
    """Runs the calling script's tests with the options above put into `into`;
    what it does not know goes to unittest."""
    options, rest = program_arguments().parse_known_args()
    take_program_options(options, into)
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)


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


# strace loses a race now and then with a tracee that the system kills
# while strace handles its stop (Wine's TerminateProcess ends each thread
# with a signal): strace then fails, whatever the program did.  Such a run
# says nothing of the program and is made again.
STRACE_LOST_TRACEE = b"strace: ptrace(PTRACE_LISTEN,"


def run_bounded(command, cwd, timeout):
    """Runs `command` in a session of its own: its Result; or, when it has
    not ended within `timeout` seconds, a Result of status None whose `out`
    shows the session's processes as they stood (they are then killed).
    The streams go to files, not pipes: a process the run started and left
    running (a Wine server, say) may hold them open long after it ends."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=err, start_new_session=True)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            standing = subprocess.run(["ps", "-s", str(process.pid), "-L", "-o",
                                       "pid,lwp,stat,wchan:24,args"],
                                      capture_output=True).stdout
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            return Result(None, standing, b"")
        out.seek(0)
        err.seek(0)
        return Result(process.returncode, out.read(), err.read())


def without_strace_lines(err):
    return b"".join(line for line in err.splitlines(keepends=True)
                    if not line.startswith(b"strace: "))


# Wine's own lines for a thread it started as the process was ending (the
# console's handler thread, made for a SIGINT that came as the run ended):
# "wine client error:…: sendmsg: Socket operation on non-socket", its
# socket to the server gone, or as much of it as was written before the
# process ended.  The run's status and files are judged all the same.
WINE_CLIENT_ERROR = b"wine client error:"


def without_emulator_lines(err):
    return b"".join(line for line in without_strace_lines(err).splitlines(keepends=True)
                    if not line.startswith(WINE_CLIENT_ERROR))


# Wine's own thread that takes a SIGINT (a Unix thread without a Windows
# one, which the console's handlers then run on) can fault as the process
# ends, and the fault, outside any Windows code, kills the process by
# SIGSEGV: 7 runs in 1,020.  A fault of the program's own is a Windows
# exception, which ends it with STATUS_ACCESS_VIOLATION's low byte, never by
# a Unix signal.  Such a run is judged by its files alone.
WINE_OWN_FAULT = -signal.SIGSEGV

INTERRUPTED_STATUS = 0xC000013A & 0xFF  # STATUS_CONTROL_C_EXIT, as a Unix status holds it


def whole_interrupted_run(status, err, listing, target, files, new):
    """Whether an interrupted run of a Windows program under Wine ended
    whole: interrupted (or, by Wine's own fault, ended) with the old target
    or the complete new one, or not interrupted with the new one; with
    nothing on standard error and no file but `files` either way."""
    if status == WINE_OWN_FAULT:
        return listing == files and target in (b"old", new)
    if (status, without_emulator_lines(err), listing) == (INTERRUPTED_STATUS, b"", files):
        return target in (b"old", new)
    return (status, without_emulator_lines(err), listing) == (0, b"", files) and target == new


def interrupted_at_every_write(test, command, source_name, source, target_name, new,
                               timeout=60):
    """Runs `command` (a Windows program under Wine) once for each write
    call a whole run makes, with strace giving the program's main thread a
    SIGINT at that call, in a directory of its own that holds SOURCE_NAME
    and an old TARGET_NAME.  A run is whole when it ends interrupted
    (STATUS_CONTROL_C_EXIT) with the old target or (as the run ends) the
    complete new one, or not interrupted with the new one; with nothing on
    standard error and no other file either way.  A run that has not ended
    within `timeout` seconds has hung.  Gives the number of runs and every
    fault found."""
    def prepare(directory):
        with open(os.path.join(directory, source_name), "wb") as f:
            f.write(source)
        with open(os.path.join(directory, target_name), "wb") as f:
            f.write(b"old")

    def judge(result, directory):
        with open(os.path.join(directory, target_name), "rb") as f:
            target = f.read()
        files = sorted([source_name, target_name])
        listing = sorted(os.listdir(directory))
        if whole_interrupted_run(result.status, result.err, listing, target, files, new):
            return None
        return repr((result.status, without_emulator_lines(result.err), listing, target[:16]))

    counting = os.path.join(test.dir, "count")
    os.makedirs(counting)
    prepare(counting)
    trace = os.path.join(test.dir, "writes")
    done = run_bounded(["strace", "-qq", "-o", trace, "-e", "trace=write"] + command, counting,
                       300)
    test.assertEqual(done.status, 0, done)
    with open(trace, "rb") as f:
        writes = sum(1 for line in f if line.startswith(b"write("))
    test.assertGreater(writes, 50)

    def one(call):
        directory = os.path.join(test.dir, f"at-{call}")
        for _ in range(3):
            shutil.rmtree(directory, ignore_errors=True)
            os.makedirs(directory)
            prepare(directory)
            result = run_bounded(["strace", "-qq", "-o", os.devnull, "-I1", "-e",
                                  f"inject=write:signal=SIGINT:when={call}"] + command,
                                 directory, timeout)
            if result.status is None:
                return f"write {call}: no end within {timeout} s:\n{result.out.decode()}"
            if STRACE_LOST_TRACEE not in result.err:
                break
        fault = judge(result, directory)
        shutil.rmtree(directory, ignore_errors=True)
        return fault and f"write {call}: {fault}"

    # A few at a time: each run is mostly Wine waiting on its server.
    with concurrent.futures.ThreadPoolExecutor(max(2, min(4, len(os.sched_getaffinity(0))))) as pool:
        faults = [fault for fault in pool.map(one, range(1, writes + 1)) if fault]
    return writes, faults
