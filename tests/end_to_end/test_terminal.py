# SPDX-License-Identifier: MIT
"""End-to-end tests: the program on a pseudo-terminal, rendered by a terminal emulator."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import (GLYPHS, LOOKALIKES, RUN, TERMINALS, WINE, Reader, TerminalRun,
                     clean_environment, describe_screen_difference, expected_frame,
                     expected_screen, offsets, rendered)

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
