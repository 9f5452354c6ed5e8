// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/boot_sector.h"

#include "rsq/engine/common/byte_order.h"

#include <cstring>

namespace recovery {
namespace {

bool isPowerOfTwo(std::uint32_t v)
{
    // v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 is 8. Zero is rejected apart.
    return v != 0 && (v & (v - 1)) == 0;
}
bool oemIs(std::span<const std::uint8_t> b, const char* name)
{
    // The eight bytes from offset 3; ParseBootSector's size check makes them readable.
    return std::memcmp(b.data() + 3, name, 8) == 0;
}

BootSectorInfo parseNtfs(std::span<const std::uint8_t> b)
{
    BootSectorInfo info;
    std::uint32_t bps = Le16(b.data() + 11);
    std::uint32_t raw = b[13];
    // Values above 0x80 encode the cluster size as a negative power of two.
    std::uint32_t spc = raw <= 0x80 ? raw : (raw < 0xF4 ? 0u : 1u << (256 - raw));
    std::uint64_t total = Le64(b.data() + 0x28);
    if (!isPowerOfTwo(bps) || bps < 512 || bps > 4096 || !isPowerOfTwo(spc) || total == 0) return info;
    info.fileSystem = "NTFS";
    info.bytesPerSector = bps;
    info.sectorsPerCluster = spc;
    info.totalSectors = total;
    // Whole clusters only; a partial cluster at the end is dropped.
    info.totalClusters = total / spc;
    return info;
}

BootSectorInfo parseExfat(std::span<const std::uint8_t> b)
{
    BootSectorInfo info;
    std::uint32_t bpsShift = b[108];
    std::uint32_t spcShift = b[109];
    // Sectors of 512 to 4096 bytes, and at most 2^25 bytes per cluster.
    if (bpsShift < 9 || bpsShift > 12 || bpsShift + spcShift > 25) return info;
    info.fileSystem = "exFAT";
    info.bytesPerSector = 1u << bpsShift;
    info.sectorsPerCluster = 1u << spcShift;
    info.totalSectors = Le64(b.data() + 72);
    info.totalClusters = Le32(b.data() + 92);
    info.firstDataSector = Le32(b.data() + 88);
    return info;
}

BootSectorInfo parseFat(std::span<const std::uint8_t> b)
{
    BootSectorInfo info;
    std::uint32_t bps = Le16(b.data() + 11);
    std::uint32_t spc = b[13];
    std::uint32_t reserved = Le16(b.data() + 14);
    std::uint32_t fats = b[16];
    std::uint32_t rootEntries = Le16(b.data() + 17);
    std::uint64_t total = Le16(b.data() + 19);
    std::uint32_t fat16 = Le16(b.data() + 22);
    // A zero 16-bit total means the 32-bit one at offset 32 holds it; likewise the FAT size at 36.
    if (total == 0) total = Le32(b.data() + 32);
    std::uint32_t fatSize = fat16 != 0 ? fat16 : Le32(b.data() + 36);
    if (!isPowerOfTwo(bps) || bps < 512 || bps > 4096 || !isPowerOfTwo(spc) || reserved == 0 || fats == 0 ||
        fatSize == 0 || total == 0)
        return info;
    // 32 bytes per root entry, rounded up to sectors: 224 entries of 512-byte sectors take 14
    // sectors.
    std::uint64_t rootSectors = (rootEntries * 32ull + bps - 1) / bps;
    // Reserved 1, two FATs of 9 sectors and 14 root sectors put the data area at sector 33.
    std::uint64_t dataStart = reserved + static_cast<std::uint64_t>(fats) * fatSize + rootSectors;
    if (dataStart >= total) return info;
    std::uint64_t clusters = (total - dataStart) / spc;
    // The cluster count alone picks the type: total 2880, data from 33, one sector per cluster
    // gives 2847 clusters, FAT12.
    if (clusters < 4085)
        info.fileSystem = "FAT12";
    else if (clusters < 65525)
        info.fileSystem = "FAT16";
    else
        info.fileSystem = "FAT32";
    // A FAT12/16 volume always has a root directory area and a 16-bit FAT size; FAT32 has neither.
    bool fat32Layout = rootEntries == 0 && fat16 == 0;
    // A count that says FAT32 with a FAT12/16 layout, or the reverse, rejects the sector.
    if ((info.fileSystem == "FAT32") != fat32Layout) {
        info.fileSystem.clear();
        return info;
    }
    info.bytesPerSector = bps;
    info.sectorsPerCluster = spc;
    info.totalSectors = total;
    info.totalClusters = clusters;
    info.reservedSectors = reserved;
    info.fatCount = fats;
    info.rootEntries = rootEntries;
    // Only the 16-bit field, so 0 on FAT32 even though fatSize was used above.
    info.sectorsPerFat = fat16;
    info.firstDataSector = dataStart;
    return info;
}

}  // namespace

BootSectorInfo ParseBootSector(std::span<const std::uint8_t> sector)
{
    if (sector.size() < 512) return {};
    // NTFS and exFAT are told by their OEM names and need no 55 AA signature; only the FAT path
    // checks it.
    if (oemIs(sector, "NTFS    ")) return parseNtfs(sector);
    if (oemIs(sector, "EXFAT   ")) return parseExfat(sector);
    if (sector[510] != 0x55 || sector[511] != 0xAA) return {};
    // A FAT boot sector starts with a jump instruction.
    if (sector[0] != 0xEB && sector[0] != 0xE9) return {};
    return parseFat(sector);
}

}  // namespace recovery
