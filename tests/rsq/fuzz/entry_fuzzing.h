// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the volume fuzzers share: a volume (16 MiB unless told) whose start is the
// fuzzer's input and whose other bytes read as zeros, and the checks every entry
// a reader gives must pass.

#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/source/raw_source.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace recovery::fuzzing {

constexpr std::uint64_t kVolumeSize = 16ull << 20;

class PaddedSource final : public RawSource {
public:
    PaddedSource(const std::uint8_t* data, std::size_t size, std::uint64_t volumeSize = kVolumeSize)
        : data_(data), size_(size), volumeSize_(volumeSize)
    {
    }
    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        if (offset >= volumeSize_) return 0;
        len = static_cast<std::size_t>(std::min<std::uint64_t>(len, volumeSize_ - offset));
        auto* out = static_cast<std::uint8_t*>(buf);
        std::memset(out, 0, len);
        if (offset < size_) std::memcpy(out, data_ + offset, std::min<std::uint64_t>(len, size_ - offset));
        return static_cast<ssize_t>(len);
    }
    std::uint64_t sizeBytes() const override { return volumeSize_; }
    std::uint32_t sectorSize() const override { return 512; }
    bool isBlockDevice() const override { return false; }
    dev_t deviceId() const override { return 0; }
    ino_t inode() const override { return 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t volumeSize_;
};

inline bool ValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t more = c < 0x80 ? 0 : (c >> 5) == 0x06 ? 1 : (c >> 4) == 0x0E ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        if (more == 9 || i + more >= s.size()) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// Every name is valid UTF-8 and not empty; the extents of an entry begin at its
// first byte, stay inside the source and add up to its size.
inline void CheckEntries(const std::vector<SurvivingEntry>& found)
{
    for (const SurvivingEntry& e : found) {
        if (e.name.empty() || !ValidUtf8(e.name)) std::abort();
        if (e.extents.empty()) continue;
        if (e.extents.front().offset != e.firstByte) std::abort();
        std::uint64_t total = 0;
        for (const FileExtent& x : e.extents) {
            if (x.length == 0 || x.offset > kVolumeSize || x.length > kVolumeSize - x.offset) std::abort();
            total += x.length;
        }
        if (total != e.size) std::abort();
    }
}

}  // namespace recovery::fuzzing
