// posix_output.hpp - standard output as the frames need it: every byte written, or the end.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include "frame_encoding.hpp"
#include "platform/posix_writer.hpp"

namespace locomotive {

class StandardOutput final : private WriteWatcher {
public:
    StandardOutput();

    [[nodiscard]] bool is_terminal() const { return terminal_; }

    // Writes all of `bytes`, each of its pad runs as its pad characters (write_padded). A write
    // that fails for good ends the program, with status 1 and a line on standard error; in a
    // regular file the part of `bytes` already written is first cut off again, so that a capture
    // holds whole frames. A terminal that hangs up (EIO), also one hung up before the program
    // started, ends it as SIGHUP does, unless that is ignored. On a terminal a signal that ends or
    // stops the program cuts the write short (FrameWrite); after a stop the rest of `bytes` is
    // dropped.
    void write_whole(const PaddedView& bytes);

private:
    void placed(std::size_t count) override;
    [[noreturn]] void fail(int error) const;

    bool terminal_;
    bool hung_up_ = false;  // a terminal already hung up: no longer one to isatty
    bool regular_file_ = false;
    // Where the file put the bytes of the write in hand so far, learned from the file after
    // each piece (in append mode nothing else tells): from `placed_start_` to `placed_end_`.
    // Unknown where the file cannot say or another writer's bytes came between two pieces.
    bool placed_known_ = true;
    off_t placed_start_ = -1;  // -1: nothing written yet
    off_t placed_end_ = -1;
    bool file_size_signal_held_ = false;  // SIGXFSZ ignored by us, to be raised after the cut
};

}  // namespace locomotive
