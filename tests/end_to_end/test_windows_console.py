# SPDX-License-Identifier: MIT
"""End-to-end tests: the Windows program on Wine's console."""
import codecs
import os
import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

import pyte

from harness import (FRAMES_PER_PASS, PROGRAM, READ_TIMEOUT, WINE, TerminalRun,
                     clean_environment, expected_screen)


class OnAWindowsConsole(unittest.TestCase):
    """The Windows program under Wine on a pseudo-terminal, where Wine's console renders the
    console's Unicode cells in UTF-8: what a person sees in a Windows console window."""

    def setUp(self):
        if not WINE:
            self.skipTest("the Windows console is Wine's")
        self.addCleanup(self.end_wine_processes)

    def end_wine_processes(self):
        """Ends whatever the test started in the build's Wine prefix, saying what was left."""
        prefix = f"WINEPREFIX={os.environ['WINEPREFIX']}".encode()
        left = []
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and prefix in (entry / "environ").read_bytes().split(b"\0"):
                    left.append((entry / "cmdline").read_bytes().replace(b"\0", b" ").decode())
            except OSError:  # gone meanwhile, or not ours to read
                pass
        stray = [command for command in left if "cmd.exe" in command or "locomotive" in command]
        if stray:
            print(f"\ncleaning up after Wine: {stray}", file=sys.stderr)
        wineserver = shutil.which("wineserver") or "wineserver"
        subprocess.run([wineserver, "-k"], env=clean_environment(), check=False)
        subprocess.run([wineserver, "-w"], env=clean_environment(), check=False)

    def test_frames_have_their_glyphs_and_ctrl_c_ends_the_program(self):
        windows_path = "Z:" + PROGRAM.replace("/", "\\")
        cases = [
            ("the console as it is", [WINE, PROGRAM]),
            ("after chcp 65001", [WINE, "cmd", "/c", f"chcp 65001 >nul & {windows_path}"]),
        ]
        frames = {offset: expected_screen(offset) for offset in range(1, FRAMES_PER_PASS)}
        for case, command in cases:
            with self.subTest(case), TerminalRun([shutil.which(command[0]), *command[1:]],
                                                 LANG="C.UTF-8", TERM="xterm-256color") as run:
                # Some moment shows a whole frame after a clear (offset 242 or less), at the
                # top-left corner and nothing else on the screen.
                screen = pyte.Screen(80, 24)
                stream = pyte.Stream(screen)
                stream.use_utf8 = False
                decoder = codecs.getincrementaldecoder("utf-8")("replace")
                deadline = time.monotonic() + READ_TIMEOUT
                while screen.display not in frames.values():
                    if time.monotonic() > deadline:
                        self.fail("no whole frame shown; last screen:\n" + "\n".join(screen.display))
                    stream.feed(decoder.decode(run.output.read_available()))
                os.write(run.master, b"\x03")
                typed = time.monotonic()
                run.wait_for_end()  # Wine reports no status of the interrupt: that it ends
                # Generous, for a loaded machine: it tells an end from a hang.
                self.assertLess(time.monotonic() - typed, 10, "Ctrl+C did not end the program")


if __name__ == "__main__":
    unittest.main(verbosity=2)
