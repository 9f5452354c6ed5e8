// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the JPEG structure walker: any bytes end in a sound state
// without a crash or a read outside the input, and the answer does not depend on
// how the stream is cut into pieces (the first byte chooses the piece size).

#include "rsq/engine/pictures/jpeg_structure.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using recovery::JpegWalker;
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 17;
    std::span<const std::uint8_t> stream(data + 1, size - 1);

    JpegWalker whole;
    whole.feed(stream);
    JpegWalker pieces;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        pieces.feed(stream.subspan(at, std::min(piece, stream.size() - at)));

    if (whole.status() != pieces.status() || whole.consumed() != pieces.consumed()) std::abort();
    switch (whole.status()) {
        case JpegWalker::Status::Ended:
            if (whole.end() != pieces.end() || whole.end() < 4 || whole.end() > stream.size() ||
                stream[whole.end() - 2] != 0xFF || stream[whole.end() - 1] != 0xD9)
                std::abort();
            if (recovery::FindJpegEnd(stream) != whole.end()) std::abort();
            break;
        case JpegWalker::Status::Malformed:
            if (whole.failedAt() != pieces.failedAt() || whole.failedAt() >= stream.size()) std::abort();
            if (recovery::FindJpegEnd(stream)) std::abort();
            break;
        case JpegWalker::Status::Walking:
            if (whole.consumed() != stream.size()) std::abort();
            break;
    }
    return 0;
}
