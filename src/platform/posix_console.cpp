// posix_console.cpp - the console on Linux and macOS: a terminal, or redirected standard output.
// SPDX-License-Identifier: MIT
#include <clocale>
#include <cstdlib>

#include <langinfo.h>
#include <unistd.h>

#include "console.hpp"
#include "frame_encoding.hpp"
#include "platform/posix_output.hpp"
#include "platform/posix_signals.hpp"
#include "platform/posix_terminal_driver.hpp"
#include "platform/terminfo_entry.hpp"
#include "screen_update.hpp"
#include "terminal_controls.hpp"

namespace locomotive {

namespace {

// Whether the user's locale uses UTF-8. A locale that is not installed here still tells by its
// name what the user's terminal expects (an ssh login brings the name from elsewhere).
bool locale_is_utf8()
{
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        return names_utf8(nl_langinfo(CODESET));
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): one thread
        if (name != nullptr && *name != '\0')
            return names_utf8(name);
    }
    return false;
}

bool operator!=(const WindowSize& one, const WindowSize& other)
{
    return one.rows != other.rows || one.columns != other.columns;
}

class PosixConsole final : public Console {
public:
    PosixConsole()
    {
        if (!output_.is_terminal()) {
            // Into a file or a pipe: the locale's bytes, no escape codes, a form feed per frame.
            controls_.style.cells = cell_forms(utf8_ ? Encoding::utf8 : Encoding::cp437);
            return;
        }
        entry_ = read_terminfo_entry(STDOUT_FILENO, terminfo_motions_);
        entry_.identity = terminal_identity();
        controls_ = decide_controls(entry_, utf8_);
        entry_window_ = {static_cast<std::size_t>(entry_.rows),
                         static_cast<std::size_t>(entry_.cols)};
        restore_ = restore_text(controls_, false);
        restore_after_cut_ = restore_text(controls_, true);
        watch_signals({restore_.padded(), restore_after_cut_.padded(),
                       restore_wait_milliseconds(restore_after_cut_.padded(), entry_.line_speed)});
    }

    void show_frame(const FrameTexts& texts) override
    {
        if (!output_.is_terminal()) {
            (void)encode_frame(texts, controls_.style, frame_buffer_);
            return;
        }
        // A stop asked for meanwhile takes effect here, between two frames.
        const bool stopped = stop_if_asked();
        const DriverState driver = driver_state(STDOUT_FILENO);
        const ScreenChanges changes = take_screen_changes();
        const bool after_stop = changes.disturbed || stopped;
        if (!started_ || after_stop)
            keep_typing_off_screen(STDOUT_FILENO);
        // The shell, or another program, may have set the driver otherwise than it was.
        const bool driver_changed = driver.line_feed_returns != entry_.newline_returns;
        if (driver_changed) {
            entry_.newline_returns = driver.line_feed_returns;
            controls_ = decide_controls(entry_, utf8_);
        }
        // A serial line's driver may know no size: then the entry's, or none (taken to fit).
        const WindowSize size = known_window(window_size(STDOUT_FILENO), entry_window_);
        // Only what changed, unless the screen may show something else than the last frame:
        // before the first, after a stop (the shell wrote on it) or a resize, even one that
        // came back to the same size (a terminal may have dropped lines meanwhile).
        const bool resized = changes.resized || size != last_size_;
        if (!started_ || after_stop || resized)
            screen_.known = false;
        if (driver_changed)  // the last frame may have gone astray
            screen_.known = false;
        last_size_ = size;
        // A whole frame comes after the start, which scrolls what is on the screen into the
        // history: before the first frame, and after a stop, so that what the shell wrote
        // meanwhile is kept too, in a window of the height it has now. After a resize, from
        // where the terminal moved the last frame, with what it pulled back from its history
        // scrolled into it again; otherwise back to the top-left corner.
        const PaddedView top_left = to_frame_start(controls_);
        // Where frames follow one another rather than start at the top-left corner, they are
        // never cut at the window's height, and never updated in place.
        const WindowSize window{top_left.empty() ? 0 : size.rows, size.columns};
        if (!started_) {
            prefix_ = start_text(controls_, size.rows);
        } else if (after_stop) {
            // The restore before a stop may not have reached a terminal that had stopped
            // reading, which then still draws in the glyph mode of the frame it cut.
            prefix_ = ControlText(controls_.style.leave_alternate);
            prefix_.append(controls_.style.leave_reverse);
            prefix_.append(start_text(controls_, size.rows).padded());
        } else if (resized) {
            prefix_ = after_resize_text(controls_, cursor_row_, size);
        } else if (!frame_fits(window)) {  // every frame whole
            prefix_ = to_last_frame_start(controls_, cursor_row_);
        } else {
            prefix_ = ControlText(top_left);
        }
        started_ = true;
        if (top_left.empty())
            screen_.known = false;
        cursor_row_ = cursor_row_after_frame(window);
        // The frame is shown before the pause, in one write so that no terminal ever draws
        // half of it: what the buffer holds, with its pad runs.
        (void)update_screen(texts, controls_.style, controls_.motions, window, screen_,
                            frame_buffer_, prefix_.padded());
        output_.write_whole(frame_buffer_.padded());
    }

    void end_frame() override
    {
        if (!output_.is_terminal()) {
            // The frame and its form feed in one write: a capture holds whole frames.
            frame_buffer_.append('\f');
            output_.write_whole(frame_buffer_.text());
            return;
        }
        // On a terminal the next frame draws over this one from where the cursor rests, so
        // the history stays as the start left it.
    }

private:
    const bool utf8_ = locale_is_utf8();
    StandardOutput output_;
    TerminfoMotions terminfo_motions_;
    TerminalEntry entry_;  // what the controls point into
    TerminalControls controls_;
    WindowSize entry_window_;  // the entry's lines and cols, where the driver knows no size
    ControlText prefix_;       // what comes before the frame in hand where it is drawn whole
    ControlText restore_;
    ControlText restore_after_cut_;
    bool started_ = false;
    WindowSize last_size_;
    std::size_t cursor_row_ = cursor_rest_row;  // the frame's row where the last one left it
    ScreenModel screen_;
    FrameBuffer frame_buffer_{};
};

}  // namespace

Console& process_console()
{
    static PosixConsole console;
    return console;
}

}  // namespace locomotive
