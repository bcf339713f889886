# SPDX-License-Identifier: MIT
"""End-to-end tests: the program in tmux, from a shell with job control."""
import os
import shlex
import subprocess
import time
import unittest

from harness import READ_TIMEOUT, RUN, TERMINALS, WINE, expected_screen, rendered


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


if __name__ == "__main__":
    unittest.main(verbosity=2)
