# SPDX-License-Identifier: MIT
"""End-to-end tests: interrupts and stops on a terminal, wherever they cut a frame."""
import os
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

import pyte

from harness import (BLOCK_OFFSET, FRAMES_PER_PASS, READ_TIMEOUT, RUN, SHORT_PAUSE_RUN, WINE,
                     TerminalRun, in_normal_character_set, rendered, side_by_side)

# The signals a program must get at their defaults, and not blocked.
SIGNALS = (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP, signal.SIGPIPE, signal.SIGXFSZ)
# A process that ignores and blocks them, as a script's background job may have some of them,
# then starts cat as the harness starts programs: on a terminal, from a thread that blocks them
# again, and through a pipe; it prints the two cats' /proc lines of ignored and blocked signals.
PROBE = r"""
import signal, subprocess, sys, threading
signals = [int(number) for number in sys.argv[1:]]
for number in signals:
    signal.signal(number, signal.SIG_IGN)
signal.pthread_sigmask(signal.SIG_BLOCK, signals)
import harness
def on_a_terminal():
    signal.pthread_sigmask(signal.SIG_BLOCK, signals)
    started.append(harness.PseudoTerminal(["/bin/cat", "/proc/self/status"], {}))
started = []
thread = threading.Thread(target=on_a_terminal)
thread.start()
thread.join()
with started[0] as cat:
    cat.wait_for(lambda: cat.ended, harness.READ_TIMEOUT)
    text = cat.received
piped = subprocess.run(["/bin/cat", "/proc/self/status"], capture_output=True, check=True)
for where, text in (("terminal", text), ("pipe", piped.stdout)):
    for line in text.decode().splitlines():
        if line.startswith(("SigIgn:", "SigBlk:")):
            print(where, line.replace(":", "").split()[0], line.split()[1])
"""


def expect_prompt_on_a_clean_terminal(test, received, utf8):
    """What the shell writes next, on the line under the cursor, reads as text in normal
    video, with the cursor shown and nothing of a frame on or below its line."""
    screen = rendered(received + b"\r\n$ qxa0", utf8)
    y = screen.cursor.y
    test.assertEqual(screen.display[y:], ["$ qxa0".ljust(80)] + [" " * 80] * (23 - y),
                     "\n".join(screen.display))
    test.assertFalse(any(screen.buffer[y][x].reverse for x in range(6)), "in reverse video")
    test.assertIn(pyte.modes.DECTCEM, screen.mode, "the cursor left hidden")
    test.assertIn(pyte.modes.DECAWM, screen.mode, "the automatic margins left off")
    test.assertTrue(in_normal_character_set(screen), "left in the alternate character set")


class Interrupted(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX pseudo-terminal and signals")

    def interrupted(self, term, locale, interrupt, delay, blocked):
        """One run, interrupted. At a moment of a frame: the program's own, with its pause,
        after a dozen frames of updates (the terminal's state between frames is the same in
        every frame). While its writes are blocked, in the middle of a frame: the program with
        the short pause, which gets there sooner, outside UTF-8 once the full blocks have been
        shown in reverse video (in UTF-8 nothing is)."""
        # The restore waits a quarter of a second for room, longer by what it takes at the
        # line's speed: at 50 baud some seconds, in which this reader, on a loaded machine, is
        # sure to drain the terminal. What is checked is the restore, not its wait.
        program = SHORT_PAUSE_RUN if blocked else RUN
        command = ["/bin/sh", "-c", 'stty 50 && exec "$@"', "sh", *program]
        with TerminalRun(command, LC_ALL=locale, TERM=term) as run:
            utf8 = locale == "C.UTF-8"
            run.read_frames(FRAMES_PER_PASS - BLOCK_OFFSET + 1 if blocked and not utf8 else 12)
            if blocked:
                run.wait_until_writes_block()
            else:
                time.sleep(delay)
            if interrupt == b"\x03":
                os.write(run.master, interrupt)
            else:
                os.kill(run.pid, interrupt)
            status = run.wait_for_end()
            expected_signal = signal.SIGINT if interrupt == b"\x03" else interrupt
            self.assertTrue(os.WIFSIGNALED(status), f"wait status {status:#x}")
            self.assertEqual(os.WTERMSIG(status), expected_signal)
            expect_prompt_on_a_clean_terminal(self, run.received, utf8)

    def test_interrupts_leave_the_terminal_clean(self):
        # Ctrl+C at moments spread over a frame, and Ctrl+C, SIGTERM and SIGHUP while the
        # program's writes are blocked because the terminal has stopped reading: wherever the
        # frame was cut, the terminal is back to normal and clean below it.
        moments = [(b"\x03", delay, False) for delay in (0.0, 0.001, 0.002, 0.003, 0.004)]
        moments += [(b"\x03", 0.0, True), (signal.SIGTERM, 0.0, True), (signal.SIGHUP, 0.0, True)]
        cases = [dict(term=term, locale=locale, interrupt=interrupt, delay=delay, blocked=blocked)
                 for term in ("xterm-256color", "screen") for locale in ("C", "C.UTF-8")
                 for interrupt, delay, blocked in moments]
        side_by_side(self, cases, self.interrupted)

    def test_a_signal_while_output_is_stopped_acts_at_once(self):
        # Ctrl+S stops the terminal's output; the handler does not wait for a Ctrl+Q.
        with TerminalRun(SHORT_PAUSE_RUN, LC_ALL="C", TERM="xterm-256color") as run:
            run.read_frames(2)
            os.write(run.master, b"\x13")
            run.wait_until_writes_block()
            os.kill(run.pid, signal.SIGTERM)
            sent = time.monotonic()
            # The restore's writer waits for a Ctrl+Q, holding the terminal: not its output.
            status = run.wait_for_end(output_too=False)
            # Generous, for a loaded machine: it tells acting at once from waiting for ever.
            self.assertLess(time.monotonic() - sent, 5.0)
            self.assertEqual(os.WTERMSIG(status), signal.SIGTERM)
            os.write(run.master, b"\x11")


class StartedWithSignalsIgnored(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs POSIX signals")

    def test_a_signal_the_shell_ignores_stays_ignored(self):
        # A script's background job has SIGINT and SIGQUIT ignored: the program runs on after
        # them, and a SIGTERM then ends it with its restore. Linux hands a process its lowest
        # pending signal first, so a SIGINT that reached a handler would end it before the
        # SIGTERM: the verdict hangs on no clock.
        command = ["/bin/sh", "-c", "trap '' INT QUIT && exec \"$@\"", "sh", *SHORT_PAUSE_RUN]
        with TerminalRun(command, LC_ALL="C", TERM="xterm-256color") as run:
            run.read_frames(2)
            os.kill(run.pid, signal.SIGINT)
            os.kill(run.pid, signal.SIGQUIT)
            run.read_frames(30)
            self.assertEqual(os.waitpid(run.pid, os.WNOHANG), (0, 0), "ended by an ignored signal")
            os.kill(run.pid, signal.SIGTERM)
            status = run.wait_for_end()
            self.assertTrue(os.WIFSIGNALED(status), f"wait status {status:#x}")
            self.assertEqual(os.WTERMSIG(status), signal.SIGTERM)
            expect_prompt_on_a_clean_terminal(self, run.received, utf8=False)


class StartedAsFromAnInteractiveShell(unittest.TestCase):
    def test_the_harness_starts_programs_with_the_signals_at_their_defaults(self):
        # Started from a script's background job, the tests would otherwise run programs that
        # rightly keep Ctrl+C ignored; and Python itself ignores SIGPIPE and SIGXFSZ.
        if not Path("/proc/self/status").exists():
            self.skipTest("reads /proc")
        probe = subprocess.run([sys.executable, "-c", PROBE, *map(str, map(int, SIGNALS))],
                               cwd=Path(__file__).parent, capture_output=True, text=True,
                               timeout=READ_TIMEOUT)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        masks = {tuple(line.split()[:2]): int(line.split()[2], 16)
                 for line in probe.stdout.splitlines()}
        self.assertEqual(len(masks), 4, probe.stdout)
        ours = sum(1 << (number - 1) for number in SIGNALS)
        for (where, kind), mask in masks.items():
            self.assertEqual(mask & ours, 0, f"{where}: {kind} {mask:#x}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
