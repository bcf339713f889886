#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What drawing the frames costs terminal emulators and their X server, under Xvfb.

usage: emulator_cost.py PROGRAM [--seconds S] [--rounds N] [--emulators NAME...]

For each emulator (xterm, mlterm, urxvt, st, konsole, xfce4-terminal, and tmux inside xterm:
those installed), in an 80x24 window on an X server of its own (Xvfb), three drawers in turn:
the program as it decides (without insert-character where the emulator says who it is), the
program with insert-character (the emulator's variable taken out of its environment), and
Python's curses drawing the same frames at the same pace, one refresh() a frame. For each, the
processor time the emulator and the X server take a frame (and inside xterm, tmux's server),
over S seconds after a second of warming up; the median of N rounds, and the ratios to curses.
The program's frames are counted from its writes (strace, one write a frame), curses' by
itself.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PICTURE_FILE = Path(__file__).parent.parent / "tests" / "end_to_end" / "fixtures" / "picture.txt"
TICKS = os.sysconf("SC_CLK_TCK")
# tmux's server on a socket of its own, so that its process can be asked for and ended.
TMUX = ["tmux", "-L", f"emulator-cost-{os.getpid()}"]
EMULATORS = {
    "xterm": ["xterm", "-geometry", "80x24", "-e"],
    "mlterm": ["mlterm", "-g", "80x24", "-e"],
    "urxvt": ["urxvt", "-geometry", "80x24", "-e"],
    "st": ["st", "-g", "80x24", "-e"],
    "konsole": ["konsole", "--separate", "--hide-menubar", "--hide-tabbar",
                "-p", "TerminalColumns=80", "-p", "TerminalRows=24", "-e"],
    "xfce4-terminal": ["xfce4-terminal", "--disable-server", "--geometry=80x24", "-x"],
    "tmux": ["xterm", "-geometry", "80x24", "-e", *TMUX, "-f", "/dev/null", "new-session"],
}
# The emulators with a program between them and the drawer whose processor time counts too.
MULTIPLEXED = {"tmux"}
IDENTITY_VARIABLES = ["XTERM_VERSION", "MLTERM", "KONSOLE_VERSION"]

# The frames of bench/update_bytes.py's curses drawing, pass after pass, each after `pause`
# seconds, each frame's time appended to a file.
CURSES_DRAWING = r"""
import curses, locale, sys, time
locale.setlocale(locale.LC_ALL, "")
picture = [line[1:-1] for line in open(sys.argv[1], encoding="utf-8").read().splitlines()]
pause, times = float(sys.argv[2]), open(sys.argv[3], "w")
screen = curses.initscr()
curses.curs_set(0)
def draw(offset):
    window = [row[offset:offset + 79].ljust(79) for row in picture]
    lines = ["", " R.V.  *-  TYPE CONTROL C TO END", "", "_" * 79 + " ", *window, "\u2500" * 79]
    for row, line in enumerate(lines):
        screen.addstr(row, 0, line.ljust(80) if row != 3 else line)
    screen.move(13, 0)
    screen.refresh()
    times.write(f"{time.time()}\n")
    times.flush()
while True:
    for offset in range(243, 0, -1):
        draw(offset)
        end = time.monotonic() + pause
        while time.monotonic() < end:
            pass
"""


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(") ", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def frame_times(path, program):
    """The times of the frames written: strace -ttt lines of writes to standard output, or
    curses' own lines."""
    times = []
    for line in Path(path).read_text().splitlines():
        if program:
            if " write(1, " in line:
                times.append(float(line.split()[1]))
        elif line:
            times.append(float(line))
    return times


def measure(emulator, drawer, program, pause, seconds, display):
    work = tempfile.mkdtemp()
    log = os.path.join(work, "frames")
    env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
    for variable in IDENTITY_VARIABLES:
        env.pop(variable, None)
    if drawer == "curses":
        command = [sys.executable, "-c", CURSES_DRAWING, str(PICTURE_FILE), str(pause), log]
    else:
        command = ["strace", "-f", "-qq", "-ttt", "-e", "trace=write", "-e", "signal=none",
                   "-o", log, program]
        if drawer == "with insert":
            command = ["env", *[f"-u{variable}" for variable in IDENTITY_VARIABLES], *command]
    process = subprocess.Popen(EMULATORS[emulator] + command, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        multiplexer = None
        if emulator in MULTIPLEXED:
            multiplexer = int(subprocess.run(TMUX + ["display-message", "-p", "#{pid}"],
                                             capture_output=True, text=True, check=True).stdout)
        began, emulator_before = time.time(), cpu_seconds(process.pid)
        server_before = cpu_seconds(SERVER.pid)
        multiplexer_before = cpu_seconds(multiplexer) if multiplexer else 0.0
        time.sleep(seconds)
        ended, emulator_after = time.time(), cpu_seconds(process.pid)
        server_after = cpu_seconds(SERVER.pid)
        multiplexer_after = cpu_seconds(multiplexer) if multiplexer else 0.0
    finally:
        process.kill()
        process.wait()
        if emulator in MULTIPLEXED:
            subprocess.run(TMUX + ["kill-server"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    frames = sum(began <= t < ended for t in frame_times(log, drawer != "curses"))
    shutil.rmtree(work, ignore_errors=True)
    if frames == 0:
        raise RuntimeError(f"{emulator}, {drawer}: no frames")
    return ((emulator_after - emulator_before) / frames, (server_after - server_before) / frames,
            frames / (ended - began), (multiplexer_after - multiplexer_before) / frames)


SERVER = None


def main():
    global SERVER
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--pause", type=float, default=0.004,
                        help="curses' pause between frames, seconds: the program's own")
    parser.add_argument("--emulators", nargs="+", default=list(EMULATORS))
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    # A display no other X server holds: Xvfb picks it and tells it on a pipe.
    read_end, write_end = os.pipe()
    SERVER = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as told:
        display = ":" + told.readline().strip()
    drawers = ["program", "with insert", "curses"]
    print(f"processor microseconds a frame, medians of {options.rounds} rounds of "
          f"{options.seconds:g} s; emulator · X server (· tmux's server, inside xterm)")
    print(f"{'emulator':8} " + " ".join(f"{d:>17}" for d in drawers) +
          "   program/curses   with insert/curses")
    try:
        for emulator in options.emulators:
            if shutil.which(EMULATORS[emulator][0]) is None:
                continue
            results = {drawer: [] for drawer in drawers}
            for _ in range(options.rounds):
                for drawer in drawers:
                    results[drawer].append(measure(emulator, drawer, program, options.pause,
                                                   options.seconds, display))
            figures = (0, 1, 3) if emulator in MULTIPLEXED else (0, 1)
            medians = {d: tuple(statistics.median(r[i] for r in results[d]) * 1e6
                                for i in figures) for d in drawers}
            rates = " ".join(f"{statistics.median(r[2] for r in results[d]):.0f}"
                             for d in drawers)
            cells = " ".join(" ".join(f"{m:8.1f}" for m in medians[d]) for d in drawers)
            ratios = "   ".join(" · ".join(f"{m / c:5.2f}" for m, c in
                                           zip(medians[d], medians["curses"]))
                                for d in ("program", "with insert"))
            print(f"{emulator:8} {cells}   {ratios}   ({rates} frames a second)", flush=True)
    finally:
        SERVER.kill()
        SERVER.wait()


if __name__ == "__main__":
    main()
