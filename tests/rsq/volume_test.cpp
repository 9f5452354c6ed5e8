// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/volume.h"

#include "rsq/engine/source/boot_sector.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;

namespace {

// Sector n holds the byte n % 251 throughout, so any sector is recognisable.
std::vector<std::uint8_t> NumberedSectors(std::size_t sectors)
{
    // Sector n occupies bytes n*512 to n*512+511, so the vector holds sectors*512 bytes.
    std::vector<std::uint8_t> d(sectors * 512);
    // i / 512 is the sector of byte i; the value wraps every 251 sectors, so sector 251 holds 0
    // again and sector 1543 holds 37.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>((i / 512) % 251);
    return d;
}

// The sector numbers in bad are ones the memory source cannot read; the test with sectors 5, 6 and
// 700 shows them come back zeroed and counted.
Volume VolumeOver(std::vector<std::uint8_t> data, std::set<std::uint64_t> bad = {})
{
    Volume v;
    v.Attach(std::make_unique<MemorySource>(std::move(data), std::move(bad)), "memory");
    return v;
}

TEST(VolumeRead, FollowsTheSequentialReadRules)
{
    auto data = NumberedSectors(3000);
    // Sector 0 otherwise holds only zeros, so these two bytes mark the first and last byte of the
    // 7-byte read at offset 17.
    data[17] = 0xAB;
    data[23] = 0xCD;
    Volume v = VolumeOver(data);
    std::vector<std::uint8_t> out;

    // 7 bytes at offset 17 of sector 0 read one sector and return bytes 17..23.
    ASSERT_TRUE(v.ReadVolumeBytes(0, 17, 7, out));
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out.front(), 0xAB);
    EXPECT_EQ(out.back(), 0xCD);
    EXPECT_EQ(v.BytesPerSector, 512u);

    // A later sector number that is neither 0 nor FirstDataSector only labels the
    // data: the read continues after the previous one.
    ASSERT_TRUE(v.ReadVolumeBytes(5000, 0, 512, out));
    // The first read used up sector 0, so this read yields sector 1, which holds 1, and not sector
    // 5000, which would hold 5000 % 251 = 231.
    EXPECT_EQ(out[0], 1);

    // FirstDataSector positions the volume.
    v.FirstDataSector = 519;
    // 524288 bytes are 1024 sectors of 512, running from sector 519 to 1542.
    ASSERT_TRUE(v.ReadVolumeBytes(519, 0, 524288, out));
    EXPECT_EQ(out.size(), 524288u);
    EXPECT_EQ(out[0], 519 % 251);
    // Byte 1023 * 512 starts the last sector of the run, sector 1542, which holds 36.
    EXPECT_EQ(out[1023 * 512], (519 + 1023) % 251);
    // ...and the next run follows on.
    ASSERT_TRUE(v.ReadVolumeBytes(1543, 0, 512, out));
    EXPECT_EQ(out[0], 1543 % 251);
}

TEST(VolumeRead, PastTheEndGivesTheRestThenZeros)
{
    Volume v = VolumeOver(NumberedSectors(10));
    v.FirstDataSector = 8;
    std::vector<std::uint8_t> out;
    // Only sectors 8 and 9 exist, so the last two of the four requested sectors come back as
    // zeros, and reading past the end is not counted as an error.
    ASSERT_TRUE(v.ReadVolumeBytes(8, 0, 4 * 512, out));
    ASSERT_EQ(out.size(), 4u * 512);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[512], 9);
    EXPECT_EQ(out[1024], 0);
    EXPECT_EQ(out[2047], 0);
    EXPECT_EQ(v.readErrorCount(), 0u);
}

TEST(VolumeRead, UnreadableSectorsAreZeroedAndCountedTheRestIsKept)
{
    Volume v = VolumeOver(NumberedSectors(2048), {5, 6, 700});
    std::vector<std::uint8_t> out;
    // The read covers sectors 0 to 1023 and so meets all three bad sectors.
    ASSERT_TRUE(v.ReadVolumeBytes(0, 0, 1024 * 512, out));
    EXPECT_EQ(out[4 * 512], 4);
    EXPECT_EQ(out[5 * 512], 0);
    EXPECT_EQ(out[6 * 512 + 511], 0);
    EXPECT_EQ(out[7 * 512], 7);
    // Sector 701 directly follows bad sector 700 and still reads normally, so a failure does not
    // end the run.
    EXPECT_EQ(out[701 * 512], 701 % 251);
    EXPECT_EQ(v.readErrorCount(), 3u);
    // This run, sectors 1024 to 2047, holds no bad sector, and the count stays at 3: the count
    // adds up across reads and is not reset for each read.
    ASSERT_TRUE(v.ReadVolumeBytes(1024, 0, 1024 * 512, out));
    EXPECT_EQ(out[0], 1024 % 251);
    EXPECT_EQ(v.readErrorCount(), 3u);
}

TEST(VolumeRead, UnformattedSourceIsReadWithItsDeviceSectorSize)
{
    Volume v = VolumeOver(NumberedSectors(64));
    // Sector 0 of numbered data is all zeros, so no file system is recognised and no cluster
    // figures are available.
    EXPECT_FALSE(v.clusterFigures().ok);
    EXPECT_EQ(v.GetFileSystemName(), "");
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(v.ReadVolumeBytes(0, 0, 512, out));
    // 64 sectors of 512 bytes give 32768 bytes.
    EXPECT_EQ(v.VolumeSizeFromGeometry(), 64u * 512);
}

TEST(Geometry, ProductIsExactlyTheSize)
{
    for (std::uint64_t sectors : {1ull, 63ull, 1000ull * 16 * 63, 16065ull * 7, 1000003ull, 2ull * 1024 * 1024}) {
        SCOPED_TRACE(sectors);
        DriveGeometry g = GeometryForSize(sectors * 512, 512, false);
        EXPECT_EQ(static_cast<std::uint64_t>(g.cylinders) * g.tracksPerCylinder * g.sectorsPerTrack * g.bytesPerSector,
                  sectors * 512);
    }
    // 100 bytes is less than one 512-byte sector, so no whole cylinder fits.
    EXPECT_EQ(GeometryForSize(100, 512, false).cylinders, 0);
}

TEST(BootSector, RecognisesFileSystemsAndTheDataArea)
{
    // 512 root entries, 2 FATs of 243 sectors, 32 sectors per cluster: data at 519.
    BootSectorInfo fat16 = ParseBootSector(FatBootSector(32, 1, 2, 512, 243, 519 + 32 * 60000));
    EXPECT_EQ(fat16.fileSystem, "FAT16");
    EXPECT_EQ(fat16.firstDataSector, 519u);
    EXPECT_EQ(fat16.totalClusters, 60000u);
    EXPECT_EQ(fat16.rootEntries, 512u);
    EXPECT_EQ(fat16.sectorsPerFat, 243u);

    // More reserved sectors (as aligned volumes have) move the data area with them.
    EXPECT_EQ(ParseBootSector(FatBootSector(32, 8, 2, 512, 243, 600000)).firstDataSector, 526u);

    // A floppy-sized volume: data starts at 1 + 18 + 14 = 33, leaving (2880 - 33) / 4 = 711
    // clusters, which is counted as FAT12.
    BootSectorInfo fat12 = ParseBootSector(FatBootSector(4, 1, 2, 224, 9, 2880));
    EXPECT_EQ(fat12.fileSystem, "FAT12");

    // Zero root entries and zero in the 16-bit FAT-size field mark a FAT32 volume, and both are
    // reported as 0.
    BootSectorInfo fat32 = ParseBootSector(FatBootSector(8, 32, 2, 0, 0, 4000000, 3900));
    EXPECT_EQ(fat32.fileSystem, "FAT32");
    EXPECT_EQ(fat32.rootEntries, 0u);
    EXPECT_EQ(fat32.sectorsPerFat, 0u);

    std::vector<std::uint8_t> ntfs(512, 0);
    // The OEM name field starts at byte 3.
    std::memcpy(ntfs.data() + 3, "NTFS    ", 8);
    ntfs[11] = 0x00;
    // Bytes 11 and 12 hold the sector size, little-endian 0x0200 = 512; byte 13 holds 8 sectors
    // per cluster.
    ntfs[12] = 0x02;
    ntfs[13] = 8;
    ntfs[0x28] = 0x00;
    // The total sector count at 0x28 is little-endian 0x1000 = 4096, and 4096 / 8 = 512 clusters.
    ntfs[0x29] = 0x10;  // 4096 sectors
    BootSectorInfo n = ParseBootSector(ntfs);
    EXPECT_EQ(n.fileSystem, "NTFS");
    EXPECT_EQ(n.totalClusters, 512u);

    EXPECT_FALSE(ParseBootSector(std::vector<std::uint8_t>(512, 0)).recognised());
    // 3 sectors per cluster is not a power of two, so the whole sector is rejected.
    EXPECT_FALSE(ParseBootSector(FatBootSector(3, 1, 2, 512, 243, 600000)).recognised());  // cluster size not 2^n
}

}  // namespace
