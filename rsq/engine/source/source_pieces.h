// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture that lies on the source in several stretches, read as one stream a
// chunk at a time: neither the decode check nor the rewrite of a mended
// picture holds the whole picture in memory.

#include "rsq/engine/source/raw_source.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recovery {

// One stretch of the source that is part of a picture.
struct SourceExtent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Reads len bytes at offset; what the source cannot deliver reads as zeros. An
// unreadable sector is passed over and the read goes on after it (a run being
// stopped ends it). Returns how many unreadable sectors it passed over.
std::uint64_t ReadSourceBytes(RawSource& source, std::uint64_t offset, std::uint8_t* out, std::size_t len);

class PieceStream {
public:
    PieceStream(RawSource& source, std::vector<SourceExtent> pieces, std::size_t chunkBytes = 1 << 20);

    // The next bytes of the stream, at most a chunk; empty at its end.
    std::span<const std::uint8_t> next();
    // Bytes handed out so far.
    std::uint64_t delivered() const { return delivered_; }
    std::uint64_t total() const;

private:
    RawSource& source_;
    std::vector<SourceExtent> pieces_;
    std::size_t piece_ = 0;      // the piece being read
    std::uint64_t inPiece_ = 0;  // bytes of it read so far
    std::uint64_t delivered_ = 0;
    std::vector<std::uint8_t> chunk_;
};

}  // namespace recovery
