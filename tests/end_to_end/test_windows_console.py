# SPDX-License-Identifier: MIT
"""End-to-end tests: the Windows program on Wine's console."""
import ctypes
import ctypes.util
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import (FRAMES_PER_PASS, PROGRAM, READ_TIMEOUT, WINE, Emulator, TerminalRun,
                     clean_environment, expected_screen)


def prefix_processes():
    """The live processes of the build's Wine prefix, as (pid, name, command line)."""
    prefix = f"WINEPREFIX={os.environ['WINEPREFIX']}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if not entry.name.isdigit() or entry.name == str(os.getpid()):
                continue
            if prefix not in (entry / "environ").read_bytes().split(b"\0"):
                continue
            if (entry / "stat").read_text().rsplit(")", 1)[1].split()[0] == "Z":
                continue  # ended, and only not yet reaped
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode().strip()
            found.append((int(entry.name), (entry / "comm").read_text().strip(), command))
        except OSError:  # gone meanwhile, or not ours to read
            pass
    return found


def end_wine_processes():
    """Ends whatever the tests started in the build's Wine prefix, saying what was left."""
    stray = [command for _, name, command in prefix_processes()
             if name in ("cmd.exe", PROGRAM_NAME)]
    if stray:
        print(f"\ncleaning up after Wine: {stray}", file=sys.stderr)
    wineserver = shutil.which("wineserver") or "wineserver"
    subprocess.run([wineserver, "-k"], env=clean_environment(), check=False)
    subprocess.run([wineserver, "-w"], env=clean_environment(), check=False)


# As Linux names a process: the file's name, cut to 15 characters.
PROGRAM_NAME = Path(PROGRAM).name[:15]
WINDOWS_PATH = "Z:" + PROGRAM.replace("/", "\\")


class OnAWindowsConsole(unittest.TestCase):
    """The Windows program under Wine on a pseudo-terminal, where Wine's console renders the
    console's Unicode cells in UTF-8: what a person sees in a Windows console window."""

    def setUp(self):
        if not WINE:
            self.skipTest("the Windows console is Wine's")
        self.addCleanup(end_wine_processes)

    def test_frames_have_their_glyphs_and_ctrl_c_ends_the_program(self):
        cases = [
            ("the console as it is", [WINE, PROGRAM]),
            ("after chcp 65001", [WINE, "cmd", "/c", f"chcp 65001 >nul & {WINDOWS_PATH}"]),
        ]
        frames = {offset: expected_screen(offset) for offset in range(1, FRAMES_PER_PASS)}
        for case, command in cases:
            with self.subTest(case), TerminalRun([shutil.which(command[0]), *command[1:]],
                                                 LANG="C.UTF-8", TERM="xterm-256color") as run:
                # Some moment shows a whole frame after a clear (offset 242 or less), at the
                # top-left corner and nothing else on the screen.
                emulator = Emulator(utf8=True)
                screen = emulator.screen
                deadline = time.monotonic() + READ_TIMEOUT
                while screen.display not in frames.values():
                    if time.monotonic() > deadline:
                        self.fail("no whole frame shown; last screen:\n" + "\n".join(screen.display))
                    emulator.feed(run.read_available())
                os.write(run.master, b"\x03")
                typed = time.monotonic()
                run.wait_for_end()  # Wine reports no status of the interrupt: that it ends
                # Generous, for a loaded machine: it tells an end from a hang.
                self.assertLess(time.monotonic() - typed, 10, "Ctrl+C did not end the program")


# Where the console windows go on the X server's screen, side by side in two rows: a click
# makes a window Wine's foreground one, which Wine gives the keys whatever window X gives them.
SLOT_WIDTH, SLOT_HEIGHT, SLOT_COLUMNS = 680, 450, 5


class _ClientMessage(ctypes.Structure):
    """Xlib's XClientMessageEvent."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    """Xlib's XEvent, as large as any event."""
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def offer_focus(display_name, window):
    """What a window manager does when a window is clicked: it offers the window the focus
    (WM_TAKE_FOCUS). Wine then makes the window its foreground one and gives it the X focus,
    which X shows; a click alone moves no X focus, nor tells when Wine took it."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise AssertionError(f"cannot open the X display {display_name}")
    try:
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", False)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(display, b"WM_TAKE_FOCUS", False)
        event.client.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(display, window, False, 0, ctypes.byref(event)):
            raise AssertionError("the offer of the focus was not sent")
    finally:
        x11.XCloseDisplay(display)  # which sends what is buffered


def start_x_server(test):
    """An X server of the test's own, for Wine's console windows; the name of its display."""
    read_end, write_end = os.pipe()
    size = f"{SLOT_WIDTH * SLOT_COLUMNS}x{SLOT_HEIGHT * 2}x24"
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size],
                              pass_fds=[write_end], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    test.addCleanup(server.wait, READ_TIMEOUT)
    test.addCleanup(server.terminate)
    with os.fdopen(read_end, "rb") as announced:
        if not select.select([announced], [], [], READ_TIMEOUT)[0]:
            raise AssertionError("Xvfb did not start")
        number = announced.readline().strip()  # the display it found free, once it listens
    if not number:
        raise AssertionError("Xvfb did not start")
    return f":{number.decode()}"


def wait_until(done, timeout, what):
    """Calls `what` until `done` holds of its value, or `timeout` seconds have gone; the last
    value."""
    deadline = time.monotonic() + timeout
    while True:
        value = what()
        if done(value) or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


class InConsoleWindows(unittest.TestCase):
    """The Windows program started from cmd in Wine's console windows, on an X server of the
    test's own, and interrupted as a person does it, Ctrl+C typed into the window, or from
    outside, SIGINT to its process. The end of the process may stop its main thread inside
    system(), after the command interpreter of the clear was created but before it was let
    run: one left so keeps the window open, and the output where it is a pipe, for ever."""

    # Side by side, so that enough interrupts come in that moment: about one in six does.
    WINDOWS = 10
    ROUNDS = 2  # of each interrupt

    def setUp(self):
        if not WINE:
            self.skipTest("Wine's console windows")
        missing = [tool for tool in ("Xvfb", "xdotool") if not shutil.which(tool)]
        if missing:
            self.skipTest(f"no {' or '.join(missing)} (Debian: xvfb xdotool)")
        self.environment = clean_environment(DISPLAY=start_x_server(self))
        self.addCleanup(end_wine_processes)

    def test_an_interrupt_ends_the_program_and_leaves_no_command_interpreter(self):
        for interrupt in ("Ctrl+C typed", "SIGINT"):
            for round_ in range(1, self.ROUNDS + 1):
                with self.subTest(interrupt=interrupt, round=round_):
                    self.interrupt_programs(interrupt)
                end_wine_processes()

    def interrupt_programs(self, interrupt):
        for _ in range(self.WINDOWS):
            console = subprocess.Popen([WINE, "wineconsole", "cmd", "/k", WINDOWS_PATH],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, env=self.environment)
            self.addCleanup(console.wait, READ_TIMEOUT)
        programs = wait_until(lambda found: len(found) == self.WINDOWS, READ_TIMEOUT,
                              lambda: [pid for pid, name, _ in prefix_processes()
                                       if name == PROGRAM_NAME])
        self.assertEqual(len(programs), self.WINDOWS, "the programs did not all start")
        windows = wait_until(lambda found: len(found) == self.WINDOWS, READ_TIMEOUT,
                             lambda: self.xdotool("search", "--onlyvisible", "--class",
                                                  "conhost.exe").split())
        self.assertEqual(len(windows), self.WINDOWS, "the console windows did not all open")
        for slot, window in enumerate(windows):
            self.xdotool("windowmove", "--sync", window, str(SLOT_WIDTH * (slot % SLOT_COLUMNS)),
                         str(SLOT_HEIGHT * (slot // SLOT_COLUMNS)))
        time.sleep(1)  # frames drawn and cleared
        for typed, (window, pid) in enumerate(zip(windows, programs), start=1):
            if interrupt == "SIGINT":
                time.sleep(random.uniform(0, 0.07))  # a frame's time: any moment of one
                os.kill(pid, signal.SIGINT)
                continue
            self.type_ctrl_c(window)
            # Wine gives a key to the thread of its foreground window when it comes, and drops it
            # there if the foreground moves on before the console has read it: the next window
            # is clicked once this window's program has ended.
            running = wait_until(lambda found: len(found) <= self.WINDOWS - typed, 10,
                                 self.running_programs)
            self.assertLessEqual(len(running), self.WINDOWS - typed,
                                 f"Ctrl+C typed into console window {typed} did not end its "
                                 "program")
        running = wait_until(lambda found: not found, 10, self.running_programs)
        self.assertEqual(running, [], "the programs did not all end")
        # A clear under way ends at once; one whose interpreter was never let run, never.
        left = wait_until(lambda found: not found, 5, lambda: [
            command for _, name, command in prefix_processes()
            if name == "cmd.exe" and "/c cls" in command])
        self.assertEqual(left, [], f"{len(left)} of {self.WINDOWS} programs left a clear's "
                                   "command interpreter")

    def type_ctrl_c(self, window):
        """Ctrl+C typed into the window once Wine has made it its foreground one: a key that came
        before, Wine would give the window that was the foreground one."""
        self.xdotool("mousemove", "--window", window, "300", "200", "click", "1")
        offer_focus(self.environment["DISPLAY"], int(window))
        focus = wait_until(lambda found: found == window, READ_TIMEOUT,
                           lambda: self.xdotool("getwindowfocus").strip())
        self.assertEqual(focus, window, "Wine did not give the console window the focus")
        time.sleep(random.uniform(0, 0.07))  # a frame's time: any moment of one
        self.xdotool("key", "ctrl+c")

    @staticmethod
    def running_programs():
        return [pid for pid, name, _ in prefix_processes() if name == PROGRAM_NAME]

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.environment, capture_output=True,
                              text=True, check=False).stdout


if __name__ == "__main__":
    unittest.main(verbosity=2)
