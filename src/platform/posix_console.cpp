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
#include "platform/terminfo_entry.hpp"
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

class PosixConsole final : public Console {
public:
    PosixConsole()
    {
        const bool utf8 = locale_is_utf8();
        if (!output_.is_terminal()) {
            // Into a file or a pipe: the locale's bytes, no escape codes, a form feed per frame.
            controls_.rendition.encoding = utf8 ? Encoding::utf8 : Encoding::cp437;
            return;
        }
        controls_ = decide_controls(read_terminfo_entry(STDOUT_FILENO, terminfo_strings_), utf8);
        start_ = start_text(controls_);
        restore_ = restore_text(controls_);
        resume_ = resume_text(controls_);
        restore_terminal_on_signals({restore_.text(), resume_.text()});
    }

    void write_frame(const FrameTexts& texts) override
    {
        // The first frame comes after the start, in the same write.
        const std::string_view prefix = started_ ? std::string_view{} : start_.text();
        started_ = true;
        frame_ = encode_frame(texts, controls_.rendition, frame_buffer_, prefix);
        // On a terminal the frame is shown before the pause, in one write so that no terminal
        // ever draws half of it.
        if (output_.is_terminal())
            output_.write_whole(frame_);
    }

    void clear() override
    {
        if (!output_.is_terminal()) {
            // The frame and its form feed in one write: a capture holds whole frames.
            frame_buffer_[frame_.size()] = '\f';
            output_.write_whole({frame_buffer_.data(), frame_.size() + 1});
            return;
        }
        // The cursor goes home and each frame overwrites the last, erasing as it goes, so the
        // history stays as the start left it.
        output_.write_whole(between_frames(controls_));
    }

private:
    StandardOutput output_;
    TerminfoStrings terminfo_strings_;
    TerminalControls controls_;
    ControlText start_;
    ControlText restore_;
    ControlText resume_;
    bool started_ = false;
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
