# SPDX-License-Identifier: MIT
"""End-to-end tests: standard output that fails, blocks or fills up."""
import fcntl
import os
import pty
import resource
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest
from pathlib import Path

from harness import (READ_TIMEOUT, RUN, WINE, Reader, clean_environment, dumb_terminal_frames,
                     expected_frame, offsets)

# In the C locale a frame through a pipe or into a file is 836 bytes and its form feed.
FRAME_SIZE = 837


def whole_frames(data):
    """The frames that `data` should hold, judged by its length: the first ones, each whole."""
    return b"".join(expected_frame(offset) + b"\f" for offset in offsets(len(data) // FRAME_SIZE))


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
        return subprocess.Popen(RUN, stdout=stdout, stderr=subprocess.PIPE,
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

        process = subprocess.Popen(RUN, stdin=slave, stdout=slave, stderr=errors_write,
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
            process = subprocess.Popen(RUN, stdout=file, stderr=subprocess.PIPE,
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

    def test_a_disk_that_fills_up(self):
        disk = self.scratch / "disk"
        disk.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(disk)],
                                 capture_output=True, check=False)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs here: {mounted.stderr.decode().strip()}")
        self.addCleanup(subprocess.run, ["umount", str(disk)], check=False)
        self.assertEqual(self.capture(disk / "frames"), (1, message("No space left on device")))


class WhenOutputIsNonBlocking(unittest.TestCase):
    """Another process made the output non-blocking: the program waits; nothing is dropped or cut."""

    def setUp(self):
        if WINE:
            self.skipTest("POSIX faults")

    @staticmethod
    def read_slowly(fd, count):
        """`count` bytes, with two pauses long enough for the output to fill up."""
        output = Reader(fd)
        data = output.read(count // 3)
        time.sleep(0.7)
        data += output.read(count // 3)
        time.sleep(0.7)
        return data + output.read(count - len(data))

    def test_a_pipe(self):
        readable, writable = os.pipe()
        fcntl.fcntl(writable, fcntl.F_SETFL, fcntl.fcntl(writable, fcntl.F_GETFL) | os.O_NONBLOCK)
        process = subprocess.Popen(RUN, stdout=writable, env=clean_environment(LC_ALL="C"))
        os.close(writable)
        try:
            want = whole_frames(b"\0" * 150 * FRAME_SIZE)
            self.assertEqual(self.read_slowly(readable, len(want)), want)
        finally:
            process.kill()
            process.wait()
            os.close(readable)

    def test_a_terminal(self):
        # A dumb terminal gets the frames as they are, one after another.
        master, slave = pty.openpty()
        fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
        process = subprocess.Popen(RUN, stdout=slave, env=clean_environment(LC_ALL="C", TERM="dumb"))
        os.close(slave)
        try:
            want = dumb_terminal_frames(150)
            self.assertEqual(self.read_slowly(master, len(want)), want)
        finally:
            process.kill()
            process.wait()
            os.close(master)


class OnWindowsRedirected(unittest.TestCase):
    def test_a_reader_gone_ends_the_program(self):
        if not WINE:
            self.skipTest("the Windows program")
        process = subprocess.Popen([WINE, *RUN], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=clean_environment())
        Reader(process.stdout.fileno()).read(1000)
        process.stdout.close()
        self.assertEqual(wait(process), 1)
        self.assertTrue(process.stderr.read().startswith(b"locomotive: standard output: "))
        process.stderr.close()


if __name__ == "__main__":
    unittest.main()
