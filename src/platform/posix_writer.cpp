// posix_writer.cpp - blocks of text and pad characters written, waited for, or given up on.
// SPDX-License-Identifier: MIT
#include "posix_writer.hpp"

#include <array>
#include <cerrno>

#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace locomotive {

namespace {

constexpr long milliseconds_per_second = 1000;
constexpr long nanoseconds_per_millisecond = 1'000'000;
constexpr long nanoseconds_per_second = 1'000'000'000;
// A padded frame, or a restore on a fast line, in one write.
constexpr std::size_t block_size = std::size_t{32} * 1024;

timespec milliseconds_from_now(long milliseconds)
{
    timespec when{};
    (void)clock_gettime(CLOCK_MONOTONIC, &when);
    when.tv_sec += milliseconds / milliseconds_per_second;
    when.tv_nsec += (milliseconds % milliseconds_per_second) * nanoseconds_per_millisecond;
    if (when.tv_nsec >= nanoseconds_per_second) {
        when.tv_nsec -= nanoseconds_per_second;
        ++when.tv_sec;
    }
    return when;
}

bool before(const timespec& one, const timespec& other)
{
    return one.tv_sec < other.tv_sec || (one.tv_sec == other.tv_sec && one.tv_nsec < other.tv_nsec);
}

// Waits until standard output can take more, or a signal comes; false where it never will.
bool wait_for_room()
{
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    const int ready = poll(&output, 1, -1);
    return (ready < 0 && errno == EINTR) || (ready == 1 && (output.revents & POLLOUT) != 0);
}

}  // namespace

Deadline::Deadline(long stall_milliseconds, long longest_milliseconds)
    : stall_(stall_milliseconds), stall_end_(milliseconds_from_now(stall_milliseconds)),
      end_(milliseconds_from_now(longest_milliseconds))
{
}

void Deadline::progressed()
{
    stall_end_ = milliseconds_from_now(stall_);
}

int Deadline::milliseconds_left() const
{
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec& first = before(stall_end_, end_) ? stall_end_ : end_;
    if (!before(now, first))
        return 0;
    const long long left = (static_cast<long long>(first.tv_sec) - now.tv_sec) * 1000 +
                           (first.tv_nsec - now.tv_nsec + nanoseconds_per_millisecond - 1) /
                               nanoseconds_per_millisecond;
    return left < 1 ? 1 : static_cast<int>(left);
}

namespace {

using Block = std::array<char, block_size>;

// One write of what the line carries from its `sent`th byte on, as much as the block holds.
ssize_t write_block(const PaddedView& text, std::size_t sent, Block& block)
{
    const std::size_t count = line_bytes_into(text, sent, block.data(), block.size());
    return write(STDOUT_FILENO, block.data(), count);
}

bool for_another_try(int error)
{
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

WriteOutcome write_by(const PaddedView& text, std::size_t from, Deadline& deadline)
{
    Block block;  // NOLINT(cppcoreguidelines-pro-type-member-init): see write_on
    WriteOutcome outcome{from, 0};
    while (outcome.sent < text.size()) {
        const int left = deadline.milliseconds_left();
        if (left == 0)
            break;
        // Where the line has not room even for a byte by the deadline, no write is begun.
        pollfd output{STDOUT_FILENO, POLLOUT, 0};
        const int ready = poll(&output, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 1 || (output.revents & POLLOUT) == 0)
            break;
        arm_write_timer(left);
        const ssize_t written = write_block(text, outcome.sent, block);
        const int error = written < 0 ? errno : 0;
        arm_write_timer(0);
        if (written > 0) {
            outcome.sent += static_cast<std::size_t>(written);
            deadline.progressed();
        } else if (!for_another_try(error)) {
            outcome.error = written == 0 ? EIO : error;
            break;
        }
    }
    return outcome;
}

WriteOutcome write_on(const PaddedView& text, std::size_t from, bool (*stop_short)(),
                      WriteWatcher* watcher)
{
    // Only what line_bytes_into fills is written: left unset, as clearing it would cost every
    // frame as much again as the filling.
    Block block;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    const auto asked_to_stop = [stop_short] { return stop_short != nullptr && stop_short(); };
    WriteOutcome outcome{from, 0};
    while (outcome.sent < text.size()) {
        const ssize_t written = write_block(text, outcome.sent, block);
        const int error = written < 0 ? errno : 0;
        if (written > 0) {
            outcome.sent += static_cast<std::size_t>(written);
            if (watcher != nullptr)
                watcher->placed(static_cast<std::size_t>(written));
            // Short: a signal came in the middle of it.
            if (outcome.sent < text.size() && asked_to_stop())
                break;
            continue;
        }
        if (!for_another_try(error) || (error != EINTR && !wait_for_room())) {
            outcome.error = written == 0 ? EIO : error;
            break;
        }
        if (asked_to_stop())
            break;
    }
    return outcome;
}

}  // namespace

WriteOutcome write_padded(const PaddedView& text, std::size_t from, Deadline* deadline,
                          bool (*stop_short)(), WriteWatcher* watcher)
{
    const int saved_errno = errno;  // a handler's caller reads its own
    const WriteOutcome outcome = deadline != nullptr ? write_by(text, from, *deadline)
                                                     : write_on(text, from, stop_short, watcher);
    errno = saved_errno;
    return outcome;
}

void arm_write_timer(int milliseconds)
{
    itimerval timer{};
    timer.it_value.tv_sec = milliseconds / static_cast<int>(milliseconds_per_second);
    timer.it_value.tv_usec = static_cast<suseconds_t>(milliseconds % milliseconds_per_second) *
                             static_cast<suseconds_t>(milliseconds_per_second);
    (void)setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace locomotive
