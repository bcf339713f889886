// posix_console.cpp - the console on Linux and macOS: a terminal, or redirected standard output.
// SPDX-License-Identifier: MIT
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <string_view>

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include "console.hpp"
#include "frame_encoding.hpp"

// Last: term.h defines a macro for every terminfo capability name.
#include <term.h>

namespace locomotive {

namespace {

// ---- Writes ----------------------------------------------------------------------------------

// Writes all of `bytes` to standard output, in one write unless a signal cuts it short.
// Failures are ignored; a reader that goes away ends the program through SIGPIPE.
void write_all(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// ---- Locale ----------------------------------------------------------------------------------

// Whether the user's locale uses UTF-8. A locale that fails to load counts as C.
bool locale_is_utf8()
{
    (void)std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// ---- Terminal capabilities -------------------------------------------------------------------

// A control string as the terminal must receive it, padding carried out.
struct Control {
    std::array<char, longest_erase> bytes{};
    std::size_t size = 0;
};

std::string_view text_of(const Control& control)
{
    return {control.bytes.data(), control.size};
}

// Where tputs puts what it expands. Its output function takes no context, so this is the one
// place it can write to; it is used only while the console is set up, before any frame.
struct Expansion {
    Control control;
    bool overflowed = false;
};
Expansion expansion;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

int put_expanded_byte(int byte)
{
    if (expansion.control.size == expansion.control.bytes.size()) {
        expansion.overflowed = true;
        return byte;
    }
    expansion.control.bytes[expansion.control.size++] = static_cast<char>(byte);
    return byte;
}

// The terminfo string capability `name` for the terminal set up by setupterm, raw, or nullptr
// where the terminal lacks it.
const char* capability(std::string_view name)
{
    // Older curses declare tigetstr with a non-const parameter. For a string capability it
    // returns nullptr when absent, never the (char*)-1 it keeps for other kinds of capability.
    std::array<char, 8> name_buffer{};
    name.copy(name_buffer.data(), name_buffer.size() - 1);
    return tigetstr(name_buffer.data());
}

// The capability `name` through tputs, so that padding such as $<2> is carried out and never
// reaches the screen as text. Empty where absent or too long to send whole.
Control expanded(std::string_view name)
{
    const char* raw = capability(name);
    expansion = {};
    if (raw != nullptr)
        (void)tputs(raw, 1, put_expanded_byte);
    return expansion.overflowed ? Control{} : expansion.control;
}

Control literal(std::string_view text)
{
    Control control;
    control.size = text.copy(control.bytes.data(), control.bytes.size());
    return control;
}

// `first` then `second`, or nothing where the two do not fit together.
Control joined(const Control& first, const Control& second)
{
    if (first.size + second.size > longest_erase)
        return {};
    Control both = first;
    both.size += text_of(second).copy(both.bytes.data() + first.size, second.size);
    return both;
}

// ---- The terminal's controls, decided once -----------------------------------------------------

// Everything the console sends besides the frames' characters.
struct TerminalControls {
    Control enable_alternate;  // enacs, sent once at start-up
    Control enter_alternate;   // smacs
    Control leave_alternate;   // rmacs
    Control erase_line;        // el
    Control erase_below;       // ed
    Control first_clear;       // empties the screen once, after the first frame
    Control later_clear;       // brings the cursor home; the frame then overwrites the last
    std::string_view acsc;     // the terminal's alternate characters, never sent as such
};

// ANSI, for a terminal that terminfo does not know or $TERM unset.
TerminalControls ansi_controls()
{
    TerminalControls controls;
    controls.erase_line = literal("\033[K");
    controls.erase_below = literal("\033[J");
    controls.first_clear = literal("\033[H\033[2J");
    controls.later_clear = literal("\033[H");
    return controls;
}

// From the terminal's terminfo entry. A UTF-8 locale keeps the glyphs as UTF-8; any other uses
// the alternate character set where the terminal has one. Without `home` every clear empties
// the screen; without `clear` either, frames follow one another (dumb, hardcopy).
TerminalControls terminfo_controls(bool utf8)
{
    TerminalControls controls;
    controls.erase_line = expanded("el");
    controls.erase_below = expanded("ed");
    const Control home = expanded("home");
    Control whole_clear = expanded("clear");
    if (whole_clear.size == 0 && home.size > 0 && controls.erase_below.size > 0)
        whole_clear = joined(home, controls.erase_below);
    controls.first_clear = whole_clear;
    controls.later_clear = home.size > 0 ? home : whole_clear;
    if (!utf8) {
        controls.enter_alternate = expanded("smacs");
        controls.leave_alternate = expanded("rmacs");
        const char* acsc = capability("acsc");
        if (controls.enter_alternate.size > 0 && controls.leave_alternate.size > 0 &&
            acsc != nullptr) {
            controls.enable_alternate = expanded("enacs");
            controls.acsc = acsc;
        }
    }
    return controls;
}

// setupterm returns 0 (OK) on success; a status of 1 means a hardcopy terminal, 0 one that
// terminfo does not know (or $TERM unset).
TerminalControls controls_of_terminal(bool utf8)
{
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) == 0)
        return terminfo_controls(utf8);
    return status == 1 ? TerminalControls{} : ansi_controls();
}

// ---- Signals ---------------------------------------------------------------------------------

// What a signal handler writes to leave the alternate character set, and what it writes on
// resuming after a stop. Filled once before the handlers are installed, then only read.
struct SignalControls {
    Control leave_alternate;
    Control enable_alternate;
};
SignalControls signal_controls;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The interrupts a user or the system sends to end a program at the terminal, and the stop.
constexpr std::array<int, 5> restoring_signals{SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

void catch_signal(int signal_number);

// An interrupt or stop may come in the middle of a run of alternate characters: the terminal
// is put back to its normal character set first, then the signal's default action happens.
// Only write, sigaction and raise are used here: all three are async-signal-safe.
extern "C" void restore_character_set(int signal_number)
{
    const int saved_errno = errno;
    const std::string_view leave = text_of(signal_controls.leave_alternate);
    (void)write(STDOUT_FILENO, leave.data(), leave.size());
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    (void)sigemptyset(&default_action.sa_mask);
    (void)sigaction(signal_number, &default_action, nullptr);
    // Not blocked (SA_NODEFER): the process ends, or stops, right here.
    (void)raise(signal_number);
    // Only a stop comes back, once continued: ready the alternate set again, watch again.
    const std::string_view enable = text_of(signal_controls.enable_alternate);
    (void)write(STDOUT_FILENO, enable.data(), enable.size());
    catch_signal(signal_number);
    errno = saved_errno;
}

void catch_signal(int signal_number)
{
    struct sigaction action {};
    action.sa_handler = restore_character_set;
    action.sa_flags = SA_RESTART | SA_NODEFER;
    (void)sigemptyset(&action.sa_mask);
    (void)sigaction(signal_number, &action, nullptr);
}

// Only where the program switches character sets: otherwise the signals keep their defaults.
void restore_character_set_on_signals(const TerminalControls& controls)
{
    signal_controls = {controls.leave_alternate, controls.enable_alternate};
    for (const int signal_number : restoring_signals) {
        struct sigaction current {};
        // A signal the shell set to be ignored (a background job's SIGINT) stays ignored.
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        catch_signal(signal_number);
    }
}

// ---- The console -----------------------------------------------------------------------------

class PosixConsole final : public Console {
public:
    PosixConsole() : on_terminal_(isatty(STDOUT_FILENO) == 1)
    {
        const bool utf8 = locale_is_utf8();
        if (!on_terminal_) {
            // Into a file or a pipe: the locale's bytes, no escape codes, a form feed per frame.
            rendition_.encoding = utf8 ? Encoding::utf8 : Encoding::cp437;
            return;
        }
        controls_ = controls_of_terminal(utf8);
        rendition_.erase_line = text_of(controls_.erase_line);
        rendition_.erase_below = text_of(controls_.erase_below);
        if (utf8) {
            rendition_.encoding = Encoding::utf8;
            return;
        }
        rendition_.encoding = Encoding::terminal_glyphs;
        rendition_.terminal_glyphs = terminal_glyphs_from_acsc(controls_.acsc);
        rendition_.enter_alternate = text_of(controls_.enter_alternate);
        rendition_.leave_alternate = text_of(controls_.leave_alternate);
        if (controls_.acsc.empty())
            return;
        write_all(text_of(controls_.enable_alternate));
        restore_character_set_on_signals(controls_);
    }

    void write_frame(const FrameTexts& texts) override
    {
        frame_ = encode_frame(texts, rendition_, frame_buffer_);
        // On a terminal the frame is shown before the pause, in one write so that no terminal
        // ever draws half of it.
        if (on_terminal_)
            write_all(frame_);
    }

    void clear() override
    {
        if (!on_terminal_) {
            // The frame and its form feed in one write: a capture cut short holds whole frames.
            frame_buffer_[frame_.size()] = '\f';
            write_all({frame_buffer_.data(), frame_.size() + 1});
            return;
        }
        // Only the first clear empties the screen, which terminals such as tmux save into
        // their history. After it the cursor goes home and each frame overwrites the last,
        // erasing as it goes, so the history stays as the user left it.
        write_all(cleared_once_ ? text_of(controls_.later_clear) : text_of(controls_.first_clear));
        cleared_once_ = true;
    }

private:
    bool on_terminal_;
    bool cleared_once_ = false;
    TerminalControls controls_;
    Rendition rendition_;
    std::string_view frame_;
    FrameBuffer frame_buffer_{};
};

}  // namespace

Console& process_console()
{
    static PosixConsole console;
    return console;
}

}  // namespace locomotive
