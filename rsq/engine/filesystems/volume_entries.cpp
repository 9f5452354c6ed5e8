// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/filesystems/volume_entries.h"

#include "rsq/engine/filesystems/exfat_entries.h"
#include "rsq/engine/filesystems/ntfs_entries.h"
#include "rsq/engine/source/read_fully.h"

#include <algorithm>
#include <iterator>

namespace recovery {
namespace {

// Reads at least 512 bytes from offset 0, or a whole sector when the source's sectors are larger,
// so that ParseBootSector always gets a full boot sector; a failed read gives a default
// BootSectorInfo.
BootSectorInfo ReadBootSector(RawSource& source)
{
    std::vector<std::uint8_t> sector(std::max<std::uint32_t>(source.sectorSize(), 512));
    if (!ReadFully(source, 0, sector.data(), sector.size())) return {};
    return ParseBootSector(sector);
}

}  // namespace

// When the source's own boot sector is recognised, the whole source is one volume with span {0,
// size} and no view. Otherwise each partition in the table is tried through its own view.
VolumeEntries::VolumeEntries(RawSource& source, const BootSectorInfo& boot, const EntryFilter& keep)
{
    if (boot.recognised()) {
        readVolume(source, boot, {0, source.sizeBytes()}, nullptr, keep);
        return;
    }
    for (const PartitionSpan& span : ReadPartitionTable(source)) {
        std::unique_ptr<RawSource> view = PartitionView(source, span);
        RawSource& partition = *view;
        const BootSectorInfo partitionBoot = ReadBootSector(partition);
        // The view moves into readVolume only for a recognised partition; any other view is
        // destroyed at the end of this iteration, before partition could outlive it.
        if (partitionBoot.recognised()) readVolume(partition, partitionBoot, span, std::move(view), keep);
    }
}

// exFAT and NTFS entries are read whole here. Any other recognised system goes to a FAT reader,
// which is kept with its view because look and take still read through that source later.
void VolumeEntries::readVolume(RawSource& source, const BootSectorInfo& boot, const PartitionSpan& span,
                               std::unique_ptr<RawSource> view, const EntryFilter& keep)
{
    if (boot.fileSystem == "exFAT") {
        add(ReadExfatEntries(source, keep), span.offset);
    } else if (boot.fileSystem == "NTFS") {
        add(ReadNtfsEntries(source, keep), span.offset);
    } else {
        auto reader = std::make_unique<FatEntryReader>(source, boot, keep);
        if (!reader->usable()) return;
        reader->readTree();
        fats_.push_back({span, std::move(view), std::move(reader)});
    }
}

// shift turns offsets within a partition into offsets from the start of the source: a firstByte of
// 4096 in a partition at 1048576 becomes 1052672.
void VolumeEntries::add(std::vector<SurvivingEntry> found, std::uint64_t shift)
{
    for (SurvivingEntry& entry : found) {
        entry.firstByte += shift;
        for (FileExtent& extent : entry.extents) extent.offset += shift;
    }
    entries_.insert(entries_.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

std::vector<SurvivingEntry> VolumeEntries::take()
{
    // Each FAT reader first reads the directory clusters that look noted, then hands over its
    // entries. Clearing fats_ afterwards frees the readers and their views.
    for (FatVolume& fat : fats_) {
        fat.reader->readSpotted();
        add(fat.reader->take(), fat.span.offset);
    }
    fats_.clear();
    return std::move(entries_);
}

}  // namespace recovery
