// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where on a source the volume that holds the pictures lies: the source itself
// when its first sector is a volume's boot sector, or, for a card read whole (or
// saved whole to an image), the volume in one of the partitions its table lists.

#include "rsq/engine/source/boot_sector.h"
#include "rsq/engine/source/raw_source.h"

#include <cstdint>

namespace recovery {

struct PictureVolume {
    std::uint64_t offset = 0;  // bytes from the start of the source to the volume's first sector
    std::uint64_t length = 0;  // bytes the volume may take on the source (its partition)
    BootSectorInfo boot;       // unrecognised when no volume was found

    // The volume has a FAT or exFAT cluster area that can be walked cluster by
    // cluster, lying inside its partition.
    bool hasClusterArea() const;
    // Where the cluster area begins, in bytes from the start of the source, and
    // how long one cluster is.
    std::uint64_t clusterAreaStart() const { return offset + boot.firstDataSector * boot.bytesPerSector; }
    std::uint64_t clusterBytes() const
    {
        return static_cast<std::uint64_t>(boot.bytesPerSector) * boot.sectorsPerCluster;
    }
};

// The source's own volume when ownBoot (its first sector's) is recognised.
// Otherwise, of the partitions, the largest FAT or exFAT volume (the one a
// camera writes its pictures to); failing that, the largest other recognised
// volume (NTFS); failing that, a record whose boot is unrecognised.
PictureVolume FindPictureVolume(RawSource& source, const BootSectorInfo& ownBoot);

}  // namespace recovery
