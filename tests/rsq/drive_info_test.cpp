// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/drive_info.h"

#include "rsq/engine/common/size_format.h"
#include "rsq/engine/search/rsq.h"
#include "synthetic_source.h"
#include "test_support.h"

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

// FormatSize moves to the next binary unit only once the value is above 1024 of the current one,
// keeps at most two decimals and drops trailing zeros: 1024 stays "1024 Byte" while 1025 becomes
// "1 KByte", and 516096000 / 1048576 = 492.1875 rounds to "492,19 MByte".
TEST(FormatSize, WritesABinaryUnitWithTheGivenSeparator)
{
    struct Case {
        std::uint64_t bytes;
        char separator;
        const char* text;
    };
    for (Case c : {Case{64ull << 20, ',', "64 MByte"}, Case{1ull << 30, ',', "1024 MByte"}, Case{1025, ',', "1 KByte"},
                   Case{1536, ',', "1,5 KByte"}, Case{1536, '.', "1.5 KByte"}, Case{1024, ',', "1024 Byte"},
                   Case{0, ',', "0 Byte"}, Case{3ull << 40, ',', "3 TByte"}, Case{1ull << 60, ',', "1024"},
                   Case{516096000, ',', "492,19 MByte"}}) {
        // Streaming the byte count into the failure message shows which case failed.
        EXPECT_EQ(FormatSize(c.bytes, c.separator), c.text) << c.bytes;
    }
}

// A made-up sysfs: disks with partitions, a CD-ROM, a RAM disk and a mapped device.
class FakeSysfs : public ::testing::Test {
protected:
    // Every device gets a folder under devices/ holding its dev file, plus a
    // dev/block/<major>:<minor> link to that folder; partitions are folders inside their disk's
    // folder, and dm-0's slaves link to sdb2 puts the mapped device over a partition of sdb.
    void SetUp() override
    {
        // Each test builds its tree in its own folder named after the test, so no case sees
        // another's devices.
        root = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Disk("sda", 8, 0, "0");
        Partition("sda", "sda1", 8, 1);
        Disk("sdb", 8, 16, "1");
        Partition("sdb", "sdb1", 8, 17);
        Partition("sdb", "sdb2", 8, 18);
        Disk("sr0", 11, 0, "1");
        Disk("ram0", 1, 0, "0");
        Disk("dm-0", 253, 0, "0");
        fs::create_directories(root / "devices/dm-0/slaves");
        fs::create_directory_symlink("../../sdb/sdb2", root / "devices/dm-0/slaves/sdb2");
    }
    void TearDown() override { fs::remove_all(root); }
    // The link target is made relative to dev/block, so following it from inside the tree reaches
    // the device folder; the dev file repeats the numbers as "major:minor".
    void Link(const fs::path& folder, unsigned major, unsigned minor)
    {
        fs::create_directories(root / "dev/block");
        fs::create_directory_symlink(fs::relative(folder, root / "dev/block"),
                                     root / "dev/block" / (std::to_string(major) + ":" + std::to_string(minor)));
        std::ofstream(folder / "dev") << major << ":" << minor << "\n";
    }
    void Disk(const std::string& name, unsigned major, unsigned minor, const char* removable)
    {
        fs::create_directories(root / "devices" / name);
        std::ofstream(root / "devices" / name / "removable") << removable << "\n";
        Link(root / "devices" / name, major, minor);
    }
    // The partition file holds the minor number; only partitions have one, which is what sets them
    // apart from disks in this tree.
    void Partition(const std::string& disk, const std::string& name, unsigned major, unsigned minor)
    {
        fs::path folder = root / "devices" / disk / name;
        fs::create_directories(folder);
        std::ofstream(folder / "partition") << minor << "\n";
        Link(folder, major, minor);
    }
    // A loop device as the kernel shows it: its backing file's path under loop/.
    void Loop(const std::string& name, dev_t device, const fs::path& backing)
    {
        // major() and minor() split the dev_t, so a loop device can take the number of a real file
        // system, as loop3 does below.
        Disk(name, major(device), minor(device), "0");
        fs::create_directories(root / "devices" / name / "loop");
        std::ofstream(root / "devices" / name / "loop" / "backing_file") << backing.string() << "\n";
    }
    fs::path root;
};

TEST_F(FakeSysfs, DriveKindComesFromTheDisk)
{
    struct Case {
        unsigned major, minor;
        int kind;
    };
    for (Case c :
         {Case{8, 16, kDriveRemovable}, Case{8, 17, kDriveRemovable}, Case{8, 0, kDriveFixed}, Case{8, 1, kDriveFixed},
          Case{11, 0, kDriveCdRom}, Case{1, 0, kDriveRamDisk}, Case{9, 9, kDriveUnknown}}) {
        // A partition takes its disk's kind: 8:17 is removable because sdb's removable file says
        // 1, and 8:1 is fixed because sda's says 0. 9:9 has no dev/block link, so the kind is
        // unknown.
        EXPECT_EQ(BlockDeviceKind(makedev(c.major, c.minor), root.string()), c.kind) << c.major << ":" << c.minor;
    }
}

TEST_F(FakeSysfs, ADestinationOnTheSourceOrItsPartitionsIsRefused)
{
    struct Case {
        const char* what;
        dev_t destination, source;
        bool onSource;
    };
    // dm-0 reaches the source only through its slaves link to sdb2; a sibling partition and an
    // unknown device both give false rather than an error.
    for (Case c : {Case{"the source itself", makedev(8, 16), makedev(8, 16), true},
                   Case{"a partition of the source disk", makedev(8, 17), makedev(8, 16), true},
                   Case{"a mapped device over a partition of it", makedev(253, 0), makedev(8, 16), true},
                   Case{"another disk", makedev(8, 1), makedev(8, 16), false},
                   Case{"a sibling partition", makedev(8, 18), makedev(8, 17), false},
                   Case{"a device sysfs does not know", makedev(0, 44), makedev(8, 16), false}}) {
        EXPECT_EQ(DeviceIsOnSource(c.destination, c.source, root.string()), c.onSource) << c.what;
    }
}

// Loop devices lead to their backing files: a destination on a loop device (or a
// partition of it, or a mapped device over it) backed by the source image is
// inside that image, and one backed by a file on the source device is on it.
TEST_F(FakeSysfs, LoopDevicesAreFollowedToTheirBackingFiles)
{
    fs::path files = root.string() + "-files";
    fs::create_directories(files);
    std::ofstream(files / "card.img") << "image";
    std::ofstream(files / "other.img") << "other";
    struct stat image {};
    // The image is identified by its device and inode, which is what DeviceHoldsImage is given in
    // place of a path.
    ASSERT_EQ(::stat((files / "card.img").c_str(), &image), 0);
    Loop("loop0", makedev(7, 0), files / "card.img");
    Partition("loop0", "loop0p1", 259, 0);
    Loop("loop1", makedev(7, 1), files / "other.img");
    Loop("loop2", makedev(7, 2), files / "gone.img");  // its file no longer exists
    Disk("dm-1", 253, 1, "0");
    fs::create_directories(root / "devices/dm-1/slaves");
    // This link makes the chain dm-1 to loop0p1 to loop0 to card.img, which the third case must
    // follow to its end.
    fs::create_directory_symlink("../../loop0/loop0p1", root / "devices/dm-1/slaves/loop0p1");
    struct Case {
        const char* what;
        dev_t destination;
        bool insideImage;
    };
    for (Case c :
         {Case{"the loop device of the image", makedev(7, 0), true}, Case{"a partition of it", makedev(259, 0), true},
          Case{"a mapped device over that partition", makedev(253, 1), true},
          Case{"a loop device of another file", makedev(7, 1), false},
          Case{"a loop device whose file is gone", makedev(7, 2), false},
          Case{"a plain disk", makedev(8, 17), false}}) {
        EXPECT_EQ(DeviceHoldsImage(c.destination, image.st_dev, image.st_ino, root.string()), c.insideImage) << c.what;
    }
    // The other file lies on the device holding the test's folder: a destination
    // on its loop device writes onto that device.
    EXPECT_TRUE(DeviceIsOnSource(makedev(7, 1), image.st_dev, root.string()));
    // loop2's backing file does not exist, so no device can be found for it and it is not on the
    // source.
    EXPECT_FALSE(DeviceIsOnSource(makedev(7, 2), image.st_dev, root.string()));

    // Through the engine: the destination folder's file system is (in this sysfs)
    // a loop device backed by the image being recovered.
    struct stat here {};
    ASSERT_EQ(::stat(files.c_str(), &here), 0);
    // loop3 takes the real device number of the files folder, so in this sysfs that file system
    // sits on a loop device backed by the image being recovered.
    Loop("loop3", here.st_dev, files / "card.img");
    rsq engine;
    ASSERT_TRUE(Succeeded(engine.OpenVolume((files / "card.img").string())));
    engine.sysfsRoot = root.string();
    // The mounted/rec path is never created, yet the check is still expected to refuse it through
    // the device of the files folder.
    engine.settings.destination = (files / "mounted" / "rec").string();
    Status safe = engine.CheckDestination();
    EXPECT_FALSE(safe.ok());
    EXPECT_NE(safe.error().find("loop device"), std::string::npos) << safe.error();
    // A sysfs root that does not exist leaves no loop device to follow, so the same destination is
    // accepted.
    engine.sysfsRoot = (root / "nothing").string();
    EXPECT_TRUE(engine.CheckDestination().ok());
    fs::remove_all(files);
}

// A boot sector can claim any size. The capacity never wraps round to a small
// number (which would let the free-space check pass) and never exceeds what the
// source really holds.
TEST(DriveInformation, TheCapacityIsBoundedByTheSourcesRealSize)
{
    // 40 MiB is 41,943,040 bytes, the most the source can hold whatever the boot sector says.
    const std::uint64_t real = 40ull << 20;
    auto ntfs = [](std::uint64_t totalSectors, std::uint8_t clusterCode) {
        std::vector<std::uint8_t> b(512, 0);
        std::memcpy(b.data() + 3, "NTFS    ", 8);
        b[11] = 0x00;
        b[12] = 0x10;  // 4096 bytes per sector
        b[13] = clusterCode;
        // The total sector count goes in as eight little-endian bytes from offset 0x28.
        for (int i = 0; i < 8; ++i) b[0x28 + i] = static_cast<std::uint8_t>(totalSectors >> (8 * i));
        return b;
    };
    // A 4096-byte sector (2^12) times 2^13 sectors per cluster gives 2^25 bytes per cluster; with
    // nearly 2^32 clusters that is about 2^57 bytes, the 128 PB of the case name.
    auto exfat = [] {
        std::vector<std::uint8_t> b(512, 0);
        std::memcpy(b.data() + 3, "EXFAT   ", 8);
        for (int i = 0; i < 4; ++i) b[92 + i] = 0xFF;  // 2^32 - 1 clusters
        b[108] = 12;
        b[109] = 13;  // 32 MiB clusters
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> boot;
    };
    // 2^61 sectors of 4096 bytes is 2^73 bytes, which taken modulo 2^64 is 0: the wrapped size the
    // bound must not accept.
    for (const Case& c : {Case{"NTFS whose size wraps round", ntfs(1ull << 61, 0x80)},
                          Case{"NTFS of 2^64 - 1 sectors", ntfs(~0ull, 0xF4)},
                          Case{"FAT32 claiming 2 TB", FatBootSector(64, 32, 2, 0, 0, 0xFFFFFFF0u, 0x80000)},
                          Case{"exFAT claiming 128 PB", exfat()}}) {
        SCOPED_TRACE(c.what);
        auto source = std::make_unique<SyntheticSource>(real);
        source->plant(0, c.boot);
        rsq engine;
        engine.volume.Attach(std::move(source), "card");
        // Requiring the byte figures to be read makes sure the boot sector was recognised, so the
        // result comes from capping its claim and not from the fallback used for an unformatted
        // card.
        ASSERT_TRUE(engine.volume.byteFigures().ok);
        EXPECT_EQ(engine.SourceCapacity(), real);
        EXPECT_EQ(engine.DriveSpace(), FormatSize(real, LocaleDecimalSeparator()));
    }
    // A file system smaller than its source keeps its own size.
    auto source = std::make_unique<SyntheticSource>(real);
    source->plant(0, ntfs(1000, 8));
    rsq engine;
    engine.volume.Attach(std::move(source), "card");
    // 1000 sectors of 4096 bytes is 4,096,000 bytes, well under the 41,943,040 of the source, so
    // no cap applies.
    EXPECT_EQ(engine.SourceCapacity(), 1000ull * 4096);
}

// Each test opens a 32 KiB image of zeros (64 sectors of 512 bytes) after loading the small format
// list; Refused sets the destination and reports whether CheckDestination fails.
class ImageSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::ofstream(dir / "card.img") << std::string(64 * 512, '\0');
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
        ASSERT_TRUE(Succeeded(engine.OpenVolume((dir / "card.img").string())));
    }
    void TearDown() override { fs::remove_all(dir); }
    bool Refused(const fs::path& destination)
    {
        engine.settings.destination = destination.string();
        return !engine.CheckDestination().ok();
    }
    fs::path dir;
    rsq engine;
};

TEST_F(ImageSource, OnlyADestinationThatWouldReplaceOrCutTheImageIsRefused)
{
    EXPECT_FALSE(Refused(dir / "rec"));          // beside the image: fine
    EXPECT_FALSE(Refused(dir / "sub" / "rec"));  // a folder still to be made
    // A hard link shares the image's file, so rec7.dat is the image itself under another name.
    fs::create_hard_link(dir / "card.img", dir / "rec7.dat");
    EXPECT_TRUE(Refused(dir / "rec"));  // rec7.* would replace the image
    fs::remove(dir / "rec7.dat");
    fs::create_hard_link(dir / "card.img", dir / "holiday.JPG");
    EXPECT_TRUE(Refused(dir / "rec"));  // the post-check would cut it
    fs::remove(dir / "holiday.JPG");
    // A file named like a recovered one but distinct from the image does not block the
    // destination.
    std::ofstream(dir / "rec1.jpg") << "an unrelated earlier file";
    EXPECT_FALSE(Refused(dir / "rec"));
}

TEST_F(ImageSource, AnImageIsAFixedDriveThatIsReady)
{
    EXPECT_EQ(engine.DriveType(), kDriveFixed);
    EXPECT_TRUE(engine.DriveReady());
    rsq nothing;
    EXPECT_EQ(nothing.DriveType(), kDriveAbsent);
    EXPECT_FALSE(nothing.DriveReady());
    // flush leaves a zero-byte file, which opens but gives no sector to read.
    std::ofstream(dir / "empty.img").flush();
    ASSERT_TRUE(Succeeded(nothing.OpenVolume((dir / "empty.img").string())));
    EXPECT_FALSE(nothing.DriveReady());  // no sector size: not even one sector
}

TEST(DriveInformation, AnUnformattedCardShowsItsGeometrySize)
{
    rsq engine;
    // 1,000 cylinders x 16 tracks x 63 sectors of 512 bytes, no file system.
    engine.volume.Attach(std::make_unique<SyntheticSource>(1000ull * 16 * 63 * 512), "card");
    EXPECT_FALSE(engine.volume.byteFigures().ok);
    // With no file system to read, the capacity falls back to the source size: 1000 x 16 x 63 x
    // 512 = 516,096,000 bytes.
    EXPECT_EQ(engine.SourceCapacity(), 1000ull * 16 * 63 * 512);
    EXPECT_EQ(engine.DriveSpace(), FormatSize(516096000, LocaleDecimalSeparator()));
}

TEST(DriveInformation, FreeSpaceMustExceedTheSourceCapacity)
{
    fs::path dir = FreshFolder("free-space");
    std::optional<std::uint64_t> free = FreeBytesAt(dir.string());
    ASSERT_TRUE(free.has_value());
    struct Case {
        const char* what;
        std::uint64_t sourceBytes;
        std::string destination;
        bool enough;
    };
    // Dividing and multiplying by 512 keeps each source whole sectors: with 10,000,000 bytes free,
    // half is 5,000,000, which rounds down to 4,999,680.
    for (const Case& c :
         {Case{"source far larger", (*free * 2 + (1ull << 30)) / 512 * 512, (dir / "rec").string(), false},
          Case{"source half the room", *free / 2 / 512 * 512, (dir / "rec").string(), true},
          Case{"folder still to be made", *free / 2 / 512 * 512, (dir / "new" / "rec").string(), true},
          Case{"no destination", 512, "", false}}) {
        SCOPED_TRACE(c.what);
        rsq engine;
        engine.volume.Attach(std::make_unique<SyntheticSource>(c.sourceBytes), "card");
        engine.settings.destination = c.destination;
        EXPECT_EQ(engine.checkFreeDiskSpace(), c.enough);
    }
    fs::remove_all(dir);
}

}  // namespace
