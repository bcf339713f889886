# SPDX-License-Identifier: MIT
"""End-to-end tests: stops and continues, as a shell's job control or a supervisor sends them."""
import os
import random
import signal
import termios
import time
import unittest


from harness import RUN, WINE, Job, restored, side_by_side


class ControlledJob(Job):
    """The program as the foreground job of the harness's shell, ended as a user does."""

    def __init__(self, term, locale):
        # A stop's restore waits a quarter of a second for room, longer by what it takes at the
        # line's speed: at 50 baud some seconds, in which this reader, on a loaded machine, is
        # sure to drain the terminal. What is checked is the restore, not its wait.
        super().__init__(term, locale, run=["/bin/sh", "-c", 'stty 50 && exec "$@"', "sh", *RUN])

    def interrupt(self):
        """Ctrl+C typed: the shell's status for the program."""
        os.write(self.master, b"\x03")
        line = self.wait_for_report("status")
        return None if line is None else int(line.split()[1])


def storm(job, chance):
    """10 to 50 stops, each followed by a continue, as fast as they can be sent, to the program
    or to its process group; what was sent, in words."""
    pairs = chance.randint(10, 50)
    send = chance.choice((os.kill, os.killpg))
    for _ in range(pairs):
        send(job.program, signal.SIGTSTP)
        send(job.program, signal.SIGCONT)
    return f"{pairs} pairs sent with {send.__name__}"


class JobControl(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.skipTest("needs a POSIX terminal and job control")

    def test_storms_of_stops_and_continues_end_with_the_program_running(self):
        # A supervisor, or Ctrl+Z and fg in a fast loop: 10 to 50 stops each followed by a
        # continue, as fast as they can be sent, to the program or to its process group. The
        # last asks it to go on, so it does: the frames go on after every storm, and Ctrl+C
        # ends it.
        cases = [{"series": series, "locale": locale}
                 for series in range(2) for locale in ("C.UTF-8", "C")]

        def trial(**case):
            chance = random.Random(case["series"])
            with ControlledJob("xterm-256color", case["locale"]) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                for number in range(1, 4):
                    sent = storm(job, chance)
                    self.assertTrue(job.frames_go_on(),
                                    f"no frames after storm {number} of {sent}: "
                                    + job.describe())
                self.assertEqual(job.interrupt(), 130, job.describe())

        side_by_side(self, cases, trial)

    def test_a_stop_restores_the_terminal_and_a_continue_goes_on(self):
        # Ctrl+Z at moments spread over a frame, alone or after a storm of stops and continues:
        # the program stays stopped, and meanwhile the terminal is back to normal (the cursor
        # shown, the normal character set and attributes); once it is continued, the frames go
        # on, and Ctrl+C ends it.
        cases = [{"term": term, "locale": locale, "delay": 0.001 * n, "storm": None}
                 for n, (term, locale) in enumerate((term, locale)
                                                     for term in ("xterm-256color", "vt100")
                                                     for locale in ("C", "C.UTF-8"))]
        cases += [{"term": "xterm-256color", "locale": "C", "delay": 0.0, "storm": series}
                  for series in range(4)]

        def trial(**case):
            with ControlledJob(case["term"], case["locale"]) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                time.sleep(case["delay"])
                sent = "nothing"
                if case["storm"] is not None:
                    sent = storm(job, random.Random(case["storm"]))
                    # Read as a terminal reads, before the key: the driver still holds all the
                    # program wrote during the storm, and Ctrl+Z discards what it holds. Where
                    # a stop of the storm took effect, that is its restore, and a continue
                    # followed by the Ctrl+Z's stop before the program ran again leaves it
                    # stopped with nothing written since, and nothing more to write.
                    job.drain()
                os.write(job.master, b"\x1a")
                self.assertTrue(job.stopped(), f"not stopped after {sent} and Ctrl+Z: "
                                + job.describe())
                self.assertTrue(job.wait_for(lambda: restored(job.screen)),
                                f"stopped with the terminal not restored (modes {job.screen.mode},"
                                f" G0 {job.screen.g0_charset[0x71]!r} for q): " + job.describe())
                os.killpg(job.program, signal.SIGCONT)
                self.assertTrue(job.frames_go_on(), "no frames after the continue: "
                                + job.describe())
                self.assertEqual(job.interrupt(), 130, job.describe())

        side_by_side(self, cases, trial)

    def test_a_driver_set_otherwise_while_stopped_still_gets_whole_frames(self):
        # A shell may continue a job with the terminal's driver set otherwise than the job
        # found it: here without CR LF translation. The frames after the continue are whole
        # all the same, and so are the updates after them.
        cases = [{"locale": locale} for locale in ("C", "C.UTF-8")]

        def trial(**case):
            with ControlledJob("xterm-256color", case["locale"]) as job:
                self.assertTrue(job.frames_go_on(), "no frames: " + job.describe())
                os.write(job.master, b"\x1a")
                self.assertTrue(job.stopped(), "not stopped by Ctrl+Z: " + job.describe())
                terminal = os.open(job.terminal_name, os.O_RDWR | os.O_NOCTTY)
                try:
                    settings = termios.tcgetattr(terminal)
                    settings[1] &= ~termios.ONLCR
                    termios.tcsetattr(terminal, termios.TCSANOW, settings)
                finally:
                    os.close(terminal)
                os.killpg(job.program, signal.SIGCONT)
                self.assertTrue(job.frames_go_on(), "no whole frames after the continue: "
                                + job.describe())
                self.assertEqual(job.interrupt(), 130, job.describe())

        side_by_side(self, cases, trial)


if __name__ == "__main__":
    unittest.main(verbosity=2)
