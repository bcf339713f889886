#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of the built program: its frames through a pipe and on a terminal.

usage: end_to_end.py PROGRAM [--wine WINE | --emulator COMMAND] [unittest options]

Expected frames are built from fixtures/picture.txt, the picture as it should look, and
Python's own code page 437 codec. With --wine the program is a Windows build run under Wine:
lines end in CR LF, and the checks that need a POSIX terminal or signals are skipped. With
--emulator the program is a Linux build for another processor, run under COMMAND (qemu-user).
"""
import argparse
import codecs
import fcntl
import os
import pty
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest
from pathlib import Path

import pyte

PROGRAM = None
RUN = None  # the command that runs the program: PROGRAM, after its emulator if it has one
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


def frame_text(offset):
    """One frame at `offset` as text: its eleven texts, each followed by a line end."""
    window = [row[offset : offset + 79].ljust(79) for row in PICTURE]
    texts = [BANNER, "_" * 79 + " ", *window, "\u2500" * 79]
    return "".join(text + "\n" for text in texts)


def expected_frame(offset, codec="cp437", line_end="\n"):
    """The bytes of one frame at `offset`, up to and excluding the clear."""
    return frame_text(offset).replace("\n", line_end).encode(codec)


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

    def read_available(self):
        """All that has come, once at least one byte has."""
        self._fill(1)
        data, self.pending = self.pending, b""
        return data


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
        command = [*([WINE] if WINE else []), *RUN, *args]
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
            RUN, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=clean_environment()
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
    """The program on a pseudo-terminal of its own (80x24), as its controlling terminal."""

    def __init__(self, command=None, **env):
        command = command or RUN
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                os.execve(command[0], command, clean_environment(**env))
            finally:
                os._exit(127)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.output = Reader(self.master)
        self.received = b""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.pid is not None:
            os.kill(self.pid, signal.SIGKILL)
            self.wait_for_end()
        os.close(self.master)

    def read_frames(self, count):
        """What the program wrote up to the last line end of frame `count`."""
        while self.received.count(BANNER_TEXT) <= count:
            self.received += self.output.read_available()
        cut = -1
        for _ in range(count):
            cut = self.received.index(BANNER_TEXT, cut + 1)
        for _ in range(12):  # the banner's own, then the ruler's to the rail line's
            cut = self.received.index(b"\n", cut + 1)
        return self.received[: cut + 1]

    def wait_for_end(self):
        """The wait status once the program has ended, keeping its output meanwhile."""
        deadline = time.monotonic() + READ_TIMEOUT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = None
                self.drain()
                return status
            self.drain(0.01)
        raise AssertionError("the program did not end")

    def drain(self, timeout=0.0):
        while select.select([self.master], [], [], timeout)[0]:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # a terminal whose program has gone
                return
            if not chunk:
                return
            self.received += chunk
            timeout = 0.0


BANNER_TEXT = BANNER.strip().encode()
GLYPHS = "─│┌┐└┘═▒█"
LOOKALIKES = dict(zip(GLYPHS, "-|++++=:#"))


def rendered(data, utf8):
    """The screen of a VT100-family terminal emulator, 80x24, after it is sent `data`: bytes
    in UTF-8 or, without `utf8`, in a single-byte character set."""
    screen = pyte.Screen(80, 24)
    stream = pyte.Stream(screen)
    stream.use_utf8 = False  # honours character set designation and SO/SI
    stream.feed(data.decode("utf-8" if utf8 else "latin-1"))
    return screen


def expected_screen(offset, lookalike_glyphs=""):
    """The 24 lines of the screen showing the frame at `offset` from the top-left corner, with
    the glyphs in `lookalike_glyphs` drawn as their ASCII look-alikes."""
    lines = frame_text(offset).translate(
        str.maketrans({glyph: LOOKALIKES[glyph] for glyph in lookalike_glyphs})
    ).split("\n")[:-1]
    return [line.ljust(80) for line in lines + [""] * (24 - len(lines))]


def describe_screen_difference(got, want):
    for number, (g, w) in enumerate(zip(got, want), 1):
        if g != w:
            return f"screen line {number}:\n got  {g!r}\n want {w!r}"
    return "screens differ"


# Terminals and the glyphs that they have no alternate character for.
TERMINALS = [
    ("xterm-256color", "═█"),
    ("tmux-256color", "═"),
    ("screen", "═"),
    ("vt100", "═█"),
    ("vt220", "═█"),
    ("linux", "═"),
    ("no-such-terminal", GLYPHS),  # unknown: ANSI controls and look-alikes only
]
NOT_UTF8 = [{"LC_ALL": "C"}, {"LC_ALL": "POSIX"}, {}]  # {}: no locale set at all


class OnATerminal(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX pseudo-terminal")

    def expect_screen(self, screen, want, what):
        if screen.display != want:
            self.fail(f"{what}: " + describe_screen_difference(screen.display, want))

    def test_every_terminal_shows_whole_frames_in_any_locale(self):
        # The first frame where the cursor stood (the top-left corner of a new terminal), and
        # after a dozen frames only the twelfth: each cell the glyph, or its look-alike.
        cases = [(term, lookalikes, env) for term, lookalikes in TERMINALS for env in NOT_UTF8]
        cases += [("xterm-256color", "", {"LC_ALL": "C.UTF-8"}), (None, GLYPHS, {"LC_ALL": "C"})]
        for term, lookalikes, env in cases:
            settings = {**env, **({"TERM": term} if term else {})}
            with self.subTest(**settings), TerminalRun(**settings) as run:
                utf8 = "UTF-8" in env.get("LC_ALL", "")
                for frames in (1, 12):
                    screen = rendered(run.read_frames(frames), utf8)
                    offset = offsets(frames)[-1]
                    self.expect_screen(screen, expected_screen(offset, lookalikes),
                                       f"after {frames} frames")
                    self.assertEqual(screen.charset, 0, "left in the alternate character set")

    def test_a_dumb_terminal_gets_no_escape_codes_and_frames_follow_one_another(self):
        with TerminalRun(LC_ALL="C", TERM="dumb") as run:
            data = run.read_frames(3)
        want = b"".join(
            expected_frame(offset, line_end="\r\n")
            .decode("cp437")
            .translate(str.maketrans(LOOKALIKES))
            .encode("ascii")
            for offset in offsets(3)
        )
        self.assertEqual(data, want)

    def test_interrupts_leave_the_terminal_in_its_normal_character_set(self):
        # Ctrl+C at moments spread over a frame, and Ctrl+C, SIGTERM and SIGHUP while the
        # program's writes are blocked because the terminal has stopped reading for a second.
        moments = [(b"\x03", delay, False) for delay in (0.0, 0.004, 0.009, 0.022, 0.041)]
        moments += [(b"\x03", 0.0, True), (signal.SIGTERM, 0.0, True), (signal.SIGHUP, 0.0, True)]
        # The interrupted write may have stopped anywhere; the program's last bytes switch the
        # character set back (a terminal's kernel driver tends to stop a blocked write at a
        # line end, where it is back already, so the screen alone cannot tell).
        for term, leave_alternate in (("xterm-256color", b"\033(B"), ("screen", b"\x0f")):
            for interrupt, delay, blocked in moments:
                with self.subTest(term=term, interrupt=interrupt, delay=delay, blocked=blocked), \
                        TerminalRun(LC_ALL="C", TERM=term) as run:
                    run.read_frames(1)
                    time.sleep(1.0 if blocked else delay)
                    if interrupt == b"\x03":
                        os.write(run.master, interrupt)
                    else:
                        os.kill(run.pid, interrupt)
                    status = run.wait_for_end()
                    expected_signal = signal.SIGINT if interrupt == b"\x03" else interrupt
                    self.assertTrue(os.WIFSIGNALED(status), f"wait status {status:#x}")
                    self.assertEqual(os.WTERMSIG(status), expected_signal)
                    self.assertTrue(run.received.endswith(leave_alternate), run.received[-40:])
                    # What the shell prints next reads as text.
                    screen = rendered(run.received + b"\r\n$ qxa0", utf8=False)
                    self.assertEqual(screen.display[screen.cursor.y][:6], "$ qxa0")

    def test_one_write_a_frame(self):
        for setting, output in (("terminal", None), ("pipe", subprocess.PIPE)):
            with self.subTest(output=setting), tempfile.TemporaryDirectory() as scratch:
                trace = Path(scratch) / "writes"
                command = ["strace", "-e", "trace=write", "-e", "signal=none", "-o", str(trace),
                           "-s", "0", *RUN]
                env = {"LC_ALL": "C", "TERM": "xterm-256color"}
                if output is None:
                    with TerminalRun([shutil.which("strace"), *command[1:]], **env) as run:
                        run.read_frames(30)
                else:
                    process = subprocess.Popen(command, stdout=output, env=clean_environment(**env))
                    Reader(process.stdout.fileno()).read(30 * 837)
                    process.kill()
                    process.wait()
                    process.stdout.close()
                sizes = [int(line.rsplit("= ", 1)[1]) for line in trace.read_text().splitlines()
                         if line.startswith("write(1,") and "= " in line]
                frames = [size for size in sizes if size > 100]
                self.assertGreaterEqual(len(frames), 20, sizes)
                if output is None:  # frames, each followed by its clear on its own
                    self.assertEqual(sizes[0], frames[0])
                    self.assertTrue(all(size < 20 for size in sizes[1::2]), sizes)
                    self.assertTrue(all(size > 100 for size in sizes[0::2][:-1]), sizes)
                else:  # each frame and its form feed, 837 bytes in code page 437
                    self.assertEqual(set(frames[:-1]), {837}, sizes)
                    self.assertEqual(len(frames), len(sizes))


class InTmux(unittest.TestCase):
    """The program in tmux, in a shell with job control, as a person would run it."""

    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX terminal")
        self.socket = f"locomotive-test-{os.getpid()}"
        self.addCleanup(self.tmux, "kill-server", check=False)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=check).stdout

    def history_size(self):
        return int(self.tmux("display-message", "-p", "-t", "t", "#{history_size}"))

    def screen(self):
        """The pane as its attached terminal would show it, character sets and all."""
        # tmux shifts out to G1 for its line-drawing cells, which its terminal's enacs has set
        # to the DEC graphics; the last line end would scroll the screen.
        capture = self.tmux("capture-pane", "-e", "-p", "-t", "t").rstrip("\n")
        return rendered(("\033)0" + capture.replace("\n", "\r\n")).encode(), utf8=True).display

    def wait_for(self, predicate, what):
        deadline = time.monotonic() + READ_TIMEOUT
        while not predicate():
            if time.monotonic() > deadline:
                self.fail(f"waited in vain for {what}; screen:\n" + "\n".join(self.screen()))
            time.sleep(0.05)

    def test_history_kept_job_control_and_interrupt(self):
        self.tmux("new-session", "-d", "-s", "t", "-x", "80", "-y", "24",
                  "env", "PS1=$ ", "LC_ALL=C", "bash", "--norc", "--noprofile")
        lookalikes = dict(TERMINALS)[self.tmux("show-options", "-gv", "default-terminal").strip()]
        self.tmux("send-keys", "-t", "t", "seq 300", "Enter")
        self.wait_for(lambda: self.history_size() >= 270, "seq's lines")
        before = self.history_size()
        self.tmux("send-keys", "-t", "t", shlex.join(RUN), "Enter")
        self.wait_for(lambda: "TYPE CONTROL C" in self.screen()[1], "the first frame")
        time.sleep(0.5)
        started = self.history_size()
        time.sleep(2)
        self.assertLessEqual(started - before, 2 * 24, "more than the first frame and one screen")
        self.assertEqual(self.history_size(), started, "frames pushed into the history")

        # Ctrl+Z: the shell's report reads as text; fg: the animation goes on, drawn right.
        self.tmux("send-keys", "-t", "t", "C-z")
        self.wait_for(lambda: any("Stopped" in line for line in self.screen()), "the stop")
        self.tmux("send-keys", "-t", "t", "echo qxa0", "Enter")
        self.wait_for(lambda: any(line.startswith("qxa0") for line in self.screen()), "echo")
        self.tmux("send-keys", "-t", "t", "fg", "Enter")
        frames = [expected_screen(offset, lookalikes) for offset in range(1, 244)]
        self.wait_for(lambda: self.screen() in frames, "a whole frame, and nothing else, after fg")

        # Ctrl+C: the status of an interrupt, the shell's text as text, the history all there.
        self.tmux("send-keys", "-t", "t", "C-c")
        self.tmux("send-keys", "-t", "t", "echo status $?", "Enter")
        self.wait_for(lambda: any(line.startswith("status 130") for line in self.screen()),
                      "the exit status")
        history = self.tmux("capture-pane", "-p", "-t", "t", "-S", "-").splitlines()
        numbers = [line for line in history if line.isdigit()]
        self.assertEqual(numbers[-300:], [str(n) for n in range(1, 301)])


class OnAWindowsConsole(unittest.TestCase):
    """The Windows program under Wine on a pseudo-terminal, where Wine's console renders the
    console's Unicode cells in UTF-8: what a person sees in a Windows console window."""

    def setUp(self):
        if not WINE:
            self.skipTest("the Windows console is Wine's")
        self.addCleanup(self.end_wine_processes)

    def end_wine_processes(self):
        """Ends whatever the test started in the build's Wine prefix, saying what was left."""
        prefix = f"WINEPREFIX={os.environ['WINEPREFIX']}".encode()
        left = []
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and prefix in (entry / "environ").read_bytes().split(b"\0"):
                    left.append((entry / "cmdline").read_bytes().replace(b"\0", b" ").decode())
            except OSError:  # gone meanwhile, or not ours to read
                pass
        stray = [command for command in left if "cmd.exe" in command or "locomotive" in command]
        if stray:
            print(f"\ncleaning up after Wine: {stray}", file=sys.stderr)
        wineserver = shutil.which("wineserver") or "wineserver"
        subprocess.run([wineserver, "-k"], env=clean_environment(), check=False)
        subprocess.run([wineserver, "-w"], env=clean_environment(), check=False)

    def test_frames_have_their_glyphs_and_ctrl_c_ends_the_program(self):
        windows_path = "Z:" + PROGRAM.replace("/", "\\")
        cases = [
            ("the console as it is", [WINE, PROGRAM]),
            ("after chcp 65001", [WINE, "cmd", "/c", f"chcp 65001 >nul & {windows_path}"]),
        ]
        frames = {offset: expected_screen(offset) for offset in range(1, FRAMES_PER_PASS)}
        for case, command in cases:
            with self.subTest(case), TerminalRun([shutil.which(command[0]), *command[1:]],
                                                 LANG="C.UTF-8", TERM="xterm-256color") as run:
                # Some moment shows a whole frame after a clear (offset 242 or less), at the
                # top-left corner and nothing else on the screen.
                screen = pyte.Screen(80, 24)
                stream = pyte.Stream(screen)
                stream.use_utf8 = False
                decoder = codecs.getincrementaldecoder("utf-8")("replace")
                deadline = time.monotonic() + READ_TIMEOUT
                while screen.display not in frames.values():
                    if time.monotonic() > deadline:
                        self.fail("no whole frame shown; last screen:\n" + "\n".join(screen.display))
                    stream.feed(decoder.decode(run.output.read_available()))
                os.write(run.master, b"\x03")
                typed = time.monotonic()
                run.wait_for_end()  # Wine reports no status of the interrupt: that it ends
                # Generous, for a loaded machine: it tells an end from a hang.
                self.assertLess(time.monotonic() - typed, 10, "Ctrl+C did not end the program")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("program")
    parser.add_argument("--wine")
    parser.add_argument("--emulator", type=shlex.split, default=[])
    options, rest = parser.parse_known_args()
    PROGRAM, WINE = os.path.abspath(options.program), options.wine
    RUN = [*options.emulator, PROGRAM]
    if WINE and "WINEPREFIX" not in os.environ:
        sys.exit("end_to_end.py: --wine needs WINEPREFIX set")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
