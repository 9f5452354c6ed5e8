// SPDX-License-Identifier: GPL-3.0-or-later
// The exFAT and NTFS readers of surviving file entries: volumes made by the real
// tools with files in use and deleted, and hostile entries that must neither
// crash a reader nor come back as files.

#include "fs_entry_builders.h"
#include "rsq/engine/filesystems/exfat_entries.h"
#include "rsq/engine/filesystems/ntfs_entries.h"
#include "rsq/engine/filesystems/volume_entries.h"
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <random>

namespace recovery::testing {
namespace {

const SurvivingEntry* Find(const std::vector<SurvivingEntry>& found, const std::string& name)
{
    // Returns the first entry whose name matches exactly, or nullptr. The pointer is only valid
    // while found lives and is unchanged.
    auto it = std::find_if(found.begin(), found.end(), [&](const SurvivingEntry& e) { return e.name == name; });
    return it == found.end() ? nullptr : &*it;
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed)
{
    // A fixed seed gives the same bytes on every run. Each byte is the low 8 bits of one draw.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

// The bytes an entry's extents cover, read from the image.
std::vector<std::uint8_t> Gather(const std::vector<std::uint8_t>& image, const SurvivingEntry& e)
{
    std::vector<std::uint8_t> out;
    for (const FileExtent& x : e.extents) {
        // An extent reaching past the image gives an empty result, so the comparison with the
        // expected bytes fails instead of reading out of range.
        if (x.offset + x.length > image.size()) return {};
        out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(x.offset),
                   image.begin() + static_cast<std::ptrdiff_t>(x.offset + x.length));
    }
    return out;
}

std::vector<SurvivingEntry> ReadExfat(std::vector<std::uint8_t> image)
{
    MemorySource source(std::move(image));
    // With an empty keep function the reader returns every entry it accepts, as the tests below
    // rely on.
    return ReadExfatEntries(source, {});
}

std::vector<SurvivingEntry> ReadNtfs(std::vector<std::uint8_t> image)
{
    MemorySource source(std::move(image));
    // Same as ReadExfat, for NTFS: every accepted entry comes back.
    return ReadNtfsEntries(source, {});
}

// ---- exFAT, on a small volume built in memory ----

TEST(ExfatEntries, NamesComeBackAsStoredWithBrokenSurrogatesReplaced)
{
    // Each case is one set in root slot 0, converted from UTF-16 to UTF-8. Slashes, dots and
    // control units stay as stored, and each unpaired surrogate becomes U+FFFD (EF BF BD). The
    // pair D83D DE00 is U+1F600, four UTF-8 bytes.
    struct Case {
        Bytes16 units;
        std::string expected;
    } cases[] = {
        {Utf16("IMG_0001.JPG"), "IMG_0001.JPG"},
        {Utf16("a long name of twenty-three"), "a long name of twenty-three"},  // two name entries
        {Utf16("../up"), "../up"},
        {Utf16("a/b"), "a/b"},
        {{'x', 0x01, 'y', 0x1F}, "x\x01y\x1F"},
        {{0xD800, 'A'},
         "\xEF\xBF\xBD"
         "A"},                                         // high surrogate without its partner
        {{'B', 0xDC00}, "B\xEF\xBF\xBD"},              // low surrogate alone
        {{0xD83D, 0xDE00, '.'}, "\xF0\x9F\x98\x80."},  // a proper pair
        {{0x00E9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        MiniExfat v;
        // Cluster 2 is the mini volume's root directory; the 0 is the 32-byte slot index within
        // it.
        v.entry(2, 0, {.name = c.units, .firstCluster = 40, .length = 100});
        auto found = ReadExfat(v.image);
        ASSERT_EQ(found.size(), 1u) << c.expected;
        EXPECT_EQ(found[0].name, c.expected);
    }
}

TEST(ExfatEntries, EntrySetsInUseAndDeleted)
{
    // An expected extent as a cluster number and a byte length; the loop turns the cluster into a
    // byte offset.
    struct Extent {
        std::uint32_t cluster;
        std::uint64_t length;
    };
    struct Case {
        const char* what;
        std::function<void(MiniExfat&)> build;
        bool found;
        bool deleted;
        std::vector<Extent> extents;
    };
    // The mini volume has 512-byte clusters with the heap ending at cluster 1001. That is why
    // cluster 1002 is past it, and why 990 plus 20 clusters (10240 bytes) runs over. A length near
    // 2^64 rounded up to clusters wraps, and a first cluster of 0 is never a data cluster. All
    // these must yield no entry.
    const Case cases[] = {
        {"contiguous file in use",
         [](MiniExfat& v) { v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 100, .length = 1300}); },
         true,
         false,
         {{100, 1300}}},
        {"deleted contiguous file keeps its one extent",
         [](MiniExfat& v) {
             v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 100, .length = 1300, .deleted = true});
         },
         true,
         true,
         {{100, 1300}}},
        {"set with entries of other kinds after the name, 22 in all",
         [](MiniExfat& v) {
             v.link(2, 3);  // the set needs a second cluster of the root
             v.link(3, 0xFFFFFFFF);
             // 255 name units need 17 name entries of 15 units each. With the file entry, the
             // stream entry and 3 others that makes 22 slots, more than the 16 a 512-byte cluster
             // holds.
             v.entry(2, 0,
                     {.name = Utf16(std::string(255, 'n')), .firstCluster = 100, .length = 1300, .otherEntries = 3});
         },
         true,
         false,
         {{100, 1300}}},
        {"set in use with a wrong checksum",
         [](MiniExfat& v) {
             // A set in use whose checksum does not match is dropped, while the deleted one below
             // is still reported.
             v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 100, .length = 1300, .spoilChecksum = true});
         },
         false,
         false,
         {}},
        {"deleted set with a wrong checksum is still a trace",
         [](MiniExfat& v) {
             v.entry(2, 0,
                     {.name = Utf16("F"), .firstCluster = 100, .length = 1300, .deleted = true, .spoilChecksum = true});
         },
         true,
         true,
         {{100, 1300}}},
        {"first cluster 0",
         [](MiniExfat& v) { v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 0, .length = 10}); },
         false,
         false,
         {}},
        {"first cluster past the heap",
         [](MiniExfat& v) { v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 1002, .length = 10}); },
         false,
         false,
         {}},
        {"length past the heap",
         [](MiniExfat& v) { v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 990, .length = 512 * 20}); },
         false,
         false,
         {}},
        {"length that wraps around when counted in clusters",
         [](MiniExfat& v) { v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 100, .length = ~0ull - 10}); },
         false,
         false,
         {}},
        {"fragmented chain in use",
         [](MiniExfat& v) {
             // 1300 bytes over 512-byte clusters: 100 and 101 are adjacent and merge into one
             // 1024-byte extent, and cluster 200 holds the last 1300 - 1024 = 276 bytes.
             v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 100, .length = 1300, .contiguous = false});
             v.link(100, 101);
             v.link(101, 200);
             v.link(200, 0xFFFFFFFF);
         },
         true,
         false,
         {{100, 1024}, {200, 276}}},
        {"chain broken before the length is covered",
         [](MiniExfat& v) {
             // The chain stops after 101 with 1300 bytes needing three clusters. The entry is
             // still reported at cluster 100, but with no extents.
             v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 100, .length = 1300, .contiguous = false});
             v.link(100, 101);
         },
         true,
         false,
         {}},
        {"chain that loops",
         [](MiniExfat& v) {
             // 2000 bytes need four clusters but the chain returns to 100 after two. The walk must
             // end without extents instead of looping.
             v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 100, .length = 2000, .contiguous = false});
             v.link(100, 101);
             v.link(101, 100);
         },
         true,
         false,
         {}},
        {"deleted file with an intact-looking chain gives only its start",
         [](MiniExfat& v) {
             // For a deleted file the chain is not followed even when it looks complete: the entry
             // keeps its first byte and gets no extents.
             v.entry(2, 0,
                     {.name = Utf16("F"), .firstCluster = 100, .length = 1300, .contiguous = false, .deleted = true});
             v.link(100, 101);
             v.link(101, 102);
             v.link(102, 0xFFFFFFFF);
         },
         true,
         true,
         {}},
        {"deleted file entry whose stream entry was reused by a set in use",
         [](MiniExfat& v) {
             auto set = ExfatEntrySet({.name = Utf16("F"), .firstCluster = 100, .length = 10, .deleted = true});
             // Byte 32 is the type of the set's second entry, the stream entry. 0xC0 is the in-use
             // stream type, so a deleted file entry is followed by a live stream entry, and no
             // entry is reported.
             set[32] = 0xC0;
             v.put(v.clusterOffset(2), set);
         },
         false,
         false,
         {}},
        {"set cut off by the end of the directory",
         [](MiniExfat& v) { v.entry(2, 14, {.name = Utf16("sixteen chars..."), .firstCluster = 100, .length = 10}); },
         false,
         false,
         {}},
    };
    // Each case builds a fresh volume and expects at most one entry, always starting at cluster
    // 100 when found.
    for (const Case& c : cases) {
        MiniExfat v;
        c.build(v);
        auto found = ReadExfat(v.image);
        ASSERT_EQ(found.size(), c.found ? 1u : 0u) << c.what;
        if (!c.found) continue;
        EXPECT_EQ(found[0].firstByte, v.clusterOffset(100)) << c.what;
        EXPECT_EQ(found[0].deleted, c.deleted) << c.what;
        ASSERT_EQ(found[0].extents.size(), c.extents.size()) << c.what;
        for (std::size_t i = 0; i < c.extents.size(); ++i) {
            EXPECT_EQ(found[0].extents[i].offset, v.clusterOffset(c.extents[i].cluster)) << c.what;
            EXPECT_EQ(found[0].extents[i].length, c.extents[i].length) << c.what;
        }
    }
}

TEST(ExfatEntries, DirectoriesAreWalkedOnceWhateverTheirChainsClaim)
{
    // Only files appear in the result, and each directory is read once even when chains or entries
    // lead back to one already read.
    MiniExfat v;
    // Root: DCIM (contiguous, cluster 10), a chained directory 20 -> 21 -> 20, a
    // deleted contiguous directory at 30, and a directory pointing back at the root.
    v.entry(2, 0, {.name = Utf16("DCIM"), .firstCluster = 10, .length = 512, .directory = true});
    // The directory chain 20 -> 21 -> 20 loops, so the walk must notice cluster 20 has been read.
    v.entry(2, 3, {.name = Utf16("LOOP"), .firstCluster = 20, .length = 1024, .contiguous = false, .directory = true});
    // A deleted contiguous directory of 1024 bytes spans clusters 30 and 31 and is still walked.
    v.entry(2, 6, {.name = Utf16("OLD"), .firstCluster = 30, .length = 1024, .directory = true, .deleted = true});
    // UP names the root's own cluster 2. Walking it again would report ROOTFILE twice.
    v.entry(2, 9, {.name = Utf16("UP"), .firstCluster = 2, .length = 512, .contiguous = false, .directory = true});
    v.entry(2, 12, {.name = Utf16("ROOTFILE"), .firstCluster = 300, .length = 10});
    // DCIM holds a file and a directory that names DCIM itself.
    v.entry(10, 0, {.name = Utf16("IMG_0001.JPG"), .firstCluster = 301, .length = 10});
    // SELF names DCIM's own cluster 10, another cycle the walk must cut.
    v.entry(10, 3, {.name = Utf16("SELF"), .firstCluster = 10, .length = 512, .directory = true});
    // Unused slots (a stray deleted stream entry each) keep a walk going to the next cluster.
    auto unused = [&](std::uint32_t cluster, std::size_t from, std::size_t to) {
        // 0x40 is the type of a deleted stream entry, not the 0 that ends a directory, so these
        // slots let the walk go on to the next cluster.
        for (std::size_t s = from; s < to; ++s) v.image[v.clusterOffset(cluster) + 32 * s] = 0x40;
    };
    v.link(20, 21);
    v.link(21, 20);
    unused(20, 0, 16);
    v.entry(21, 0, {.name = Utf16("IN_LOOP.JPG"), .firstCluster = 302, .length = 10});
    unused(21, 3, 16);
    // The deleted directory's second cluster holds a set that starts in its first.
    unused(30, 0, 15);
    // Slot 15 is the last in cluster 30, so this four-slot set runs on into cluster 31.
    v.entry(30, 15, {.name = Utf16("ACROSS.JPG"), .firstCluster = 303, .length = 10, .deleted = true});

    auto found = ReadExfat(v.image);
    std::vector<std::string> names;
    for (const auto& e : found) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    // The names are sorted because the order of directories in the result is not fixed here.
    EXPECT_EQ(names, (std::vector<std::string>{"ACROSS.JPG", "IMG_0001.JPG", "IN_LOOP.JPG", "ROOTFILE"}));
}

TEST(ExfatEntries, DeletedSetDoesNotHideANewerSetInItsLastSlots)
{
    MiniExfat v;
    // otherEntries = 3 makes the deleted set claim six slots, 0 to 5, though the live NEW.JPG set
    // starts at slot 3. The reader must not skip slots 3 to 5 as part of OLD.JPG.
    v.entry(2, 0, {.name = Utf16("OLD.JPG"), .firstCluster = 100, .length = 10, .deleted = true, .otherEntries = 3});
    v.entry(2, 3, {.name = Utf16("NEW.JPG"), .firstCluster = 101, .length = 10});
    auto found = ReadExfat(v.image);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "OLD.JPG");
    EXPECT_EQ(found[1].name, "NEW.JPG");
}

TEST(ExfatEntries, ModificationTimesWithTheirZone)
{
    // The UTC offset byte has a valid flag in its high bit and a signed 7-bit count of 15-minute
    // steps. 8 is +2 h, and 128 - 20 reads as -20, which is -5 h. tenMs adds hundredths up to 199:
    // 150 adds 1 whole second, and 250 is ignored.
    struct Case {
        std::uint32_t stamp;
        std::uint8_t tenMs;
        std::uint8_t utcOffset;
        std::optional<std::int64_t> expected;
    } cases[] = {
        // 14:30:20 local, 1.50 s more, two hours east of UTC: 12:30:21 UTC.
        {ExfatStamp(2021, 6, 15, 14, 30, 20), 150, 0x80 | 8, 1623760221},
        // Five hours west of UTC.
        {ExfatStamp(2021, 6, 15, 14, 30, 20), 0, 0x80 | (128 - 20), 1623785420},
        {ExfatStamp(2021, 6, 15, 14, 30, 20), 0, 0x80, 1623767420},
        {ExfatStamp(2024, 2, 29, 0, 0, 0), 0, 0x80, 1709164800},
        {ExfatStamp(2107, 12, 31, 23, 59, 58), 0, 0x80, 4354819198},
        // An increment out of range is ignored.
        {ExfatStamp(2021, 6, 15, 14, 30, 20), 250, 0x80, 1623767420},
        {ExfatStamp(2021, 13, 1, 0, 0, 0), 0, 0x80, std::nullopt},
        {ExfatStamp(2023, 2, 29, 0, 0, 0), 0, 0x80, std::nullopt},
        {ExfatStamp(2021, 6, 15, 24, 0, 0), 0, 0x80, std::nullopt},
    };
    // 2107-12-31 23:59:58 is the last time the stamp's 7-bit year and 2-second fields can hold.
    // Month 13, 29 February 2023 and hour 24 give no time at all.
    for (const Case& c : cases) {
        MiniExfat v;
        v.entry(2, 0,
                {.name = Utf16("T"),
                 .firstCluster = 100,
                 .length = 10,
                 .modified = c.stamp,
                 .tenMs = c.tenMs,
                 .utcOffset = c.utcOffset});
        auto found = ReadExfat(v.image);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].modified, c.expected) << std::hex << c.stamp;
    }
}

TEST(ExfatEntries, TimeWithoutZoneIsThisComputersLocalTime)
{
    // TZ is saved so it can be put back exactly, or left unset if it was unset.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    MiniExfat v;
    // utcOffset 0 clears the valid flag, so the stamp is read as local time in the zone set above.
    v.entry(2, 0, {.name = Utf16("T"), .firstCluster = 100, .length = 10, .utcOffset = 0});
    auto found = ReadExfat(v.image);
    // TZ is restored before any assertion, because a failing ASSERT returns at once and would
    // leave the zone changed for later tests.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_EQ(found.size(), 1u);
    // 14:30:20 summer time in central Europe is 12:30:20 UTC.
    EXPECT_EQ(found[0].modified, std::optional<std::int64_t>(1623760220));
}

TEST(ExfatEntries, NotExfatOrDamagedBootSectorGivesNothing)
{
    // The offsets are the exFAT boot sector fields: 3 the file system name, 80 the FAT offset, 84
    // the FAT length, 92 the cluster count, 96 the root cluster, 109 the sectors-per-cluster
    // shift. A shift of 17 with 512-byte sectors gives 64 MiB clusters.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"other file system", [](auto& b) { std::memcpy(b.data() + 3, "NTFS    ", 8); }},
        {"FAT behind the heap", [](auto& b) { PutLe(b, 80, 40, 4); }},
        {"FAT too small", [](auto& b) { PutLe(b, 84, 1, 4); }},
        {"heap longer than the volume", [](auto& b) { PutLe(b, 92, 5000, 4); }},
        {"root cluster outside the heap", [](auto& b) { PutLe(b, 96, 0xFFFFFFFF, 4); }},
        {"cluster size beyond 32 MiB", [](auto& b) { b[109] = 17; }},
    };
    for (const Case& c : cases) {
        MiniExfat v;
        v.entry(2, 0, {.name = Utf16("F"), .firstCluster = 100, .length = 10});
        c.damage(v.image);
        EXPECT_TRUE(ReadExfat(v.image).empty()) << c.what;
    }
    // An empty image has no boot sector and gives nothing.
    EXPECT_TRUE(ReadExfat({}).empty());
}

TEST(ExfatEntries, KeepDecidesWhatIsHeld)
{
    MiniExfat v;
    v.entry(2, 0, {.name = Utf16("A"), .firstCluster = 100, .length = 10});
    v.entry(2, 3, {.name = Utf16("B"), .firstCluster = 101, .length = 10});
    MemorySource source(v.image);
    // keep sees every accepted entry, and only those it returns true for are held.
    auto found = ReadExfatEntries(source, [](const SurvivingEntry& e) { return e.name == "B"; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "B");
}

// ---- exFAT, on a volume made by mkfs.exfat ----

TEST(ExfatEntries, VolumeMadeByTheFormatTool)
{
    // The test is skipped, not failed, when the tool is missing.
    if (!HaveTool("mkfs.exfat")) GTEST_SKIP() << "mkfs.exfat is not installed";
    auto dir = FreshFolder("exfat-entries");
    const auto path = dir / "card.img";
    {
        std::ofstream(path).close();
        // A 32 MiB file, formatted with 4 KiB clusters by the command below.
        std::filesystem::resize_file(path, 32 << 20);
    }
    ASSERT_TRUE(RunTool("mkfs.exfat -c 4K '" + path.string() + "'"));
    auto image = ReadFile(path);
    // The heap and FAT offsets are in sectors and are turned into bytes assuming 512-byte sectors.
    const std::uint64_t heap = GetLe(image, 88, 4) * 512;
    const std::uint32_t root = static_cast<std::uint32_t>(GetLe(image, 96, 4));
    const std::uint64_t fat = GetLe(image, 80, 4) * 512;
    auto cluster = [&](std::uint64_t c) { return heap + (c - 2) * 4096; };
    // The tool's own entries (bitmap, up-case table, label) come first; the sets go after them.
    std::size_t slot = 0;
    while (image[cluster(root) + 32 * slot] != 0) ++slot;
    auto place = [&](std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    };
    // FAT entries are 4 bytes each, so the entry of cluster n is at fat + 4n.
    auto link = [&](std::uint32_t from, std::uint32_t to) { PutLe(image, fat + from * 4ull, to, 4); };

    const auto live = RandomBytes(50000, 1), gone = RandomBytes(70001, 2), split = RandomBytes(9000, 3);
    // Each of these names fits in one name entry, so every set takes 3 slots, hence slot, slot + 3
    // and slot + 6.
    place(cluster(root) + 32 * slot,
          ExfatEntrySet({.name = Utf16("IMG_0001.JPG"), .firstCluster = 200, .length = 50000}));
    place(cluster(root) + 32 * (slot + 3),
          ExfatEntrySet({.name = Utf16("IMG_0002.JPG"), .firstCluster = 300, .length = 70001, .deleted = true}));
    place(cluster(root) + 32 * (slot + 6),
          ExfatEntrySet({.name = Utf16("DCIM"), .firstCluster = 150, .length = 4096, .directory = true}));
    place(cluster(150), ExfatEntrySet({.name = Utf16("IMG_0003.JPG"),
                                       .firstCluster = 400,
                                       .length = 9000,
                                       .contiguous = false,
                                       .modified = ExfatStamp(2019, 1, 2, 3, 4, 6),
                                       .utcOffset = 0x80 | 4}));
    // Clusters 400 and 401 are adjacent and form one 8192-byte extent, and cluster 500 holds the
    // remaining 9000 - 8192 = 808 bytes, giving the two extents expected.
    link(400, 401);
    link(401, 500);
    link(500, 0xFFFFFFFF);
    place(cluster(200), live);
    place(cluster(300), gone);
    place(cluster(400), std::vector<std::uint8_t>(split.begin(), split.begin() + 8192));
    place(cluster(500), std::vector<std::uint8_t>(split.begin() + 8192, split.end()));

    auto found = ReadExfat(image);
    ASSERT_EQ(found.size(), 3u);
    struct Expect {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        bool deleted;
        std::size_t extents;
    } expects[] = {
        {"IMG_0001.JPG", live, false, 1},
        {"IMG_0002.JPG", gone, true, 1},
        {"IMG_0003.JPG", split, false, 2},
    };
    for (const Expect& x : expects) {
        const SurvivingEntry* e = Find(found, x.name);
        ASSERT_NE(e, nullptr) << x.name;
        EXPECT_EQ(e->size, x.bytes.size()) << x.name;
        EXPECT_EQ(e->deleted, x.deleted) << x.name;
        EXPECT_EQ(e->extents.size(), x.extents) << x.name;
        EXPECT_EQ(e->firstByte, e->extents.front().offset) << x.name;
        // Gathering the extents from the image must give back exactly the bytes placed, which also
        // checks the lengths of the last, partial clusters.
        EXPECT_TRUE(Gather(image, *e) == x.bytes) << x.name;
    }
    // 03:04:06 at UTC+1.
    EXPECT_EQ(Find(found, "IMG_0003.JPG")->modified, std::optional<std::int64_t>(1546394646));
    std::filesystem::remove_all(dir);
}

// ---- NTFS, on a small volume built in memory ----

TEST(NtfsEntriesInMemory, LongNameWinsOverTheDosName)
{
    // Name spaces follow NTFS: 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS. A long name is preferred
    // over the DOS short name, and a record with only a DOS name keeps that name.
    struct Case {
        Bytes16 shortName;
        Bytes16 name;
        int nameSpace;
        std::string expected;
    } cases[] = {
        {Utf16("IMG_00~1.JPG"), Utf16("IMG_0001 holiday.JPG"), 1, "IMG_0001 holiday.JPG"},
        {Utf16("IMG_00~1.JPG"), Utf16("posix name.jpg"), 0, "posix name.jpg"},
        {Utf16("IMG_0002.JPG"), Utf16("IMG_0002.JPG"), 3, "IMG_0002.JPG"},
        {{}, Utf16("ONLY~1.JPG"), 2, "ONLY~1.JPG"},
    };
    for (const Case& c : cases) {
        MiniNtfs v;
        // The runs 0x11, 0x04, 0x64 are one run of 4 clusters at cluster 0x64 = 100, and 0x00 ends
        // the list. With 512-byte clusters the first byte is 100 * 512.
        v.put(16, {.name = c.name,
                   .nameSpace = c.nameSpace,
                   .shortName = c.shortName,
                   .runs = {0x11, 0x04, 0x64, 0x00},
                   .realSize = 2000});
        auto found = ReadNtfs(v.image);
        ASSERT_EQ(found.size(), 1u) << c.expected;
        EXPECT_EQ(found[0].name, c.expected);
        EXPECT_EQ(found[0].firstByte, 100u * 512);
        // 132000000000000000 steps of 100 ns since 1601 is 2019-04-17 18:40:00 UTC.
        EXPECT_EQ(found[0].modified, std::optional<std::int64_t>(1555526400));
    }
}

TEST(NtfsEntriesInMemory, RunsGiveTheExtentsCutToTheRealSize)
{
    MiniNtfs v;
    // 3 clusters at 1000, then 2 at 1000 - 600 = 400 (a negative step), 2300 bytes in all.
    v.put(16, {.name = Utf16("F"), .runs = {0x21, 0x03, 0xE8, 0x03, 0x21, 0x02, 0xA8, 0xFD, 0x00}, .realSize = 2300});
    auto found = ReadNtfs(v.image);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].extents.size(), 2u);
    // The first extent is 3 clusters of 512 bytes, 1536 bytes.
    EXPECT_EQ(found[0].extents[0].offset, 1000u * 512);
    EXPECT_EQ(found[0].extents[0].length, 1536u);
    // The second run has two clusters, 1024 bytes, but only 2300 - 1536 = 764 bytes of real size
    // remain.
    EXPECT_EQ(found[0].extents[1].offset, 400u * 512);
    EXPECT_EQ(found[0].extents[1].length, 764u);
}

// ---- NTFS, on a volume made by mkntfs with files copied on by ntfscp ----

struct NtfsCard {
    // The image after B.JPG and C.JPG have been marked deleted.
    std::vector<std::uint8_t> image;
    // The bytes copied on as A.JPG, B.JPG and C.JPG, to compare with what the extents give back.
    std::vector<std::uint8_t> a, b, c;
    // Clock times before formatting and after the last copy. Each file's modification time must
    // lie between them.
    std::int64_t madeFrom = 0, madeTo = 0;
};

// An 8 MiB volume of 4 KiB clusters holding A.JPG and B.JPG, a filler that takes
// most of the free space and C.JPG, which no longer fits in one piece and lies in
// two runs, the second before the first. B.JPG and C.JPG are then deleted by
// clearing the in-use flag of their records, as deleting leaves them.
std::optional<NtfsCard> MakeNtfsCard(const std::filesystem::path& dir)
{
    // Any failing tool, or a record that cannot be found, gives an empty optional instead of a
    // card.
    NtfsCard card;
    card.a = RandomBytes(300000, 11);
    card.b = RandomBytes(200000, 12);
    card.c = RandomBytes(900000, 13);
    WriteFile(dir / "a", card.a);
    WriteFile(dir / "b", card.b);
    WriteFile(dir / "c", card.c);
    // The 4100000-byte filler is copied before C.JPG, so C.JPG's 900000 bytes no longer fit in the
    // free space that is left in one piece.
    WriteFile(dir / "fill", RandomBytes(4100000, 14));
    const std::string image = "'" + (dir / "card.img").string() + "'";
    card.madeFrom = std::time(nullptr);
    // -s 512 and -c 4096 set the sector and cluster sizes, and -F lets mkntfs format a plain file.
    if (!RunTool("truncate -s 8M " + image) || !RunTool("mkntfs -F -Q -q -s 512 -c 4096 " + image)) return {};
    for (auto [from, to] : {std::pair{"a", "A.JPG"}, {"b", "B.JPG"}, {"fill", "FILL.BIN"}, {"c", "C.JPG"}})
        if (!RunTool("ntfscp " + image + " '" + (dir / from).string() + "' " + to)) return {};
    card.madeTo = std::time(nullptr);
    card.image = ReadFile(dir / "card.img");
    for (const char* name : {"B.JPG", "C.JPG"}) {
        // NtfsRecordOf gives the byte offset of the file's MFT record, with 0 meaning not found.
        const std::size_t record = NtfsRecordOf(card.image, name);
        if (record == 0) return {};
        // Offset 0x16 holds the record's flags, and bit 0 is the in-use flag. Clearing only that
        // bit leaves the rest of the record as it was.
        card.image[record + 0x16] &= static_cast<std::uint8_t>(~1u);
    }
    return card;
}

class NtfsEntries : public ::testing::Test {
protected:
    // The card is built once for the whole suite. Without the tools dir_ and card_ stay null and
    // every test skips.
    static void SetUpTestSuite()
    {
        if (!HaveTool("mkntfs") || !HaveTool("ntfscp")) return;
        dir_ = new std::filesystem::path(FreshFolder("ntfs-entries"));
        // card_ is set even when building fails, holding an empty optional, so SetUp can tell a
        // failed build from missing tools.
        card_ = new std::optional<NtfsCard>(MakeNtfsCard(*dir_));
    }
    static void TearDownTestSuite()
    {
        if (dir_) std::filesystem::remove_all(*dir_);
        // delete on a null pointer does nothing, so this runs even when the tools were missing.
        delete dir_;
        delete card_;
        dir_ = nullptr;
        card_ = nullptr;
    }
    void SetUp() override
    {
        if (!card_) GTEST_SKIP() << "mkntfs or ntfscp is not installed";
        // A card that could not be made fails each test instead of skipping it.
        ASSERT_TRUE(card_->has_value()) << "the NTFS card could not be made";
    }
    // Valid only after SetUp has passed both of its checks.
    static const NtfsCard& card() { return **card_; }

    static std::filesystem::path* dir_;
    static std::optional<NtfsCard>* card_;
};
std::filesystem::path* NtfsEntries::dir_ = nullptr;
std::optional<NtfsCard>* NtfsEntries::card_ = nullptr;

TEST_F(NtfsEntries, FilesInUseAndDeletedWithTheirRuns)
{
    auto found = ReadNtfs(card().image);
    struct Expect {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        bool deleted;
    } expects[] = {{"A.JPG", card().a, false}, {"B.JPG", card().b, true}, {"C.JPG", card().c, true}};
    for (const Expect& x : expects) {
        const SurvivingEntry* e = Find(found, x.name);
        ASSERT_NE(e, nullptr) << x.name;
        EXPECT_EQ(e->size, x.bytes.size()) << x.name;
        EXPECT_EQ(e->deleted, x.deleted) << x.name;
        ASSERT_FALSE(e->extents.empty()) << x.name;
        EXPECT_EQ(e->firstByte, e->extents.front().offset) << x.name;
        // The gathered extents must rebuild each file byte for byte, deleted ones included.
        EXPECT_TRUE(Gather(card().image, *e) == x.bytes) << x.name;
        ASSERT_TRUE(e->modified.has_value()) << x.name;
        // Two seconds of slack on each side allow for the clock stepping between the recorded
        // times and the copies.
        EXPECT_GE(*e->modified, card().madeFrom - 2) << x.name;
        EXPECT_LE(*e->modified, card().madeTo + 2) << x.name;
    }
    const SurvivingEntry* c = Find(found, "C.JPG");
    ASSERT_GE(c->extents.size(), 2u) << "the filler no longer forces C.JPG into pieces";
    // The second run lies before the first on the volume, which checks that runs with a negative
    // step are followed.
    EXPECT_LT(c->extents[1].offset, c->extents[0].offset);
    // The volume's own metadata files are no pictures.
    for (const auto& e : found) EXPECT_NE(e.name.front(), '$') << e.name;
}

TEST_F(NtfsEntries, HostileRecords)
{
    const std::vector<std::uint8_t>& original = card().image;
    const std::size_t recordOfA = NtfsRecordOf(original, "A.JPG");
    ASSERT_NE(recordOfA, 0u);
    const std::uint64_t firstByteOfA = Find(ReadNtfs(original), "A.JPG")->firstByte;
    // Finds the data attribute (type 0x80). The run list offset is at +0x20 and the attribute
    // length at +4, which gives the start and end of its run bytes.
    auto runsOf = [](NtfsRecordEdit& r) {
        const std::size_t data = r.attribute(0x80);
        return std::pair{data + r.le(data + 0x20, 2), data + r.le(data + 4, 4)};
    };
    auto setName = [](NtfsRecordEdit& r, const Bytes16& units) {
        // The file name attribute's value starts at the offset stored at +0x14. The name length is
        // at +0x40 of the value and the UTF-16 units start at +0x42.
        const std::size_t value = r.attribute(0x30) + r.le(r.attribute(0x30) + 0x14, 2);
        r.set(value + 0x40, static_cast<std::uint8_t>(units.size()));
        for (std::size_t i = 0; i < units.size(); ++i) r.setLe(value + 0x42 + 2 * i, units[i], 2);
    };
    struct Case {
        const char* what;
        std::function<void(NtfsRecordEdit&)> edit;
        bool found;
        bool extents;
        std::string name;
    };
    // Each case edits a copy of A.JPG's record. A is then looked up by its first byte, because
    // some edits change its name.
    const Case cases[] = {
        {"untouched", [](NtfsRecordEdit&) {}, true, true, "A.JPG"},
        {"torn write: a block does not end in the sequence number",
         [](NtfsRecordEdit& r) { r.image[r.start + 1022] ^= 0xFF; }, false, false, ""},
        {"update sequence count that does not fit the record", [](NtfsRecordEdit& r) { r.setLe(6, 5, 2); }, false,
         false, ""},
        {"signature gone", [](NtfsRecordEdit& r) { r.set(0, 'X'); }, false, false, ""},
        {"run past the end of the volume",
         [&](NtfsRecordEdit& r) {
             auto [at, end] = runsOf(r);
             // Header 0x31 means a 1-byte length and a 3-byte offset: 16 clusters at cluster
             // 0x3FFFFF, far past the 2048 clusters of an 8 MiB volume. 0x00 ends the list.
             const std::uint8_t runs[] = {0x31, 0x10, 0xFF, 0xFF, 0x3F, 0x00};
             for (std::size_t i = 0; i < sizeof runs; ++i) r.set(at + i, runs[i]);
         },
         false, false, ""},
        {"run list without its end mark",
         [&](NtfsRecordEdit& r) {
             auto [at, end] = runsOf(r);
             // The bytes repeat 0x11, 0x01, 0x01 to the end of the attribute, each a valid
             // one-cluster run, so no 0x00 end mark is ever reached.
             for (std::size_t i = at; i < end; ++i) r.set(i, (i - at) % 3 == 0 ? 0x11 : 0x01);
         },
         false, false, ""},
        {"run with a field wider than eight bytes", [&](NtfsRecordEdit& r) { r.set(runsOf(r).first, 0x19); }, false,
         false, ""},
        {"sparse run after the first: the start is known, the extents are not",
         [&](NtfsRecordEdit& r) {
             auto [at, end] = runsOf(r);
             const std::uint64_t first = firstByteOfA / 4096;
             // One run of 74 clusters at A's first cluster, 303104 bytes, enough for A's 300000.
             // Then header 0x01 is a 2-cluster run with no offset field, a sparse run.
             const std::uint8_t runs[] = {
                 0x21, 74, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8), 0x01, 0x02, 0x00};
             for (std::size_t i = 0; i < sizeof runs; ++i) r.set(at + i, runs[i]);
         },
         true, false, "A.JPG"},
        {"sparse first run",
         [&](NtfsRecordEdit& r) {
             auto [at, end] = runsOf(r);
             // The first header 0x01 has no offset field, so the file has no known start, and the
             // 0 after the length ends the list.
             r.set(at, 0x01);
             r.set(at + 1, 74);
             r.set(at + 2, 0);
         },
         false, false, ""},
        {"real size beyond the volume", [](NtfsRecordEdit& r) { r.setLe(r.attribute(0x80) + 0x30, ~0ull - 100, 8); },
         false, false, ""},
        {"data attribute longer than the record", [](NtfsRecordEdit& r) { r.setLe(r.attribute(0x80) + 4, 0x10000, 4); },
         false, false, ""},
        {"run list offset inside the attribute header",
         [](NtfsRecordEdit& r) { r.setLe(r.attribute(0x80) + 0x20, 0x10, 2); }, false, false, ""},
        {"name value overlapping the attribute header",
         [](NtfsRecordEdit& r) { r.setLe(r.attribute(0x30) + 0x14, 0x08, 2); }, false, false, ""},
        {"extension record of another file", [](NtfsRecordEdit& r) { r.setLe(0x20, 40, 6); }, false, false, ""},
        {"name with a slash, a control byte and a lone surrogate",
         [&](NtfsRecordEdit& r) {
             setName(r, {'a', '/', 0x01, 0xDC00, '.'});
         },
         true, true, "a/\x01\xEF\xBF\xBD."},
        {"name of two dots", [&](NtfsRecordEdit& r) { setName(r, Utf16("..")); }, true, true, ".."},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = original;
        NtfsRecordEdit edit{image, recordOfA};
        c.edit(edit);
        auto found = ReadNtfs(image);
        auto it = std::find_if(found.begin(), found.end(),
                               [&](const SurvivingEntry& e) { return e.firstByte == firstByteOfA; });
        ASSERT_EQ(it != found.end(), c.found) << c.what;
        // The other files are not disturbed by one bad record.
        EXPECT_NE(Find(found, "C.JPG"), nullptr) << c.what;
        if (!c.found) continue;
        EXPECT_EQ(it->name, c.name) << c.what;
        EXPECT_EQ(!it->extents.empty(), c.extents) << c.what;
    }
}

// Cluster size is bytes per sector (offset 11) times sectors per cluster (offset 13). Offset 0x30
// holds the MFT's first cluster. A negative record size byte means 2 to the power of its negation:
// 0xFC is -4, 16 bytes, and 0xE1 is -31, 2 GiB.
TEST_F(NtfsEntries, DamagedMftRecordOrBootSectorGivesNothing)
{
    const std::uint64_t clusterSize = GetLe(card().image, 11, 2) * card().image[13];
    // Offset 510 is the end of the first sector of the MFT's own record, where the update sequence
    // number must match.
    const std::size_t mft = static_cast<std::size_t>(GetLe(card().image, 0x30, 8) * clusterSize);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"MFT's own record torn", [&](auto& b) { b[mft + 510] ^= 0xFF; }},
        {"MFT cluster past the volume", [](auto& b) { PutLe(b, 0x30, 1ull << 40, 8); }},
        {"record size of 16 bytes", [](auto& b) { b[0x40] = 0xFC; }},
        {"record size of 2 GiB", [](auto& b) { b[0x40] = 0xE1; }},
        {"no sectors", [](auto& b) { PutLe(b, 0x28, 0, 8); }},
        {"other file system", [](auto& b) { std::memcpy(b.data() + 3, "EXFAT   ", 8); }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = card().image;
        c.damage(image);
        EXPECT_TRUE(ReadNtfs(image).empty()) << c.what;
    }
}

TEST_F(NtfsEntries, ImageCutShortKeepsEntriesButNotExtentsPastItsEnd)
{
    const auto whole = ReadNtfs(card().image);
    const SurvivingEntry* c = Find(whole, "C.JPG");
    ASSERT_NE(c, nullptr);
    std::vector<std::uint8_t> image = card().image;
    // The image now ends 100 bytes into C.JPG's first extent.
    image.resize(static_cast<std::size_t>(c->extents.front().offset + 100));
    auto found = ReadNtfs(image);
    const SurvivingEntry* cut = Find(found, "C.JPG");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->extents.empty());
    // The cut only costs C.JPG its extents. A.JPG's extents still come back.
    EXPECT_FALSE(Find(found, "A.JPG")->extents.empty());
}

TEST_F(NtfsEntries, UnreadableMftSectorsLoseOnlyTheirRecords)
{
    // Dividing by 512 turns the record's byte offset into the number of its first sector.
    const std::uint64_t recordOfA = NtfsRecordOf(card().image, "A.JPG") / 512;
    // The second argument lists the sectors the source fails to read. Only A.JPG's record may be
    // lost, while B.JPG and C.JPG are still found.
    MemorySource source(card().image, {recordOfA});
    auto found = ReadNtfsEntries(source, {});
    EXPECT_EQ(Find(found, "A.JPG"), nullptr);
    EXPECT_NE(Find(found, "B.JPG"), nullptr);
    EXPECT_NE(Find(found, "C.JPG"), nullptr);
}

// ---- a whole disk: the volumes in its partitions ----

TEST(WholeDiskEntries, VolumesInPartitionsGiveOffsetsFromTheDisksStart)
{
    MiniExfat exfat;
    exfat.entry(2, 0, {.name = Utf16("IMG_0001.JPG"), .firstCluster = 100, .length = 5000});
    MiniNtfs ntfs;
    ntfs.put(16, {.name = Utf16("IMG_0002.JPG"),
                  .runs = {0x21, 0x03, 0xE8, 0x03, 0x21, 0x02, 0xA8, 0xFD, 0x00},
                  .realSize = 2300});
    // Each volume read on its own gives the reference entries, with offsets from that volume's
    // start.
    const std::vector<SurvivingEntry> alone[] = {ReadExfat(exfat.image), ReadNtfs(ntfs.image)};

    // An MBR, the exFAT volume from sector 8 and the NTFS volume right after it.
    const std::uint64_t exfatAt = 8 * 512;
    const std::uint64_t ntfsAt = exfatAt + exfat.image.size();
    std::vector<std::uint8_t> disk(exfatAt, 0);
    // MBR partition entries are 16 bytes from offset 446: the type is at +4, the first sector at
    // +8 and the sector count at +12.
    auto partition = [&](int slot, std::uint64_t offset, std::size_t bytes, std::uint8_t type) {
        const std::size_t at = 446 + 16 * static_cast<std::size_t>(slot);
        disk[at + 4] = type;
        PutLe(disk, at + 8, offset / 512, 4);
        PutLe(disk, at + 12, bytes / 512, 4);
    };
    partition(0, exfatAt, exfat.image.size(), 0x07);
    partition(1, ntfsAt, ntfs.image.size(), 0x07);
    // 0x55 0xAA at 510 is the MBR signature.
    disk[510] = 0x55;
    disk[511] = 0xAA;
    disk.insert(disk.end(), exfat.image.begin(), exfat.image.end());
    disk.insert(disk.end(), ntfs.image.begin(), ntfs.image.end());
    MemorySource source(disk);
    // Each entry read from the whole disk must equal the one read alone, with its first byte and
    // every extent offset moved by its partition's start and every length unchanged.
    const std::vector<SurvivingEntry> found = VolumeEntries(source, BootSectorInfo{}, {}).take();

    ASSERT_EQ(found.size(), 2u);
    const std::uint64_t shifts[] = {exfatAt, ntfsAt};
    for (int v = 0; v < 2; ++v) {
        ASSERT_EQ(alone[v].size(), 1u);
        const SurvivingEntry& own = alone[v][0];
        const SurvivingEntry* onDisk = Find(found, own.name);
        ASSERT_NE(onDisk, nullptr) << own.name;
        EXPECT_EQ(onDisk->firstByte, own.firstByte + shifts[v]) << own.name;
        ASSERT_EQ(onDisk->extents.size(), own.extents.size()) << own.name;
        for (std::size_t i = 0; i < own.extents.size(); ++i) {
            EXPECT_EQ(onDisk->extents[i].offset, own.extents[i].offset + shifts[v]) << own.name;
            EXPECT_EQ(onDisk->extents[i].length, own.extents[i].length) << own.name;
        }
    }
}

}  // namespace
}  // namespace recovery::testing
