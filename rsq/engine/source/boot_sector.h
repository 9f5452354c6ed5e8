// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recognises the file system of a volume from its boot sector and derives the
// figures the searches need (cluster size, cluster count, where the data area begins).

#include <cstdint>
#include <span>
#include <string>

namespace recovery {

struct BootSectorInfo {
    std::string fileSystem;  // "FAT12", "FAT16", "FAT32", "exFAT", "NTFS"; empty when unknown
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint64_t totalClusters = 0;  // clusters of the data area
    std::uint64_t totalSectors = 0;   // sectors of the whole volume
    // FAT only (0 elsewhere): the layout fields the fast search uses.
    std::uint32_t reservedSectors = 0;
    std::uint32_t fatCount = 0;
    std::uint32_t rootEntries = 0;
    std::uint32_t sectorsPerFat = 0;  // the 16-bit field; 0 on FAT32
    std::uint64_t firstDataSector = 0;

    bool recognised() const { return !fileSystem.empty(); }
};

// Parses the first sector of a volume (at least 512 bytes). Unknown or implausible
// contents give a record whose fileSystem is empty.
BootSectorInfo ParseBootSector(std::span<const std::uint8_t> sector);

}  // namespace recovery
