// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collects what survives of the file system of the volume being searched: of the
// volume itself, or, on a whole disk or disk image, of every FAT, exFAT or NTFS
// volume in its partitions. Entry offsets are from the start of the source.
#include "rsq/engine/filesystems/fat_entries.h"
#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/source/boot_sector.h"
#include "rsq/engine/source/partition_table.h"
#include "rsq/engine/source/raw_source.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace recovery {

class VolumeEntries {
public:
    // Reads the fixed structures now (FAT directory tree, exFAT entry sets, MFT);
    // boot is the source's own boot sector.
    VolumeEntries(RawSource& source, const BootSectorInfo& boot, const EntryFilter& keep);

    // Called with each unit the search reads, at its byte offset on the source:
    // the FAT volumes note the directory clusters nothing points to any more.
    void look(std::span<const std::uint8_t> unit, std::uint64_t offset)
    {
        for (FatVolume& fat : fats_) {
            if (offset >= fat.span.offset && offset - fat.span.offset < fat.span.length)
                fat.reader->look(unit, offset - fat.span.offset);
        }
    }

    // Reads the directory clusters noted and hands over every entry kept.
    std::vector<SurvivingEntry> take();

private:
    struct FatVolume {
        PartitionSpan span;
        std::unique_ptr<RawSource> view;  // the partition; null for the whole source
        std::unique_ptr<FatEntryReader> reader;
    };

    void readVolume(RawSource& source, const BootSectorInfo& boot, const PartitionSpan& span,
                    std::unique_ptr<RawSource> view, const EntryFilter& keep);
    void add(std::vector<SurvivingEntry> found, std::uint64_t shift);

    std::vector<FatVolume> fats_;
    std::vector<SurvivingEntry> entries_;
};

}  // namespace recovery
