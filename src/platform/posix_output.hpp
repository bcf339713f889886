// posix_output.hpp - standard output as the frames need it: every byte written, or the end.
// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include <sys/types.h>

namespace locomotive {

class StandardOutput {
public:
    StandardOutput();

    [[nodiscard]] bool is_terminal() const { return terminal_; }

    // Writes all of `bytes`, going on after a signal and waiting while the output is full (also
    // where another process made it non-blocking). A write that fails for good ends the
    // program, with status 1 and a line on standard error; a regular file is first cut back to
    // the end of the last whole write, so that a capture holds whole frames only.
    void write_whole(std::string_view bytes);

private:
    [[noreturn]] void fail(int error) const;

    bool terminal_;
    bool regular_file_ = false;
    off_t whole_end_ = 0;                 // where the last whole write ended, in a regular file
    bool file_size_signal_held_ = false;  // SIGXFSZ ignored by us, to be raised after the cut
};

}  // namespace locomotive
