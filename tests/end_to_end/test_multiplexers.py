# SPDX-License-Identifier: MIT
"""End-to-end tests: the program in tmux, from a shell with job control, and in GNU screen."""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest


from harness import (FRAMES_PER_PASS, READ_TIMEOUT, SHORT_PAUSE_RUN, TERMINALS, WINE, Emulator,
                     TerminalRun, appearance, block_cells, expected_screen, rendered,
                     reversed_cells, screen_lines)

# The frames that show full blocks, in a cab window.
BLOCK_FRAMES = [offset for offset in range(1, 244) if block_cells(offset)]
FRAME_LINES = 13  # a frame's lines, from the blank one above the banner to the rail line


def pane_frames(term, locale):
    """Every frame's lines as a pane of 80 columns shows them, their ends stripped, mapped to
    the frame's offset."""
    lookalikes, block_reversed = appearance(term, locale)
    return {tuple(line.rstrip() for line in
                  expected_screen(offset, lookalikes, block_reversed)[:FRAME_LINES]): offset
            for offset in range(FRAMES_PER_PASS, 0, -1)}


class InTmux(unittest.TestCase):
    """The program in tmux, in a shell with job control, as a person would run it."""

    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX terminal")
        self.socket = f"locomotive-test-{os.getpid()}-{self._testMethodName}"
        self.addCleanup(self.tmux, "kill-server", check=False)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=check).stdout

    def history_size(self):
        return int(self.tmux("display-message", "-p", "-t", "t", "#{history_size}"))

    def capture(self):
        return self.tmux("capture-pane", "-e", "-p", "-t", "t").rstrip("\n")

    def rendered_pane(self, capture=None):
        """The pane as its attached terminal would show it, character sets and all."""
        # tmux shifts out to G1 for its line-drawing cells, which its terminal's enacs has set
        # to the DEC graphics; the last line end would scroll the screen.
        capture = self.capture() if capture is None else capture
        return rendered(("\033)0" + capture.replace("\n", "\r\n")).encode(), utf8=True)

    def screen(self):
        return self.rendered_pane().display

    def prompt_shown(self):
        """Whether the shell's prompt, and nothing after it, is on the cursor's line."""
        row = int(self.tmux("display-message", "-p", "-t", "t", "#{cursor_y}"))
        lines = self.screen()
        return row < len(lines) and lines[row].rstrip() == "$"

    def shown_offset(self, frames):
        """The offset of the whole frame the pane shows, wherever its rows are, or None:
        `frames` maps each frame's lines, as the pane shows them, to its offset."""
        lines = tuple(line.rstrip() for line in self.screen())
        for top in range(len(lines) - FRAME_LINES + 1):
            offset = frames.get(lines[top:top + FRAME_LINES])
            if offset is not None:
                return offset
        return None

    def wait_for_frames(self, frames, count):
        """Waits until the pane shows a whole frame at least `count` frames after the one it
        shows now; what the program drew for a window as it was has then all been read."""
        shown = []

        def later():
            # Offsets count down a pass, and a pass is longer than `count`: any shown `count`
            # to a pass after the first is a frame that came later.
            offset = self.shown_offset(frames)
            if offset is not None and not shown:
                shown.append(offset)
            return offset is not None and (shown[0] - offset) % FRAMES_PER_PASS >= count

        self.wait_for(later, f"{count} frames more than the first whole one")

    def wait_for(self, predicate, what):
        deadline = time.monotonic() + READ_TIMEOUT
        while not predicate():
            if time.monotonic() > deadline:
                self.fail(f"waited in vain for {what}; screen:\n" + "\n".join(self.screen()))
            time.sleep(0.05)

    def start_after_the_users_lines(self):
        """The program in an 80x24 window whose size only resize-window changes, after the
        user's `seq 1 30`."""
        self.tmux("new-session", "-d", "-s", "t", "-x", "80", "-y", "24",
                  "env", "PS1=$ ", "LC_ALL=C.UTF-8", "bash", "--norc", "--noprofile")
        self.tmux("set-option", "-t", "t", "window-size", "manual")
        self.tmux("send-keys", "-t", "t", "seq 1 30", "Enter")
        self.wait_for(lambda: self.history_size() >= 7, "seq's lines")
        self.tmux("send-keys", "-t", "t", shlex.join(SHORT_PAUSE_RUN), "Enter")
        self.wait_for(lambda: "TYPE CONTROL C" in self.screen()[1], "the first frame")

    def expect_after_the_resizes(self, most_banners):
        """Once a frame is drawn after the resizes, the history and the pane hold at most
        `most_banners` banners, and the user's lines all, in order."""
        self.wait_for(lambda: "TYPE CONTROL C" in self.screen()[1], "a frame after the resizes")
        everything = self.tmux("capture-pane", "-p", "-t", "t", "-S", "-").splitlines()
        banners = [line for line in everything if "TYPE CONTROL C" in line]
        self.assertLessEqual(len(banners), most_banners, "copies of the frame in the history:\n"
                             + "\n".join(everything))
        self.assertEqual([line for line in everything if line.isdigit()],
                         [str(n) for n in range(1, 31)], "\n".join(everything))

    def test_history_kept_job_control_and_interrupt(self):
        self.tmux("new-session", "-d", "-s", "t", "-x", "80", "-y", "24",
                  "env", "PS1=$ ", "LC_ALL=C", "bash", "--norc", "--noprofile")
        term = self.tmux("show-options", "-gv", "default-terminal").strip()
        lookalikes = dict(TERMINALS)[term]
        self.tmux("send-keys", "-t", "t", "seq 300", "Enter")
        self.wait_for(lambda: self.history_size() >= 270, "seq's lines")
        before = self.history_size()
        self.tmux("send-keys", "-t", "t", shlex.join(SHORT_PAUSE_RUN), "Enter")
        # Once a whole frame is shown, the start is over; a hundred frames more push nothing.
        frames = pane_frames(term, "C")
        self.wait_for(lambda: self.shown_offset(frames) is not None, "the first frame")
        started = self.history_size()
        self.wait_for_frames(frames, 100)
        self.assertLessEqual(started - before, 2 * 24, "more than the first frame and one screen")
        self.assertEqual(self.history_size(), started, "frames pushed into the history")

        # Ctrl+Z: the shell's report reads as text; fg: the animation goes on, drawn right.
        self.tmux("send-keys", "-t", "t", "C-z")
        self.wait_for(lambda: any("Stopped" in line for line in self.screen()), "the stop")
        self.tmux("send-keys", "-t", "t", "echo qxa0", "Enter")
        self.wait_for(lambda: any(line.startswith("qxa0") for line in self.screen()), "echo")
        self.tmux("send-keys", "-t", "t", "fg", "Enter")
        frames = [expected_screen(offset, lookalikes, True) for offset in range(1, 244)]
        self.wait_for(lambda: self.screen() in frames, "a whole frame, and nothing else, after fg")

        # Ctrl+C: the status of an interrupt, the shell's text as text, the history all there.
        # The shell's prompt before its next command: the program's end discards what is typed
        # before it.
        self.tmux("send-keys", "-t", "t", "C-c")
        self.wait_for(self.prompt_shown, "the prompt after Ctrl+C")
        self.tmux("send-keys", "-t", "t", "echo status $?", "Enter")
        self.wait_for(lambda: any(line.startswith("status 130") for line in self.screen()),
                      "the exit status")
        history = self.tmux("capture-pane", "-p", "-t", "t", "-S", "-").splitlines()
        numbers = [line for line in history if line.isdigit()]
        self.assertEqual(numbers[-300:], [str(n) for n in range(1, 301)])
        # What the shell wrote while the program was stopped went into the history too.
        self.assertIn("qxa0", [line.rstrip() for line in history])

    def test_resizes_put_no_copy_of_the_frame_into_the_history(self):
        # tmux takes an erase below from the top-left corner for a clear screen, and first
        # pushes the screen into its history: the frame drawn anew after each resize must not
        # start with one. Ten resizes between 24 and 20 rows, never below the cursor's row;
        # growing, tmux pulls lines back from its history, before it has read all the frames
        # sent for the window as it was, and they stay, the user's lines all there.
        self.start_after_the_users_lines()
        frames = pane_frames(self.tmux("show-options", "-gv", "default-terminal").strip(),
                             "C.UTF-8")
        for rows in [20, 24] * 5:
            self.tmux("resize-window", "-t", "t", "-x", "80", "-y", str(rows))
            # Each resize taken in before the next: frames drawn for the new size.
            self.wait_for_frames(frames, 100)
        self.expect_after_the_resizes(most_banners=1)

    def test_a_quick_drag_puts_few_copies_of_the_frame_into_the_history(self):
        # tmux passes a drag's sizes on to the program late: meanwhile the frames drawn for the
        # wider and higher window must neither wrap nor scroll. Sixteen resizes a few
        # milliseconds apart, narrower and lower, twice down to 10 rows, where tmux itself
        # pushes the frame's top rows into its history, and back.
        self.start_after_the_users_lines()
        sizes = [(75, 22), (70, 20), (65, 17), (60, 14), (60, 10), (65, 14), (70, 18), (75, 22),
                 (80, 24)]
        resizes = 16
        for step in range(resizes):
            columns, rows = sizes[step % len(sizes)]
            self.tmux("resize-window", "-t", "t", "-x", str(columns), "-y", str(rows))
            time.sleep(0.03)
        # Six to eight when this was written; 170 to 310 where the frames drawn for the old
        # size wrap or scroll.
        self.expect_after_the_resizes(most_banners=resizes - 1)

    def test_the_full_block_in_the_c_locale(self):
        # Never the alternate set's '0', which tmux passes on as a digit where the terminal
        # it is attached to lacks it: a blank in reverse video.
        self.tmux("new-session", "-d", "-s", "t", "-x", "80", "-y", "24",
                  "env", "LC_ALL=C", *SHORT_PAUSE_RUN)
        lookalikes = dict(TERMINALS)[self.tmux("show-options", "-gv", "default-terminal").strip()]
        frames = {offset: expected_screen(offset, lookalikes, True) for offset in BLOCK_FRAMES}
        deadline = time.monotonic() + READ_TIMEOUT
        while True:
            capture = self.capture()
            screen = self.rendered_pane(capture)
            lines = screen_lines(screen)
            shown = [offset for offset, frame in frames.items() if lines == frame]
            if shown:
                break
            self.assertLess(time.monotonic(), deadline, "no whole frame with the cab windows")
            time.sleep(0.01)
        self.assertEqual(reversed_cells(screen), block_cells(shown[0]))
        for run in re.findall("\x0e([^\x0f]*)", capture):
            self.assertNotIn("0", run, "a '0' in the alternate character set")


class InScreen(unittest.TestCase):
    """The program in GNU screen, attached to an xterm, in the C locale."""

    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX terminal")

    def quit_screen(self, sockets):
        """Ends the session: screen's own process outlives the one attached to the terminal."""
        subprocess.run([shutil.which("screen"), "-S", "locomotive-test", "-X", "quit"],
                       env={**os.environ, "SCREENDIR": sockets}, capture_output=True, check=False)
        shutil.rmtree(sockets, ignore_errors=True)

    def test_whole_frames_and_the_full_block_in_reverse_video(self):
        sockets = tempfile.mkdtemp()
        os.chmod(sockets, 0o700)  # as screen demands of its socket directory
        self.addCleanup(self.quit_screen, sockets)
        command = [shutil.which("screen"), "-q", "-S", "locomotive-test", "-c", "/dev/null",
                   "/usr/bin/env", "LC_ALL=C", *SHORT_PAUSE_RUN]
        frames = {offset: expected_screen(offset, "═", True) for offset in BLOCK_FRAMES}
        emulator = Emulator(utf8=False)
        screen = emulator.screen
        with TerminalRun(command, LC_ALL="C", TERM="xterm-256color", SCREENDIR=sockets) as run:
            shown = []
            deadline = time.monotonic() + READ_TIMEOUT
            while not shown:
                self.assertLess(time.monotonic(), deadline, "no whole frame with the cab windows")
                emulator.feed(run.read_available())
                lines = screen_lines(screen)
                shown = [offset for offset, frame in frames.items() if lines == frame]
        self.assertEqual(reversed_cells(screen), block_cells(shown[0]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
