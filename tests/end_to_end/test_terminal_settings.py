# SPDX-License-Identifier: MIT
"""End-to-end tests: the window and the terminal driver's settings: a resize away and back
between two frames, a window smaller than a frame, and a driver that adds no carriage return.
"""
import os
import unittest

from harness import (FRAMES_PER_PASS, SHORT_PAUSE_RUN, WINE, Terminal, describe, frame_screens,
                     rendered, side_by_side, whole_frame_shown)

ROWS, COLUMNS = 24, 80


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
                self.assertTrue(terminal.wait_for_frame(screens, lambda offset: True),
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
                self.assertTrue(terminal.wait_for_frame(screens, lambda offset: True),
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
            # The program's own pace: a few seconds are what a person would wait, and they
            # cost the same on any machine, where rendering a hundred times the frames would not.
            with Terminal("xterm-256color", locale, 10, 60, history=1024) as terminal:
                terminal.emulator.feed("".join(line + "\r\n" for line in user).encode())
                terminal.read_for(2.0)
                self.assertTrue(terminal.wait_for(lambda: terminal.shown() in small),
                                "not the frame's top-left part at 60x10: " + terminal.describe())
                terminal.resize(ROWS, COLUMNS)
                self.assertTrue(terminal.wait_for_frame(whole, lambda offset: True),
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
            with Terminal(term, locale, onlcr=False, command=SHORT_PAUSE_RUN) as terminal:
                self.assertTrue(terminal.wait_for(terminal.first_frame_end), "no first frame")
                first = rendered(terminal.received[: terminal.first_frame_end()],
                                 "UTF-8" in locale)
                self.assertEqual(whole_frame_shown(first, screens), FRAMES_PER_PASS,
                                 "the first frame: " + describe(first))
                for later in (20, 60, 120):  # a frame this far into the pass, or further
                    self.assertTrue(terminal.wait_for_frame(
                        screens, lambda offset: offset <= FRAMES_PER_PASS - later),
                        f"no whole frame {later} frames on: " + terminal.describe())

        side_by_side(self, cases, trial)


if __name__ == "__main__":
    unittest.main(verbosity=2)
