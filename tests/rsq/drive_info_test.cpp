#include "drive_info.h"
#include "rsq.h"
#include "size_format.h"
#include "synthetic_source.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

TEST(FormatSize, WritesABinaryUnitWithTheGivenSeparator) {
    struct Case {
        std::uint64_t bytes;
        char separator;
        const char* text;
    };
    for (Case c : {Case{64ull << 20, ',', "64 MByte"}, Case{1ull << 30, ',', "1024 MByte"},
                   Case{1025, ',', "1 KByte"}, Case{1536, ',', "1,5 KByte"}, Case{1536, '.', "1.5 KByte"},
                   Case{1024, ',', "1024 Byte"}, Case{0, ',', "0 Byte"}, Case{3ull << 40, ',', "3 TByte"},
                   Case{1ull << 60, ',', "1024"}, Case{516096000, ',', "492,19 MByte"}}) {
        EXPECT_EQ(FormatSize(c.bytes, c.separator), c.text) << c.bytes;
    }
}

// A made-up sysfs: disks with partitions, a CD-ROM, a RAM disk and a mapped device.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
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
    void Link(const fs::path& folder, unsigned major, unsigned minor) {
        fs::create_directories(root / "dev/block");
        fs::create_directory_symlink(fs::relative(folder, root / "dev/block"),
                                     root / "dev/block" / (std::to_string(major) + ":" + std::to_string(minor)));
        std::ofstream(folder / "dev") << major << ":" << minor << "\n";
    }
    void Disk(const std::string& name, unsigned major, unsigned minor, const char* removable) {
        fs::create_directories(root / "devices" / name);
        std::ofstream(root / "devices" / name / "removable") << removable << "\n";
        Link(root / "devices" / name, major, minor);
    }
    void Partition(const std::string& disk, const std::string& name, unsigned major, unsigned minor) {
        fs::path folder = root / "devices" / disk / name;
        fs::create_directories(folder);
        std::ofstream(folder / "partition") << minor << "\n";
        Link(folder, major, minor);
    }
    fs::path root;
};

TEST_F(FakeSysfs, DriveKindComesFromTheDisk) {
    struct Case {
        unsigned major, minor;
        int kind;
    };
    for (Case c : {Case{8, 16, kDriveRemovable}, Case{8, 17, kDriveRemovable}, Case{8, 0, kDriveFixed},
                   Case{8, 1, kDriveFixed}, Case{11, 0, kDriveCdRom}, Case{1, 0, kDriveRamDisk},
                   Case{9, 9, kDriveUnknown}}) {
        EXPECT_EQ(BlockDeviceKind(makedev(c.major, c.minor), root.string()), c.kind) << c.major << ":" << c.minor;
    }
}

TEST_F(FakeSysfs, ADestinationOnTheSourceOrItsPartitionsIsRefused) {
    struct Case {
        const char* what;
        dev_t destination, source;
        bool onSource;
    };
    for (Case c : {Case{"the source itself", makedev(8, 16), makedev(8, 16), true},
                   Case{"a partition of the source disk", makedev(8, 17), makedev(8, 16), true},
                   Case{"a mapped device over a partition of it", makedev(253, 0), makedev(8, 16), true},
                   Case{"another disk", makedev(8, 1), makedev(8, 16), false},
                   Case{"a sibling partition", makedev(8, 18), makedev(8, 17), false},
                   Case{"a device sysfs does not know", makedev(0, 44), makedev(8, 16), false}}) {
        EXPECT_EQ(DeviceIsOnSource(c.destination, c.source, root.string()), c.onSource) << c.what;
    }
}

class ImageSource : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::ofstream(dir / "card.img") << std::string(64 * 512, '\0');
        std::string error;
        ASSERT_TRUE(engine.ApplyFormatList(SmallListXml(), error)) << error;
        ASSERT_TRUE(engine.OpenVolume((dir / "card.img").string(), &error)) << error;
    }
    void TearDown() override { fs::remove_all(dir); }
    bool Refused(const fs::path& destination) {
        engine.destination = destination.string();
        std::string why;
        return engine.DestinationOnSource(why);
    }
    fs::path dir;
    rsq engine;
};

TEST_F(ImageSource, OnlyADestinationThatWouldReplaceOrCutTheImageIsRefused) {
    EXPECT_FALSE(Refused(dir / "rec"));                  // beside the image: fine
    EXPECT_FALSE(Refused(dir / "sub" / "rec"));          // a folder still to be made
    fs::create_hard_link(dir / "card.img", dir / "rec7.dat");
    EXPECT_TRUE(Refused(dir / "rec"));                   // rec7.* would replace the image
    fs::remove(dir / "rec7.dat");
    fs::create_hard_link(dir / "card.img", dir / "holiday.JPG");
    EXPECT_TRUE(Refused(dir / "rec"));                   // the post-check would cut it
    fs::remove(dir / "holiday.JPG");
    std::ofstream(dir / "rec1.jpg") << "an unrelated earlier file";
    EXPECT_FALSE(Refused(dir / "rec"));
}

TEST_F(ImageSource, AnImageIsAFixedDriveThatIsReady) {
    EXPECT_EQ(engine.DriveType(), "Fixed");
    EXPECT_TRUE(engine.DriveReady());
    rsq nothing;
    EXPECT_EQ(nothing.DriveType(), "Afwezig");
    EXPECT_FALSE(nothing.DriveReady());
    std::string error;
    std::ofstream(dir / "empty.img").flush();
    ASSERT_TRUE(nothing.OpenVolume((dir / "empty.img").string(), &error));
    EXPECT_FALSE(nothing.DriveReady());  // no sector size: not even one sector
}

TEST(DriveInformation, AnUnformattedCardShowsItsGeometrySize) {
    rsq engine;
    // 1,000 cylinders x 16 tracks x 63 sectors of 512 bytes, no file system.
    engine.volume.Attach(std::make_unique<SyntheticSource>(1000ull * 16 * 63 * 512), "card");
    EXPECT_FALSE(engine.volume.byteFigures().ok);
    EXPECT_EQ(engine.SourceCapacity(), 1000ull * 16 * 63 * 512);
    EXPECT_EQ(engine.DriveSpace(), FormatSize(516096000, LocaleDecimalSeparator()));
}

TEST(DriveInformation, FreeSpaceMustExceedTheSourceCapacity) {
    fs::path dir = FreshFolder("free-space");
    std::optional<std::uint64_t> free = FreeBytesAt(dir.string());
    ASSERT_TRUE(free.has_value());
    struct Case {
        const char* what;
        std::uint64_t sourceBytes;
        std::string destination;
        bool enough;
    };
    for (const Case& c : {Case{"source far larger", (*free * 2 + (1ull << 30)) / 512 * 512, (dir / "rec").string(), false},
                          Case{"source half the room", *free / 2 / 512 * 512, (dir / "rec").string(), true},
                          Case{"folder still to be made", *free / 2 / 512 * 512, (dir / "new" / "rec").string(), true},
                          Case{"no destination", 512, "", false}}) {
        SCOPED_TRACE(c.what);
        rsq engine;
        engine.volume.Attach(std::make_unique<SyntheticSource>(c.sourceBytes), "card");
        engine.destination = c.destination;
        EXPECT_EQ(engine.checkFreeDiskSpace(), c.enough);
    }
    fs::remove_all(dir);
}

}  // namespace
