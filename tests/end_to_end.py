#!/usr/bin/env python3
"""End-to-end checks of the built program: its frames through a pipe and on a terminal.

usage: end_to_end.py PROGRAM [--wine WINE] [unittest options]

Expected frames are built from fixtures/picture.txt, the picture as it should look, and
Python's own code page 437 codec. With --wine the program is a Windows build run under Wine:
lines end in CR LF, and the checks that need a POSIX terminal or signals are skipped.
"""
import argparse
import os
import pty
import select
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

PROGRAM = None
WINE = None

PICTURE = [
    line[1:-1]
    for line in (Path(__file__).parent / "fixtures" / "picture.txt")
    .read_text(encoding="utf-8")
    .splitlines()
]
FRAMES_PER_PASS = 243
BANNER = "\n R.V.  *-  TYPE CONTROL C TO END\n"
READ_TIMEOUT = 60.0  # seconds; generous for a first start of Wine


def offsets(count):
    """Scroll offsets of the first `count` frames: 243 down to 1, pass after pass."""
    return [FRAMES_PER_PASS - i % FRAMES_PER_PASS for i in range(count)]


def expected_frame(offset, codec="cp437", line_end="\n"):
    """The bytes of one frame at `offset`, up to and excluding the clear."""
    window = [row[offset : offset + 79].ljust(79) for row in PICTURE]
    texts = [BANNER, "_" * 79 + " ", *window, "\u2500" * 79]
    return "".join(text + "\n" for text in texts).replace("\n", line_end).encode(codec)


def describe_difference(got, want, codec):
    got_lines = got.decode(codec, "replace").split("\n")
    want_lines = want.decode(codec, "replace").split("\n")
    for number, (g, w) in enumerate(zip(got_lines, want_lines), 1):
        if g != w:
            return f"line {number}:\n got  {g!r}\n want {w!r}"
    return f"lengths differ: got {len(got)} bytes, want {len(want)}"


class Reader:
    """Reads a file descriptor with a deadline for every read."""

    def __init__(self, fd):
        self.fd = fd
        self.pending = b""

    def _fill(self, count):
        while len(self.pending) < count:
            ready, _, _ = select.select([self.fd], [], [], READ_TIMEOUT)
            if not ready:
                raise AssertionError(f"no output for {READ_TIMEOUT} s")
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # a terminal whose program has gone
                chunk = b""
            if not chunk:
                raise AssertionError("output ended")
            self.pending += chunk

    def read(self, count):
        self._fill(count)
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def peek(self, count):
        self._fill(count)
        return self.pending[:count]


def clean_environment(**settings):
    env = {key: os.environ[key] for key in ("PATH", "HOME") if key in os.environ}
    if WINE:
        env.update(WINEDEBUG="-all", WINEPREFIX=os.environ["WINEPREFIX"])
    env.update(settings)
    return env


class PipeRun:
    """The program with standard output a pipe; killed, and its standard error checked, at exit."""

    def __init__(self, test, args=(), **env):
        self.test = test
        command = [*([WINE] if WINE else []), PROGRAM, *args]
        self.process = subprocess.Popen(
            command,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=clean_environment(**env),
        )
        self.output = Reader(self.process.stdout.fileno())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait(timeout=READ_TIMEOUT)
        errors = self.process.stderr.read()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()
        if exc[0] is None:
            self.test.assertEqual(errors, b"", "the program wrote to standard error")

    def expect_frames(self, count, codec="cp437"):
        """Checks the first `count` frames byte for byte, each followed by its clear."""
        line_end = "\r\n" if WINE else "\n"
        for number, offset in enumerate(offsets(count), 1):
            want = expected_frame(offset, codec, line_end)
            got = self.output.read(len(want))
            if got != want:
                self.test.fail(
                    f"frame {number} (offset {offset}): "
                    + describe_difference(got, want, codec)
                )
            # A redirected clear is a form feed; Wine's "cls" writes nothing to a pipe.
            if not WINE or self.output.peek(1) == b"\f":
                self.test.assertEqual(self.output.read(1), b"\f", f"clear after frame {number}")


class ThroughAPipe(unittest.TestCase):
    def test_first_frames_byte_for_byte_in_each_locale(self):
        # A UTF-8 locale gets the glyphs as UTF-8; any other, or one that fails to load, code page 437.
        cases = [("C", "cp437"), ("POSIX", "cp437"), ("no_SUCH.UTF-8", "cp437"), ("C.UTF-8", "utf-8")]
        if WINE:  # the Windows program follows the console's code page, not the locale
            cases = [("C", "cp437")]
        for locale, codec in cases:
            with self.subTest(locale=locale), PipeRun(self, LC_ALL=locale) as run:
                run.expect_frames(4, codec)

    def test_passes_of_243_frames_follow_one_another(self):
        # Two whole passes and the start of a third on POSIX; one pass and the wrap under Wine.
        # The wrap shows blank right-hand columns, not the pieces the last frame left there.
        count = FRAMES_PER_PASS + 3 if WINE else 2 * FRAMES_PER_PASS + 3
        with PipeRun(self, LC_ALL="C") as run:
            run.expect_frames(count)

    def test_arguments_and_input_change_nothing(self):
        with PipeRun(self, ["--help", "-h", "/?", "", "x" * 4096], LC_ALL="C") as run:
            run.process.stdin.write(b"q\n\x03\n")
            run.process.stdin.close()
            run.expect_frames(4)

    def test_reader_going_away_ends_the_program(self):
        if WINE:
            self.skipTest("SIGPIPE is POSIX")
        process = subprocess.Popen(
            [PROGRAM], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=clean_environment()
        )
        Reader(process.stdout.fileno()).read(10000)
        process.stdout.close()
        try:
            process.wait(timeout=READ_TIMEOUT)
        finally:
            process.kill()
        self.assertEqual(process.returncode, -signal.SIGPIPE)
        self.assertEqual(process.stderr.read(), b"")


class TerminalRun:
    """The program on a pseudo-terminal of its own, as its controlling terminal."""

    def __init__(self, **env):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                os.execve(PROGRAM, [PROGRAM], clean_environment(**env))
            finally:
                os._exit(127)
        self.output = Reader(self.master)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.pid is not None:
            os.kill(self.pid, signal.SIGKILL)
            self.wait_for_end()
        os.close(self.master)

    def wait_for_end(self):
        """The wait status once the program has ended, draining its output meanwhile."""
        deadline = time.monotonic() + READ_TIMEOUT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = None
                return status
            if select.select([self.master], [], [], 0.01)[0]:
                try:
                    os.read(self.master, 65536)
                except OSError:
                    pass
        raise AssertionError("the program did not end")

    def expect(self, want, what):
        got = self.output.read(len(want))
        if got != want:
            raise AssertionError(f"{what}: " + describe_difference(got, want, "cp437"))


class OnATerminal(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX pseudo-terminal")

    def test_clear_comes_from_the_terminal_description(self):
        # The terminal turns each line end into CR LF.
        ansi = b"\033[H\033[J"
        cases = [
            ({"TERM": "xterm"}, ansi),  # home and clear to end of screen from terminfo
            ({"TERM": "no-such-terminal"}, ansi),
            ({}, ansi),  # TERM unset
            ({"TERM": "dumb"}, b""),  # cannot clear: frames follow one another
        ]
        for env, clear in cases:
            with self.subTest(env=env), TerminalRun(LC_ALL="C", **env) as run:
                for offset in offsets(3):
                    run.expect(expected_frame(offset, line_end="\r\n"), f"frame at {offset}")
                    run.expect(clear, f"clear after frame at {offset}")

    def test_glyphs_are_utf8_in_a_utf8_locale(self):
        with TerminalRun(LC_ALL="C.UTF-8", TERM="xterm") as run:
            want = expected_frame(243, "utf-8", "\r\n") + b"\033[H\033[J"
            want += expected_frame(242, "utf-8", "\r\n")
            self.assertEqual(run.output.read(len(want)), want)

    def test_ctrl_c_ends_the_program_at_any_moment_of_a_frame(self):
        # Moments spread over a frame: the line writes, the pause, the clear.
        for delay in (0.0, 0.004, 0.009, 0.015, 0.022, 0.03, 0.041):
            with self.subTest(delay=delay), TerminalRun(LC_ALL="C", TERM="xterm") as run:
                run.output.peek(1)
                time.sleep(delay)
                os.write(run.master, b"\x03")
                status = run.wait_for_end()
                self.assertTrue(os.WIFSIGNALED(status), f"wait status {status:#x}")
                self.assertEqual(os.WTERMSIG(status), signal.SIGINT)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("program")
    parser.add_argument("--wine")
    options, rest = parser.parse_known_args()
    PROGRAM, WINE = os.path.abspath(options.program), options.wine
    if WINE and "WINEPREFIX" not in os.environ:
        sys.exit("end_to_end.py: --wine needs WINEPREFIX set")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
