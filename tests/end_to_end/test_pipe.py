# SPDX-License-Identifier: MIT
"""End-to-end tests: the program's frames through a pipe, byte for byte."""
import signal
import subprocess
import unittest

from harness import (FRAMES_PER_PASS, READ_TIMEOUT, SHORT_PAUSE_RUN, WINE, PipeRun, Reader,
                     clean_environment)


# None of these checks hangs on the pace: all run the program with the short pause.
class ThroughAPipe(unittest.TestCase):
    def test_first_frames_byte_for_byte_in_each_locale(self):
        # A UTF-8 locale gets the glyphs as UTF-8, and so does one not installed here whose name
        # says UTF-8 (the first of LC_ALL, LC_CTYPE and LANG that is set and not empty); any
        # other locale code page 437.
        cases = [({"LC_ALL": "C"}, "cp437"), ({"LC_ALL": "POSIX"}, "cp437"),
                 ({"LC_ALL": "C.UTF-8"}, "utf-8"), ({"LC_ALL": "no_SUCH.UTF-8"}, "utf-8"),
                 ({"LC_ALL": "no_SUCH.ISO-8859-1"}, "cp437"),
                 ({"LC_ALL": "", "LC_CTYPE": "", "LANG": "no_SUCH.utf8"}, "utf-8"),
                 ({"LC_ALL": "no_SUCH.ISO-8859-1", "LANG": "no_SUCH.UTF-8"}, "cp437")]
        if WINE:  # the Windows program follows the console's code page, not the locale
            cases = [({"LC_ALL": "C"}, "cp437")]
        for env, codec in cases:
            with self.subTest(**env), PipeRun(self, command=SHORT_PAUSE_RUN, **env) as run:
                run.expect_frames(4, codec)

    def test_passes_of_243_frames_follow_one_another(self):
        # Two whole passes and the start of a third on POSIX; one pass and the wrap under Wine.
        # The wrap shows blank right-hand columns, not the pieces the last frame left there.
        count = FRAMES_PER_PASS + 3 if WINE else 2 * FRAMES_PER_PASS + 3
        with PipeRun(self, command=SHORT_PAUSE_RUN, LC_ALL="C") as run:
            run.expect_frames(count)

    def test_arguments_and_input_change_nothing(self):
        with PipeRun(self, ["--help", "-h", "/?", "", "x" * 4096], SHORT_PAUSE_RUN, LC_ALL="C") as run:
            run.process.stdin.write(b"q\n\x03\n")
            run.process.stdin.close()
            run.expect_frames(4)

    def test_reader_going_away_ends_the_program(self):
        if WINE:
            self.skipTest("SIGPIPE is POSIX")
        process = subprocess.Popen(
            SHORT_PAUSE_RUN, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=clean_environment()
        )
        Reader(process.stdout.fileno()).read(10000)
        process.stdout.close()
        try:
            process.wait(timeout=READ_TIMEOUT)
        finally:
            process.kill()
        self.assertEqual(process.returncode, -signal.SIGPIPE)
        self.assertEqual(process.stderr.read(), b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
