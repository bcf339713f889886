# SPDX-License-Identifier: MIT
"""End-to-end tests: the lines and windows the program meets beyond a desktop's terminal: a
terminal that pulls lines back from its history when its window grows, a serial line whose
driver knows no window size at a speed that padding depends on, and a window grown while the
program was stopped.
"""
import fcntl
import os
import re
import signal
import struct
import subprocess
import tempfile
import termios
import unittest
from pathlib import Path

import pyte

from harness import (BANNER_TEXT, SHORT_PAUSE_RUN, WINE, Emulator, Job, Terminal,
                     TerminalRun, frame_screens, rendered, restored, side_by_side,
                     whole_frame_shown)

# The fastest line speed the tests set: termios' highest, but for qemu-user, which passes no
# speed above 460,800 on to the program it runs.
FASTEST = "460800" if os.environ.get("LOCOMOTIVE_EMULATOR") else "4000000"

ROWS, COLUMNS = 24, 80
USER = [f"line {n}" for n in range(1, 31)] + ["$ locomotive"]


class PullingBackScreen(pyte.HistoryScreen):
    """A screen with a history that resizes as xterm, alacritty and mlterm do: a lower one keeps
    the cursor's line, pushing the lines above it that no longer fit into the history and
    dropping those below it; a higher one pulls lines back from the history onto its top, the
    cursor moving down with them (blank lines below where the history has none left); a
    narrower one drops the columns on the right."""

    def resize(self, lines=None, columns=None):
        lines, columns = lines or self.lines, columns or self.columns
        if lines < self.lines:
            gone = max(0, self.cursor.y - (lines - 1))
            for y in range(gone):
                self.history.top.append(self.buffer[y])
            kept = {y - gone: self.buffer[y] for y in range(gone, gone + lines)}
            self.cursor.y -= gone
        else:
            pulled = min(lines - self.lines, len(self.history.top))
            back = [self.history.top.pop() for _ in range(pulled)][::-1]
            kept = {y + pulled: self.buffer[y] for y in range(self.lines)}
            kept.update(enumerate(back))
            self.cursor.y += pulled
        self.buffer.clear()
        self.buffer.update(kept)
        for line in self.buffer.values():
            for x in range(columns, self.columns):
                line.pop(x, None)
        self.lines, self.columns = lines, columns
        self.set_margins()
        self.ensure_hbounds()
        self.ensure_vbounds()
        self.dirty.update(range(lines))


def text_of(line, columns=COLUMNS):
    return "".join(line[x].data for x in range(columns)).rstrip()


def history_and_screen(screen):
    """Every line the terminal keeps, the history's first, as text."""
    return ([text_of(line) for line in screen.history.top]
            + [text_of(screen.buffer[y]) for y in range(screen.lines)])


def resize_where_the_output_stands(terminal, rows, columns):
    """The window resized as a terminal that keeps up with the program sees it: what the program
    wrote before the resize drawn at the size before, the rest at the new size, however far
    behind the test's emulator is (pyte is slower than the frames in a small window, each drawn
    whole, and on a loaded machine falls behind them for good)."""
    written = struct.unpack("i", fcntl.ioctl(terminal.master, termios.FIONREAD,
                                             struct.pack("i", 0)))[0]
    fcntl.ioctl(terminal.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    while written > 0:
        chunk = os.read(terminal.master, written)
        terminal.received += chunk
        terminal.emulator.feed(chunk)
        written -= len(chunk)
    terminal.screen.resize(rows, columns)


def on_a_terminal_that_pulls_back(term, locale, rows=ROWS, columns=COLUMNS, command=None,
                                  job=False):
    """The program (as a job, with `job`) rendered by a PullingBackScreen of 1,024 lines of
    history, which already shows the user's lines and command line."""
    terminal = (Job(term, locale) if job
                else Terminal(term, locale, rows, columns, command=command))
    # Nothing of the terminal is read yet: the emulator can still be replaced.
    terminal.emulator = Emulator("UTF-8" in locale, PullingBackScreen(columns, rows, 1024))
    terminal.screen = terminal.emulator.screen
    terminal.emulator.feed("".join(line + "\r\n" for line in USER).encode())
    return terminal


class LinesAndSizes(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX pseudo-terminal")

    def check_users_lines(self, terminal, what):
        lines = history_and_screen(terminal.screen)
        self.assertEqual([line for line in lines if line in USER], USER,
                         f"{what}: the user's lines are not all there in order:\n"
                         + "\n".join(lines))
        return lines

    def test_resizes_keep_what_the_terminal_pulls_back_from_its_history(self):
        # A terminal that pulls lines back from its history when its window grows, and moves
        # the cursor down with them: the frame after the resize is drawn where the last one now
        # stands, and the user's lines, scrolled into the history at the start, stay whole and
        # in order: after 60x10 and back to 80x24 (twice), and after a drag of 16 steps to 60x10
        # and back, each step shown before the next. Nor does a drag leave a copy of the frame
        # in the history for each step: what the terminal itself pushes there of it while the
        # window is lower than a frame comes to a few frames' lines at most.
        drag = [(round(ROWS - 14 * step / 8), round(COLUMNS - 20 * step / 8))
                for step in [*range(1, 9), *range(7, -1, -1)]]
        away_and_back = [(10, 60), (ROWS, COLUMNS)] * 2
        cases = [{"locale": locale, "steps": steps}
                 for locale in ("C.UTF-8", "C") for steps in ("away and back", "drag")]

        def trial(**case):
            locale = case["locale"]
            steps = away_and_back if case["steps"] == "away and back" else drag
            with on_a_terminal_that_pulls_back("xterm-256color", locale) as terminal:
                for rows, columns in [(ROWS, COLUMNS)] + steps:
                    if (rows, columns) != (terminal.screen.lines, terminal.screen.columns):
                        resize_where_the_output_stands(terminal, rows, columns)
                    screens = frame_screens("xterm-256color", locale, rows, columns)
                    self.assertTrue(terminal.wait_for(lambda: terminal.shown() in screens),
                                    f"no frame at {columns}x{rows}: " + terminal.describe())
                self.assertTrue(terminal.wait_for(
                    lambda: terminal.whole_frame_shown(frame_screens("xterm-256color", locale))),
                    "no whole frame at 80x24: " + terminal.describe())
                lines = self.check_users_lines(terminal, case["steps"])
                history = lines[:len(terminal.screen.history.top)]
                frame_lines = [line for line in history if line and line not in USER]
                self.assertLessEqual(len(frame_lines), 3 * 13,
                                     f"{len(steps)} steps: the frame's lines in the history:\n"
                                     + "\n".join(history))

        # One after another: side by side, the emulators' threads would share one processor
        # and fall behind the frames.
        for case in cases:
            with self.subTest(**case):
                trial(**case)

    def test_a_serial_line_of_unknown_size_gets_updates_glyphs_and_its_restore(self):
        # A serial console: the driver reports a 0x0 window (nobody set its rows and columns),
        # stty sets the line's speed, which is what terminfo's padding is counted for. vt100 and
        # vt220 have flow control (xon) and so need no padding: no NUL byte is sent; the same
        # vt100 without xon, at 9600 baud, gets its padding, and so does a vt220 without xon
        # whose switches and erases all have delays, at 4,000,000 baud, the fastest speed the
        # driver has: there a 2 ms switch is 888 pad characters and the 50 ms erase below
        # 22,222 (under qemu-user, which passes no faster speed on, at 460,800, where they
        # are 102 and 2,560, still more than a switch or a control may have without padding
        # kept apart). The size not known, by the driver nor, for a terminal without an entry,
        # by its lines and cols (curses gives an entry without them 24 and 80), is not a small
        # window: only the first frame is whole, the rest are updates. No glyph falls back to a
        # look-alike because of the padding (the screen, rendered with the character set
        # switches, is the frame as the terminal draws it), and Ctrl+C's restore ends with its
        # erase below, ed (ESC [ J, then its padding where there is any), the automatic margins
        # on again.
        cases = [{"term": term, "locale": locale, "speed": speed}
                 for term in ("vt100", "vt220") for locale in ("C", "C.UTF-8")
                 for speed in ("9600", "115200")]
        cases += [{"term": term, "locale": locale, "speed": speed}
                  for term, speed in (("vt100-without-xon", "9600"),
                                      ("vt220-without-xon", FASTEST),
                                      ("no-such-terminal", "9600"))
                  for locale in ("C", "C.UTF-8")]
        entries = tempfile.TemporaryDirectory()
        self.addCleanup(entries.cleanup)
        source = Path(entries.name) / "entry.src"
        source.write_text(
            "vt100-without-xon|vt100 that needs its padding, xon@, use=vt100,\n"
            "vt220-without-xon|vt220 that needs its padding, xon@, ed=\\E[J$<50>, el=\\E[K$<3>,"
            " rev=\\E[7m$<2>, sgr0=\\E[m\\E(B$<2>, cup=\\E[%i%p1%d;%p2%dH$<5>, use=vt220,\n")
        subprocess.run(["tic", "-x", "-o", entries.name, str(source)], check=True,
                       capture_output=True)
        frames = 30
        # At the fastest speed: the pad characters of each delay (vt220's own 2 ms and 4 ms
        # switches, the made-up erases'), as curses counts them.
        fastest = {name: milliseconds * int(FASTEST) // 9000
                   for name, milliseconds in (("smacs", 2), ("rmacs", 4), ("el", 3), ("ed", 50))}

        def trial(**case):
            term, locale = case["term"], case["locale"]
            padded = term.endswith("-without-xon")
            # Bytes and glyphs, not pace: the short-pause build.
            command = ["/bin/sh", "-c", 'stty "$0" && exec "$@"', case["speed"],
                       *SHORT_PAUSE_RUN]
            with TerminalRun(command, rows=0, columns=0, TERM=term, LC_ALL=locale,
                             TERMINFO=entries.name) as run:
                data = run.read_frames(frames)
                if padded:
                    self.assertIn(b"\0", data, "no padding where the terminal needs it")
                else:
                    self.assertNotIn(b"\0", data, "padding sent to a terminal with xon")
                if case["speed"] == FASTEST:
                    # Each erase and switch with all of its pad characters, and no more.
                    runs = [(b"\033[K", fastest["el"])]
                    if "UTF-8" not in locale:
                        runs += [(b"\033(0", fastest["smacs"]), (b"\033(B", fastest["rmacs"])]
                    for control, count in runs:
                        self.assertRegex(data, re.escape(control) + b"\0{%d}[^\0]" % count,
                                         f"{control!r} without its {count} pad characters")
                self.assertEqual(data.count(BANNER_TEXT), 1,
                                 f"{data.count(BANNER_TEXT)} of {frames} frames drawn whole")
                screen = rendered(data, "UTF-8" in locale)
                screens = frame_screens(term.replace("-without-xon", ""), locale)
                self.assertEqual(whole_frame_shown(screen, screens), 243 - (frames - 1),
                                 "not the frame as it should be:\n" + "\n".join(screen.display))
                os.write(run.master, b"\x03")
                status = run.wait_for_end()
                self.assertEqual(os.WTERMSIG(status), signal.SIGINT)
                self.assertTrue(run.received.rstrip(b"\0").endswith(b"\033[J"),
                                f"the restore lacks its erase: {run.received[-40:]!r}")
                self.assertTrue(restored(rendered(run.received, "UTF-8" in locale)),
                                f"not restored: {run.received[-40:]!r}")
                if case["speed"] == FASTEST:
                    pads = len(run.received) - len(run.received.rstrip(b"\0"))
                    self.assertEqual(pads, fastest["ed"], "the restore's erase below's padding")

        side_by_side(self, cases, trial)

    def test_the_start_after_a_stop_scrolls_the_window_at_its_height_then(self):
        # Ctrl+Z, the window made taller (24 to 60 rows) while the program is stopped, the
        # shell's lines written, fg: the start scrolls all of the higher window into the
        # history, so the shell's lines are kept there, whole and in order after the user's.
        shell = [f"shell {n}" for n in range(1, 9)]
        cases = [{"locale": locale} for locale in ("C.UTF-8", "C")]

        def trial(**case):
            locale = case["locale"]
            whole = frame_screens("xterm-256color", locale, 60, COLUMNS)
            with on_a_terminal_that_pulls_back("xterm-256color", locale, job=True) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                os.write(job.master, b"\x1a")
                self.assertTrue(job.stopped(), "not stopped by Ctrl+Z: " + job.describe())
                self.assertTrue(job.wait_for(lambda: restored(job.screen)),
                                "not restored by the stop: " + job.describe())
                job.resize(60, COLUMNS)
                # A shell's report of the stop starts on a line of its own.
                job.emulator.feed("".join("\r\n" + line for line in shell).encode())
                os.killpg(job.program, signal.SIGCONT)
                self.assertTrue(job.wait_for_frame(whole, lambda offset: True),
                                "no whole frame after fg: " + job.describe())
                lines = history_and_screen(job.screen)
                kept = [line for line in lines if line in USER or line in shell]
                self.assertEqual(kept, USER + shell, "the user's and the shell's lines:\n"
                                 + "\n".join(lines))

        side_by_side(self, cases, trial)


if __name__ == "__main__":
    unittest.main(verbosity=2)
