# SPDX-License-Identifier: MIT
"""End-to-end tests: what a person at the terminal does while the program runs: keys typed,
a job in the background, the driver set from elsewhere, a terminal that hangs up or stops
reading, and every way out and every stop giving the terminal back as the user had it."""
import fcntl
import os
import re
import shutil
import signal
import struct
import tempfile
import termios
import time
import unittest
from pathlib import Path

from harness import (SHORT_PAUSE_RUN, WINE, Job, Terminal, frame_screens, rendered, restored,
                     side_by_side)

ECHO_FLAGS = termios.ECHO | termios.ECHONL | termios.ICANON | termios.ISIG
USERS_ECHO = termios.ECHO | termios.ICANON | termios.ISIG  # as a new terminal has them
# What the shell writes once the program has ended or stopped, on the line under the cursor.
SHELLS_TEXT = b"\r\n$ qxa0"
# An escape sequence as terminals read it: a control sequence (ESC [ ... final byte) or ESC,
# intermediate bytes and a final byte. Anything else after an ESC is one cut short.
WHOLE_SEQUENCE = re.compile(rb"\[[0-?]*[ -/]*[@-~]|[ -/]*[0-~]")


def cut_sequences(data):
    """The escape sequences in `data` that another ESC, or the end, cut short."""
    pieces = data.split(b"\x1b")[1:]
    return [b"\x1b" + piece[:8] for piece in pieces if not WHOLE_SEQUENCE.match(piece)]


class UsersJob(Job):
    """The program as a job of the harness's shell on an xterm-256color of its own, the
    terminal's driver read and set as the user's other shells would."""

    def __init__(self, locale="C", rows=24, columns=80, **options):
        super().__init__("xterm-256color", locale, rows, columns, **options)

    def driver(self):
        """The terminal driver's settings now, read from a descriptor of our own."""
        fd = os.open(self.terminal_name, os.O_RDWR | os.O_NOCTTY)
        try:
            return termios.tcgetattr(fd)
        finally:
            os.close(fd)

    def set_driver(self, change):
        fd = os.open(self.terminal_name, os.O_RDWR | os.O_NOCTTY)
        try:
            settings = termios.tcgetattr(fd)
            change(settings)
            termios.tcsetattr(fd, termios.TCSANOW, settings)
        finally:
            os.close(fd)

    def typed_waiting(self):
        """How many bytes of whole lines typed wait for the next reader of the terminal."""
        fd = os.open(self.terminal_name, os.O_RDWR | os.O_NOCTTY)
        try:
            return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
        finally:
            os.close(fd)

    def stall(self):
        """Stops reading the terminal until the program's write waits for room."""
        self.wait_until_writes_block(self.program)

    def read_to_the_end(self):
        """Renders all that the program and the shell wrote, once both have ended: a busy
        machine may take a while to pass the terminal's buffer on."""
        if not self.wait_for(lambda: self.ended):
            raise AssertionError("the terminal's output never ended: " + self.describe())

    def shells_text_reads_whole(self):
        """What the shell writes next, under the cursor, reads as it is, in normal video."""
        screen = rendered(self.received + SHELLS_TEXT, utf8="UTF-8" in self.locale)
        line = screen.display[screen.cursor.y]
        return line.startswith("$ qxa0") and restored(screen)


class Tested(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX terminal and job control")


class KeysTyped(Tested):
    def test_keys_typed_while_it_runs_change_nothing_on_the_screen(self):
        # Enter, once in a window just large enough and a dozen times in a larger one, and a
        # command typed: the frames go on where they were, whole, and nothing of a frame is
        # pushed into the history, which holds only the blank lines of the start.
        cases = [{"rows": 14, "keys": b"\r"}, {"rows": 24, "keys": b"\r" * 12 + b"ls -l\r"}]

        def trial(rows, keys):
            screens = frame_screens("xterm-256color", "C.UTF-8", rows)
            with Terminal("xterm-256color", "C.UTF-8", rows, history=1000) as terminal:
                self.assertTrue(terminal.wait_for_frame(screens, lambda offset: True),
                                "no first frame: " + terminal.describe())
                os.write(terminal.master, keys)
                seen = set()

                def two_frames():
                    offset = terminal.whole_frame_shown(screens)
                    if offset is not None:
                        seen.add(offset)
                    return len(seen) >= 3

                self.assertTrue(terminal.wait_for(two_frames),
                                "no whole frames after the keys: " + terminal.describe())
                history = ["".join(line[x].data for x in range(80)).strip()
                           for line in terminal.screen.history.top]
                self.assertEqual([line for line in history if line], [],
                                 "pushed into the history")

        side_by_side(self, cases, trial)


class WaysOut(Tested):
    def test_every_end_and_stop_gives_the_terminal_back_as_it_was(self):
        # A line typed, unseen, while it runs, then each way the program ends or stops: the
        # screen is restored, the driver echoes as before, and the line typed is not left for
        # the shell to run, as a typed Ctrl+C already discards it. A stopped program goes on
        # once continued, its typing again unseen, and Ctrl+C ends it.
        ways = [(b"\x03", "status 130"), (signal.SIGTERM, "status 143"),
                (b"\x1c", "status 131"), (b"\x1a", "stopped 20"),
                (signal.SIGTSTP, "stopped 20"), (signal.SIGTTOU, "stopped 22"),
                (signal.SIGTTIN, "stopped 21")]
        cases = [{"way": way, "outcome": outcome, "locale": locale}
                 for way, outcome in ways for locale in ("C", "C.UTF-8")]

        def trial(way, outcome, locale):
            with UsersJob(locale) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                self.assertEqual(job.driver()[3] & termios.ECHO, 0, "echoed while it runs")
                os.write(job.master, b"echo typed\r")
                job.read_for(0.1)
                if isinstance(way, bytes):
                    os.write(job.master, way)
                else:
                    os.kill(job.program, way)
                self.assertEqual(job.wait_for_report(outcome.split()[0]), outcome, job.describe())
                self.assertTrue(job.wait_for(lambda: restored(job.screen)),
                                "the terminal not restored: " + job.describe())
                self.assertEqual(job.driver()[3] & ECHO_FLAGS, USERS_ECHO,
                                 "the driver not as it was")
                self.assertEqual(job.typed_waiting(), 0, "the typed line left for the shell")
                if outcome.startswith("stopped"):
                    os.killpg(job.program, signal.SIGCONT)
                    self.assertTrue(job.frames_go_on(), "no frames after the continue: "
                                    + job.describe())
                    self.assertEqual(job.driver()[3] & termios.ECHO, 0, "echoed after the stop")
                    os.write(job.master, b"\x03")
                    self.assertEqual(job.wait_for_report("status"), "status 130", job.describe())

        side_by_side(self, cases, trial)


class InTheBackground(Tested):
    def test_a_job_in_the_background_that_may_not_write_waits_stopped(self):
        # locomotive &, then stty tostop: it stops as the driver stops a job that may not write
        # (SIGTTOU), with the terminal restored; started with tostop already set, it stops
        # having written nothing at all. Meanwhile it leaves the driver's echo alone: the user
        # types at the shell. Brought to the foreground it goes on.
        cases = [{"tostop_first": first} for first in (False, True)]

        def trial(tostop_first):
            with UsersJob(background="tostop" if tostop_first else True) as job:
                if not tostop_first:
                    self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                    self.assertNotEqual(job.driver()[3] & termios.ECHO, 0,
                                        "the echo turned off by a job in the background")
                    job.set_driver(lambda settings: settings.__setitem__(
                        3, settings[3] | termios.TOSTOP))
                self.assertEqual(job.wait_for_report("stopped"), "stopped 22", job.describe())
                if tostop_first:
                    job.read_for(0.1)
                    self.assertEqual(job.received, b"", "written by a job that may not write")
                else:
                    self.assertTrue(job.wait_for(lambda: restored(job.screen)),
                                    "stopped with the terminal not restored: " + job.describe())
                self.assertNotEqual(job.driver()[3] & termios.ECHO, 0, "the echo turned off")
                job.order("fg")
                self.assertTrue(job.frames_go_on(), "no frames in the foreground: "
                                + job.describe())
                os.write(job.master, b"\x03")
                self.assertEqual(job.wait_for_report("status"), "status 130", job.describe())

        side_by_side(self, cases, trial)


class TheRestoresWait(Tested):
    def test_a_wait_for_a_stopped_output_goes_on_after_other_signals(self):
        # Ctrl+S, so that the program's write waits; SIGINT; a resize and a continue while the
        # restore waits for the terminal; Ctrl+Q within its quarter second: the restore comes,
        # and the shell's text after it reads whole.
        cases = [{"locale": locale} for locale in ("C", "C.UTF-8")]

        def trial(locale):
            with UsersJob(locale) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                os.write(job.master, b"\x13")
                job.stall()
                os.kill(job.program, signal.SIGINT)
                time.sleep(0.01)
                job.resize(24, 80)
                os.kill(job.program, signal.SIGCONT)
                time.sleep(0.01)
                os.write(job.master, b"\x11")
                self.assertEqual(job.wait_for_report("status"), "status 130", job.describe())
                job.read_to_the_end()
                self.assertTrue(job.shells_text_reads_whole(), "not restored: " + job.describe())

        side_by_side(self, cases, trial)


class AHangup(Tested):
    def test_a_terminal_that_hangs_up_ends_the_program_as_a_hangup(self):
        # The terminal closes under the shell, which passes SIGHUP on to the job at once or a
        # little later, after the program's writes have failed: either way the program ends as
        # SIGHUP ends it, and writes nothing to standard error (here a file, to be read).
        cases = [{"delay": delay} for delay in (0.0, 0.05, 0.3)]
        scratch = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)

        def trial(delay):
            errors = scratch / f"errors-{delay}"
            with UsersJob(hangup_delay=delay, errors=str(errors)) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                os.close(job.master)
                job.master = os.open(os.devnull, os.O_RDONLY)  # for Terminal's exit to close
                job.ended = True
                self.assertEqual(job.wait_for_report("status", reading=False), "status 129",
                                 job.describe())
            self.assertEqual(errors.read_bytes(), b"", "written to standard error")

        side_by_side(self, cases, trial)


class TheDriverSetFromElsewhere(Tested):
    def test_a_driver_that_stops_adding_carriage_returns_while_it_runs(self):
        # stty -onlcr from another shell, on another descriptor of the terminal, while the
        # frames run: the next frames are whole again, and stay so.
        cases = [{"locale": locale} for locale in ("C", "C.UTF-8")]

        def trial(locale):
            with UsersJob(locale) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                job.set_driver(lambda settings: settings.__setitem__(
                    1, settings[1] & ~termios.ONLCR))
                job.read_for(0.2)
                self.assertTrue(job.frames_go_on(), "no whole frames without ONLCR: "
                                + job.describe())

        side_by_side(self, cases, trial)


class AStalledLine(Tested):
    """The terminal stops reading: the program's write waits for room in the driver's buffer,
    the frame cut wherever the buffer filled. The short-pause build fills it within moments,
    under an emulator too, where the program's own pace would take longer than a trial waits."""

    def test_an_end_while_the_line_is_stalled(self):
        # SIGTERM, and the reader goes on at once, within the restore's wait: what the
        # terminal got holds no sequence cut short, the restore is there, and the shell's
        # text after it reads whole. Whole frames (a small window) and updates alike.
        cases = [{"locale": locale, "rows": rows, "columns": columns}
                 for locale in ("C", "C.UTF-8") for rows, columns in ((10, 60), (24, 80))]

        def trial(locale, rows, columns):
            with UsersJob(locale, rows, columns, run=SHORT_PAUSE_RUN) as job:
                job.read_for(0.2)
                job.stall()
                os.kill(job.program, signal.SIGTERM)
                self.assertEqual(job.wait_for_report("status"), "status 143", job.describe())
                job.read_to_the_end()
                self.assertEqual(cut_sequences(job.received), [], "sequences cut short")
                self.assertTrue(job.shells_text_reads_whole(), "not restored: " + job.describe())

        side_by_side(self, cases, trial)

    def test_a_stop_while_the_line_is_stalled(self):
        # SIGTSTP while the terminal reads nothing: the program stops all the same, within a
        # moment, not once the line drains. Read on and continued, it draws whole frames again,
        # and Ctrl+C ends it with the shell's text whole.
        cases = [{"locale": locale} for locale in ("C", "C.UTF-8")]

        def trial(locale):
            with UsersJob(locale, run=SHORT_PAUSE_RUN) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                job.stall()
                os.kill(job.program, signal.SIGTSTP)
                self.assertEqual(job.wait_for_report("stopped", reading=False), "stopped 20",
                                 job.describe())
                job.read_for(0.2)
                os.killpg(job.program, signal.SIGCONT)
                self.assertTrue(job.frames_go_on(), "no frames after the continue: "
                                + job.describe())
                os.write(job.master, b"\x03")
                self.assertEqual(job.wait_for_report("status"), "status 130", job.describe())
                job.read_to_the_end()
                self.assertTrue(job.shells_text_reads_whole(), "not restored: " + job.describe())

        side_by_side(self, cases, trial)


if __name__ == "__main__":
    unittest.main(verbosity=2)
