// libFuzzer target for the FAT entry reader: the input is the start of a 16 MiB
// volume whose other bytes read as zeros. Whatever the boot sector, the FAT and
// the directories claim, reading the tree and the directory clusters a search
// would meet ends without a crash or a read outside the source; every name is
// valid UTF-8 and every entry's bytes lie inside the source.

#include "rsq/engine/fat_entries.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace recovery;

constexpr std::uint64_t kVolumeSize = 16ull << 20;

class PaddedSource final : public RawSource {
public:
    PaddedSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        if (offset >= kVolumeSize) return 0;
        len = static_cast<std::size_t>(std::min<std::uint64_t>(len, kVolumeSize - offset));
        auto* out = static_cast<std::uint8_t*>(buf);
        std::memset(out, 0, len);
        if (offset < size_) std::memcpy(out, data_ + offset, std::min<std::uint64_t>(len, size_ - offset));
        return static_cast<ssize_t>(len);
    }
    std::uint64_t sizeBytes() const override { return kVolumeSize; }
    std::uint32_t sectorSize() const override { return 512; }
    bool isBlockDevice() const override { return false; }
    dev_t deviceId() const override { return 0; }
    ino_t inode() const override { return 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

bool ValidUtf8(const std::string& s)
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 512) return 0;
    PaddedSource source(data, size);
    FatEntryReader reader(source, ParseBootSector({data, 512}), {});
    if (!reader.usable()) return 0;
    reader.readTree();
    // The units a sector-by-sector search would hand over, as far as the input goes.
    for (std::size_t at = 0; at + 512 <= size; at += 512) reader.look({data + at, 512}, at);
    reader.readSpotted();
    for (const SurvivingEntry& e : reader.take()) {
        if (e.name.empty() || !ValidUtf8(e.name) || e.firstByte >= (1ull << 40)) std::abort();
        std::uint64_t total = 0;
        for (const FileExtent& x : e.extents) {
            if (x.length == 0 || x.offset > kVolumeSize || x.length > kVolumeSize - x.offset) std::abort();
            total += x.length;
        }
        if (!e.extents.empty() && (total != e.size || e.extents.front().offset != e.firstByte)) std::abort();
    }
    return 0;
}
