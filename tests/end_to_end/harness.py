# SPDX-License-Identifier: MIT
"""What the end-to-end tests of the built program share: the frames as they should be, and the
program run through a pipe, on a pseudo-terminal, and there as a job of a shell with job
control.

The program and how to run it come from the environment, as CTest sets it, so that any test
runner finds the tests, for instance:

    LOCOMOTIVE_PROGRAM=build-dev/locomotive \
    LOCOMOTIVE_SHORT_PAUSE_PROGRAM=build-dev/tests/locomotive_short_pause \
    python3 -m unittest discover -s tests/end_to_end -v

LOCOMOTIVE_PROGRAM: the program to test (required).
LOCOMOTIVE_SHORT_PAUSE_PROGRAM: the same program built with a hundredth of its pause, for the
    checks that only wait for frames (SHORT_PAUSE_RUN); the program itself where it is not set.
LOCOMOTIVE_WINE: Wine, for a Windows build; WINEPREFIX must be set too. Lines then end in CR LF,
    and the tests that need a POSIX terminal or signals are skipped.
LOCOMOTIVE_EMULATOR: the command that runs a Linux build for another processor (qemu-user), as
    a shell would split it.

Expected frames are built from fixtures/picture.txt, the picture as it should look, and
Python's own code page 437 codec.
"""
import codecs
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import termios
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pyte

if not os.environ.get("LOCOMOTIVE_PROGRAM"):
    raise RuntimeError("set LOCOMOTIVE_PROGRAM to the program to test (see harness.py)")
PROGRAM = os.path.abspath(os.environ["LOCOMOTIVE_PROGRAM"])
WINE = os.environ.get("LOCOMOTIVE_WINE") or None
if WINE and "WINEPREFIX" not in os.environ:
    raise RuntimeError("LOCOMOTIVE_WINE needs WINEPREFIX set")
SHORT_PAUSE_PROGRAM = os.path.abspath(os.environ.get("LOCOMOTIVE_SHORT_PAUSE_PROGRAM") or PROGRAM)
# The command that runs the program: PROGRAM, after its emulator if it has one. The checks of the
# pace and of interrupts and stops during the pause run it; those that only wait for frames run
# SHORT_PAUSE_RUN, the same program with a hundredth of the pause.
_EMULATOR = shlex.split(os.environ.get("LOCOMOTIVE_EMULATOR", ""))
RUN = [*_EMULATOR, PROGRAM]
SHORT_PAUSE_RUN = [*_EMULATOR, SHORT_PAUSE_PROGRAM]

# Every program starts as an interactive shell starts it: SIGINT, SIGQUIT, SIGTSTP and SIGPIPE
# (and SIGXFSZ, which Python ignores too) at their defaults and no signal blocked, however the
# tests were started. A script's background job, for one, has SIGINT and SIGQUIT ignored, and a
# program rightly keeps them so. spawn_on_terminal asks posix_spawn for that; subprocess's
# children inherit this process's dispositions and mask, made so here (Python's own SIGINT
# handler is the default after exec, and subprocess restores SIGPIPE and SIGXFSZ unless a test
# says otherwise with restore_signals=False).
DEFAULT_SIGNALS = (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP, signal.SIGPIPE, signal.SIGXFSZ)
signal.signal(signal.SIGINT, signal.default_int_handler)
signal.signal(signal.SIGQUIT, signal.SIG_DFL)
signal.signal(signal.SIGTSTP, signal.SIG_DFL)
signal.pthread_sigmask(signal.SIG_SETMASK, [])

# The trials of a test share this process's interpreter lock, which a thread rendering frames
# holds for 5 ms at a time by default. A pseudo-terminal gives at most 4 KiB a read, and a
# reader must sometimes read a full buffer's worth in a hurry (a program's restore waits 250 ms
# for room), so threads take turns more often.
sys.setswitchinterval(0.0005)

PICTURE = [
    line[1:-1]
    for line in (Path(__file__).parent / "fixtures" / "picture.txt")
    .read_text(encoding="utf-8")
    .splitlines()
]
FRAMES_PER_PASS = 243
BANNER = "\n R.V.  *-  TYPE CONTROL C TO END\n"
READ_TIMEOUT = 60.0  # seconds; generous for a first start of Wine


def offsets(count):
    """Scroll offsets of the first `count` frames: 243 down to 1, pass after pass."""
    return [FRAMES_PER_PASS - i % FRAMES_PER_PASS for i in range(count)]


def frame_text(offset):
    """One frame at `offset` as text: its eleven texts, each followed by a line end."""
    window = [row[offset : offset + 79].ljust(79) for row in PICTURE]
    texts = [BANNER, "_" * 79 + " ", *window, "\u2500" * 79]
    return "".join(text + "\n" for text in texts)


def expected_frame(offset, codec="cp437", line_end="\n"):
    """The bytes of one frame at `offset`, up to and excluding the clear."""
    return frame_text(offset).replace("\n", line_end).encode(codec)


def dumb_terminal_frames(count):
    """What a dumb terminal is sent for the first `count` frames: each as it is, in look-alikes,
    its line ends as the terminal driver turns them into CR LF, one after another."""
    return b"".join(
        expected_frame(offset, line_end="\r\n")
        .decode("cp437")
        .translate(str.maketrans(LOOKALIKES))
        .encode("ascii")
        for offset in offsets(count)
    )


def describe_difference(got, want, codec):
    got_lines = got.decode(codec, "replace").split("\n")
    want_lines = want.decode(codec, "replace").split("\n")
    for number, (g, w) in enumerate(zip(got_lines, want_lines), 1):
        if g != w:
            return f"line {number}:\n got  {g!r}\n want {w!r}"
    return f"lengths differ: got {len(got)} bytes, want {len(want)}"


class Reader:
    """Reads by count, with a deadline for every read: a file descriptor here, another source
    of bytes in a subclass that gives its own `more`."""

    def __init__(self, fd):
        self.fd = fd
        self.pending = b""

    def more(self):
        """The bytes that have come, once at least one has."""
        ready, _, _ = select.select([self.fd], [], [], READ_TIMEOUT)
        if not ready:
            raise AssertionError(f"no output for {READ_TIMEOUT} s")
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # a terminal whose program has gone
            chunk = b""
        if not chunk:
            raise AssertionError("output ended")
        return chunk

    def _fill(self, count):
        while len(self.pending) < count:
            self.pending += self.more()

    def read(self, count):
        self._fill(count)
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def peek(self, count):
        self._fill(count)
        return self.pending[:count]

    def read_available(self):
        """All that has come, once at least one byte has."""
        self._fill(1)
        data, self.pending = self.pending, b""
        return data


def clean_environment(**settings):
    env = {key: os.environ[key] for key in ("PATH", "HOME") if key in os.environ}
    if WINE:
        env.update(WINEDEBUG="-all", WINEPREFIX=os.environ["WINEPREFIX"])
    env.update(settings)
    return env


# An escape sequence begun and not yet ended: ESC and intermediate bytes, or a control
# sequence's introducer, parameters and intermediates, with no final byte yet.
UNENDED_SEQUENCE = "\x1b(?:\\[[\x30-\x3f]*[\x20-\x2f]*|[\x20-\x2f]*)"
_CANCELLED = re.compile(UNENDED_SEQUENCE + "(?=\x1b)")
# A control character (but CAN, SUB and ESC) within a sequence, which the terminal carries out
# there and then, the sequence going on after it: the SI of a restore that cut a frame's
# ESC [ 5 C, for one.
_CONTROLS_WITHIN = re.compile("(" + UNENDED_SEQUENCE + ")([\x00-\x17\x19\x1c-\x1f]+)")
_UNENDED_AT_END = re.compile(UNENDED_SEQUENCE + "\\Z")


class Emulator:
    """A VT100-family terminal emulator, pyte's `screen` (80x24 unless given), fed the bytes a
    program writes as they come: UTF-8, or without `utf8` the single-byte `charset`.

    An ESC within an escape sequence cancels it and begins a new one, and any other control
    character there is carried out at once, as in the parser of DEC's terminals and of xterm.
    pyte would end the sequence there and show what follows as text; a terminal sees that case
    whenever its driver discards output cut anywhere, as on the Ctrl+C that interrupts a
    frame's write, and a restore follows."""

    def __init__(self, utf8, screen=None, charset="latin-1"):
        self.screen = screen or pyte.Screen(80, 24)
        self.stream = pyte.Stream(self.screen)
        self.stream.use_utf8 = False  # honours character set designation and SO/SI
        self.decoder = codecs.getincrementaldecoder("utf-8" if utf8 else charset)("replace")
        self.unended = ""  # a sequence at the end of what came, held until it ends or not

    def feed(self, data, final=False):
        """`final`: the output has ended, and a character cut short shows as such."""
        text = self.unended + self.decoder.decode(data, final)
        carried_out = None
        while carried_out != text:  # the sequence may go on to another control
            carried_out, text = text, _CONTROLS_WITHIN.sub(r"\2\1", text)
        text = _CANCELLED.sub("", text)
        self.unended = ""
        if not final:
            unended = _UNENDED_AT_END.search(text)
            if unended:
                text, self.unended = text[:unended.start()], unended.group()
        self.stream.feed(text)


class PipeRun:
    """`command` (the program by default) with standard output a pipe; killed, and its standard
    error checked, at exit."""

    def __init__(self, test, args=(), command=None, **env):
        self.test = test
        command = [*([WINE] if WINE else []), *(command or RUN), *args]
        self.process = subprocess.Popen(
            command,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=clean_environment(**env),
        )
        self.output = Reader(self.process.stdout.fileno())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait(timeout=READ_TIMEOUT)
        errors = self.process.stderr.read()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()
        if exc[0] is None:
            self.test.assertEqual(errors, b"", "the program wrote to standard error")

    def expect_frames(self, count, codec="cp437"):
        """Checks the first `count` frames byte for byte, each followed by its clear."""
        line_end = "\r\n" if WINE else "\n"
        for number, offset in enumerate(offsets(count), 1):
            want = expected_frame(offset, codec, line_end)
            got = self.output.read(len(want))
            if got != want:
                self.test.fail(
                    f"frame {number} (offset {offset}): "
                    + describe_difference(got, want, codec)
                )
            # A redirected clear is a form feed; Wine's "cls" writes nothing to a pipe: there
            # the next frame follows, which starts with a line end.
            clear = self.output.peek(1)
            if WINE and clear != b"\f":
                self.test.assertEqual(clear, line_end[:1].encode(),
                                      f"neither a clear nor the next frame after frame {number}")
            else:
                self.test.assertEqual(self.output.read(1), b"\f", f"clear after frame {number}")



def side_by_side(test, cases, trial):
    """Runs `trial(**case)` for every case in `cases` (dicts), each in a thread of its own, as
    many at a time as there are processors to run their programs, then reports each as a
    subtest of `test` with what it raised; returns what they returned, None for a failed one.
    Each trial must have a terminal or process of its own. More at a time would not be faster:
    each program keeps a processor busy, and one whose reader falls behind runs on into the
    terminal's buffer, frames no one reads."""
    workers = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    with ThreadPoolExecutor(max_workers=max(min(len(cases), workers or 1), 1)) as pool:
        futures = [pool.submit(trial, **case) for case in cases]
    results = []
    for case, future in zip(cases, futures):
        result = None  # for a trial that failed
        with test.subTest(**case):
            result = future.result()
        results.append(result)
    return results


def traced(trace, command, *options):
    """`command` under strace, with every write it makes, timed, in the file `trace`."""
    return [shutil.which("strace"), "-ttt", "-e", "trace=write", "-e", "signal=none",
            "-o", str(trace), *options, *command]


def spawn_on_terminal(command, env, rows=24, columns=80, onlcr=True, report_fd=None):
    """Starts `command` in a session of its own on a new pseudo-terminal of `rows` and
    `columns`, as its controlling terminal; returns its process id and the terminal's master.
    Without `onlcr` the terminal's driver adds no carriage return to a line feed. `report_fd`,
    if given, is the command's descriptor 3. posix_spawn, not fork: tests start programs from
    several threads at once."""
    master, slave = pty.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    if not onlcr:
        settings = termios.tcgetattr(slave)
        settings[1] &= ~termios.ONLCR
        termios.tcsetattr(slave, termios.TCSANOW, settings)
    name = os.ttyname(slave)
    # Opened after setsid, the terminal becomes the new session's controlling terminal.
    actions = [(os.POSIX_SPAWN_OPEN, fd, name, os.O_RDWR, 0) for fd in (0, 1, 2)]
    if report_fd is not None:
        actions.append((os.POSIX_SPAWN_DUP2, report_fd, 3))
    try:
        pid = os.posix_spawn(command[0], command, env, file_actions=actions, setsid=True,
                             setsigdef=DEFAULT_SIGNALS, setsigmask=())
    except BaseException:
        os.close(master)
        raise
    finally:
        os.close(slave)  # the settings stay with the terminal while its master is open
    return pid, master


REST = (13, 0)  # where the cursor rests after a frame: under the rail line
WAIT = 10.0  # seconds; a deadline for what takes milliseconds, generous for a loaded machine


def at_rest(screen):
    """Whether the cursor of `screen` is where it rests between frames."""
    return (screen.cursor.y, screen.cursor.x) == REST


class PseudoTerminal:
    """`command` in a session of its own on a pseudo-terminal of its own, as its controlling
    terminal (see spawn_on_terminal), and the one way its output is read: `read`. All it writes
    is kept in `received` and, where an `emulator` is given, rendered by it as it comes. Killed
    at exit if it has not ended."""

    def __init__(self, command, env, rows=24, columns=80, onlcr=True, report_fd=None,
                 emulator=None):
        self.pid, self.master = spawn_on_terminal(command, env, rows, columns, onlcr, report_fd)
        self.group = self.pid  # a session of its own: its leader's group
        self.emulator = emulator
        self.screen = emulator.screen if emulator else None
        self.received = b""
        self.ended = False  # no process has the terminal open any more, and all it got is read

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.pid is not None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
            self.pid = None
        # And whatever the command left in its process group: a restore's writer that still
        # waits for the line, say.
        try:
            os.killpg(self.group, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        os.close(self.master)

    def read(self, timeout):
        """What comes within `timeout` seconds, one read's worth; b"" if nothing does."""
        if self.ended or not select.select([self.master], [], [], timeout)[0]:
            return b""
        try:
            chunk = os.read(self.master, 65536)
        except OSError:  # EIO: the terminal's programs have all gone
            chunk = b""
        self.ended = not chunk
        self.received += chunk
        if self.emulator is not None:
            self.emulator.feed(chunk)
        return chunk

    def read_available(self, seconds=READ_TIMEOUT):
        """What has come, once at least a byte has; fails if none comes within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            chunk = self.read(max(0.0, deadline - time.monotonic()))
            if chunk:
                return chunk
            if self.ended:
                raise AssertionError("output ended")
            if time.monotonic() >= deadline:
                raise AssertionError(f"no output for {seconds} s")

    def drain(self, timeout=0.0):
        """Reads what comes until nothing more does within `timeout` seconds."""
        while self.read(timeout):
            timeout = 0.0

    def read_for(self, seconds):
        """Reads what comes for `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not self.read(max(0.0, deadline - time.monotonic())) and self.ended:
                time.sleep(max(0.0, deadline - time.monotonic()))

    def wait_for(self, predicate, seconds=WAIT):
        """Reads what comes until `predicate()` holds; false if it does not within `seconds`."""
        deadline = time.monotonic() + seconds
        while not predicate():
            if time.monotonic() > deadline:
                return False
            if not self.read(0.05) and self.ended:
                time.sleep(0.05)
        return True

    def wait_for_end(self, output_too=True):
        """The wait status once the program has ended, reading its output meanwhile; with
        `output_too`, once all it wrote has been read too: the terminal passes on what it holds
        a moment after the end, later on a loaded machine, and its output ends once nothing
        holds the terminal any more (within WAIT seconds: else what came is all there is)."""
        deadline = time.monotonic() + READ_TIMEOUT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = None
                self.drain()
                output_deadline = time.monotonic() + WAIT
                while output_too and not self.ended and time.monotonic() < output_deadline:
                    self.read(0.05)
                return status
            self.drain(0.01)
        raise AssertionError("the program did not end")

    def wait_until_writes_block(self, pid=None):
        """Waits, not reading, until the program (`pid`, else the one started) sleeps in a
        write because the terminal's buffer is full (see wait_until_writes_block)."""
        wait_until_writes_block(pid or self.pid)


def wait_until_writes_block(pid):
    """Waits until the process `pid` sleeps, in a write or a wait for room, because no one
    reads what it writes: on Linux, until its state says it sleeps; elsewhere for a second."""
    stat = Path(f"/proc/{pid}/stat")
    if not stat.exists():
        time.sleep(1.0)
        return
    deadline = time.monotonic() + READ_TIMEOUT
    asleep = 0
    while asleep < 2:  # twice in a row: not a moment's wait for the processor
        if time.monotonic() > deadline:
            raise AssertionError("the program's writes never blocked")
        time.sleep(0.02)
        asleep = asleep + 1 if stat.read_text().rsplit(") ", 1)[1][0] == "S" else 0


class _Output(Reader):
    """A terminal's output read as Reader reads a pipe, but through the terminal's own read,
    which keeps all that comes in `received`."""

    def __init__(self, terminal):
        super().__init__(terminal.master)
        self.terminal = terminal

    def more(self):
        return self.terminal.read_available()


class TerminalRun(PseudoTerminal):
    """`command` (the program by default) on a pseudo-terminal of its own (80x24 unless told),
    as its controlling terminal, its frames read as bytes (read_frames)."""

    def __init__(self, command=None, rows=24, columns=80, **env):
        super().__init__(command or RUN, clean_environment(**env), rows, columns)
        self.output = _Output(self)  # its bytes as a pipe's, for those who read them so
        self.screen = None  # what read_frames renders, from the first byte on

    def read_frames(self, count):
        """What the program wrote up to the end of frame `count` of its first pass. Where the
        frames up to it are drawn whole, that is its last line end; where frames after the
        first are drawn as what changed, the end of the piece of output that completed frame
        `count`: the screen shows its shape (which cells are not blank) with the cursor at its
        rest. The output is rendered in pieces, each up to an escape sequence or after a line
        end, as a read may bring many frames where the reader has fallen behind. Fails once
        more frames have come to rest than `count` without showing it."""
        if count > FRAMES_PER_PASS:
            raise ValueError("frames of the first pass only")
        want = frame_shape(offsets(count)[-1])
        if self.screen is None:
            self.frame_emulator = Emulator(utf8=True)
            self.screen = self.frame_emulator.screen
            self.rendered_up_to = 0
            self.rests = 0  # how often the cursor came to rest: once a frame that changed
            # something, and once more as the start scrolls the screen past the rest's line
        while True:
            cut = self.whole_frame_end(count)
            if cut is not None:
                return self.received[:cut]
            while self.rendered_up_to < len(self.received):
                start = self.rendered_up_to
                data = self.received
                ends = [data.find(b"\033", start + 1), data.find(b"\n", start) + 1]
                end = min([e for e in ends if e > start] or [len(data)])
                was_at_rest = at_rest(self.screen)
                self.frame_emulator.feed(self.received[start:end])
                self.rendered_up_to = end
                if was_at_rest or not at_rest(self.screen):
                    continue
                self.rests += 1
                shape = screen_shape(self.screen)
                if count > 1 and shape == want:
                    return self.received[:end]
                if count > 1 and self.rests > count + 1:
                    raise AssertionError(f"frame {count} never shown: "
                                         + describe_screen_difference(shape, want))
            self.read_available()

    def at_rest(self):
        return at_rest(self.screen)

    def whole_frame_end(self, count):
        """Where frame `count` ends if it and those before it were written whole, else None."""
        cut = -1
        for _ in range(count):
            cut = self.received.find(BANNER_TEXT, cut + 1)
            if cut < 0:
                return None
        return line_ends_end(self.received, cut)


BANNER_TEXT = BANNER.strip().encode()
# A whole frame's line end: a line feed, or where the frame is drawn in place, a step down
# (cud) after its carriage return, which stops at the bottom row where a line feed scrolls.
FRAME_LINE_END = re.compile(rb"\n|\033\[1?B")


def line_ends_end(data, banner_at):
    """Where the line end of the rail line ends in a whole frame whose banner text is at
    `banner_at`, or None before it came: the banner's own, then the ruler's to the rail
    line's, twelve in all."""
    cut = banner_at
    for _ in range(12):
        found = FRAME_LINE_END.search(data, cut)
        if found is None:
            return None
        cut = found.end()
    return cut
GLYPHS = "─│┌┐└┘═▒█"
BLOCK = "█"
LOOKALIKES = dict(zip(GLYPHS, "-|++++=:#"))


def rendered(data, utf8, charset="latin-1"):
    """The screen of a VT100-family terminal emulator, 80x24, after it is sent `data`: bytes
    in UTF-8 or, without `utf8`, in the single-byte `charset`."""
    emulator = Emulator(utf8, charset=charset)
    emulator.feed(data, final=True)  # a cut character too
    return emulator.screen


def expected_screen(offset, lookalike_glyphs="", block_reversed=False):
    """The 24 lines of the screen showing the frame at `offset` from the top-left corner, with
    the glyphs in `lookalike_glyphs` drawn as their ASCII look-alikes and, with
    `block_reversed`, the full block as a blank (in reverse video: see reversed_cells)."""
    shown = {glyph: LOOKALIKES[glyph] for glyph in lookalike_glyphs}
    if block_reversed:
        shown[BLOCK] = " "
    lines = frame_text(offset).translate(str.maketrans(shown)).split("\n")[:-1]
    return [line.ljust(80) for line in lines + [""] * (24 - len(lines))]


def in_normal_character_set(screen):
    """Whether `screen` draws letters as letters: G0 shifted in (not after SO) and G0 the
    normal set (not the line-drawing one that ESC ( 0 designates)."""
    return screen.charset == 0 and screen.g0_charset == pyte.charsets.LAT1_MAP


def restored(screen):
    """Whether `screen` is back to what a shell expects after the program: the cursor shown,
    the automatic margins on (the animation turns them off), normal characters and video."""
    return (pyte.modes.DECTCEM in screen.mode and pyte.modes.DECAWM in screen.mode
            and in_normal_character_set(screen) and not screen.cursor.attrs.reverse)


def reversed_cells(screen):
    """Where `screen` shows reverse video, as (line, column) pairs."""
    return {(y, x) for y, line in screen.buffer.items() for x, cell in line.items() if cell.reverse}


def block_cells(offset):
    """Where the frame at `offset` has a full block, as (line, column) pairs."""
    lines = frame_text(offset).split("\n")
    return {(y, x) for y, line in enumerate(lines) for x, c in enumerate(line) if c == BLOCK}


def frame_shape(offset):
    """Which cells of an 80x24 screen the frame at `offset` fills, as '#' and ' '."""
    lines = frame_text(offset).split("\n")[:-1]
    return ["".join(" " if c == " " else "#" for c in line).ljust(80)
            for line in lines + [""] * (24 - len(lines))]


def screen_lines(screen):
    """The lines `screen` shows, as pyte's `display` gives them where every character takes
    one column, as every one of the frames' does, but from the cells written only: a replay asks
    for them after every write."""
    lines = []
    for y in range(screen.lines):
        cells = [" "] * screen.columns
        for x, cell in screen.buffer[y].items():
            if x < screen.columns:
                cells[x] = cell.data
        lines.append("".join(cells))
    return lines


def screen_shape(screen):
    """Which cells of `screen` are not blank: a character, or reverse video."""
    lines = []
    for y in range(screen.lines):
        cells = [" "] * screen.columns
        for x, cell in screen.buffer[y].items():
            if x < screen.columns and (cell.data != " " or cell.reverse):
                cells[x] = "#"
        lines.append("".join(cells))
    return lines


def describe_screen_difference(got, want):
    for number, (g, w) in enumerate(zip(got, want), 1):
        if g != w:
            return f"screen line {number}:\n got  {g!r}\n want {w!r}"
    return "screens differ"


# Terminals and the glyphs that they have no alternate character for. Outside UTF-8 every one
# of them draws the full block as a blank in reverse video.
TERMINALS = [
    ("xterm-256color", "═"),
    ("tmux-256color", "═"),
    ("screen", "═"),
    ("vt100", "═"),
    ("vt220", "═"),
    ("linux", "═"),
    ("no-such-terminal", GLYPHS.replace(BLOCK, "")),  # unknown: ANSI, look-alikes only
]
# A frame with both cab windows, whose full blocks no early frame shows.
BLOCK_OFFSET = 114


# The program rendered as it writes, on terminals that shrink as xterm does or keep a history.


def appearance(term, locale):
    """How the frames look on `term` in `locale`: (look-alike glyphs, full block reversed)."""
    utf8 = "UTF-8" in locale
    return ("" if utf8 else dict(TERMINALS)[term], not utf8)


def frame_screens(term, locale, rows=24, columns=80):
    """Every frame as a window of `rows` x `columns` shows it: its top-left part, where in a
    window narrower than a frame nothing reaches the last column (terminals differ on where a
    character there leaves the cursor); the screen's lines as a tuple, and the frame's offset
    (the first frame's of those that look alike)."""
    lookalikes, block_reversed = appearance(term, locale)
    shown = columns - 1 if columns < 80 else columns
    screens = {}
    for offset in range(FRAMES_PER_PASS, 0, -1):
        lines = [line[:shown].ljust(columns)
                 for line in expected_screen(offset, lookalikes, block_reversed)]
        lines = (lines + [" " * columns] * rows)[:rows]
        screens.setdefault(tuple(lines), offset)
    return screens


def whole_frame_shown(screen, screens):
    """The offset of the whole frame that `screen` shows with the cursor at rest, or None."""
    return screens.get(tuple(screen_lines(screen))) if at_rest(screen) else None


def describe(screen):
    return f"cursor at {screen.cursor.y},{screen.cursor.x}; screen:\n" + "\n".join(screen.display)


class ShrinkingScreen(pyte.Screen):
    """A screen that, as xterm does, keeps the cursor's line when it gets lower: the lines above
    it that no longer fit go off the top, those below it are dropped, and a narrower screen drops
    the columns on the right; what a larger screen gains is blank. (pyte's own resize keeps what
    it should drop where its lines were never written to.)"""

    def resize(self, lines=None, columns=None):
        lines, columns = lines or self.lines, columns or self.columns
        gone = max(0, self.cursor.y - (lines - 1))
        kept = {y - gone: self.buffer[y] for y in range(gone, min(self.lines, gone + lines))}
        self.buffer.clear()
        self.buffer.update(kept)
        for line in self.buffer.values():
            for x in range(columns, self.columns):
                line.pop(x, None)
        self.cursor.y -= gone
        self.lines, self.columns = lines, columns
        self.set_margins()
        self.ensure_hbounds()
        self.dirty.update(range(lines))


class Terminal(PseudoTerminal):
    """`command` (the program by default) on a pseudo-terminal of its own, which has `rows` and
    `columns` and, without `onlcr`, a driver that adds no carriage return before the command
    starts; rendered as it writes by a terminal emulator of that size (with a history of
    `history` lines, if given). `report_fd`, if given, is the command's descriptor 3."""

    def __init__(self, term, locale, rows=24, columns=80, onlcr=True, history=None,
                 command=None, report_fd=None):
        env = clean_environment(LC_ALL=locale, **({"TERM": term} if term else {}))
        emulator = Emulator("UTF-8" in locale,
                            pyte.HistoryScreen(columns, rows, history=history) if history
                            else ShrinkingScreen(columns, rows))
        super().__init__(command or RUN, env, rows, columns, onlcr, report_fd, emulator)

    def feed(self, data):
        self.received += data
        self.emulator.feed(data)

    def resize(self, rows, columns):
        """The window resized: the emulator's screen first, then the driver's size, which sends
        SIGWINCH to the foreground process group."""
        self.screen.resize(rows, columns)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def shown(self):
        return tuple(screen_lines(self.screen))

    def whole_frame_shown(self, screens):
        return whole_frame_shown(self.screen, screens)

    def wait_for_frame(self, screens, accept, seconds=WAIT):
        """Reads until the screen shows, the cursor at rest, a whole frame whose offset
        `accept` takes; false if none does within `seconds`. What comes is rendered in pieces,
        each up to an ESC or after a line end, and looked at each time the cursor comes to
        rest: where the reader has fallen behind, a read may end anywhere in a frame, and the
        screen at its end then shows none."""
        offset = self.whole_frame_shown(screens)
        if offset is not None and accept(offset):
            return True
        emulator, self.emulator = self.emulator, None  # fed here, piece by piece
        deadline = time.monotonic() + seconds
        found = False
        try:
            while not found and time.monotonic() < deadline:
                chunk = self.read(0.05)
                if not chunk and self.ended:
                    return False
                start = 0
                while start < len(chunk):
                    ends = [chunk.find(b"\033", start + 1), chunk.find(b"\n", start) + 1]
                    end = min([e for e in ends if e > start] or [len(chunk)])
                    was_at_rest = at_rest(emulator.screen)
                    emulator.feed(chunk[start:end])
                    start = end
                    if not found and not was_at_rest and at_rest(emulator.screen):
                        offset = whole_frame_shown(emulator.screen, screens)
                        found = offset is not None and accept(offset)
        finally:
            self.emulator = emulator
        return found

    def first_frame_end(self):
        """Where the first frame's bytes end (its last line end), or None before they all came."""
        cut = self.received.find(BANNER_TEXT)
        return None if cut < 0 else line_ends_end(self.received, cut)

    def describe(self):
        return describe(self.screen)


# A shell with job control, as the session leader on the terminal: it starts the program in a
# process group of its own, in the foreground (given the terminal) or in the background, and
# waits for it with WUNTRACED. Stop signals act only on such a job: the process group of a
# process whose parent is in another session (a program spawned on the terminal alone) is
# orphaned, and the system discards them. Its first argument is a socket: it reports there, one
# line each, the program's pid, "stopped SIGNAL", "continued" and at the end "status N" (128 +
# the signal for a program that a signal ended), and takes from it "fg" and "bg", as a shell's
# commands. Its second is "fg", "bg", or "bg-tostop" for stty tostop before the job starts. A
# hangup of the terminal reaches it, the session leader, alone: it passes SIGHUP (and SIGCONT)
# on to the job after the delay that is its third argument, as bash does at once. The
# program's standard error goes to the file named by the fourth argument, or "-" for the
# terminal.
JOB_SHELL = r"""
import os, select, signal, sys, time
report = int(sys.argv[1])
foreground, hangup_delay, errors = sys.argv[2] == "fg", float(sys.argv[3]), sys.argv[4]
command = sys.argv[5:]
os.set_inheritable(report, False)  # the shell's, not the program's
if sys.argv[2] == "bg-tostop":
    import termios
    settings = termios.tcgetattr(0)
    settings[3] |= termios.TOSTOP
    termios.tcsetattr(0, termios.TCSANOW, settings)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # to hand the terminal over from either side
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    if foreground:
        os.tcsetpgrp(0, os.getpid())
    if errors != "-":
        os.dup2(os.open(errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 2)
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(command[0], command)
try:
    os.setpgid(child, child)
except OSError:  # the child has already run the program
    pass
if foreground:
    os.tcsetpgrp(0, child)

def hang_up(number, frame):
    time.sleep(hangup_delay)
    for passed in (signal.SIGHUP, signal.SIGCONT):
        try:
            os.killpg(child, passed)
        except ProcessLookupError:
            pass

signal.signal(signal.SIGHUP, hang_up)
os.write(report, b"pid %d\n" % child)
while True:
    try:
        pid, status = os.waitpid(child, os.WUNTRACED | os.WCONTINUED | os.WNOHANG)
    except ChildProcessError:
        break
    if pid == 0:
        if select.select([report], [], [], 0.005)[0]:
            order = os.read(report, 16).strip()
            if order == b"fg":
                os.tcsetpgrp(0, child)
            if order in (b"fg", b"bg"):
                os.killpg(child, signal.SIGCONT)
        continue
    if os.WIFSTOPPED(status):
        os.write(report, b"stopped %d\n" % os.WSTOPSIG(status))
    elif os.WIFCONTINUED(status):
        os.write(report, b"continued\n")
    else:
        code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
        os.write(report, b"status %d\n" % code)
        break
"""


class Job(Terminal):
    """The program (`run`, at its own pace unless told) as a job of JOB_SHELL on a terminal of
    its own, `term` in `locale` and 80x24 unless told, rendered as it writes; in the foreground
    unless `background` (True, or "tostop" for a driver set to stop a background job's output
    before it starts). `program` is its pid, `reported` all the shell has reported so far."""

    def __init__(self, term="xterm-256color", locale="C", rows=24, columns=80,
                 background=False, hangup_delay=0.0, errors="-", run=RUN):
        self.orders, theirs = socket.socketpair()
        mode = {False: "fg", True: "bg", "tostop": "bg-tostop"}[background]
        try:
            super().__init__(term, locale, rows, columns,
                             command=[sys.executable, "-c", JOB_SHELL, "3", mode,
                                      str(hangup_delay), errors, *run],
                             report_fd=theirs.fileno())
        except BaseException:
            self.orders.close()
            raise
        finally:
            theirs.close()
        self.locale = locale
        self.reported = []
        self.pending = b""  # what the shell has sent past its last whole line
        self.program = None
        started = self.next_report(WAIT)
        if started is None or not started.startswith("pid "):
            self.__exit__(None, None, None)
            raise AssertionError(f"the shell reported no pid but {started!r}")
        self.program = int(started.split()[1])
        self.screens = frame_screens(term, locale, rows, columns)
        self.terminal_name = os.readlink(f"/proc/{self.program}/fd/1")

    def __exit__(self, *exc):
        if self.program is not None:
            try:
                os.killpg(self.program, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.orders.close()
        super().__exit__(*exc)

    def next_report(self, seconds):
        """The shell's next line, or None if it writes none within `seconds`."""
        deadline = time.monotonic() + seconds
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if not select.select([self.orders], [], [], max(0.0, left))[0]:
                return None
            chunk = self.orders.recv(256)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        self.reported.append(line.decode())
        return self.reported[-1]

    def wait_for_report(self, prefix, reading=True):
        """What the shell reports, up to a line that starts with `prefix`, rendering the
        terminal meanwhile unless not `reading`; None if none comes within WAIT seconds."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            line = self.next_report(0.0 if reading else 0.02)
            if line is not None and line.startswith(prefix):
                return line
            if line is None and reading:
                self.read(0.02)
        return None

    def order(self, command):
        """Has the shell run `command`: "fg" or "bg"."""
        self.orders.sendall(command.encode() + b"\n")

    def state(self):
        """The program's state as the system has it: R running, T stopped, and so on."""
        try:
            with open(f"/proc/{self.program}/stat") as stat:
                return stat.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return "gone"

    def stopped(self):
        """True once the program is stopped and the shell's last report says so."""
        def settled():
            while self.next_report(0.0) is not None:
                pass
            return self.state() == "T" and self.reported[-1].startswith("stopped")

        return self.wait_for(settled)

    def frames_go_on(self):
        """True once the screen has shown two different whole frames from now on (looked at
        piece by piece: a reader that has fallen behind may end no read at a frame's end)."""
        seen = set()

        def the_second(offset):
            seen.add(offset)
            return len(seen) >= 2

        return self.wait_for_frame(self.screens, the_second)

    def describe(self):
        while self.next_report(0.0) is not None:
            pass
        return (f"program state {self.state()}, the shell reported {self.reported}; "
                + super().describe())
