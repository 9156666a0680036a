#!/usr/bin/env python3
"""The set-up scripts, with apt-get and dpkg stood in for by scripts that
say what apt's and dpkg's locks say, so that nothing is installed."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INSTALL_DEPS = os.path.join(ROOT, "packaging", "install-deps")

# Fails as apt-get does while another apt holds the lock, until the file
# `held` is gone; logs every call.
FAKE_APT = """#!/bin/sh
echo "$(basename "$0") $*" >> "$LOG"
if [ -e "$HELD" ]; then
    [ -n "$RELEASE" ] && rm -f "$HELD"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
"""


@unittest.skipUnless(os.geteuid() == 0, "install-deps runs apt-get as root itself")
class InstallDeps(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="jamopad-packaging-")
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        for name in ["apt-get", "dpkg"]:
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(FAKE_APT)
            os.chmod(path, stat.S_IRWXU)
        self.log = os.path.join(self.dir, "log")
        self.held = os.path.join(self.dir, "held")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.dir])

    def run_script(self, *args, held=False, release=False, wait=None):
        if held:
            open(self.held, "w").close()
        env = dict(os.environ, PATH=self.bin + ":/usr/bin:/bin", LOG=self.log, HELD=self.held,
                   RELEASE="1" if release else "")
        if wait is not None:
            env["JAMOPAD_LOCK_WAIT"] = str(wait)
        done = subprocess.run([INSTALL_DEPS, *args], env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        calls = open(self.log).read().splitlines() if os.path.exists(self.log) else []
        return done.returncode, done.stderr, calls

    def test_anything_but_one_flag_is_refused_before_apt_runs(self):
        for args in [[], ["--ci", "--ci"], ["--build", "--test"], ["--test", "extra"],
                     ["--bogus"], [""]]:
            with self.subTest(args=args):
                status, err, calls = self.run_script(*args)
                self.assertEqual((status, calls), (2, []))
                self.assertTrue(err.endswith("usage: packaging/install-deps --build | --test | "
                                             "--ci\n"), err)

    def test_a_held_lock_is_waited_for_within_a_bound(self):
        # Let go of after the first try: the script waits, then installs.
        status, err, calls = self.run_script("--build", held=True, release=True)
        self.assertEqual(status, 0, err)
        self.assertIn("waiting for another apt or dpkg to let go of its lock", err)
        self.assertEqual([call.split()[:2] for call in calls],
                         [["apt-get", "update"], ["apt-get", "update"], ["apt-get", "install"]])
        # Never let go of: the bound ends the wait, and says so.
        os.unlink(self.log)
        status, err, calls = self.run_script("--build", held=True, wait=0)
        self.assertEqual((status, calls), (100, ["apt-get update -q"]))
        self.assertIn("apt's lock is still held after 0 seconds", err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
