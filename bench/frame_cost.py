#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a frame costs beyond its pause countdown.

usage: frame_cost.py PROGRAM BARE_PAUSE [--rounds N] [--frames N]

Each round runs the program on a pseudo-terminal (TERM=xterm, a UTF-8 locale, so that the
translation and the planning of what changed are in what it times) and times FRAMES frames by their
writes, one a frame; then runs BARE_PAUSE, the same countdown alone, for as many pauses. It
prints each round's time per frame over time per pause, and their median. The frame loop's own
work (the window, the planning, the translation and the write) is the ratio's excess over 1.
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import subprocess
import termios
import time

def time_per_frame(program, frames, cpu):
    """Mean seconds from one frame's write to the next, over `frames` frames on a terminal."""
    pid, master = pty.fork()
    if pid == 0:
        os.sched_setaffinity(0, {cpu})
        # A window a frame fits in, so that frames after the first are drawn as updates.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        os.execve(program, [program], {"TERM": "xterm", "LC_ALL": "C.UTF-8"})
    try:
        # Each frame is one write, read at once by this reader on a processor of its own.
        # The first is the whole frame after start-up; then the first frames of a pass, whose
        # window is still empty, send nothing. From the first update on, every frame sends
        # something until the pass ends, 200 frames later: that update starts the clock.
        stamps = []
        while len(stamps) <= frames + 1:
            select.select([master], [], [], 10)
            os.read(master, 65536)
            stamps.append(time.perf_counter())
        return (stamps[frames + 1] - stamps[1]) / frames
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
