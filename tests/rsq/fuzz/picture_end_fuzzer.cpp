// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the picture end finders: any bytes end in a sound state
// without a crash or a read outside the input, and the answer does not depend on
// how the stream is cut into pieces (the first byte chooses the piece size; the
// size limit is a few kilobytes, so that directories beyond it are met too).

#include "rsq/engine/pictures/picture_end.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using recovery::WalkStatus;
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 29;
    const std::uint64_t limit = 512 + static_cast<std::uint64_t>(data[0]) * 64;
    std::span<const std::uint8_t> stream(data + 1, size - 1);

    auto whole = recovery::MakePictureEndFinder(stream, limit);
    auto pieces = recovery::MakePictureEndFinder(stream, limit);
    if (!whole) return 0;
    whole->feed(stream);
    for (std::size_t at = 0; at < stream.size(); at += piece)
        pieces->feed(stream.subspan(at, std::min(piece, stream.size() - at)));

    if (whole->status() != pieces->status()) std::abort();
    if (whole->status() == WalkStatus::Ended) {
        if (whole->end() != pieces->end() || whole->end() == 0 || whole->end() > stream.size()) std::abort();
        if (recovery::FindPictureEnd(stream, limit) != whole->end()) std::abort();
    }
    return 0;
}
