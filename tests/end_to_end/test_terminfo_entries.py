# SPDX-License-Identifier: MIT
"""End-to-end tests: terminfo entries of the user's own, from a TERMINFO directory."""
import os
import subprocess
import tempfile
import unittest

from harness import (BLOCK_OFFSET, FRAMES_PER_PASS, SHORT_PAUSE_RUN, WINE, TerminalRun,
                     describe_screen_difference, expected_screen, offsets, rendered, side_by_side)

# Entries that pop, as a string or for its length (%s, %l), a parameter of the motions where the
# program passes a number; one for each kind of motion, the rest of each entry xterm's.
HOSTILE_ENTRIES = {
    "cell": r"cup=\E[%i%p1%s;%p2%dH",
    "line": r"hpa=\E[%i%p1%sG, vpa=\E[%i%p1%l%dd",
    "count": r"cuf=\E[%p1%sC, cub=\E[%p1%l%dD, cuu=\E[%p1%:-3sA, cud=\E[%p1%l%dB",
    "insert": r"ich=\E[%p1%s@",
}


class UsersOwnEntries(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("terminfo is the POSIX console's")
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        source = "".join(f"hostile-{kind}|{kind} motions taking strings,\n\t{motions}, "
                         "use=xterm-256color,\n" for kind, motions in HOSTILE_ENTRIES.items())
        subprocess.run(["tic", "-o", self.directory.name, "-"], input=source.encode(),
                       check=True, capture_output=True)

    def test_a_motion_that_takes_a_string_is_not_used(self):
        # Frames whole and updated, with every kind of motion and the insert, show as they
        # should, and the program goes on.
        side_by_side(self, [dict(kind=kind) for kind in HOSTILE_ENTRIES], self.draws_frames)

    def draws_frames(self, kind):
        # Not a matter of pace: the short-pause build reaches the full blocks within moments.
        with TerminalRun(SHORT_PAUSE_RUN, TERM=f"hostile-{kind}", TERMINFO=self.directory.name,
                         LC_ALL="C.UTF-8") as run:
            for frames in (1, 12, FRAMES_PER_PASS - BLOCK_OFFSET + 1):
                screen = rendered(run.read_frames(frames), True)
                want = expected_screen(offsets(frames)[-1])
                if screen.display != want:
                    self.fail(f"after {frames} frames: "
                              + describe_screen_difference(screen.display, want))
            self.assertEqual(os.waitpid(run.pid, os.WNOHANG), (0, 0), "the program ended")


if __name__ == "__main__":
    unittest.main()
