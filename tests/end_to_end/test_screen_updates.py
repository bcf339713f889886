# SPDX-License-Identifier: MIT
"""End-to-end tests: every write of the program on a terminal, rendered as it comes, shows one
whole frame and nothing else, frame after frame through more than a pass; and a window too
small for a frame, or resized, gets whole frames."""
import fcntl
import re
import struct
import tempfile
import termios
import time
import unittest
from pathlib import Path

import pyte

from harness import (BANNER_TEXT, FRAMES_PER_PASS, RUN, SHORT_PAUSE_RUN, TERMINALS, WINE, Emulator,
                     PseudoTerminal, at_rest, block_cells, clean_environment,
                     describe_screen_difference, expected_screen, in_normal_character_set,
                     reversed_cells, screen_lines, side_by_side, traced)

# strace -ttt -xx: "[PID ]SECONDS write(1, "\x1b\x5b...", SIZE) = SIZE"
WRITE = re.compile(r'^(?:\d+ +)?(\d+\.\d+) write\(1, "((?:\\x[0-9a-f]{2})*)", \d+\) = (\d+)$')
ROWS, COLUMNS = 24, 80


def is_whole(data):
    """Whether a write is a whole frame: one with the banner, which an update never writes
    again. (It starts at the top-left corner, or after a resize and in a small window at the
    last frame's first row, wherever the terminal moved it.)"""
    return BANNER_TEXT in data


class TracedRun(PseudoTerminal):
    """The program (`command`, RUN by default) under strace on a pseudo-terminal of its own,
    which has `rows` and `columns` before the program starts; every write the program makes is
    in the trace, which tells how far the program has come."""

    def __init__(self, trace, rows=ROWS, columns=COLUMNS, command=None, **env):
        self.trace = trace
        super().__init__(traced(trace, command or RUN, "-f", "-s", "1000000", "-xx"),
                         clean_environment(**env), rows, columns)
        self.resizes = []  # (time before, time after, rows, columns)

    def resize(self, rows, columns):
        # Timed on both sides: a busy machine may keep the test between its clock and the
        # resize while the program writes frames for the size before.
        before = time.time()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.resizes.append((before, time.time(), rows, columns))

    def written(self):
        """How many writes to its output the trace holds so far, each one frame's."""
        if not Path(self.trace).exists():  # strace has not started yet
            return 0
        return sum(1 for line in Path(self.trace).read_text().splitlines()
                   if " write(1, " in line and ") = " in line)

    def run_frames(self, count):
        """Reads until the program has written `count` more frames that change something (a
        frame that changes nothing sends nothing), so at least `count` more frames."""
        until = self.written() + count
        while self.written() < until:
            self.read_available()

    def run_whole_frames(self, count):
        """Reads until `count` more frames have come whole (each has the banner)."""
        until = self.received.count(BANNER_TEXT) + count
        while self.received.count(BANNER_TEXT) < until:
            self.read_available()

    def writes(self):
        """The program's writes in order, as (time, bytes) with line ends as the driver sends
        them."""
        writes = []
        for line in Path(self.trace).read_text().splitlines():
            match = WRITE.match(line)
            if match:
                data = bytes.fromhex(match.group(2).replace("\\x", ""))
                writes.append((float(match.group(1)), data.replace(b"\n", b"\r\n")))
        return writes


class Frames:
    """The screens of the frames in the order the program draws them, on a terminal with
    `lookalikes` (glyphs drawn as ASCII look-alikes), outside UTF-8 the full block as a
    reverse-video blank."""

    def __init__(self, utf8, lookalikes, rows=ROWS, columns=COLUMNS):
        self.utf8, self.lookalikes, self.rows, self.columns = utf8, lookalikes, rows, columns
        self.screens = {}  # by offset: a replay asks for each many times

    def screen(self, number):
        """What the screen shows after frame `number` (0 the first): lines, reverse cells."""
        offset = FRAMES_PER_PASS - number % FRAMES_PER_PASS
        if offset not in self.screens:
            lines = [line.ljust(self.columns)
                     for line in expected_screen(offset, "" if self.utf8 else self.lookalikes,
                                                 not self.utf8)]
            lines += [" " * self.columns] * (self.rows - len(lines))
            self.screens[offset] = (lines[: self.rows],
                                    set() if self.utf8 else block_cells(offset))
        return self.screens[offset]


class Replay:
    """A terminal emulator fed with the program's writes one by one."""

    def __init__(self, utf8, rows=ROWS, columns=COLUMNS):
        self.emulator = Emulator(utf8, pyte.Screen(columns, rows))
        self.screen = self.emulator.screen

    def feed(self, data):
        self.emulator.feed(data)

    def shown(self):
        return screen_lines(self.screen), reversed_cells(self.screen)

    def in_normal_state(self):
        """At rest under the rail line, in the normal character set and attributes."""
        screen = self.screen
        return (at_rest(screen) and in_normal_character_set(screen)
                and not screen.cursor.attrs.reverse)


class ScreenUpdates(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX pseudo-terminal")
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = Path(scratch.name)

    def expect_frames(self, writes, replay, frames, previous=-1, what="", until=None):
        """Each write, after frame `previous` (-1: none yet), shows the next frame that differs
        from the last one shown: the frames between changed nothing, so nothing was sent for
        them; up to the write of frame `until`, if given, and the rest unchecked. Returns the
        last frame's number."""
        number = previous
        for count, (_, data) in enumerate(writes):
            replay.feed(data)
            number += 1
            while number > 0 and frames.screen(number) == frames.screen(number - 1):
                number += 1
            lines, reverse = replay.shown()
            want_lines, want_reverse = frames.screen(number)
            if lines != want_lines or reverse != want_reverse:
                self.fail(f"{what}write {count + 1} of {len(writes)} (frame {number + 1}, "
                          f"{len(data)} bytes): "
                          + describe_screen_difference(lines, want_lines)
                          + f"\nreverse video where it should not be: {reverse - want_reverse}"
                          + f"\nno reverse video where it should be: {want_reverse - reverse}")
            self.assertTrue(replay.in_normal_state(), f"{what}after write {count + 1}")
            if until is not None and number >= until:
                break
        return number

    def traced_pass(self, term, locale):
        """The writes of a run through more than a pass."""
        settings = {"LC_ALL": locale, **({"TERM": term} if term else {})}
        with TracedRun(self.scratch / f"{term}-{locale}", command=SHORT_PAUSE_RUN,
                       **settings) as run:
            run.run_frames(FRAMES_PER_PASS + 12)
            time.sleep(0.1)  # the trace's last lines written
            return run.writes()

    def test_every_write_shows_the_next_frame_whole(self):
        cases = [(term, lookalikes, locale) for term, lookalikes in TERMINALS
                 for locale in ("C.UTF-8", "C")]
        # Side by side: each run takes its pauses, a pass of them, whatever the machine.
        traces = side_by_side(self, [dict(term=term, locale=locale) for term, _, locale in cases],
                              self.traced_pass)
        for (term, lookalikes, locale), writes in zip(cases, traces):
            if writes is None:
                continue  # failed to run, and reported so
            with self.subTest(term=term, locale=locale):
                utf8 = locale == "C.UTF-8"
                self.assertIn(BANNER_TEXT, writes[0][1], "the first frame whole")
                self.assertTrue(all(BANNER_TEXT not in data for _, data in writes[1:]),
                                "a later frame drawn whole")
                # The program runs on while the reader renders: as far as the reader read.
                last = self.expect_frames(writes, Replay(utf8), Frames(utf8, lookalikes),
                                          until=FRAMES_PER_PASS + 12)
                self.assertGreater(last, FRAMES_PER_PASS, "less than a pass and the wrap")

    def test_a_window_smaller_than_a_frame_gets_whole_frames(self):
        for rows, columns in ((13, 80), (24, 79), (10, 60)):
            with self.subTest(rows=rows, columns=columns), \
                    TracedRun(self.scratch / f"small-{rows}x{columns}", rows, columns,
                              SHORT_PAUSE_RUN, LC_ALL="C.UTF-8", TERM="xterm-256color") as run:
                run.run_whole_frames(8)
                time.sleep(0.1)
                writes = run.writes()
                self.assertGreaterEqual(len(writes), 8)
                for _, data in writes[1:]:
                    self.assertTrue(is_whole(data), data[:40])

    def test_a_resized_window_gets_a_whole_frame_then_updates_again(self):
        utf8 = False
        lookalikes = dict(TERMINALS)["xterm-256color"]
        trace = self.scratch / "resized"
        with TracedRun(trace, command=SHORT_PAUSE_RUN, LC_ALL="C", TERM="xterm-256color") as run:
            run.run_frames(20)
            run.resize(30, 100)  # wider and higher: frames fit
            run.run_frames(20)
            run.resize(20, 70)  # narrower: lines would wrap
            run.run_whole_frames(5)
            run.resize(ROWS, COLUMNS)
            run.run_frames(40)
            time.sleep(0.1)
            writes = run.writes()
            resizes = run.resizes
        # Each phase: the writes begun after the test began its resize, up to those begun
        # before it began the next. Those begun until the resize had returned (a busy machine
        # may keep the test from its clock meanwhile), and the one after them, may have been
        # planned for either size.
        phases = []
        untils = [before for before, _, _, _ in resizes[1:]] + [1e12]
        for (before, after, rows, columns), until in zip(resizes, untils):
            phase = [w for w in writes if before < w[0] < until]
            either = sum(1 for w in phase if w[0] <= after) + 1
            phases.append((rows, columns, phase, either))
        replay = Replay(utf8)
        before = [w for w in writes if w[0] < resizes[0][0]]
        number = self.expect_frames(before, replay, Frames(utf8, lookalikes), what="80x24: ")
        for rows, columns, phase, either in phases:
            what = f"{columns}x{rows}: "
            replay.screen.resize(rows, columns)
            # The writes planned for either size, then the next one at the latest, is whole.
            wholes = [i for i, (_, data) in enumerate(phase[:either + 1]) if is_whole(data)]
            self.assertTrue(wholes, f"{what}no whole frame after the resize")
            whole = wholes[0]
            if columns < COLUMNS:
                self.assertTrue(all(is_whole(data) for _, data in phase[whole:]),
                                f"{what}an update")
                for _, data in phase:
                    replay.feed(data)
                number += len(phase)
                continue
            for _, data in phase[:whole]:
                replay.feed(data)
            # From the whole frame on, every write shows its frame: which one, the whole
            # frame's banner does not tell, so it is the one whose screen it shows.
            replay.feed(phase[whole][1])
            frames = Frames(utf8, lookalikes, rows, columns)

            def first_frame_shown():
                shown = replay.shown()
                return next((n for n in range(number, number + 2 * FRAMES_PER_PASS)
                             if frames.screen(n) == shown), None)

            first = first_frame_shown()
            # From a window the frame did not fit, a whole frame planned before the resize, cut
            # to the window before, may come first: then a later one shows the frame.
            for later in wholes[1:]:
                if first is not None:
                    break
                for _, data in phase[whole + 1:later + 1]:
                    replay.feed(data)
                whole = later
                first = first_frame_shown()
            shown = replay.shown()
            self.assertIsNotNone(first, f"{what}the whole frame shows no frame:\n"
                                 + "\n".join(shown[0]))
            self.assertTrue(replay.in_normal_state(), what)
            number = self.expect_frames(phase[whole + 1:], replay, frames, first, what)


if __name__ == "__main__":
    unittest.main(verbosity=2)
