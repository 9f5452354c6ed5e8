// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/source_cache.h"

#include "rsq/engine/source/source_pieces.h"

#include <algorithm>

namespace recovery {

SourceCache::SourceCache(RawSource& source, std::uint64_t sourceBytes) : source_(source), sourceBytes_(sourceBytes) {}

SourceCache::Block& SourceCache::block(std::uint64_t offset)
{
    // Blocks start on multiples of kBlockBytes. For example, offset 300000 with 131072-byte blocks
    // falls in the block that starts at 262144.
    const std::uint64_t at = offset / kBlockBytes * kBlockBytes;
    // Each lookup ticks the clock, so lastUse orders the blocks by their last use and the smallest
    // one is the least recently used.
    ++clock_;
    for (Block& b : blocks_) {
        if (b.offset == at) {
            b.lastUse = clock_;
            return b;
        }
    }
    // On a miss the least recently used block is refilled. Blocks never filled keep lastUse 0, so
    // they are taken before any block in use.
    Block& oldest = *std::min_element(blocks_.begin(), blocks_.end(),
                                      [](const Block& a, const Block& b) { return a.lastUse < b.lastUse; });
    oldest.offset = at;
    oldest.lastUse = clock_;
    // The last block of the source may be shorter. bytesAt only asks for offsets below
    // sourceBytes_, so this subtraction stays positive.
    oldest.bytes.resize(static_cast<std::size_t>(std::min(kBlockBytes, sourceBytes_ - at)));
    ReadSourceBytes(source_, at, oldest.bytes.data(), oldest.bytes.size());
    return oldest;
}

std::span<const std::uint8_t> SourceCache::bytesAt(std::uint64_t offset, std::uint64_t end)
{
    end = std::min(end, sourceBytes_);
    if (offset >= end) return {};
    Block& b = block(offset);
    const std::uint64_t from = offset - b.offset;
    // The span stops at the requested end or at the end of the cached block, whichever comes
    // first. A caller wanting more asks again from where the span ended.
    const std::uint64_t to = std::min<std::uint64_t>(end - b.offset, b.bytes.size());
    return {b.bytes.data() + from, static_cast<std::size_t>(to - from)};
}

}  // namespace recovery
