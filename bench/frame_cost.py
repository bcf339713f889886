#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a frame costs beyond its pause countdown.

usage: frame_cost.py PROGRAM BARE_PAUSE [--rounds N] [--frames N]

Each round runs the program on a pseudo-terminal (TERM=xterm, a UTF-8 locale, so that the
translation and the terminfo clear are part of it) and times FRAMES frames between clears;
then runs BARE_PAUSE, the same countdown alone, for as many pauses. It prints each round's time
per frame over time per pause, and their median. The frame loop's own work (the window, the line
writes, the translation and the clear) is the ratio's excess over 1.
"""
import argparse
import os
import pty
import select
import signal
import statistics
import subprocess
import time

CLEAR = b"\033[H"  # the cursor home: every clear begins with it


def time_per_frame(program, frames, cpu):
    """Mean seconds from one clear to the next, over `frames` frames on a terminal."""
    pid, master = pty.fork()
    if pid == 0:
        os.sched_setaffinity(0, {cpu})
        os.execve(program, [program], {"TERM": "xterm", "LC_ALL": "C.UTF-8"})
    try:
        stamps, tail = [], b""
        while len(stamps) <= frames:
            select.select([master], [], [], 10)
            chunk = tail + os.read(master, 65536)
            now = time.perf_counter()
            found = chunk.count(CLEAR)
            stamps += [now] * found
            tail = chunk[-(len(CLEAR) - 1):] if found == 0 else b""
        # The first clear starts the clock: it follows start-up and the first frame.
        return (stamps[frames] - stamps[0]) / frames
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(master)


def time_per_pause(bare_pause, pauses, cpu):
    """Mean seconds of one bare pause, as the program itself measures it."""
    output = subprocess.run(
        [bare_pause],
        input=str(pauses),
        capture_output=True,
        check=True,
        text=True,
        preexec_fn=lambda: os.sched_setaffinity(0, {cpu}),
    )
    return float(output.stdout) / 1e9


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("bare_pause")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--frames", type=int, default=30)
    options = parser.parse_args()

    # The program and its yardstick on one processor, the reader on another: on a shared
    # machine processors differ in speed from moment to moment, and the two measured on two
    # of them would compare the processors.
    allowed = sorted(os.sched_getaffinity(0))
    measured_cpu = allowed[-1]
    if len(allowed) > 1:
        os.sched_setaffinity(0, set(allowed[:-1]))

    # Short rounds, the two measurements side by side, against the machine's drift in speed.
    ratios = []
    for round_number in range(1, options.rounds + 1):
        frame = time_per_frame(os.path.abspath(options.program), options.frames, measured_cpu)
        pause = time_per_pause(os.path.abspath(options.bare_pause), options.frames, measured_cpu)
        ratios.append(frame / pause)
        print(
            f"round {round_number}: frame {frame * 1e3:.3f} ms, pause {pause * 1e3:.3f} ms,"
            f" ratio {ratios[-1]:.4f}"
        )
    median = statistics.median(ratios)
    print(f"median frame / pause: {median:.4f} (frame loop's own work {100 * (median - 1):+.2f}%)")


if __name__ == "__main__":
    main()
