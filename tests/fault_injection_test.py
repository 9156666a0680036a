#!/usr/bin/env python3
"""Fails, and kills, the built jamopad or jamofont at every system call of its own work.

For each scenario of the program (told by its file name: jamopad converts
afresh, over an old target and in place; jamofont exports a BDF afresh and
over an old one, and a font to the filled arrangement in place) a clean run under
strace lists the calls the program makes once the C library and, for
jamofont, the C++ runtime have started it.  Each of those calls is then, in a fresh directory
of its own, made to fail (strace -e inject=NAME:error=ERRNO:when=N) and, in
another, made the point where the process is killed (signal=KILL:when=N).
`when=N` counts the calls of one name from the start of the process, so N
is the call's ordinal among the calls of its name in the whole clean trace,
start-up included.  jamofont's own work makes no allocator call (the heap
its start-up made serves it), so one more scenario runs it with every
allocation its own mmap (GLIBC_TUNABLES) and, from each of those in turn,
lets memory run out: that mmap and every later one fail with ENOMEM and the
heap can't grow.

After every run the directory is checked:
- status 0: the target is complete and correct, with the mode, ACL and user
  attributes of the old one, the source untouched, no temporary file left,
  and the fault was one the program may pass over;
- status 1 with the message that the new file is in place but may not be on
  disk yet: as for status 0, and the fault came after the move;
- status 1 otherwise: exactly one of the program's messages (for memory
  that ran out, "out of memory"), the source and any old target byte for
  byte as before, with their modes and attributes, the directory listing
  exactly as before;
- killed: the source holds its old bytes, the target its old bytes or all
  the new ones, and whatever else is there is a temporary file.
A call is known by its name, its ordinal and what it works on: strace -y
shows every descriptor as the file or pipe behind it, so the program's
close of its temporary file is never mistaken for a sanitizer's close of a
pipe or of /proc/self/maps that happens to have the same number.  A run whose
injection strace did not make, or made at another call, is made again, up
to three times in all, and a failure if it misses every time.

A sanitizer's start-up reads /proc/self/maps into a buffer that it doubles
until the whole file fits; how often it opens, reads and closes the file
depends on the file's length, which moves with address-space randomisation
and with the length of the program's path.  So every run is made with that
randomisation off (personality ADDR_NO_RANDOMIZE, inherited by strace and
the program): the start-up then repeats call for call and a call's ordinal
is the same in every run.  Where the personality can't be set (a container's
seccomp profile may forbid it), a call that comes after a sanitizer's call
of the same name could be shifted and is left out (the build without
sanitizers has no such call and is tested in full); the test says how many.

In a sanitized build the sanitizer's own calls (its allocator, its probes;
told by their stack, strace -k) are only killed, never failed: their
failure ends in the sanitizer's report, not in the program's code.
"""
import argparse
import concurrent.futures
import ctypes
import hashlib
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

from expected import COMPACT_SIZE, announce, file_messages, filled_font, not_on_disk

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "samples", "unijamo.hfn")
DIGESTS = os.path.join(HERE, "export_digests.txt")

# The write family fails for want of room; every other call with EIO.
NO_SPACE_CALLS = {"write", "writev", "pwrite64", "pwritev", "pwritev2", "fsync", "fdatasync"}

# Calls whose failure the program may pass over and still succeed: the
# announce line is informational, the process is ending anyway, getpid
# cannot fail (only the temporary file's name changes), handing a replaced
# target's owner on is best effort, and without SIGXFSZ or SIGPIPE set aside
# a write over the file-size limit or to a closed pipe ends the process,
# which loses nothing either (and here no pipe is closed).
MAY_BE_IGNORED = {"exit_group", "exit", "getpid", "geteuid", "getegid", "fchown",
                  "rt_sigaction"}

# The calls that give the allocator memory; the memory scenario fails them
# all from one of them on.  The kernel never fails brk with an error (it
# leaves the break where it was), so brk returns 0 instead, which the C
# library takes as that.
ALLOCATOR_CALLS = {"mmap": "error=ENOMEM", "mremap": "error=ENOMEM", "brk": "retval=0"}
# Every allocation that reaches the kernel is its own mmap.
EVERY_ALLOCATION_MAPPED = {"GLIBC_TUNABLES": "glibc.malloc.mmap_threshold=0"}
OUT_OF_MEMORY = b"jamofont: out of memory\n"

# What a replaced target keeps beyond its mode: its ACL and user attributes.
ACL = "system.posix_acl_access"

# The program's temporary file, beside the target, whatever its unique part.
TEMPORARY = re.compile(r"\.jamopad-[^/]*\.tmp\Z")
TEMPORARY_IN_TRACE = re.compile(r"\.jamopad-[^/<>\"]*\.tmp")
# A write to standard output, as strace -y shows it: write(1<pipe:[N]>, ...
TO_STANDARD_OUTPUT = re.compile(r"(?:write|writev)\(1(?:<[^>]*>)?,")
SYSCALL_LINE = re.compile(r"(?:[0-9]+ +)?([a-z_][a-z0-9_]*)\((.*)")
KILLED_LINE = re.compile(r"(?:[0-9]+ +)?\+\+\+ killed by SIGKILL")
STACK_LINE = re.compile(r" > (.*)")
SANITIZER_FRAME = re.compile(r"[( ]__(?:sanitizer|asan|ubsan|lsan)::")
UMASK = 0o022
ADDR_NO_RANDOMIZE = 0x0040000


def compact_font(label):
    """A deterministic 11,008-byte font, its own for each label."""
    return hashlib.shake_256(f"jamopad fault injection {label}".encode()).digest(COMPACT_SIZE)


def digest(data):
    return hashlib.sha256(data).hexdigest()


def carried_attributes(path):
    """The extended attributes a replaced target keeps."""
    try:
        names = os.listxattr(path, follow_symlinks=False)
    except OSError:
        return {}
    return {name: os.getxattr(path, name, follow_symlinks=False) for name in names
            if name == ACL or name.startswith("user.")}


class Scenario:
    """One command line of a program, the directory it runs in, and what it
    must leave there."""

    def __init__(self, name, arguments, files, target, expected_digest, out, messages,
                 not_on_disk, environment=None, memory=False):
        self.name, self.arguments = name, arguments
        self.target = target
        # name -> (bytes, mode, attributes), the directory before the run
        self.files = files
        self.expected_digest = expected_digest  # SHA-256 of the new target
        if target in files:
            self.expected_mode, self.expected_attributes = files[target][1:]
        else:
            self.expected_mode, self.expected_attributes = 0o666 & ~UMASK, {}
        self.out = out  # all that goes to standard output
        self.messages = messages  # the refusals and failures it may end in
        self.not_on_disk = not_on_disk
        self.environment = environment or {}
        # Only memory running out, from each allocator call in turn.
        self.memory = memory

    def is_new_target(self, data):
        return data is not None and digest(data) == self.expected_digest

    def populate(self, directory):
        os.mkdir(directory)
        for name, (data, mode, attributes) in self.files.items():
            path = os.path.join(directory, name)
            with open(path, "wb") as f:
                f.write(data)
            os.chmod(path, mode)
            for key, value in attributes.items():
                os.setxattr(path, key, value)


def target_attributes(work):
    """A user attribute and, where setfacl and the file system allow, an ACL
    that leaves mode 0640 as it is (a named user with read, mask r--)."""
    probe = os.path.join(work, "probe")
    with open(probe, "wb"):
        pass
    os.chmod(probe, 0o640)
    attributes = {"user.origin": b"hand drawn"}
    if shutil.which("setfacl") and subprocess.run(
            ["setfacl", "-m", "u:1000:r", probe], capture_output=True).returncode == 0:
        attributes[ACL] = os.getxattr(probe, ACL)
    else:
        print("no ACL on the old target: setfacl missing or not supported here")
    os.unlink(probe)
    return attributes


def jamopad_scenario(name, argument, source, target, files):
    return Scenario(name, [argument], files, target, digest(filled_font(files[source][0])),
                    announce(source, target).encode(),
                    {text.encode() for text in file_messages(source, target)},
                    not_on_disk(target).encode())


def jamopad_scenarios(work):
    old_target = filled_font(compact_font("old target"))
    return [
        jamopad_scenario("fresh", "FONT", "FONT.hfn", "FONT.fnt",
                         {"FONT.hfn": (compact_font("fresh"), 0o644, {})}),
        jamopad_scenario("replace", "FONT", "FONT.hfn", "FONT.fnt",
                         {"FONT.hfn": (compact_font("replace"), 0o644, {}),
                          "FONT.fnt": (old_target, 0o640, target_attributes(work))}),
        jamopad_scenario("in-place", "FONT.fnt", "FONT.fnt", "FONT.fnt",
                         {"FONT.fnt": (compact_font("in place"), 0o644, {})}),
    ]


def jamofont_messages(source, target):
    """Every refusal or failure an export can end in once the command line is read."""
    return {text.encode() for text in [
        f"jamofont: {source}: can't open it\n",
        f"jamofont: {source}: can't read it\n",
        f"jamofont: {target} is read-only\n",
        f"jamofont: {target} is not a regular file\n",
        f"jamofont: can't create a temporary file beside {target}\n",
        f"jamofont: can't write {target}\n",
        f"jamofont: can't replace {target}\n"]}


def jamofont_scenario(name, arguments, source, target, files, expected_digest, **more):
    return Scenario(name, arguments, files, target, expected_digest, b"",
                    jamofont_messages(source, target),
                    f"jamofont: the new file {target} is in place but may not be on disk yet\n"
                    .encode(), **more)


def recorded_digest(name):
    """The sample's export as tests/export_digests.txt has it."""
    with open(DIGESTS) as f:
        for line in f:
            if not line.startswith("#") and line.split()[1:] == [name]:
                return line.split()[0]
    raise LookupError(f"no digest of {name} in {DIGESTS}")


def jamofont_scenarios(work):
    with open(SAMPLE, "rb") as f:
        sample = f.read()
    bdf = recorded_digest("unijamo.bdf")
    # Not an export of this font, so that a kept old target tells.
    old_bdf = b"STARTFONT 2.1\nCOMMENT an older export, kept whole\nCHARS 0\nENDFONT\n"
    # The font in its other arrangement may take its own place.
    compact = compact_font("jamofont in place")
    in_place = (["export", "F.fnt", "-o", "F.fnt", "--format", "fnt"], "F.fnt", "F.fnt",
                {"F.fnt": (compact, 0o644, {})}, digest(filled_font(compact)))
    return [
        # Named as the sample's export is, after its file.
        jamofont_scenario("fresh", ["export", "F.hfn", "-o", "OUT.bdf", "--family", "unijamo"],
                          "F.hfn", "OUT.bdf",
                          {"F.hfn": (sample, 0o644, {})}, bdf),
        jamofont_scenario("replace", ["export", "F.hfn", "-o", "OUT.bdf", "--family", "unijamo"],
                          "F.hfn", "OUT.bdf",
                          {"F.hfn": (sample, 0o644, {}),
                           "OUT.bdf": (old_bdf, 0o640, target_attributes(work))}, bdf),
        jamofont_scenario("in-place", *in_place),
        # The in-place export allocates its result while the temporary file is open.
        jamofont_scenario("in-place-memory", *in_place, environment=EVERY_ALLOCATION_MAPPED,
                          memory=True),
    ]


PROGRAMS = {"jamopad": jamopad_scenarios, "jamofont": jamofont_scenarios}


class Call:
    """One system call of a trace: its name, ordinal among the calls of that
    name from the start of the process, and its line; with strace -k, whether
    the sanitizer's runtime made it."""

    def __init__(self, name, ordinal, text):
        self.name, self.ordinal, self.text = name, ordinal, text
        self.sanitizer = False

    def shape(self, text=None):
        """The call and what it works on (its first argument, a descriptor
        shown with its file, or the path after AT_FDCWD): the same in every
        run, whatever the call gave back.  getrandom's first argument is
        what it gave back: it works on nothing."""
        if self.name == "getrandom":
            return "getrandom("
        head = re.match(r"[a-z0-9_]+\((?:AT_FDCWD(?:<[^>]*>)?, )?[^,)]*",
                        text or self.text).group(0)
        return normal(head)

    def same_as(self, other):
        return (self.name, self.ordinal, self.shape()) == \
            (other.name, other.ordinal, other.shape())

    def ended(self, other):
        """Whether this call, the last of a killed process, is `other`: what
        it works on, as far as strace shows it at entry, is what `other` did."""
        given = self.shape(self.text.split(" <unfinished", 1)[0])
        return (self.name, self.ordinal) == (other.name, other.ordinal) and \
            other.shape().startswith(given)

    def __str__(self):
        shown = self.text if len(self.text) <= 90 else self.text[:87] + "..."
        return f"{self.name}#{self.ordinal} [{shown}]"


def normal(text):
    """Numbers and addresses (pids, for one) and the temporary file's unique
    part left out."""
    text = TEMPORARY_IN_TRACE.sub(".jamopad-T.tmp", text)
    return re.sub(r"[0-9]+", "N", re.sub(r"0x[0-9a-f]+", "0xN", text))


def parse_trace(log, directory):
    """Every system call entered, in order, and whether the process was
    killed.  The run's own directory is shown as DIR, so that a call on a
    file in it reads the same in every run."""
    calls, counts, killed = [], {}, False
    directory = os.path.realpath(directory)
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n").replace(directory, "DIR")
            if KILLED_LINE.match(line):
                killed = True
                continue
            frame = STACK_LINE.match(line)
            if frame:
                if calls and SANITIZER_FRAME.search(frame.group(1)):
                    calls[-1].sanitizer = True
                continue
            match = SYSCALL_LINE.match(line)
            if not match:
                continue  # signals, exits, "<... resumed>" halves
            name = match.group(1)
            counts[name] = counts.get(name, 0) + 1
            calls.append(Call(name, counts[name], line[match.start(1):]))
    return calls, killed


def own_work(calls):
    """The calls from the program's first on: setting SIGXFSZ aside, or else
    the announce line, the first write to standard output."""
    for i, call in enumerate(calls):
        if call.name == "rt_sigaction" and call.text.startswith("rt_sigaction(SIGXFSZ,") or \
                TO_STANDARD_OUTPUT.match(call.text):
            return calls[i:]
    return None


class Run:
    def __init__(self, scenario, call, kind, directory, log, memory_from=None):
        # kind: clean, error, kill, or memory (that runs out from the call on)
        self.scenario, self.call, self.kind = scenario, call, kind
        self.directory, self.log = directory, log
        self.errno = None
        if kind == "error":
            self.errno = "ENOSPC" if call.name in NO_SPACE_CALLS else "EIO"
        # For memory: each allocator call's ordinal at the call, {name: N}.
        self.memory_from = memory_from
        self.problems = []
        self.lost_data = False
        self.missed = False  # the fault did not land on its call

    def label(self):
        what = {"clean": "clean run", "kill": "killed at", "error": f"{self.errno} at",
                "memory": "memory out from"}[self.kind]
        return f"{self.scenario.name}: {what} {self.call}" if self.call else \
               f"{self.scenario.name}: {what}"

    def problem(self, text, lost=False):
        self.problems.append(text)
        self.lost_data |= lost


def listing(directory):
    return set(os.listdir(directory))


def read(directory, name):
    path = os.path.join(directory, name)
    try:
        with open(path, "rb") as f:
            return f.read(), stat.S_IMODE(os.lstat(path).st_mode)
    except FileNotFoundError:
        return None, None


def strace_command(options, run):
    command = [options.strace, "-f", "-qq", "-y", "-o", run.log]
    if run.kind == "clean":
        command += ["-k"]  # the stacks tell the sanitizer's calls
    elif run.kind == "error":
        command += ["-e", f"inject={run.call.name}:error={run.errno}:when={run.call.ordinal}"]
    elif run.kind == "kill":
        command += ["-e", f"inject={run.call.name}:signal=KILL:when={run.call.ordinal}"]
    else:
        for name, ordinal in run.memory_from.items():
            command += ["-e", f"inject={name}:{ALLOCATOR_CALLS[name]}:when={ordinal}+"]
    return command + [options.program] + run.scenario.arguments


def execute(options, run):
    scenario = run.scenario
    scenario.populate(run.directory)
    before = listing(run.directory)
    try:
        done = subprocess.run(strace_command(options, run), cwd=run.directory,
                              env={**os.environ, **scenario.environment},
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)
    except subprocess.TimeoutExpired:
        run.problem("did not end within 120 s")
        return run
    status, out, err = done.returncode, done.stdout, done.stderr
    run.status = status
    try:
        run.calls, killed = parse_trace(run.log, run.directory)
    except OSError as e:
        run.problem(f"no strace log: {e}")
        return run
    check_injection(run, status, killed)
    if status == 0:
        check_success(run, before, out, err)
    elif status == 1 and run.kind != "kill" and err == scenario.not_on_disk:
        check_in_place(run, before, out)
    elif status == 1 and run.kind != "kill":
        check_failure(run, before, out, err)
    elif status in (-signal.SIGKILL, 128 + signal.SIGKILL) and run.kind == "kill":
        check_kill(run, before)
    else:
        run.problem(f"exit status {status}, stdout {out!r}, stderr {err!r}")
        check_kill(run, before)  # whatever happened, were the files kept?
    return run


def check_injection(run, status, killed):
    """That strace injected the fault, and at the call it was meant for."""
    if run.kind == "clean":
        if any("(INJECTED)" in c.text for c in run.calls) or killed:
            run.problem("the clean run was tampered with")
        return
    target = run.call
    if run.kind in ("error", "memory"):
        hits = [c for c in run.calls if c.text.endswith("(INJECTED)")]
        if not hits:
            run.missed = True
            run.problem("the fault was not injected (strace did not hit the call)")
        elif not hits[0].same_as(target) or (len(hits) > 1 if run.kind == "error" else
                                             any(c.name not in ALLOCATOR_CALLS for c in hits)):
            run.missed = True
            run.problem("the fault was injected elsewhere: " + ", ".join(map(str, hits[:4])))
    else:
        if not killed:
            run.missed = True
            run.problem(f"the process was not killed (status {status}; "
                        "strace did not hit the call)")
        elif not run.calls or not run.calls[-1].ended(target):
            run.missed = True
            last = run.calls[-1] if run.calls else "nothing"
            run.problem(f"the process was killed elsewhere, after {last}")


def until_hit(attempt, attempts=3):
    """A run whose fault missed its call proves nothing either way: it is
    made again, and a miss every time is a failure.  With the address space
    laid out the same in every run, or the calls a sanitizer could shift
    left out, no run should miss; the output says how many did."""
    for n in range(1, attempts + 1):
        run = attempt()
        run.attempts = n
        if not run.missed:
            break
    return run


def without_address_randomisation():
    """Turns address-space randomisation off for every program this process
    starts from now on (the personality is inherited across fork and exec);
    whether that could be done."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        current = libc.personality(ctypes.c_ulong(0xFFFFFFFF))
        return current != -1 and \
            libc.personality(ctypes.c_ulong(current | ADDR_NO_RANDOMIZE)) != -1
    except (OSError, AttributeError):
        return False


def fault_may_be_ignored(run):
    call = run.call
    if call.name in MAY_BE_IGNORED:
        return True
    # The announce line, standard output's only write.
    return TO_STANDARD_OUTPUT.match(call.text)


def announce_write_failed(run):
    return run.kind == "error" and TO_STANDARD_OUTPUT.match(run.call.text)


def check_unchanged(run, name):
    """A file of the scenario holds its old bytes, mode and attributes."""
    data, mode, attributes = run.scenario.files[name]
    now, now_mode = read(run.directory, name)
    if now is None:
        run.problem(f"{name} is gone", lost=True)
    elif now != data:
        run.problem(f"{name} changed ({len(now)} bytes now)", lost=True)
    elif now_mode != mode:
        run.problem(f"{name} mode {now_mode:o}, was {mode:o}")
    elif carried_attributes(os.path.join(run.directory, name)) != attributes:
        run.problem(f"{name} attributes changed")


def check_sources(run):
    """The source (and an old target, when it is another file) as before."""
    for name in run.scenario.files:
        if name != run.scenario.target:
            check_unchanged(run, name)


def check_old_target(run):
    scenario = run.scenario
    if scenario.target in scenario.files:
        check_unchanged(run, scenario.target)
        return
    now, _ = read(run.directory, scenario.target)
    if now is not None:
        run.problem(f"{scenario.target} was created ({len(now)} bytes)")


def check_new_target(run, before):
    """The new target complete and in place, with what the old one had."""
    scenario = run.scenario
    check_sources(run)
    now, mode = read(run.directory, scenario.target)
    if now is None:
        run.problem(f"status {run.status} but no {scenario.target}", lost=True)
    elif not scenario.is_new_target(now):
        run.problem(f"status {run.status} but {scenario.target} is wrong ({len(now)} bytes)",
                    lost=True)
    elif mode != scenario.expected_mode:
        run.problem(f"{scenario.target} mode {mode:o}, not {scenario.expected_mode:o}")
    elif carried_attributes(os.path.join(run.directory, scenario.target)) != \
            scenario.expected_attributes:
        run.problem(f"{scenario.target} did not keep the old one's ACL and user attributes")
    after = listing(run.directory)
    if after != before | {scenario.target}:
        run.problem(f"directory with the new target: {sorted(after)}")


def check_success(run, before, out, err):
    scenario = run.scenario
    if run.kind == "error" and not fault_may_be_ignored(run) or run.kind == "memory":
        run.problem("the fault was passed over: status 0")
    if err:
        run.problem(f"status 0 with stderr {err!r}")
    if out != scenario.out and not (announce_write_failed(run) and out == b""):
        run.problem(f"stdout {out!r}")
    check_new_target(run, before)


def check_in_place(run, before, out):
    """The directory sync failed: the new target is in place, as after success."""
    moved = [i for i, c in enumerate(run.calls) if c.name in ("rename", "renameat", "renameat2")]
    failed = [i for i, c in enumerate(run.calls) if c.text.endswith("(INJECTED)")]
    if run.kind == "clean":
        run.problem("the clean run could not sync the directory")
    elif not moved or not failed or failed[0] < moved[0]:
        run.problem("the new font is said to be in place, but the fault came before the move")
    if out != run.scenario.out and not (announce_write_failed(run) and out == b""):
        run.problem(f"stdout {out!r}")
    check_new_target(run, before)


def check_failure(run, before, out, err):
    scenario = run.scenario
    if run.kind == "clean":
        run.problem(f"the clean run failed: {err!r}")
    if err not in ({OUT_OF_MEMORY} if run.kind == "memory" else scenario.messages):
        run.problem(f"stderr is not one fatal-error message: {err!r}")
    if out != scenario.out and not (announce_write_failed(run) and out == b""):
        run.problem(f"stdout {out!r}")
    check_sources(run)
    check_old_target(run)
    after = listing(run.directory)
    if after != before:
        extra = sorted(after - before)
        missing = sorted(before - after)
        run.problem(f"directory after failure: extra {extra}, missing {missing}")


def check_kill(run, before):
    scenario = run.scenario
    check_sources(run)
    now, _ = read(run.directory, scenario.target)
    old = scenario.files.get(scenario.target, (None,))[0]
    if now != old and not scenario.is_new_target(now):
        if now is None:
            run.problem(f"{scenario.target} is gone", lost=True)
        else:
            run.problem(f"{scenario.target} is neither old nor new ({len(now)} bytes)",
                        lost=True)
    after = listing(run.directory)
    missing = before - after - {scenario.target}  # a gone target is told above
    if missing:
        run.problem(f"missing after the kill: {sorted(missing)}", lost=True)
    extra = after - before - {scenario.target}
    strays = sorted(n for n in extra if not TEMPORARY.match(n))
    if strays:
        run.problem(f"not temporary files, left after the kill: {strays}")


def memory_faults(calls, own):
    """For each allocator call of the program's own, what runs out there:
    every allocator call's ordinal from that call on."""
    faults, counts = [], dict.fromkeys(ALLOCATOR_CALLS, 0)
    start = len(calls) - len(own)
    for i, call in enumerate(calls):
        if i >= start and call.name in ALLOCATOR_CALLS and not call.sanitizer:
            faults.append((call, {name: n + 1 for name, n in counts.items()}))
        if call.name in counts:
            counts[call.name] += 1
    return faults


def shiftable(calls):
    """The calls whose ordinal a sanitizer's start-up may shift while the
    address space is randomised: those after a sanitizer's call of their
    name (for memory, after a sanitizer's allocator call)."""
    seen, shifted = set(), set()
    for call in calls:
        names = ALLOCATOR_CALLS.keys() if call.name in ALLOCATOR_CALLS else (call.name,)
        if any(name in seen for name in names):
            shifted.add(id(call))
        if call.sanitizer:
            seen.add(call.name)
    return shifted


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True,
                        help="the built jamopad or jamofont, told by its name")
    parser.add_argument("--strace", default=shutil.which("strace") or "strace")
    # The cores this process may run on, which a taskset or a container may limit.
    parser.add_argument("--jobs", type=int, default=min(32, len(os.sched_getaffinity(0))))
    parser.add_argument("--keep", action="store_true",
                        help="keep the run directories and strace logs")
    parser.add_argument("--randomised", action="store_true",
                        help="leave address-space randomisation on, as where it can't be "
                             "turned off")
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    program = os.path.splitext(os.path.basename(options.program))[0]
    if program not in PROGRAMS:
        parser.error(f"--program: not {' or '.join(PROGRAMS)}: {options.program}")
    os.umask(UMASK)  # before any thread; every run inherits it
    steady = not options.randomised and without_address_randomisation()
    if not steady:
        print("address-space randomisation stays on: calls that a sanitizer's start-up "
              "could shift are left out")

    work = tempfile.mkdtemp(prefix=f"{program}-fault-")
    passed = failed = injected = lost = 0
    try:
        os.mkdir(os.path.join(work, "logs"))
        serial = iter(range(1, 1 << 30))

        def new_run(scenario, call, kind, memory_from=None):
            n = next(serial)
            tag = f"{scenario.name}-{n:04d}-{kind}"
            return Run(scenario, call, kind, os.path.join(work, tag),
                       os.path.join(work, "logs", tag + ".log"), memory_from)

        # The clean runs: they must succeed, and they list the calls.
        faults = []
        all_scenarios = PROGRAMS[program](work)
        with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
            cleans = list(pool.map(lambda s: execute(options, new_run(s, None, "clean")),
                                   all_scenarios))
        for clean in cleans:
            calls = own_work(getattr(clean, "calls", []))
            if calls is None:
                clean.problem("the trace shows none of the program's own work")
            if clean.problems:
                failed += 1
                print(f"FAIL {clean.label()}: {'; '.join(clean.problems)}")
                continue
            passed += 1
            scenario = clean.scenario
            own, shifted = calls, set()
            if not steady:
                shifted = shiftable(clean.calls)
                left_out = [c for c in calls if id(c) in shifted]
                calls = [c for c in calls if id(c) not in shifted]
                if left_out:
                    print(f"{scenario.name}: {len(left_out)} calls left out, after a "
                          "sanitizer's call of their name: "
                          + " ".join(sorted({c.name for c in left_out})))
            sanitizer = sum(c.sanitizer for c in calls)
            if scenario.memory:
                memory = [(call, at) for call, at in memory_faults(clean.calls, own)
                          if id(call) not in shifted]
                print(f"{scenario.name}: {len(calls)} calls of its own work, memory runs out "
                      f"from each of its {len(memory)} allocator calls"
                      + (f" ({sanitizer} calls the sanitizer's, left alone)" if sanitizer else ""))
                faults += [(scenario, call, "memory", at) for call, at in memory]
                continue
            print(f"{scenario.name}: {len(calls)} calls of its own work: "
                  + " ".join(c.name for c in calls))
            if sanitizer:
                print(f"{scenario.name}: {sanitizer} of them the sanitizer's, only killed")
            for call in calls:
                if not call.sanitizer:
                    faults.append((scenario, call, "error"))
                faults.append((scenario, call, "kill"))

        with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
            results = list(pool.map(
                lambda f: until_hit(lambda: execute(options, new_run(*f))), faults))
        repeated = sum(getattr(run, "attempts", 1) > 1 for run in results)
        if repeated:
            print(f"{repeated} runs made again because their fault missed its call")
        for run in results:
            injected += 1
            if run.lost_data:
                lost += 1
            if run.problems:
                failed += 1
                print(f"FAIL {run.label()}: {'; '.join(run.problems)}")
                if options.keep:
                    print(f"     directory {run.directory}, log {run.log}")
            else:
                passed += 1
    finally:
        if options.keep:
            print(f"run directories and logs kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    wrong = failed - lost
    print(f"fault injection: {injected} faults injected, {lost} lost data, "
          f"{wrong} other failures")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
