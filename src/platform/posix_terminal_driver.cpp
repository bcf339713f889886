// posix_terminal_driver.cpp - the driver's settings and size asked, its echo turned off while the
// animation runs, and back.
// SPDX-License-Identifier: MIT
#include "posix_terminal_driver.hpp"

#include <csignal>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace locomotive {

namespace {

// ECHONL too: in canonical mode it echoes a typed Enter even without ECHO.
constexpr tcflag_t echo_flags = ECHO | ECHONL;

// The user's echo flags, kept for the handlers that give them back; -1 where the program has
// changed nothing. Set and read by the frame loop and read by handlers, hence sig_atomic_t.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t users_echo = -1;

}  // namespace

DriverState driver_state(int fd)
{
    DriverState state;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return state;
    state.line_feed_returns = (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
    return state;
}

WindowSize window_size(int fd)
{
    winsize size{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): ioctl is the driver's only interface
    if (ioctl(fd, TIOCGWINSZ, &size) != 0)
        return {};
    return {size.ws_row, size.ws_col};
}

void keep_typing_off_screen(int fd)
{
    // A job in the background leaves the driver to the shell and the user typing there.
    termios settings{};
    if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &settings) != 0)
        return;
    const tcflag_t echo = settings.c_lflag & echo_flags;
    if (echo == 0)
        return;
    settings.c_lflag &= ~echo_flags;
    // Kept before the change, so that a signal that comes in between gives it back.
    users_echo = static_cast<std::sig_atomic_t>(echo);
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        users_echo = -1;
}

// Only tcgetattr, tcflush and tcsetattr are used here: all are async-signal-safe.
void give_driver_back(int fd)
{
    const std::sig_atomic_t echo = users_echo;
    termios settings{};
    if (echo < 0 || tcgetattr(fd, &settings) != 0)
        return;
    if ((settings.c_lflag & NOFLSH) == 0)
        (void)tcflush(fd, TCIFLUSH);
    settings.c_lflag |= static_cast<tcflag_t>(echo);
    // Now, not once the output has drained: a stalled line may never drain.
    if (tcsetattr(fd, TCSANOW, &settings) == 0)
        users_echo = -1;
}

}  // namespace locomotive
