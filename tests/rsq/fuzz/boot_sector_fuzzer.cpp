// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the boot-sector parser: the input is the start of a volume.
// Whatever a damaged or crafted boot sector claims, parsing ends without a crash,
// a recognised layout has sane figures, and the capacity answered for a source of
// exactly these bytes never exceeds them.

#include "rsq/engine/source/boot_sector.h"
#include "rsq/engine/source/volume.h"
#include "tests/rsq/fuzz/entry_fuzzing.h"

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
    volume.Attach(std::make_unique<fuzzing::PaddedSource>(data, size, size), "fuzz");
    ByteFigures figures = volume.byteFigures();
    // The volume reads a whole first sector, zeros after a shorter input.
    if (size >= 512 && figures.ok != info.recognised()) std::abort();
    if (figures.ok && figures.totalBytes > size) std::abort();
    std::vector<std::uint8_t> first;
    if (volume.ReadVolumeBytes(0, 0, 512, first) && first.size() != 512) std::abort();
    return 0;
}
