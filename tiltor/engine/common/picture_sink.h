// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a picture reader puts the pixels it decodes (the session's own sink is
// session/session_picture_sink.h).

#include "tiltor/engine/common/status.h"

#include <cstdint>

namespace tiltor {

// Receives one picture from a reader. The reader calls Reserve (optional), then Begin
// once the size is known, writes every row through Row, and calls End. A reader that
// completes rows top-down in order reports them with RowsDone, so that work on them runs
// while they are still in the cache; a reader that places pixels in any order reports
// none, and End does that work for the whole picture.
class PictureSink {
public:
    virtual ~PictureSink() = default;

    // Announces, before the reader allocates buffers of its own, the size the header
    // gives and the bytes those buffers take beside the picture.
    virtual void Reserve(int width, int height, std::uint64_t readerBytes) = 0;
    // Makes room for a width × height picture, or refuses it with a readable reason.
    virtual Status Begin(int width, int height) = 0;
    // Row `row` (0 = top) of the picture: width × 3 bytes, blue, green, red.
    virtual std::uint8_t* Row(int row) = 0;
    // For a picture of more than 8 bits a sample, called after Begin: makes room for its
    // full-depth rows beside the 8-bit ones, which the reader fills as well.
    virtual Status BeginDeep() { return {}; }
    // Row `row` (0 = top) at full depth after BeginDeep: width × 3 samples of 16 bits,
    // blue, green, red; nullptr when the sink keeps 8 bits only.
    virtual std::uint16_t* DeepRow(int /*row*/) { return nullptr; }
    // Rows first … first + count − 1 (top-down) are complete.
    virtual void RowsDone(int first, int count) = 0;
    // Every row is complete.
    virtual void End() = 0;
};

}  // namespace tiltor
