// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/source_pieces.h"

#include <algorithm>
#include <cerrno>

namespace recovery {

std::uint64_t ReadSourceBytes(RawSource& source, std::uint64_t offset, std::uint8_t* out, std::size_t len)
{
    // A sector size of 0 is treated as 1, so the skip below never divides by zero.
    const std::uint64_t sector = std::max<std::uint32_t>(source.sectorSize(), 1);
    std::uint64_t unreadable = 0;
    std::size_t done = 0;
    while (done < len) {
        // Short reads are allowed: the loop keeps asking for whatever remains.
        ssize_t n = source.readAt(offset + done, out + done, len - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // The end of the source, or a stopped run: the rest stays zero.
        if (n == 0 || errno == ECANCELED) {
            std::fill(out + done, out + len, std::uint8_t{0});
            break;
        }
        // A failed read zeroes and passes over the bytes up to the next sector boundary, capped by
        // what is left. For example, at 1000 with 512-byte sectors it skips 24 bytes to reach
        // 1024, and reads after that start on sector boundaries.
        const std::uint64_t at = offset + done;
        const auto skip =
            static_cast<std::size_t>(std::min<std::uint64_t>((at / sector + 1) * sector - at, len - done));
        std::fill(out + done, out + done + skip, std::uint8_t{0});
        done += skip;
        ++unreadable;
    }
    return unreadable;
}

PieceStream::PieceStream(RawSource& source, std::vector<SourceExtent> pieces, std::size_t chunkBytes)
    : source_(source), pieces_(std::move(pieces)), chunk_(std::max<std::size_t>(chunkBytes, 1))
{
}

std::span<const std::uint8_t> PieceStream::next()
{
    // Finished pieces and pieces of length zero are stepped over here, so an empty span only ever
    // means the end of the whole stream.
    while (piece_ < pieces_.size() && inPiece_ == pieces_[piece_].length) {
        ++piece_;
        inPiece_ = 0;
    }
    if (piece_ == pieces_.size()) return {};
    const SourceExtent& piece = pieces_[piece_];
    // A chunk never crosses from one piece into the next, so a call may return less than a chunk
    // at the end of each piece.
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_.size(), piece.length - inPiece_));
    ReadSourceBytes(source_, piece.offset + inPiece_, chunk_.data(), take);
    inPiece_ += take;
    delivered_ += take;
    return {chunk_.data(), take};
}

std::uint64_t PieceStream::total() const
{
    std::uint64_t sum = 0;
    // The sum is recomputed on each call from the lengths of all pieces.
    for (const SourceExtent& piece : pieces_) sum += piece.length;
    return sum;
}

}  // namespace recovery
