# SPDX-License-Identifier: MIT
"""End-to-end tests: the window and the terminal driver's settings: a resize away and back
between two frames, a window smaller than a frame, and a driver that adds no carriage return.
Also what test_job_control.py shares: the program on a pseudo-terminal rendered as it writes,
and trials side by side."""
import codecs
import fcntl
import os
import select
import signal
import struct
import termios
import time
import unittest

import pyte

from harness import (BANNER_TEXT, FRAMES_PER_PASS, RUN, TERMINALS, WINE, clean_environment,
                     expected_screen, rendered, side_by_side, spawn_on_terminal)

ROWS, COLUMNS = 24, 80
REST = (13, 0)  # where the cursor rests after a frame: under the rail line
WAIT = 10.0  # seconds; a deadline for what takes milliseconds, generous for a loaded machine


def appearance(term, locale):
    """How the frames look on `term` in `locale`: (look-alike glyphs, full block reversed)."""
    utf8 = "UTF-8" in locale
    return ("" if utf8 else dict(TERMINALS)[term], not utf8)


def frame_screens(term, locale, rows=ROWS, columns=COLUMNS):
    """Every frame as a window of `rows` x `columns` shows it: its top-left part, where in a
    window narrower than a frame nothing reaches the last column (terminals differ on where a
    character there leaves the cursor); the screen's lines as a tuple, and the frame's offset
    (the first frame's of those that look alike)."""
    lookalikes, block_reversed = appearance(term, locale)
    shown = columns - 1 if columns < COLUMNS else columns
    screens = {}
    for offset in range(FRAMES_PER_PASS, 0, -1):
        lines = [line[:shown].ljust(columns)
                 for line in expected_screen(offset, lookalikes, block_reversed)]
        lines = (lines + [" " * columns] * rows)[:rows]
        screens.setdefault(tuple(lines), offset)
    return screens


def whole_frame_shown(screen, screens):
    """The offset of the whole frame that `screen` shows with the cursor at rest, or None."""
    at_rest = (screen.cursor.y, screen.cursor.x) == REST
    return screens.get(tuple(screen.display)) if at_rest else None


def describe(screen):
    return f"cursor at {screen.cursor.y},{screen.cursor.x}; screen:\n" + "\n".join(screen.display)


class ShrinkingScreen(pyte.Screen):
    """A screen that, as xterm does, keeps the cursor's line when it gets lower: the lines above
    it that no longer fit go off the top, those below it are dropped, and a narrower screen drops
    the columns on the right; what a larger screen gains is blank. (pyte's own resize keeps what
    it should drop where its lines were never written to.)"""

    def resize(self, lines=None, columns=None):
        lines, columns = lines or self.lines, columns or self.columns
        gone = max(0, self.cursor.y - (lines - 1))
        kept = {y - gone: self.buffer[y] for y in range(gone, min(self.lines, gone + lines))}
        self.buffer.clear()
        self.buffer.update(kept)
        for line in self.buffer.values():
            for x in range(columns, self.columns):
                line.pop(x, None)
        self.cursor.y -= gone
        self.lines, self.columns = lines, columns
        self.set_margins()
        self.ensure_hbounds()
        self.dirty.update(range(lines))


class Terminal:
    """`command` (the program by default) on a pseudo-terminal of its own, which has `rows` and
    `columns` and, without `onlcr`, a driver that adds no carriage return before the command
    starts; rendered as it writes by a terminal emulator of that size (with a history of
    `history` lines, if given). `report_fd`, if given, is the command's descriptor 3."""

    def __init__(self, term, locale, rows=ROWS, columns=COLUMNS, onlcr=True, history=None,
                 command=None, report_fd=None):
        command = command or RUN
        env = clean_environment(LC_ALL=locale, **({"TERM": term} if term else {}))
        self.pid, self.master = spawn_on_terminal(command, env, rows, columns, onlcr, report_fd)
        self.screen = (pyte.HistoryScreen(columns, rows, history=history) if history
                       else ShrinkingScreen(columns, rows))
        self.stream = pyte.Stream(self.screen)
        self.stream.use_utf8 = False  # honours character set designation and SO/SI
        utf8 = "UTF-8" in locale
        self.decoder = codecs.getincrementaldecoder("utf-8" if utf8 else "latin-1")("replace")
        self.received = b""
        self.ended = False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.master)

    def feed(self, data):
        self.received += data
        self.stream.feed(self.decoder.decode(data))

    def read(self, timeout):
        """Renders what comes within `timeout` seconds, one read's worth."""
        if self.ended or not select.select([self.master], [], [], timeout)[0]:
            return b""
        try:
            chunk = os.read(self.master, 65536)
        except OSError:  # the terminal's programs have all gone
            chunk = b""
        self.ended = not chunk
        self.feed(chunk)
        return chunk

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.read(max(0.0, deadline - time.monotonic()))

    def wait_for(self, predicate, seconds=WAIT):
        """Renders what comes until `predicate()` holds; false if it does not within `seconds`."""
        deadline = time.monotonic() + seconds
        while not predicate():
            if time.monotonic() > deadline:
                return False
            self.read(0.05)
        return True

    def resize(self, rows, columns):
        """The window resized: the emulator's screen first, then the driver's size, which sends
        SIGWINCH to the foreground process group."""
        self.screen.resize(rows, columns)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def shown(self):
        return tuple(self.screen.display)

    def whole_frame_shown(self, screens):
        return whole_frame_shown(self.screen, screens)

    def first_frame_end(self):
        """Where the first frame's bytes end (its last line end), or None before they all came."""
        cut = self.received.find(BANNER_TEXT)
        for _ in range(12 if cut >= 0 else 0):  # the banner's own, then the ruler's to the rail's
            cut = self.received.find(b"\n", cut + 1)
            if cut < 0:
                break
        return None if cut < 0 else cut + 1

    def describe(self):
        return describe(self.screen)


class TerminalSettings(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX pseudo-terminal")

    def test_a_resize_away_and_back_between_two_frames_gets_a_whole_frame(self):
        # A multiplexer's zoom, a tiling window manager: the window gets smaller and at once its
        # size again, so quickly that no frame sees the smaller size, on a terminal that drops
        # what no longer fits. A frame's pause lasts milliseconds: done as fast as can be, five
        # times, most land inside one; while the terminal has stopped reading (Ctrl+S: the
        # program waits in its write, after its frame's check of the size), every one does.
        # The next frame is drawn whole.
        cases = [{"away": away, "held": held}
                 for away, held in (((10, 60), False), ((10, 60), True), ((ROWS, 60), True))]
        screens = frame_screens("xterm-256color", "C.UTF-8")

        def trial(**case):
            with Terminal("xterm-256color", "C.UTF-8") as terminal:
                self.assertTrue(terminal.wait_for(lambda: terminal.whole_frame_shown(screens)),
                                "no first frame: " + terminal.describe())
                for _ in range(1 if case["held"] else 5):
                    if case["held"]:
                        os.write(terminal.master, b"\x13")
                        terminal.read_for(0.3)  # long enough for the next frame's write
                    terminal.resize(*case["away"])
                    terminal.resize(ROWS, COLUMNS)
                    if case["held"]:
                        os.write(terminal.master, b"\x11")
                    terminal.read_for(0.05)
                # Lines that no longer fitted are gone until a frame draws them again.
                terminal.read_for(1.0)
                self.assertTrue(terminal.wait_for(lambda: terminal.whole_frame_shown(screens)),
                                "no whole frame after the resizes: " + terminal.describe())

        side_by_side(self, cases, trial)

    def test_a_window_smaller_than_a_frame_shows_its_top_left_part_and_nothing_scrolls(self):
        # 60x10: each line cut short of the window's last column and the frame at its height
        # (its first ten lines), so that nothing wraps or scrolls: the user's 30 lines and
        # command line, which the start scrolled into a history of 1,024 lines, are all still
        # there a few seconds later, with nothing of a frame. Back at 80x24 the frame is whole
        # again.
        user = [f"line {n}" for n in range(1, 31)] + ["$ locomotive"]
        cases = [{"locale": locale} for locale in ("C.UTF-8", "C")]

        def trial(**case):
            locale = case["locale"]
            small = frame_screens("xterm-256color", locale, 10, 60)
            whole = frame_screens("xterm-256color", locale)
            with Terminal("xterm-256color", locale, 10, 60, history=1024) as terminal:
                terminal.stream.feed("".join(line + "\r\n" for line in user))
                terminal.read_for(2.0)
                self.assertTrue(terminal.wait_for(lambda: terminal.shown() in small),
                                "not the frame's top-left part at 60x10: " + terminal.describe())
                terminal.resize(ROWS, COLUMNS)
                self.assertTrue(terminal.wait_for(lambda: terminal.whole_frame_shown(whole)),
                                "no whole frame at 80x24: " + terminal.describe())
                history = ["".join(line[x].data for x in range(COLUMNS)).rstrip()
                           for line in terminal.screen.history.top]
            self.assertEqual([line for line in history if line], user,
                             "the history holds something else than the user's lines")
            self.assertLessEqual(len(history) - len(user), ROWS, "more than a screen of blanks")

        side_by_side(self, cases, trial)

    def test_a_driver_that_adds_no_carriage_return_gets_whole_frames(self):
        # stty -onlcr: a line feed only moves down. The first frame, and frames of the pass
        # later on, drawn as updates, show whole, the cursor at rest at the start of the line
        # under the rail line.
        cases = [{"term": term, "locale": locale}
                 for term in ("xterm-256color", "vt100", "no-such-terminal")
                 for locale in ("C", "C.UTF-8")]

        def trial(**case):
            term, locale = case["term"], case["locale"]
            screens = frame_screens(term, locale)
            with Terminal(term, locale, onlcr=False) as terminal:
                self.assertTrue(terminal.wait_for(terminal.first_frame_end), "no first frame")
                first = rendered(terminal.received[: terminal.first_frame_end()],
                                 "UTF-8" in locale)
                self.assertEqual(whole_frame_shown(first, screens), FRAMES_PER_PASS,
                                 "the first frame: " + describe(first))
                for later in (20, 60, 120):  # a frame this far into the pass, or further
                    self.assertTrue(terminal.wait_for(
                        lambda: (terminal.whole_frame_shown(screens) or FRAMES_PER_PASS)
                        <= FRAMES_PER_PASS - later),
                        f"no whole frame {later} frames on: " + terminal.describe())

        side_by_side(self, cases, trial)


if __name__ == "__main__":
    unittest.main(verbosity=2)
