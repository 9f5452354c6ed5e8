// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/picture_volume.h"

#include "rsq/engine/source/partition_table.h"
#include "rsq/engine/source/read_fully.h"

#include <algorithm>
#include <vector>

namespace recovery {
namespace {

bool HasClusterHeap(const BootSectorInfo& boot)
{
    const bool fat1216 =
        (boot.fileSystem == "FAT12" || boot.fileSystem == "FAT16") && boot.rootEntries != 0 && boot.sectorsPerFat != 0;
    return fat1216 || boot.fileSystem == "FAT32" || boot.fileSystem == "exFAT";
}

BootSectorInfo ReadBootSector(RawSource& source, const PartitionSpan& span)
{
    std::vector<std::uint8_t> sector(std::max<std::uint32_t>(source.sectorSize(), 512));
    if (span.length < sector.size() || !ReadFully(source, span.offset, sector.data(), sector.size())) return {};
    return ParseBootSector(sector);
}

}  // namespace

bool PictureVolume::hasClusterArea() const
{
    if (!HasClusterHeap(boot) || boot.bytesPerSector == 0 || boot.sectorsPerCluster == 0 || boot.totalClusters == 0)
        return false;
    return boot.firstDataSector < length / boot.bytesPerSector;
}

PictureVolume FindPictureVolume(RawSource& source, const BootSectorInfo& ownBoot)
{
    if (ownBoot.recognised()) return {0, source.sizeBytes(), ownBoot};
    PictureVolume best;
    bool bestHasClusters = false;
    for (const PartitionSpan& span : ReadPartitionTable(source)) {
        PictureVolume candidate{span.offset, span.length, ReadBootSector(source, span)};
        if (!candidate.boot.recognised()) continue;
        const bool hasClusters = candidate.hasClusterArea();
        // A volume with a cluster area beats one without; then the larger wins.
        if (!best.boot.recognised() || hasClusters > bestHasClusters ||
            (hasClusters == bestHasClusters && candidate.length > best.length)) {
            best = candidate;
            bestHasClusters = hasClusters;
        }
    }
    return best;
}

}  // namespace recovery
