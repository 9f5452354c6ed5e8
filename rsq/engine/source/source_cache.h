// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recent blocks of the source, read once and kept while a search comes back to
// them: the candidate continuations of a broken picture are walked one after
// the other over the same clusters.

#include "rsq/engine/source/raw_source.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace recovery {

class SourceCache {
public:
    SourceCache(RawSource& source, std::uint64_t sourceBytes);

    // The bytes from offset on, up to end, the end of the source or the end of
    // the block holding offset, whichever comes first; empty at or past the end
    // of the source. Valid until the next call. Reads that fail give zeros.
    std::span<const std::uint8_t> bytesAt(std::uint64_t offset, std::uint64_t end);

private:
    static constexpr std::uint64_t kBlockBytes = 128 * 1024;
    static constexpr std::size_t kBlocks = 64;
    struct Block {
        std::uint64_t offset = UINT64_MAX;  // none yet
        std::vector<std::uint8_t> bytes;
        std::uint64_t lastUse = 0;
    };
    Block& block(std::uint64_t offset);

    RawSource& source_;
    std::uint64_t sourceBytes_;
    std::array<Block, kBlocks> blocks_;
    std::uint64_t clock_ = 0;
};

}  // namespace recovery
