# SPDX-License-Identifier: MIT
"""End-to-end tests: every way out gives the terminal back once and whole, whatever signal
ends the program, whatever comes while the restore is written, and however the line stalls."""
import fcntl
import os
import re
import resource
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time
import unittest
from pathlib import Path

import pyte

from harness import (BANNER_TEXT, RUN, SHORT_PAUSE_RUN, WAIT, WINE, Job, TerminalRun,
                     in_normal_character_set, rendered, side_by_side, spawn_on_terminal, traced)

# Signals whose default dumps a core: none in the source tree.
resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))

# Run under qemu-user, for another processor.
EMULATED = bool(os.environ.get("LOCOMOTIVE_EMULATOR"))
# A terminal whose restore is long: xterm's, without flow control and with a pad character (NUL),
# its cnorm padded by 2 s, which at 460,800 baud (the fastest qemu-user passes on) are 102,400 pad
# characters after ESC [ ? 25 h; the restore's wait is then two and a half seconds without
# progress, far more than a busy machine keeps a reader waiting.
SPEED = "460800"
PADDED_RESTORE = ("xterm-slow-cnorm|xterm whose cnorm needs padding, xon@, npc@,"
                  " cnorm=\\E[?25h$<2000>, use=xterm-256color,\n")
CNORM = b"\033[?25h"
RESTORE_PADS = 2000 * int(SPEED) // 9000
PROMPT = b"$ qxa0"
ERASE_BELOW = b"\033[J"


def compiled_entries(test, source):
    """A terminfo directory of the test's own with the entries of `source` compiled."""
    entries = tempfile.TemporaryDirectory()
    test.addCleanup(entries.cleanup)
    path = Path(entries.name) / "entries.src"
    path.write_text(source)
    subprocess.run(["tic", "-x", "-o", entries.name, str(path)], check=True,
                   capture_output=True)
    return entries.name


def at_speed(speed, command):
    return ["/bin/sh", "-c", 'stty "$0" && exec "$@"', speed, *command]


class SlowReader(threading.Thread):
    """Reads a terminal's output a read at a time with a pause between, as a slow line or a
    busy terminal does, until its program has ended or `stop` is set."""

    def __init__(self, terminal, pause=0.02):
        super().__init__(daemon=True)
        self.terminal, self.pause, self.stop = terminal, pause, threading.Event()

    def run(self):
        while not self.stop.is_set() and not self.terminal.ended:
            self.terminal.read(0.05)
            time.sleep(self.pause)


def expect_terminal_given_back(test, received, utf8, what=""):
    """What the shell writes next comes at the first column of a line of its own, as text in
    normal video, with the cursor shown, the automatic margins on, and nothing of a frame on or
    below its line."""
    screen = rendered(received + PROMPT, utf8)
    y = screen.cursor.y
    shown = "\n".join(screen.display)
    test.assertEqual(screen.display[y:], [PROMPT.decode().ljust(80)] + [" " * 80] * (23 - y),
                     f"{what}\n{shown}")
    test.assertFalse(any(screen.buffer[y][x].reverse for x in range(6)), f"{what}: reverse")
    test.assertTrue(in_normal_character_set(screen), f"{what}: line glyphs")
    test.assertIn(pyte.modes.DECTCEM, screen.mode, f"{what}: the cursor left hidden")
    test.assertIn(pyte.modes.DECAWM, screen.mode, f"{what}: the margins left off")


def expect_one_restore(test, received, what):
    """The restore sent once: one cnorm, its pad characters once and whole."""
    tail = re.sub(b"\0+", lambda run: b"<%d NUL>" % len(run.group()), received[-50000:])
    test.assertEqual(received.count(b"\033[?25"), 2,  # the start's civis, the restore's cnorm
                     f"{what}: a restore begun again: {tail[-300:]!r}")
    after = received[received.index(CNORM) + len(CNORM):]
    test.assertEqual(len(after) - len(after.lstrip(b"\0")), RESTORE_PADS,
                     f"{what}: the restore's pad characters")
    test.assertEqual(received.count(b"\0"), RESTORE_PADS, f"{what}: pad characters again")


def signal_pending(pid, number):
    status = Path(f"/proc/{pid}/status").read_text().splitlines()
    pending = [int(line.split()[1], 16) for line in status
               if line.startswith(("SigPnd:", "ShdPnd:"))]
    return any(mask >> (number - 1) & 1 for mask in pending)


def wait_until_taken(test, pid, number):
    """Waits until signal `number` sent to `pid` is no longer pending: its handler has it. Two
    signals pending at once reach a process lowest number first, whichever was sent first."""
    deadline = time.monotonic() + WAIT
    while signal_pending(pid, number):
        test.assertLess(time.monotonic(), deadline, f"signal {number} never taken")
        time.sleep(0.001)


def process_state(pid):
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(") ", 1)[1][0]
    except OSError:
        return "gone"


class WaysOut(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX pseudo-terminal and signals")

    def test_every_signal_whose_default_ends_the_program_gives_the_terminal_back_first(self):
        # kill -USR1, -PIPE and the others, ulimit -t's SIGXCPU, timeout -s ALRM (a SIGALRM
        # from another process, not the program's own write timer): the terminal as the user
        # had it, and the status the signal's default gives.
        numbers = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGPIPE, signal.SIGXCPU,
                   signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGQUIT]
        # qemu-user keeps some real-time signals for itself and numbers the guest's anew.
        if hasattr(signal, "SIGRTMIN") and not EMULATED:
            numbers.append(signal.SIGRTMIN + 2)
        cases = [dict(term=term, locale=locale, number=int(number))
                 for term, locale in (("xterm-256color", "C"), ("vt220", "C.UTF-8"))
                 for number in numbers]

        def trial(term, locale, number):
            with TerminalRun(SHORT_PAUSE_RUN, TERM=term, LC_ALL=locale) as run:
                run.read_frames(12)
                os.kill(run.pid, number)
                status = run.wait_for_end()
                self.assertTrue(os.WIFSIGNALED(status), f"wait status {status:#x}")
                self.assertEqual(os.WTERMSIG(status), number)
                expect_terminal_given_back(self, run.received, "UTF-8" in locale)

        side_by_side(self, cases, trial)

    def test_a_signal_ignored_at_the_start_stays_ignored(self):
        # As a shell's trap '' leaves it: SIGUSR1 changes nothing, Ctrl+C still ends it.
        command = ["/bin/sh", "-c", 'trap "" USR1; exec "$@"', "sh", *SHORT_PAUSE_RUN]
        with TerminalRun(command, TERM="xterm-256color", LC_ALL="C") as run:
            run.read_frames(5)
            os.kill(run.pid, signal.SIGUSR1)
            run.read_frames(40)  # fails where the program has ended
            os.write(run.master, b"\x03")
            self.assertEqual(os.WTERMSIG(run.wait_for_end()), signal.SIGINT)

    def test_two_ending_signals_end_with_the_first_ones_status_and_one_restore(self):
        # The terminal has stopped reading, so the first signal's long restore waits for room;
        # the second comes meanwhile, then the terminal reads again, slowly: the second is
        # noted, the restore goes on from where it stands, and the first one ends the program.
        # Read slowly enough, the restore takes longer than its wait, a quarter of a second and
        # what it takes at the line's speed, but the line goes on taking it: it comes whole.
        entries = compiled_entries(self, PADDED_RESTORE)
        pairs = [(signal.SIGINT, signal.SIGTERM), (signal.SIGTERM, signal.SIGHUP),
                 (signal.SIGHUP, signal.SIGINT), (signal.SIGUSR1, signal.SIGQUIT)]
        cases = [dict(first=int(first), second=int(second), apart=apart, reads_apart=0.02)
                 for first, second in pairs for apart in (0.0, 0.001, 0.003)]
        cases += [dict(first=int(signal.SIGINT), second=int(signal.SIGTERM), apart=0.001,
                       reads_apart=0.12)]

        def trial(first, second, apart, reads_apart):
            command = at_speed(SPEED, SHORT_PAUSE_RUN)
            with TerminalRun(command, TERM="xterm-slow-cnorm", LC_ALL="C",
                             TERMINFO=entries) as run:
                run.read_frames(12)
                run.wait_until_writes_block()
                os.kill(run.pid, first)
                wait_until_taken(self, run.pid, first)
                time.sleep(apart)
                os.kill(run.pid, second)
                reader = SlowReader(run, reads_apart)
                reader.start()
                deadline = time.monotonic() + WAIT
                pid, status = 0, 0
                while not pid and time.monotonic() < deadline:
                    pid, status = os.waitpid(run.pid, os.WNOHANG)
                    time.sleep(0.01)
                reader.stop.set()
                reader.join()
                self.assertTrue(pid, "the program did not end")
                run.pid = None
                run.drain()
                # qemu-user takes a signal for its guest at once and hands it over later, and
                # of two it holds, the lower number first: the kernel's rule one step on.
                statuses = {first, min(first, second)} if EMULATED else {first}
                self.assertIn(os.WTERMSIG(status), statuses)
                expect_one_restore(self, run.received, f"{first} then {second}")
                expect_terminal_given_back(self, run.received, False)

        side_by_side(self, cases, trial)

    def test_a_stop_then_sigquit_writes_the_restore_once_and_ends_as_the_quit(self):
        # As a supervisor may: SIGTSTP or SIGTTOU, then SIGQUIT a moment later, while the
        # stop's long restore is read slowly. The program at its own pace, whose frames go out
        # in microseconds and whose pause takes milliseconds: the stop comes in the pause and is
        # held until the next frame gives the terminal back. The QUIT acts once that is done.
        entries = compiled_entries(self, PADDED_RESTORE)
        cases = [dict(stop=int(stop), apart=apart) for stop in (signal.SIGTSTP, signal.SIGTTOU)
                 for apart in (0.0, 0.002, 0.004)]

        def trial(stop, apart):
            run = ["/usr/bin/env", f"TERMINFO={entries}", "TERM=xterm-slow-cnorm",
                   *at_speed(SPEED, RUN)]
            with Job("xterm-256color", "C", run=run) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                reader = SlowReader(job)
                reader.start()
                os.kill(job.program, stop)
                time.sleep(apart)
                os.kill(job.program, signal.SIGQUIT)
                report = job.wait_for_report("status", reading=False)
                reader.stop.set()
                reader.join()
                job.drain(0.05)
                self.assertEqual(report, "status 131", job.describe())
                expect_one_restore(self, job.received, "the stop's restore")

        side_by_side(self, cases, trial)

    def test_a_restore_that_misses_its_wait_still_reaches_the_user(self):
        # Ctrl+S, an interrupt from another shell, Ctrl+Q a second later; and a link that
        # stalls (nobody reads) and resumes after the program has gone. What the driver still
        # held of the cut frame is gone, and the restore comes in its place: the shell's next
        # line is plain text on a clean line.
        # Under qemu-user the child that waits out Ctrl+S never gets to its write: a program
        # forked there from a signal handler stalls in qemu's own code.
        stalls = ("unread",) if EMULATED else ("ctrl-s", "unread")
        cases = [dict(term=term, locale=locale, stall=stall)
                 for term, locale in (("xterm-256color", "C"), ("vt220", "C"),
                                      ("xterm-256color", "C.UTF-8"))
                 for stall in stalls]

        def trial(term, locale, stall):
            with TerminalRun(SHORT_PAUSE_RUN, TERM=term, LC_ALL=locale) as run:
                run.read_frames(12)
                if stall == "ctrl-s":
                    os.write(run.master, b"\x13")
                run.wait_until_writes_block()
                os.kill(run.pid, signal.SIGINT)
                deadline = time.monotonic() + WAIT
                pid, status = 0, 0
                while not pid and time.monotonic() < deadline:
                    pid, status = os.waitpid(run.pid, os.WNOHANG)
                    time.sleep(0.01)
                self.assertTrue(pid, "the program did not end")
                run.pid = None
                self.assertEqual(os.WTERMSIG(status), signal.SIGINT)
                ended = len(run.received)
                if stall == "ctrl-s":
                    os.write(run.master, b"\x11")
                # Each of these terminals' restores ends with its erase below.
                self.assertTrue(run.wait_for(lambda: ERASE_BELOW in run.received[ended:]),
                                f"no restore: {run.received[-100:]!r}")
                expect_terminal_given_back(self, run.received, "UTF-8" in locale, stall)

        side_by_side(self, cases, trial)

    def test_after_a_frame_cut_in_a_row_the_shells_text_starts_a_line_of_its_own(self):
        # The terminal stops reading, the write blocks in the middle of a frame, most likely
        # in the middle of a row; Ctrl+C, and the terminal reads again at once.
        cases = [dict(term=term, locale=locale, interrupt=interrupt)
                 for term in ("xterm-256color", "vt100") for locale in ("C", "C.UTF-8")
                 for interrupt in ("ctrl-c", "term")]

        def trial(term, locale, interrupt):
            with TerminalRun(SHORT_PAUSE_RUN, TERM=term, LC_ALL=locale) as run:
                run.read_frames(12)
                run.wait_until_writes_block()
                if interrupt == "ctrl-c":
                    os.write(run.master, b"\x03")
                else:
                    os.kill(run.pid, signal.SIGTERM)
                status = run.wait_for_end()
                self.assertTrue(os.WIFSIGNALED(status), f"wait status {status:#x}")
                expect_terminal_given_back(self, run.received, "UTF-8" in locale)

        side_by_side(self, cases, trial)

    def test_after_the_interrupt_key_discards_whole_frames_the_shells_text_starts_a_line(self):
        # A terminal that is behind: the driver still holds frames the program wrote whole when
        # Ctrl+C discards them, and what reached the terminal ends anywhere in a row. The
        # program, at its own pace, is held by SIGSTOP (which it never sees) while the key is
        # typed, most likely in the pause between frames, not in a write the key would cut.
        # Terminals without insert-character: their frames differ in length, where each of
        # xterm's may be as long as the last, and what reached the terminal end at a frame's end.
        if not Path("/proc/self/io").exists():
            self.skipTest("needs /proc to count what the driver holds")
        cases = [dict(term=term, locale=locale)
                 for term in ("vt100", "linux") for locale in ("C", "C.UTF-8")]

        def held_behind_the_terminal(run):
            """What the program wrote that the terminal's side has not yet been given: beyond
            what a read can take now, the part a discard drops."""
            for line in Path(f"/proc/{run.pid}/io").read_text().splitlines():
                if line.startswith("wchar:"):
                    written = int(line.split()[1])
            readable = struct.unpack("i", fcntl.ioctl(run.master, termios.FIONREAD, b"\0" * 4))
            return written - len(run.received) - readable[0]

        def trial(term, locale):
            with TerminalRun(RUN, TERM=term, LC_ALL=locale) as run:
                run.read_frames(3)
                deadline = time.monotonic() + WAIT
                while held_behind_the_terminal(run) < 2000:
                    self.assertLess(time.monotonic(), deadline, "the driver held nothing")
                    time.sleep(0.005)
                os.kill(run.pid, signal.SIGSTOP)
                deadline = time.monotonic() + WAIT
                while process_state(run.pid) != "T":
                    self.assertLess(time.monotonic(), deadline, "never stopped")
                    time.sleep(0.001)
                os.write(run.master, b"\x03")
                deadline = time.monotonic() + WAIT
                while not signal_pending(run.pid, signal.SIGINT):
                    self.assertLess(time.monotonic(), deadline, "the key sent no SIGINT")
                    time.sleep(0.001)
                os.kill(run.pid, signal.SIGCONT)
                status = run.wait_for_end()
                self.assertTrue(os.WIFSIGNALED(status), f"wait status {status:#x}")
                self.assertEqual(os.WTERMSIG(status), signal.SIGINT)
                expect_terminal_given_back(self, run.received, "UTF-8" in locale)

        side_by_side(self, cases, trial)

    def test_a_terminal_hung_up_before_the_start_ends_it_as_a_hangup(self):
        # The program starts on a terminal that has already gone: status 129, and nothing on
        # standard error, as when the terminal goes while it runs.
        errors = tempfile.NamedTemporaryFile()
        self.addCleanup(errors.close)
        # It waits, stopped, while the terminal goes; the hangup's SIGHUP is not for it.
        script = 'trap "" HUP; kill -STOP $$; trap - HUP; exec "$@" 2>"$0"'
        pid, master = spawn_on_terminal(["/bin/sh", "-c", script, errors.name,
                                         *SHORT_PAUSE_RUN],
                                        {"TERM": "xterm-256color", "LC_ALL": "C"})
        try:
            deadline = time.monotonic() + WAIT
            while process_state(pid) != "T":
                self.assertLess(time.monotonic(), deadline, "never stopped")
                time.sleep(0.01)
        finally:
            os.close(master)
        os.kill(pid, signal.SIGCONT)
        _, status = os.waitpid(pid, 0)
        self.assertTrue(os.WIFSIGNALED(status), f"exit status {os.waitstatus_to_exitcode(status)}")
        self.assertEqual(os.WTERMSIG(status), signal.SIGHUP)
        self.assertEqual(Path(errors.name).read_bytes(), b"")

    def test_a_padded_line_gets_each_frame_in_one_write(self):
        # vt100 without flow control at 9600 baud: each erase of a line with its padding. In a
        # window narrower than a frame every frame is drawn whole, its banner once: each write
        # holds exactly one frame, its pad characters in their places.
        entries = compiled_entries(self, "vt100-without-xon|vt100 with padding, xon@,"
                                         " use=vt100,\n")
        trace = Path(tempfile.mkdtemp()) / "trace"
        self.addCleanup(lambda: (trace.unlink(missing_ok=True), trace.parent.rmdir()))
        command = at_speed("9600", traced(trace, SHORT_PAUSE_RUN, "-xx", "-s", "65536"))
        with TerminalRun(command, columns=79, TERM="vt100-without-xon", LC_ALL="C",
                         TERMINFO=entries) as run:
            run.wait_for(lambda: run.received.count(BANNER_TEXT) >= 20)
            self.assertIn(b"\0", run.received, "no padding where the terminal needs it")
        writes = []
        for line in trace.read_text().splitlines():
            if ' write(1, "' not in line:
                continue
            hexes = line.split('"', 2)[1]
            writes.append(bytes.fromhex(hexes.replace("\\x", "")))
        self.assertGreaterEqual(len(writes), 20)
        for number, data in enumerate(writes[:-1]):  # the last may be cut by the kill
            self.assertEqual(data.count(BANNER_TEXT), 1,
                             f"write {number} of {len(writes)}: {data[:60]!r}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
