// SPDX-License-Identifier: GPL-3.0-or-later
// Which volume of a source the searches take: its own, or on a whole card the
// FAT or exFAT volume of its partitions.
#include "rsq/engine/source/picture_volume.h"

#include "fs_entry_builders.h"
#include "synthetic_source.h"
#include "test_support.h"

#include <string>

#include <gtest/gtest.h>

namespace recovery::testing {
namespace {

// Large enough for every partition planted below; the furthest ends at 500000 + 67232 sectors,
// about 290 MB.
constexpr std::uint64_t kSource = 512ull << 20;  // bytes
// A FAT32 volume of 66,000 one-sector clusters, and the sectors it takes.
constexpr std::uint32_t kFat32Sectors = 32 + 2 * 600 + 66000;

std::vector<std::uint8_t> Fat32Boot()
{
    return FatBootSector(1, 32, 2, 0, 0, kFat32Sectors, 600);
}

// A minimal NTFS boot sector: the OEM name at 3, 512 bytes per sector at 11, 8 sectors per cluster
// at 13, the 64-bit sector count at 0x28 and the 55 AA signature.
std::vector<std::uint8_t> NtfsBoot(std::uint64_t sectors)
{
    std::vector<std::uint8_t> b(512, 0);
    std::memcpy(b.data() + 3, "NTFS    ", 8);
    PutLe(b, 11, 512, 2);
    b[13] = 8;
    PutLe(b, 0x28, sectors, 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

struct Partition {
    std::uint32_t first, sectors;
    std::vector<std::uint8_t> boot;  // empty: no file system
};

TEST(PictureVolume, TheFatOrExfatVolumeOfAWholeCard)
{
    struct Case {
        std::string what;
        std::vector<Partition> partitions;  // none: the source is a volume itself
        std::string fileSystem;             // of the volume taken; empty for none
        std::uint64_t offset;
        bool clusterArea;
    };
    // The 1000-sector partition ends before the FAT32 data area, which starts at 32 + 2 * 600 =
    // 1232 sectors, so the volume is found but has no cluster area; the two FAT32 boot sectors of
    // the larger case are identical, so only the MBR sector counts tell them apart.
    const std::vector<Case> cases = {
        {"the source is a FAT32 volume itself", {}, "FAT32", 0, true},
        {"a FAT32 partition", {{2048, kFat32Sectors, Fat32Boot()}}, "FAT32", 2048 * 512, true},
        {"a FAT32 partition after a larger NTFS one",
         {{2048, 400000, NtfsBoot(400000)}, {500000, kFat32Sectors, Fat32Boot()}},
         "FAT32",
         500000ull * 512,
         true},
        {"the larger of two FAT32 partitions",
         {{2048, kFat32Sectors, Fat32Boot()}, {200000, kFat32Sectors + 1000, Fat32Boot()}},
         "FAT32",
         200000ull * 512,
         true},
        {"only NTFS", {{2048, 400000, NtfsBoot(400000)}}, "NTFS", 2048 * 512, false},
        {"a partition without a file system", {{2048, 400000, {}}}, "", 0, false},
        {"a FAT32 volume whose partition ends before its data area",
         {{2048, 1000, Fat32Boot()}},
         "FAT32",
         2048 * 512,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyntheticSource source(kSource, 0x11);
        if (c.partitions.empty()) {
            source.plant(0, Fat32Boot());
        } else {
            std::vector<std::uint8_t> mbr(512, 0);
            for (std::size_t i = 0; i < c.partitions.size(); ++i) {
                const Partition& p = c.partitions[i];
                // Every entry is typed 0x0C (FAT32 with LBA), NTFS ones included, so the volume
                // must be told by its boot sector and not by the type byte.
                mbr[446 + 16 * i + 4] = 0x0C;
                PutLe(mbr, 446 + 16 * i + 8, p.first, 4);
                PutLe(mbr, 446 + 16 * i + 12, p.sectors, 4);
                if (!p.boot.empty()) source.plant(p.first * 512ull, p.boot);
            }
            mbr[510] = 0x55;
            mbr[511] = 0xAA;
            source.plant(0, mbr);
        }
        std::vector<std::uint8_t> first(512);
        source.readAt(0, first.data(), first.size());
        // Sector 0 parses as a FAT32 volume when no partitions are planted, and otherwise as an
        // MBR that leads to the partitions.
        const PictureVolume volume = FindPictureVolume(source, ParseBootSector(first));
        EXPECT_EQ(volume.boot.fileSystem, c.fileSystem);
        if (!c.fileSystem.empty()) {
            EXPECT_EQ(volume.offset, c.offset);
        }
        EXPECT_EQ(volume.hasClusterArea(), c.clusterArea);
    }
}

}  // namespace
}  // namespace recovery::testing
