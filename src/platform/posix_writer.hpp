// posix_writer.hpp - padded text onto standard output in as few writes as it takes, with or
// without a deadline: the one writer of the frames and of the restores.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <ctime>

#include "frame_encoding.hpp"

namespace locomotive {

// How long a restore may wait for the line, from now: as long as the line goes on taking its
// bytes, up to `stall` milliseconds without taking any, and `longest` in all.
class Deadline {
public:
    Deadline(long stall_milliseconds, long longest_milliseconds);
    // Bytes went: the stall is counted from now.
    void progressed();
    // Whole milliseconds left, rounded up; 0 once the deadline has passed.
    [[nodiscard]] int milliseconds_left() const;

private:
    long stall_;
    timespec stall_end_{};
    timespec end_{};
};

// Told of every write that placed bytes, as a regular file needs to know where they went.
class WriteWatcher {
public:
    virtual void placed(std::size_t count) = 0;
    virtual ~WriteWatcher() = default;

protected:
    WriteWatcher() = default;
    WriteWatcher(const WriteWatcher&) = default;
    WriteWatcher& operator=(const WriteWatcher&) = default;
    WriteWatcher(WriteWatcher&&) = default;
    WriteWatcher& operator=(WriteWatcher&&) = default;
};

struct WriteOutcome {
    std::size_t sent = 0;  // of the padded text, its pad characters counted
    int error = 0;         // of the write that failed for good; 0 where none did
};

// Writes `text` from its `from`th byte on, its pad characters in their places, a block of
// 32 KiB at a time: a frame with its padding goes out in one write wherever it fits.
// Without a deadline it goes on after a signal and waits while the output is full (also where
// another process made it non-blocking), and stops short once a signal has interrupted it and
// `stop_short`, if given, says so. With a `deadline`, every wait for room and every write is
// bounded by it: the write timer interrupts a write the line does not take in time. Never sets
// O_NONBLOCK: the open file is shared with the shell, which would find it so after the program
// has gone. Async-signal-safe.
WriteOutcome write_padded(const PaddedView& text, std::size_t from, Deadline* deadline,
                          bool (*stop_short)(), WriteWatcher* watcher = nullptr);

// SIGALRM from the kernel `milliseconds` from now, which interrupts a write; 0 disarms it. The
// handler tells it from one a process sends (see posix_signals.cpp). setitimer is a bare system
// call on Linux and macOS, though POSIX does not list it as async-signal-safe.
void arm_write_timer(int milliseconds);

}  // namespace locomotive
