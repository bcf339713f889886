# SPDX-License-Identifier: MIT
"""End-to-end tests: standard output that fails, blocks or fills up."""
import fcntl
import os
import pty
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import unittest
from pathlib import Path

from harness import (READ_TIMEOUT, SHORT_PAUSE_RUN, WINE, Reader, clean_environment,
                     dumb_terminal_frames, expected_frame, offsets, side_by_side,
                     wait_until_writes_block)

# In the C locale a frame through a pipe or into a file is 836 bytes and its form feed.
FRAME_SIZE = 837


def whole_frames(data):
    """The frames that `data` should hold, judged by its length: the first ones, each whole."""
    return b"".join(expected_frame(offset) + b"\f" for offset in offsets(len(data) // FRAME_SIZE))


# Appends distinctive lines to the file that is its argument, one write each, a line a
# millisecond, until a write fails or falls short; says "started" once the first is in, and at
# the end how many bytes it wrote. (Python ignores SIGXFSZ: past a limit the write fails.)
APPENDER = r"""
import os, sys, time
file = os.open(sys.argv[1], os.O_WRONLY | os.O_APPEND)
written = 0
for number in range(10**6):
    line = b"another process's line %06d\n" % number
    try:
        count = os.write(file, line)
    except OSError:
        break
    written += count
    if count < len(line):
        break
    if number == 0:
        print("started", flush=True)
    time.sleep(0.001)
print(written, flush=True)
"""


def appended(written):
    """The first `written` bytes that APPENDER writes."""
    lines = b"".join(b"another process's line %06d\n" % number
                     for number in range(written // 30 + 1))
    return lines[:written]


def message(reason):
    return f"locomotive: standard output: {reason}\n".encode()


def wait(process):
    try:
        return process.wait(timeout=READ_TIMEOUT)
    finally:
        process.kill()


class WhenOutputFailsForGood(unittest.TestCase):
    """Each fault ends the program at once, with status 1 and one line on standard error."""

    def setUp(self):
        if WINE:
            self.skipTest("POSIX faults")

    def run_program(self, stdout, **options):
        return subprocess.Popen(SHORT_PAUSE_RUN, stdout=stdout, stderr=subprocess.PIPE,
                                env=clean_environment(LC_ALL="C"), **options)

    def expect_failure(self, process, reason):
        self.assertEqual(wait(process), 1)
        self.assertEqual(process.stderr.read(), message(reason))
        process.stderr.close()

    def test_a_reader_gone_while_sigpipe_is_ignored(self):
        # Python ignores SIGPIPE, and its children keep that without restore_signals.
        process = self.run_program(subprocess.PIPE, restore_signals=False)
        Reader(process.stdout.fileno()).read(3 * FRAME_SIZE)
        process.stdout.close()
        self.expect_failure(process, "Broken pipe")

    def test_a_full_device_and_a_closed_output(self):
        with open("/dev/full", "wb") as full:
            self.expect_failure(self.run_program(full), "No space left on device")
        self.expect_failure(self.run_program(subprocess.DEVNULL, preexec_fn=lambda: os.close(1)),
                            "Bad file descriptor")

    def test_a_terminal_gone_while_sighup_is_ignored(self):
        master, slave = pty.openpty()
        errors_read, errors_write = os.pipe()

        def on_the_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        process = subprocess.Popen(SHORT_PAUSE_RUN, stdin=slave, stdout=slave, stderr=errors_write,
                                   env=clean_environment(LC_ALL="C", TERM="xterm-256color"),
                                   preexec_fn=on_the_terminal)
        os.close(slave)
        os.close(errors_write)
        Reader(master).read(2000)
        os.close(master)
        self.assertEqual(wait(process), 1)
        with os.fdopen(errors_read, "rb") as errors:
            self.assertEqual(errors.read(), message("Input/output error"))


class WhenOutputFillsUp(unittest.TestCase):
    """A capture into a file holds whole frames only, however the file stops growing."""

    def setUp(self):
        if WINE:
            self.skipTest("POSIX faults")
        self.scratch = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def capture(self, path, **options):
        with open(path, "wb") as file:
            process = subprocess.Popen(SHORT_PAUSE_RUN, stdout=file, stderr=subprocess.PIPE,
                                       env=clean_environment(LC_ALL="C"), **options)
        status = wait(process)
        errors = process.stderr.read()
        process.stderr.close()
        data = path.read_bytes()
        self.assertGreater(len(data), 0)
        self.assertEqual(data, whole_frames(data), "not whole frames only")
        return status, errors

    def test_a_file_size_limit(self):
        # The program still ends by SIGXFSZ, as the shell expects, once the file is cut back;
        # with the signal ignored, by the failed write.
        limit = 20 * 1024

        def limited(ignore_signal):
            def set_up():
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                if ignore_signal:
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            return set_up

        for ignore_signal, status in ((False, -signal.SIGXFSZ), (True, 1)):
            with self.subTest(ignore_signal=ignore_signal):
                self.assertEqual(self.capture(self.scratch / "frames", preexec_fn=limited(ignore_signal)),
                                 (status, message("File too large")))

    def small_disk(self, name):
        """A directory on a tmpfs of 64 KiB of its own."""
        disk = self.scratch / name
        disk.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(disk)],
                                 capture_output=True, check=False)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs here: {mounted.stderr.decode().strip()}")
        self.addCleanup(subprocess.run, ["umount", str(disk)], check=False)
        return disk

    def test_a_disk_that_fills_up(self):
        self.assertEqual(self.capture(self.small_disk("disk") / "frames"),
                         (1, message("No space left on device")))

    def test_appended_to_a_file_that_others_write_too(self):
        # locomotive >> log: the shell opens the file to append and does not seek, so the
        # program's output starts at offset 0 while its bytes go after the user's. Once the
        # file stops growing (a file size limit for the shell and all it starts, or a disk
        # that fills up) the cut-back removes only the program's bytes that make no whole
        # frame: the user's 30,000 bytes stay, and so does every byte that another process
        # appended meanwhile. Line by line or frame by frame, each one write, those and the
        # program's whole frames are what follows, in the order they came.
        user = b"".join(b"the user's line %05d\n" % n for n in range(30000 // 22 + 1))[:30000]
        limit = len(user) + 20 * 1024
        cases = [{"filled_by": filled_by, "another_process": another}
                 for filled_by in ("file size limit", "full disk") for another in (False, True)]

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        def trial(**case):
            by_limit = case["filled_by"] == "file size limit"
            name = f"{case['another_process']}"
            path = (self.scratch if by_limit else self.small_disk(f"disk-{name}")) / f"log-{name}"
            path.write_bytes(user)
            options = {"preexec_fn": limited} if by_limit else {}
            appender = None
            if case["another_process"]:
                appender = subprocess.Popen([sys.executable, "-c", APPENDER, str(path)],
                                            stdout=subprocess.PIPE, text=True, **options)
                self.assertEqual(appender.stdout.readline(), "started\n")
            process = subprocess.Popen(["sh", "-c", 'file=$1; shift; exec "$@" >> "$file"', "sh",
                                        str(path), *SHORT_PAUSE_RUN], stderr=subprocess.PIPE,
                                       env=clean_environment(LC_ALL="C"), **options)
            status = wait(process)
            errors = process.stderr.read()
            process.stderr.close()
            others = b""
            if appender:
                others = appended(int(appender.communicate(timeout=READ_TIMEOUT)[0]))
            data = path.read_bytes()
            if by_limit:
                self.assertEqual((status, errors), (-signal.SIGXFSZ, message("File too large")))
            else:
                self.assertEqual((status, errors), (1, message("No space left on device")))
            self.assertEqual(data[: len(user)], user, "the user's bytes not all kept")
            at, frames, theirs = len(user), 0, 0
            while at < len(data):
                line_end = others.find(b"\n", theirs) + 1 or len(others)
                if theirs < len(others) and data.startswith(others[theirs:line_end], at):
                    want, theirs = others[theirs:line_end], line_end
                else:  # a frame starts with a line end, the other process's lines with a letter
                    want = expected_frame(offsets(frames + 1)[-1]) + b"\f"
                    frames += 1
                got = data[at : at + len(want)]
                self.assertEqual(got, want, f"at byte {at} of {len(data)}, after {frames - 1} "
                                 f"frames and {theirs} bytes of the other process's")
                at += len(want)
            self.assertEqual(theirs, len(others), "the other process's bytes not all kept")
            if case["another_process"]:
                self.assertGreater(frames, 0, "no frame kept")
            elif by_limit:
                self.assertEqual(frames, (limit - len(user)) // FRAME_SIZE, "not as many as fit")
            else:
                self.assertGreater(frames, 10, "not as many as fit")

        side_by_side(self, cases, trial)


class WhenOutputIsNonBlocking(unittest.TestCase):
    """Another process made the output non-blocking: the program waits; nothing is dropped or cut."""

    def setUp(self):
        if WINE:
            self.skipTest("POSIX faults")

    @staticmethod
    def read_slowly(fd, count, pid):
        """`count` bytes, stopping twice until the output is full and the program waits."""
        output = Reader(fd)
        data = output.read(count // 3)
        wait_until_writes_block(pid)
        data += output.read(count // 3)
        wait_until_writes_block(pid)
        return data + output.read(count - len(data))

    def test_the_program_waits_for_room(self):
        # A pipe gets whole frames, each with its clear; a dumb terminal the frames as they
        # are, one after another.
        cases = [("pipe", os.pipe, {"LC_ALL": "C"},
                  lambda: whole_frames(b"\0" * 150 * FRAME_SIZE)),
                 ("terminal", pty.openpty, {"LC_ALL": "C", "TERM": "dumb"},
                  lambda: dumb_terminal_frames(150))]
        for output, opened, env, frames in cases:
            with self.subTest(output=output):
                readable, writable = opened()
                flags = fcntl.fcntl(writable, fcntl.F_GETFL)
                fcntl.fcntl(writable, fcntl.F_SETFL, flags | os.O_NONBLOCK)
                process = subprocess.Popen(SHORT_PAUSE_RUN, stdout=writable,
                                           env=clean_environment(**env))
                os.close(writable)
                try:
                    want = frames()
                    self.assertEqual(self.read_slowly(readable, len(want), process.pid), want)
                finally:
                    process.kill()
                    process.wait()
                    os.close(readable)


class OnWindowsRedirected(unittest.TestCase):
    def test_a_reader_gone_ends_the_program(self):
        if not WINE:
            self.skipTest("the Windows program")
        process = subprocess.Popen([WINE, *SHORT_PAUSE_RUN], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE,
                                   env=clean_environment())
        Reader(process.stdout.fileno()).read(1000)
        process.stdout.close()
        self.assertEqual(wait(process), 1)
        self.assertTrue(process.stderr.read().startswith(b"locomotive: standard output: "))
        process.stderr.close()


if __name__ == "__main__":
    unittest.main()
