// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A large source that costs no memory: every byte reads as fill, except bytes
// planted at chosen offsets. For card-sized volumes in tests.

#include "rsq/engine/source/raw_source.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace recovery::testing {

// Reads past the end are clipped, and a read starting at or past the size returns 0. Each planted
// run is overlaid on the fill byte by byte, so a run only partly inside the read window
// contributes just its overlapping part. Where runs overlap, the one with the larger offset wins,
// because map order visits it last.
class SyntheticSource : public RawSource {
public:
    explicit SyntheticSource(std::uint64_t size, std::uint8_t fill = 0) : size_(size), fill_(fill) {}
    // Planting again at the same offset replaces the earlier bytes rather than merging with them.
    void plant(std::uint64_t offset, std::vector<std::uint8_t> bytes) { planted_[offset] = std::move(bytes); }

    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        if (offset >= size_) return 0;
        // With size 1000, a 100-byte read at offset 950 is cut to 50 bytes, and the returned count
        // reflects that.
        len = static_cast<std::size_t>(std::min<std::uint64_t>(len, size_ - offset));
        auto* out = static_cast<std::uint8_t*>(buf);
        std::memset(out, fill_, len);
        for (const auto& [at, bytes] : planted_) {
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if (at + i >= offset && at + i < offset + len) out[at + i - offset] = bytes[i];
        }
        return static_cast<ssize_t>(len);
    }
    std::uint64_t sizeBytes() const override { return size_; }
    std::uint32_t sectorSize() const override { return 512; }
    bool isBlockDevice() const override { return false; }
    dev_t deviceId() const override { return 0; }
    ino_t inode() const override { return 0; }

private:
    std::uint64_t size_;
    std::uint8_t fill_;
    // Keyed by start offset. A run may reach past size_, but readAt never writes beyond the
    // clipped length.
    std::map<std::uint64_t, std::vector<std::uint8_t>> planted_;
};

}  // namespace recovery::testing
