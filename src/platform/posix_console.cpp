// posix_console.cpp - the console on Linux and macOS: a terminal, or redirected standard output.
// SPDX-License-Identifier: MIT
#include <array>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>

#include <langinfo.h>
#include <unistd.h>

#include "console.hpp"
#include "frame_encoding.hpp"
#include "frame_plan.hpp"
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

// wchar_t holds Unicode where the C library says so (glibc, musl); elsewhere (macOS) it may
// hold the locale's own numbers, and no drawing character is taken from the locale.
#if defined(__STDC_ISO_10646__)
constexpr bool wide_characters_are_unicode = true;
#else
constexpr bool wide_characters_are_unicode = false;
#endif

// Each drawing character as the locale's character set (setlocale has set it) writes it, where
// it has one: KOI8-R has them all. Only where it takes no shift state, which would carry over
// to the characters after it.
LocaleGlyphs locale_glyphs()
{
    LocaleGlyphs glyphs{};
    if (!wide_characters_are_unicode)
        return glyphs;
    for (std::size_t i = 0; i < drawing_glyphs.size(); ++i) {
        std::array<char, MB_LEN_MAX> bytes{};
        std::mbstate_t state{};
        const std::size_t size =
            std::wcrtomb(bytes.data(), static_cast<wchar_t>(drawing_glyphs[i].unicode), &state);
        if (size == static_cast<std::size_t>(-1) || size > glyphs[i].bytes.size() ||
            std::mbsinit(&state) == 0)
            continue;
        glyphs[i] = {{bytes[0], bytes[1], bytes[2]}, size, GlyphMode::normal};
    }
    return glyphs;
}

bool operator!=(const WindowSize& one, const WindowSize& other)
{
    return one.rows != other.rows || one.columns != other.columns;
}

// Into a file or a pipe: the locale's bytes, no escape codes, a form feed after each frame.
class RedirectedConsole final : public Console {
public:
    RedirectedConsole()
    {
        style_.cells = cell_forms(locale_is_utf8() ? Encoding::utf8 : Encoding::cp437);
    }

    void show_frame(const FrameTexts& texts) override
    {
        (void)encode_frame(texts, style_, frame_buffer_);
    }

    void end_frame() override
    {
        // The frame and its form feed in one write: a capture holds whole frames.
        frame_buffer_.append('\f');
        output_.write_whole(frame_buffer_.text());
    }

private:
    StandardOutput output_;
    FrameStyle style_;
    FrameBuffer frame_buffer_{};
};

// On a terminal: each frame drawn over the last, by what its terminfo entry has.
class TerminalConsole final : public Console {
public:
    TerminalConsole()
    {
        entry_ = read_terminfo_entry(STDOUT_FILENO, terminfo_motions_);
        entry_.identity = terminal_identity();
        entry_.newline_returns = driver_state(STDOUT_FILENO).line_feed_returns;
        if (!utf8_)
            entry_.locale_glyphs = locale_glyphs();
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
        // What happened since the last frame, gathered here; what follows from it, decided by
        // plan_frame. A stop asked for meanwhile takes effect here, between two frames.
        SinceLastFrame since;
        since.first = !started_;
        since.disturbed = stop_if_asked();
        const ScreenChanges changes = take_screen_changes();
        since.disturbed = since.disturbed || changes.disturbed;
        // The shell, or another program, may have set the driver otherwise than it was.
        const DriverState driver = driver_state(STDOUT_FILENO);
        since.driver_changed = driver.line_feed_returns != entry_.newline_returns;
        if (since.driver_changed) {
            entry_.newline_returns = driver.line_feed_returns;
            controls_ = decide_controls(entry_, utf8_);
        }
        // A serial line's driver may know no size: then the entry's, or none (taken to fit).
        const WindowSize size = known_window(window_size(STDOUT_FILENO), entry_window_);
        since.resized = changes.resized || size != last_size_;
        last_size_ = size;
        started_ = true;

        const FramePlan plan = plan_frame(since, size, !to_frame_start(controls_).empty());
        if (plan.typing_off)
            keep_typing_off_screen(STDOUT_FILENO);
        if (!plan.screen_known)
            screen_.known = false;
        prefix_ = frame_start_text(controls_, plan.start, cursor_row_, size);
        cursor_row_ = cursor_row_after_frame(plan.window);
        // The frame is shown before the pause, in one write so that no terminal ever draws
        // half of it: what the buffer holds, with its pad runs.
        (void)update_screen(texts, controls_.style, controls_.motions, plan.window, screen_,
                            frame_buffer_, prefix_.padded());
        output_.write_whole(frame_buffer_.padded());
    }

    void end_frame() override
    {
        // The next frame draws over this one from where the cursor rests, so the history stays
        // as the start left it.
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
    // Only the one asked for is made.
    if (isatty(STDOUT_FILENO) == 1) {
        static TerminalConsole terminal;
        return terminal;
    }
    static RedirectedConsole redirected;
    return redirected;
}

}  // namespace locomotive
