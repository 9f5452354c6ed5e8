// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the exFAT and NTFS entry readers, and for a whole disk's
// partition table with the volumes in its partitions: the input is the start
// of a 16 MiB source whose other bytes read as zeros. Whatever the boot sector,
// the directories and the file records claim, reading ends without a crash or a
// read outside the source, every name is valid UTF-8, and the extents of an entry
// begin at its first byte, stay inside the source and add up to its size.

#include "rsq/engine/filesystems/exfat_entries.h"
#include "rsq/engine/filesystems/ntfs_entries.h"
#include "rsq/engine/filesystems/volume_entries.h"
#include "tests/rsq/fuzz/entry_fuzzing.h"

using namespace recovery;
using namespace recovery::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PaddedSource source(data, size);
    std::size_t seen = 0;
    auto counting = [&seen](const SurvivingEntry&) { return ++seen % 2 == 1; };
    CheckEntries(ReadExfatEntries(source, {}));
    CheckEntries(ReadNtfsEntries(source, {}));
    CheckEntries(VolumeEntries(source, BootSectorInfo{}, {}).take());
    // A filter sees every entry and what it refuses is not kept.
    const std::size_t all = ReadNtfsEntries(source, {}).size();
    seen = 0;
    if (ReadNtfsEntries(source, counting).size() != (all + 1) / 2 || seen != all) std::abort();
    return 0;
}
