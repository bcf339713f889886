#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Bytes a frame on a terminal, the program against curses drawing the same frames.

usage: update_bytes.py PROGRAM [--seconds S]
       update_bytes.py PROGRAM --entries TERM... (the program's bytes alone, for each entry)
                       [--variable NAME=VALUE]... (set in the program's environment: MLTERM=1)

For xterm-256color and tmux-256color, in C.UTF-8 and in C, on an 80x24 pseudo-terminal: the
bytes the program sends for a whole pass of updates (the 242 frames after the first and the
pass's wrap back to its start), and the bytes Python's curses module sends for the same 243
frames, one refresh() each, so that curses' own optimiser decides what to send. Then the
frames a second the program shows through a reader that takes at most 11,520 bytes a second
(a 115,200-baud serial console), against its frames a second unthrottled.

The program's frames are told apart by rendering its output with pyte (a terminal emulator)
and finding which frame the screen shows; tests/end_to_end/fixtures/picture.txt gives them.
"""
import argparse
import codecs
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time
from pathlib import Path

import pyte

PICTURE_FILE = Path(__file__).parent.parent / "tests" / "end_to_end" / "fixtures" / "picture.txt"
PICTURE = [line[1:-1] for line in PICTURE_FILE.read_text(encoding="utf-8").splitlines()]
FRAMES_PER_PASS = 243
ROWS, COLUMNS = 24, 80
SERIAL_BYTES_PER_SECOND = 11_520

CASES = [(term, locale) for term in ("xterm-256color", "tmux-256color")
         for locale in ("C.UTF-8", "C")]


def frame_lines(offset):
    """The 13 lines of the frame at `offset`."""
    window = [row[offset : offset + 79].ljust(79) for row in PICTURE]
    return ["", " R.V.  *-  TYPE CONTROL C TO END", "", "_" * 79 + " ", *window, "\u2500" * 79]


def as_shown(line, utf8):
    """A frame line as pyte shows it: outside UTF-8 the double line is '=' and the full block
    a reverse-video blank."""
    return line if utf8 else line.replace("\u2550", "=").replace("\u2588", " ")


def screen_offsets(utf8):
    """The offset of every frame whose screen no other frame shares, by its screen lines."""
    seen = {}
    for offset in range(1, FRAMES_PER_PASS + 1):
        key = tuple(as_shown(line, utf8).ljust(COLUMNS) for line in frame_lines(offset))
        seen.setdefault(key, []).append(offset)
    return {key: offsets[0] for key, offsets in seen.items() if len(offsets) == 1}


def open_terminal(onlcr=True):
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    if not onlcr:
        settings = termios.tcgetattr(slave)
        settings[1] &= ~termios.ONLCR
        termios.tcsetattr(slave, termios.TCSANOW, settings)
    return master, slave


VARIABLES = {}  # given on the command line, for the program (the terminal that runs it)


def start(command, term, locale, slave, **options):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": term, "LC_ALL": locale,
           **VARIABLES}
    return subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, env=env,
                            start_new_session=True, **options)


class Screen:
    """pyte fed with what a terminal is sent, as that terminal's locale decodes it."""

    def __init__(self, utf8):
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self.stream = pyte.Stream(self.screen)
        self.stream.use_utf8 = False  # honours character set designation and SO/SI
        self.decoder = codecs.getincrementaldecoder("utf-8" if utf8 else "latin-1")()

    def feed(self, data):
        self.stream.feed(self.decoder.decode(data))

    def lines(self):
        return tuple(self.screen.display[:13])


def program_pass_bytes(program, term, locale, onlcr=True):
    """The bytes of the program's 243 updates after its first frame, through its pass's wrap."""
    utf8 = locale != "C"
    offsets = screen_offsets(utf8)
    first = tuple(as_shown(line, utf8).ljust(COLUMNS) for line in frame_lines(FRAMES_PER_PASS))
    master, slave = open_terminal(onlcr)
    process = start([program], term, locale, slave)
    os.close(slave)
    screen = Screen(utf8)
    counted, counting, moved = 0, False, False
    try:
        while True:
            if not select.select([master], [], [], 10)[0]:
                raise RuntimeError("the program wrote nothing for 10 s")
            chunk = os.read(master, 65536)
            screen.feed(chunk)
            shown = screen.lines()
            if counting:
                counted += len(chunk)
                if shown == first and moved:  # the wrap: the pass's last update
                    return counted
                moved = moved or offsets.get(shown, FRAMES_PER_PASS) < FRAMES_PER_PASS - 10
            elif shown == first:
                counting = True  # the first frame is whole; the updates start
    finally:
        process.kill()
        process.wait()
        os.close(master)


CURSES_DRAWING = r"""
import curses, locale, os, sys
locale.setlocale(locale.LC_ALL, "")
utf8 = locale.nl_langinfo(locale.CODESET) == "UTF-8"
picture = [line[1:-1] for line in open(sys.argv[1], encoding="utf-8").read().splitlines()]
ready, go = int(sys.argv[2]), int(sys.argv[3])
screen = curses.initscr()
curses.curs_set(0)
acs = {"\u2500": curses.ACS_HLINE, "\u2502": curses.ACS_VLINE, "\u250c": curses.ACS_ULCORNER,
       "\u2510": curses.ACS_URCORNER, "\u2514": curses.ACS_LLCORNER, "\u2518": curses.ACS_LRCORNER,
       "\u2592": curses.ACS_CKBOARD}
def draw(offset):
    window = [row[offset:offset + 79].ljust(79) for row in picture]
    lines = ["", " R.V.  *-  TYPE CONTROL C TO END", "", "_" * 79 + " ", *window, "\u2500" * 79]
    for row, line in enumerate(lines):
        if utf8:
            screen.addstr(row, 0, line.ljust(80) if row != 3 else line)
            continue
        screen.move(row, 0)
        for character in line.ljust(80):
            if character in acs:
                screen.addch(acs[character])
            elif character == "\u2550":
                screen.addch("=")
            elif character == "\u2588":
                screen.addch(" ", curses.A_REVERSE)
            else:
                screen.addch(character)
    screen.move(13, 0)
    screen.refresh()
draw(243)
os.write(ready, b"1")
os.read(go, 1)
for offset in [*range(242, 0, -1), 243]:
    draw(offset)
os.write(ready, b"2")
os.read(go, 1)
curses.endwin()
"""


def curses_pass_bytes(term, locale):
    """The bytes curses sends for the same 243 frames after the first, one refresh() each."""
    master, slave = open_terminal()
    ready_read, ready_write = os.pipe()
    go_read, go_write = os.pipe()
    process = start([sys.executable, "-c", CURSES_DRAWING, str(PICTURE_FILE), str(ready_write),
                     str(go_read)], term, locale, slave, pass_fds=(ready_write, go_read))
    os.close(slave)
    counted, phase = 0, 0
    try:
        while phase < 2:
            readable = select.select([master, ready_read], [], [], 10)[0]
            if not readable:
                raise RuntimeError("curses drew nothing for 10 s")
            if master in readable:
                chunk = os.read(master, 65536)
                counted += len(chunk) if phase == 1 else 0
            if ready_read in readable:
                # Whatever the step before wrote is on the terminal before its signal is read.
                while select.select([master], [], [], 0.2)[0]:
                    chunk = os.read(master, 65536)
                    counted += len(chunk) if phase == 1 else 0
                os.read(ready_read, 1)
                phase += 1
                os.write(go_write, b"g")
        return counted
    finally:
        process.kill()
        process.wait()
        for fd in (master, ready_read, ready_write, go_read, go_write):
            os.close(fd)


def frames_per_second(program, term, locale, seconds, bytes_per_second=None):
    """Frames a second the reader sees, reading at most `bytes_per_second` (None: no limit),
    over `seconds` after a second of warming up; frames counted by the offsets shown."""
    utf8 = locale != "C"
    offsets = screen_offsets(utf8)
    master, slave = open_terminal()
    process = start([program], term, locale, slave)
    os.close(slave)
    screen = Screen(utf8)
    began = time.monotonic()
    taken = 0
    first = last = None  # (time, frames advanced) at the first and last frame recognised
    advanced, previous = 0, None
    try:
        while time.monotonic() - began < 1 + seconds:
            room = 65536
            if bytes_per_second:
                room = int(bytes_per_second * (time.monotonic() - began)) - taken
                if room <= 0:
                    time.sleep(0.002)
                    continue
            if not select.select([master], [], [], 0.05)[0]:
                continue
            chunk = os.read(master, min(room, 65536))
            taken += len(chunk)
            screen.feed(chunk)
            offset = offsets.get(screen.lines())
            if offset is None:
                continue
            if previous is not None:
                advanced += (previous - offset) % FRAMES_PER_PASS
            previous = offset
            now = time.monotonic()
            if now - began >= 1:
                first = first or (now, advanced)
                last = (now, advanced)
        if first is None or last[0] <= first[0]:
            return 0.0
        return (last[1] - first[1]) / (last[0] - first[0])
    finally:
        process.kill()
        process.wait()
        os.close(master)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=6.0,
                        help="how long each frames-a-second measurement runs")
    parser.add_argument("--entries", nargs="+", metavar="TERM",
                        help="only the program's bytes over a pass on these terminfo entries, "
                        "in both locales, with and without ONLCR")
    parser.add_argument("--variable", action="append", default=[], metavar="NAME=VALUE",
                        help="set in the environment of the program and of curses, as the "
                        "terminal sets it for its child (MLTERM=1, XTERM_VERSION=...)")
    options = parser.parse_args()
    VARIABLES.update(variable.split("=", 1) for variable in options.variable)
    program = os.path.abspath(options.program)
    if options.entries:
        print(f"bytes over a pass ({FRAMES_PER_PASS} updates), {COLUMNS}x{ROWS}:")
        print(f"{'TERM':24} {'locale':8} {'ONLCR':>8} {'-ONLCR':>8}")
        for term in options.entries:
            for locale in ("C.UTF-8", "C"):
                counts = []
                for onlcr in (True, False):
                    try:
                        counts.append(str(program_pass_bytes(program, term, locale, onlcr)))
                    except RuntimeError:  # frames that pyte does not show as the fixture has them
                        counts.append("-")
                print(f"{term:24} {locale:8} {counts[0]:>8} {counts[1]:>8}")
        return

    print(f"bytes a frame over a pass ({FRAMES_PER_PASS} updates), {COLUMNS}x{ROWS}:")
    print(f"{'TERM':16} {'locale':8} {'program':>8} {'curses':>8} {'ratio':>6}")
    for term, locale in CASES:
        ours = program_pass_bytes(program, term, locale) / FRAMES_PER_PASS
        theirs = curses_pass_bytes(term, locale) / FRAMES_PER_PASS
        print(f"{term:16} {locale:8} {ours:8.1f} {theirs:8.1f} {ours / theirs:6.2f}")

    print(f"\nframes a second, over {options.seconds:g} s:")
    print(f"{'TERM':16} {'locale':8} {'11,520 B/s':>10} {'unlimited':>10}")
    for term, locale in CASES:
        limited = frames_per_second(program, term, locale, options.seconds,
                                    SERIAL_BYTES_PER_SECOND)
        free = frames_per_second(program, term, locale, options.seconds)
        print(f"{term:16} {locale:8} {limited:10.1f} {free:10.1f}")


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    main()
