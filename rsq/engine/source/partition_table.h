// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The partitions of a whole disk or disk image: the primary entries of an MBR, or
// the entries of a GUID partition table. A card read as a whole device, or saved
// whole to an image, holds its volume in such a partition; the file system's
// surviving entries are read there.
#include "rsq/engine/source/raw_source.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace recovery {

// One partition, in bytes from the start of the source; clipped to the source.
struct PartitionSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The partitions the table in the source's first sectors lists, in table order;
// empty when it holds no table. A volume boot sector carries the same end mark as
// an MBR: call this only when the first sector is no volume's. Extended MBR
// partitions are not followed; entries that overlap the table, lie past the
// source or repeat one already listed are left out.
std::vector<PartitionSpan> ReadPartitionTable(RawSource& source);

// The part of a source that one partition covers, as a source of its own whose
// offsets start at the partition's first byte.
std::unique_ptr<RawSource> PartitionView(RawSource& source, const PartitionSpan& span);

}  // namespace recovery
