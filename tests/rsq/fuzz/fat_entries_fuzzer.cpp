// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the FAT entry reader: the input is the start of a 16 MiB
// volume whose other bytes read as zeros. Whatever the boot sector, the FAT and
// the directories claim, reading the tree and the directory clusters a search
// would meet ends without a crash or a read outside the source; every name is
// valid UTF-8 and every entry's bytes lie inside the source.

#include "rsq/engine/filesystems/fat_entries.h"
#include "tests/rsq/fuzz/entry_fuzzing.h"

using namespace recovery;
using namespace recovery::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 512) return 0;
    PaddedSource source(data, size);
    FatEntryReader reader(source, ParseBootSector({data, 512}), {});
    if (!reader.usable()) return 0;
    reader.readTree();
    // The units a sector-by-sector search would hand over, as far as the input goes.
    for (std::size_t at = 0; at + 512 <= size; at += 512) reader.look({data + at, 512}, at);
    reader.readSpotted();
    const std::vector<SurvivingEntry> found = reader.take();
    CheckEntries(found);
    for (const SurvivingEntry& e : found)
        if (e.firstByte >= (1ull << 40)) std::abort();
    return 0;
}
