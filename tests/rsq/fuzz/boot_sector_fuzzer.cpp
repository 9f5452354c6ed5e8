// libFuzzer target for the boot-sector parser: the input is the start of a volume.
// Whatever a damaged or crafted boot sector claims, parsing ends without a crash,
// a recognised layout has sane figures, and the capacity answered for a source of
// exactly these bytes never exceeds them.

#include "rsq/engine/boot_sector.h"
#include "rsq/engine/volume.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace {

using namespace recovery;

class BytesSource final : public RawSource {
public:
    BytesSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        if (offset >= size_) return 0;
        len = static_cast<std::size_t>(std::min<std::uint64_t>(len, size_ - offset));
        std::memcpy(buf, data_ + offset, len);
        return static_cast<ssize_t>(len);
    }
    std::uint64_t sizeBytes() const override { return size_; }
    std::uint32_t sectorSize() const override { return 512; }
    bool isBlockDevice() const override { return false; }
    dev_t deviceId() const override { return 0; }
    ino_t inode() const override { return 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

bool powerOfTwo(std::uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BootSectorInfo info = ParseBootSector(std::span<const std::uint8_t>(data, size));
    if (info.recognised()) {
        if (!powerOfTwo(info.bytesPerSector) || info.bytesPerSector < 512 || info.bytesPerSector > 4096) std::abort();
        if (!powerOfTwo(info.sectorsPerCluster)) std::abort();
        if ((info.fileSystem == "FAT12" || info.fileSystem == "FAT16" || info.fileSystem == "FAT32") &&
            info.firstDataSector >= info.totalSectors)
            std::abort();
    }

    Volume volume;
    volume.Attach(std::make_unique<BytesSource>(data, size), "fuzz");
    ByteFigures figures = volume.byteFigures();
    // The volume reads a whole first sector, zeros after a shorter input.
    if (size >= 512 && figures.ok != info.recognised()) std::abort();
    if (figures.ok && figures.totalBytes > size) std::abort();
    std::vector<std::uint8_t> first;
    if (volume.ReadVolumeBytes(0, 0, 512, first) && first.size() != 512) std::abort();
    return 0;
}
