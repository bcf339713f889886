# SPDX-License-Identifier: MIT
"""End-to-end tests: the program on a pseudo-terminal, rendered by a terminal emulator."""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import pyte

from harness import (BLOCK_OFFSET, FRAMES_PER_PASS, RUN, SHORT_PAUSE_RUN, TERMINALS, WINE,
                     Emulator, Reader,
                     TerminalRun, block_cells, clean_environment, describe_screen_difference,
                     dumb_terminal_frames, expected_screen, in_normal_character_set, offsets,
                     rendered, reversed_cells, side_by_side, traced)

NOT_UTF8 = [{"LC_ALL": "C"}, {"LC_ALL": "POSIX"}, {}]  # {}: no locale set at all


class OnATerminal(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX pseudo-terminal")

    def expect_screen(self, screen, want, what):
        if screen.display != want:
            self.fail(f"{what}: " + describe_screen_difference(screen.display, want))

    def test_every_terminal_shows_whole_frames_in_any_locale(self):
        # The first frame at the top-left corner, after a dozen frames only the twelfth, and
        # the first with both cab windows: each cell the glyph, or its look-alike, and outside
        # UTF-8 the full blocks, and nothing else, in reverse video.
        unknown = dict(TERMINALS)["no-such-terminal"]
        cases = [(term, lookalikes, env) for term, lookalikes in TERMINALS for env in NOT_UTF8]
        cases += [("xterm-256color", "", {"LC_ALL": "C.UTF-8"}), (None, unknown, {"LC_ALL": "C"}),
                  ("xterm-256color", "", {"LANG": "en_US.UTF-8"})]  # named, not installed
        side_by_side(self, [dict(term=term, lookalikes=lookalikes, env=env)
                            for term, lookalikes, env in cases], self.whole_frames)

    def whole_frames(self, term, lookalikes, env):
        with TerminalRun(SHORT_PAUSE_RUN, **env, **({"TERM": term} if term else {})) as run:
            utf8 = "UTF-8" in "".join(env.values())
            for frames in (1, 12, FRAMES_PER_PASS - BLOCK_OFFSET + 1):
                screen = rendered(run.read_frames(frames), utf8)
                offset = offsets(frames)[-1]
                self.expect_screen(screen, expected_screen(offset, lookalikes, not utf8),
                                   f"after {frames} frames")
                self.assertTrue(in_normal_character_set(screen),
                                "left in the alternate character set")
                self.assertEqual(reversed_cells(screen), set() if utf8 else block_cells(offset))

    def test_a_locale_whose_character_set_has_the_glyphs_gets_them_as_characters(self):
        # KOI8-R has every drawing character: the terminal is sent them as the locale's
        # bytes, never the alternate character set, reverse video or a look-alike.
        with tempfile.TemporaryDirectory() as locales:
            made = subprocess.run(["localedef", "-i", "ru_RU", "-f", "KOI8-R",
                                   os.path.join(locales, "ru_RU.KOI8-R")],
                                  capture_output=True, check=False)
            if made.returncode not in (0, 1):  # 1: made, with warnings
                self.skipTest("no KOI8-R locale: localedef and its sources (Debian: locales)")
            with TerminalRun(SHORT_PAUSE_RUN, LC_ALL="ru_RU.KOI8-R", LOCPATH=locales,
                             TERM="xterm-256color") as run:
                frames = FRAMES_PER_PASS - BLOCK_OFFSET + 1  # the cab windows' blocks shown
                data = run.read_frames(frames)
        screen = rendered(data, False, "koi8_r")
        self.expect_screen(screen, expected_screen(offsets(frames)[-1]), f"after {frames} frames")
        self.assertEqual(reversed_cells(screen), set())
        self.assertNotIn(b"\x1b(0", data, "the alternate character set")

    def test_a_dumb_terminal_gets_no_escape_codes_and_frames_follow_one_another(self):
        with TerminalRun(SHORT_PAUSE_RUN, LC_ALL="C", TERM="dumb") as run:
            data = run.read_frames(3)
        want = dumb_terminal_frames(3)
        self.assertEqual(data, want)

    def test_the_users_screen_goes_into_the_history(self):
        # A terminal that, like xterm, saves only what scrolls off its top: 30 lines of the
        # user's and the command line are all in its history after the program, and the
        # frames add nothing to it.
        before = "".join(f"line {n}\r\n" for n in range(1, 31)) + "$ locomotive\r\n"
        emulator = Emulator(True, pyte.HistoryScreen(80, 24, history=1000))
        screen = emulator.screen
        emulator.feed(before.encode())

        def history():
            return ["".join(line[x].data for x in range(80)).rstrip()
                    for line in screen.history.top]

        with TerminalRun(SHORT_PAUSE_RUN, LC_ALL="C.UTF-8", TERM="xterm-256color") as run:
            emulator.feed(run.read_frames(1))
            after_first_frame = history()
            emulator.feed(run.read_frames(100)[len(run.read_frames(1)):])
            os.write(run.master, b"\x03")
            run.wait_for_end()
        kept = [line for line in after_first_frame if line]
        self.assertEqual(kept, [f"line {n}" for n in range(1, 31)] + ["$ locomotive"])
        self.assertLessEqual(len(after_first_frame) - len(kept), 24, "more than a screen of blanks")
        self.assertEqual(history(), after_first_frame, "frames pushed into the history")

    def test_one_write_a_frame(self):
        # On a terminal frames are told apart by their pauses: the program's own.
        for setting, output, program in (("terminal", None, RUN),
                                         ("pipe", subprocess.PIPE, SHORT_PAUSE_RUN)):
            with self.subTest(output=setting), tempfile.TemporaryDirectory() as scratch:
                trace = Path(scratch) / "writes"
                command = traced(trace, program, "-s", "0")
                env = {"LC_ALL": "C", "TERM": "xterm-256color"}
                if output is None:
                    with TerminalRun(command, **env) as run:
                        run.read_frames(30)
                else:
                    process = subprocess.Popen(command, stdout=output, env=clean_environment(**env))
                    Reader(process.stdout.fileno()).read(30 * 837)
                    process.kill()
                    process.wait()
                    process.stdout.close()
                # "SECONDS write(1, ..., SIZE) = SIZE"
                writes = [(float(line.split(" ", 1)[0]), int(line.rsplit("= ", 1)[1]))
                          for line in trace.read_text().splitlines()
                          if line.split(" ", 1)[1].startswith("write(1,") and "= " in line]
                sizes = [size for _, size in writes]
                frames = [size for size in sizes if size > 100]
                if output is None:
                    # The first frame whole, then one update a frame, none for a frame that
                    # changes nothing (the first few of a pass): no write of its own for the
                    # way back, no frame in pieces. test_screen_updates.py renders each.
                    # The reader may fall behind and the program run on, so frames are told
                    # apart by the pause between them: a countdown that takes milliseconds on
                    # any processor, where a frame's pieces would follow one another in
                    # microseconds (the traced program waits for strace at each write).
                    self.assertGreater(sizes[0], 800, sizes)
                    self.assertGreaterEqual(len(sizes), 20, sizes)
                    gaps = [later - earlier for (earlier, _), (later, _) in zip(writes, writes[1:])]
                    self.assertGreater(min(gaps), 0.0005, "two writes in one frame")
                    self.assertTrue(all(0 < size < 300 for size in sizes[1:]), sizes)
                else:  # each frame and its form feed, 837 bytes in code page 437
                    self.assertGreaterEqual(len(frames), 20, sizes)
                    self.assertEqual(set(frames[:-1]), {837}, sizes)
                    self.assertEqual(len(frames), len(sizes))


if __name__ == "__main__":
    unittest.main(verbosity=2)
