// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs_entry_builders.h"
#include "jpeg_builder.h"
#include "rsq/engine/filesystems/fat_entries.h"
#include "rsq/engine/output/recovered_files.h"
#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <ctime>
#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

struct NameCase {
    const char* cardName;
    std::uint64_t n;
    const char* expected;  // the file name after the folder; empty: no name usable
};

// Names a card may hold, hostile ones included: the result always lies in the
// destination folder, starts with the base name and is valid UTF-8 of at most
// 255 bytes.
TEST(OriginalFileName, CleansWhatTheCardHolds)
{
    const NameCase cases[] = {
        {"IMG_1234.JPG", 1, "card_IMG_1234.JPG"},
        {"IMG_1234.JPG", 2, "card_IMG_1234-2.JPG"},
        {"../../etc/passwd", 1, "card__.._etc_passwd.jpg"},
        {"..", 1, ""},
        {".", 1, ""},
        {"", 1, ""},
        {" . ", 1, ""},
        {"/", 1, "card__.jpg"},
        {"...hidden.JPG", 1, "card_hidden.JPG"},
        {"a\x01"
         "b\x7f.JPG",
         1, "card_a_b_.JPG"},
        {"a\\b\nc.JPG", 1, "card_a_b_c.JPG"},
        {"bad\xff\xfe.JPG", 1, "card_bad__.JPG"},
        {"c1\xc2\x85x.JPG", 1, "card_c1_x.JPG"},
        {"caf\xc3\xa9.JPG", 1, "card_caf\xc3\xa9.JPG"},
        {"half \xed\xa0\x80.JPG", 1, "card_half ___.JPG"},
        {"overlong \xc0\xaf.JPG", 1, "card_overlong __.JPG"},
        {"cut \xe2\x82", 1, "card_cut __.jpg"},
        {"noext", 1, "card_noext.jpg"},
        {"trailing. . ", 1, "card_trailing.jpg"},
        {"name.with.dots.tif", 1, "card_name.with.dots.tif"},
        {"odd.ext/..", 1, "card_odd.ext_.jpg"},
    };
    const std::string folder = "/media/rescued";
    for (const NameCase& c : cases) {
        std::string got = OriginalFileName(folder + "/card", c.cardName, "jpg", c.n);
        if (*c.expected == '\0') {
            EXPECT_EQ(got, "") << c.cardName;
            continue;
        }
        EXPECT_EQ(got, folder + "/" + c.expected) << c.cardName;
        EXPECT_EQ(fs::path(got).parent_path(), folder) << c.cardName;
    }

    // Long names are cut at a character, keep their extension and leave room for a number.
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "\xc3\xa9";
    for (std::uint64_t n : {1ull, 99999ull}) {
        std::string name = fs::path(OriginalFileName(folder + "/card", longName + ".JPG", "jpg", n)).filename();
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.substr(name.size() - 4), ".JPG");
        EXPECT_EQ(name.rfind("card_\xc3\xa9", 0), 0u);
        std::size_t stemEnd = name.rfind(n > 1 ? '-' : '.');
        EXPECT_EQ((stemEnd - 5) % 2, 0u) << "a character was split";
    }
}

// A small FAT16 volume laid out by hand: 4 sectors per cluster, 1 reserved
// sector, 2 FATs of 17 sectors, 512 root entries, 4100 clusters.
constexpr int kSpc = 4;
constexpr int kFatSector = 1;
constexpr int kRootSector = 1 + 2 * 17;
constexpr int kFirstData = kRootSector + 32;
constexpr int kClusters = 4100;
constexpr std::size_t kClusterBytes = kSpc * 512;

void Put16(std::uint8_t* at, unsigned v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint8_t Checksum(const char* shortName)
{
    std::uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(shortName[i]));
    return sum;
}

struct Card {
    std::vector<std::uint8_t> data;
    Card() : data((kFirstData + kClusters * kSpc) * 512ull, 0x5A)
    {
        auto boot = FatBootSector(kSpc, 1, 2, 512, 17, kFirstData + kClusters * kSpc);
        std::copy(boot.begin(), boot.end(), data.begin());
        std::fill(data.begin() + kFatSector * 512, data.begin() + kFirstData * 512, 0);
    }
    std::uint8_t* cluster(unsigned n) { return data.data() + (kFirstData + (n - 2) * kSpc) * 512ull; }
    void link(unsigned from, unsigned to) { Put16(data.data() + kFatSector * 512 + from * 2, to); }
    void place(unsigned n, const std::vector<std::uint8_t>& bytes, std::size_t from = 0, std::size_t length = SIZE_MAX)
    {
        length = std::min(length, bytes.size() - from);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(from + length), cluster(n));
    }
};

// Writes directory entries one after the other: long-name parts (deleted ones
// marked as the deletion leaves them), then the short entry.
struct DirectoryWriter {
    std::uint8_t* at;
    void entry(const char* shortName, std::uint8_t attributes, unsigned cluster, std::uint32_t size,
               std::u16string longName = {}, bool deleted = false)
    {
        std::uint8_t sum = Checksum(shortName);
        std::size_t parts = (longName.size() + 12) / 13;
        if (longName.size() % 13 != 0) longName.push_back(0);
        while (longName.size() % 13 != 0) longName.push_back(0xFFFF);
        static constexpr int kPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (std::size_t p = parts; p-- > 0;) {
            std::fill(at, at + 32, 0);
            at[0] = deleted ? 0xE5 : static_cast<std::uint8_t>((p + 1) | (p + 1 == parts ? 0x40 : 0));
            at[11] = 0x0F;
            at[13] = sum;
            for (int i = 0; i < 13; ++i) Put16(at + kPlaces[i], longName[p * 13 + static_cast<std::size_t>(i)]);
            at += 32;
        }
        std::fill(at, at + 32, 0);
        std::copy(shortName, shortName + 11, at);
        if (deleted) at[0] = 0xE5;
        at[11] = attributes;
        Put16(at + 22, (10u << 11) | (20u << 5) | 15u);  // 10:20:30
        Put16(at + 24, (41u << 9) | (6u << 5) | 15u);    // 2021-06-15
        Put16(at + 26, cluster);
        for (int i = 0; i < 4; ++i) at[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        at += 32;
    }
};

std::vector<std::uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class OriginalNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
        engine.settings.destination = (dir / "out" / "card").string();
        fs::create_directories(dir / "out");
    }
    void TearDown() override { fs::remove_all(dir); }
    SearchOutcome Search(std::vector<std::uint8_t> data)
    {
        engine.volume.Attach(std::make_unique<MemorySource>(std::move(data)), "card");
        engine.PrepareRun();
        SearchOutcome outcome = engine.ClusterSearch(engine.CandidateNames());
        engine.SetRecoveredFileTimes();
        return outcome;
    }
    fs::path dir;
    rsq engine;
};

// Hostile entries: names with '/', "..", control bytes and a lone UTF-16
// surrogate; a directory whose chain loops; entries pointing past the volume.
// Every picture is named from its entry, nothing lands outside the folder, and
// a live picture stored in parts comes back whole from its chain.
TEST_F(OriginalNamesTest, HostileEntriesStayInTheFolder)
{
    Card card;
    const auto picture = [](int seed) { return CameraJpeg(3000, seed); };  // two clusters
    DirectoryWriter root{card.data.data() + kRootSector * 512};
    root.entry("ZEEFOT~1JPG", 0x20, 10, static_cast<std::uint32_t>(picture(1).size()), u"Zee foto.JPG", true);
    card.place(10, picture(1));
    root.entry("EVIL~1  JPG", 0x20, 20, static_cast<std::uint32_t>(picture(2).size()), u"../../x/evil.JPG");
    card.place(20, picture(2));
    card.link(20, 21);
    card.link(21, 0xFFFF);
    root.entry("CTRL~1  JPG", 0x20, 30, static_cast<std::uint32_t>(picture(3).size()),
               std::u16string{u'a', u'\x01', static_cast<char16_t>(0xD800), u'.', u'J', u'P', u'G'});
    card.place(30, picture(3));
    // Long-name parts whose checksum is not the short name's belong to another
    // entry: the short name is used.
    root.entry("BADSUM  JPG", 0x20, 34, static_cast<std::uint32_t>(picture(9).size()), u"Wrong name.JPG");
    root.at[-32 - 32 + 13] ^= 0x5A;
    card.place(34, picture(9));
    root.entry("FAR     JPG", 0x20, 60000, 5000);
    root.entry("CHAIN   JPG", 0x20, 70, static_cast<std::uint32_t>(picture(4).size()));
    card.place(70, picture(4));
    card.link(70, 9000);  // past the volume
    // A directory whose chain loops back on itself.
    root.entry("LOOP       ", 0x10, 40, 0);
    card.link(40, 41);
    card.link(41, 40);
    DirectoryWriter loop{card.cluster(40)};
    loop.entry(".          ", 0x10, 40, 0);
    loop.entry("..         ", 0x10, 0, 0);
    loop.entry("LOOP    JPG", 0x20, 50, static_cast<std::uint32_t>(picture(5).size()));
    card.place(50, picture(5));
    std::fill(card.cluster(41), card.cluster(41) + kClusterBytes, 0);
    DirectoryWriter more{card.cluster(41)};
    more.entry("MORE    JPG", 0x20, 60, static_cast<std::uint32_t>(picture(6).size()));
    card.place(60, picture(6));
    // A live picture in two parts: clusters 80-81, then 90. Another picture
    // begins in cluster 82.
    const std::vector<std::uint8_t> split = CameraJpeg(5000, 7);
    ASSERT_GT(split.size(), 2 * kClusterBytes);
    root.entry("SPLIT   JPG", 0x20, 80, static_cast<std::uint32_t>(split.size()));
    card.place(80, split, 0, 2 * kClusterBytes);
    card.place(90, split, 2 * kClusterBytes);
    card.link(80, 81);
    card.link(81, 90);
    card.link(90, 0xFFFF);
    card.place(82, picture(8));

    SearchOutcome outcome = Search(card.data);
    ASSERT_EQ(outcome.status, SearchStatus::Finished) << outcome.error;

    const fs::path out = dir / "out";
    std::set<std::string> names;
    for (const std::string& file : outcome.files) {
        EXPECT_EQ(fs::path(file).parent_path(), out);
        EXPECT_TRUE(fs::exists(file)) << file;
        names.insert(fs::path(file).filename().string());
    }
    for (const char* expected :
         {"card_Zee foto.JPG", "card__.._x_evil.JPG", "card_a_\xef\xbf\xbd.JPG", "card_CHAIN.JPG", "card_LOOP.JPG",
          "card_MORE.JPG", "card_SPLIT.JPG", "card_BADSUM.JPG"})
        EXPECT_EQ(names.count(expected), 1u) << expected;
    EXPECT_EQ(outcome.originalNames, 8u);
    // Nothing but the recovered files, all in the destination folder.
    std::size_t inDir = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) inDir += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(inDir, outcome.files.size());

    EXPECT_EQ(ReadFile(out / "card_SPLIT.JPG"), split);
    EXPECT_EQ(outcome.reassembled, 1u);
    // Each file's state agrees with the counts.
    ASSERT_EQ(outcome.states.size(), outcome.files.size());
    for (std::size_t k = 0; k < outcome.files.size(); ++k) {
        if (fs::path(outcome.files[k]).filename() == "card_SPLIT.JPG") {
            EXPECT_EQ(outcome.states[k], FileState::Reassembled);
        }
    }
    EXPECT_EQ(ReadFile(out / "card_Zee foto.JPG"), picture(1));

    std::tm tm{};
    tm.tm_year = 121;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    struct stat st {};
    ASSERT_EQ(::stat((out / "card_Zee foto.JPG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, std::mktime(&tm));
}

// A taken name is numbered on; numbered names stay when asked for.
TEST_F(OriginalNamesTest, TakenNamesAreNumberedAndNumberedNamesStayOnRequest)
{
    Card card;
    const std::vector<std::uint8_t> picture = CameraJpeg(1500, 3);
    DirectoryWriter root{card.data.data() + kRootSector * 512};
    root.entry("IMG_1234JPG", 0x20, 10, static_cast<std::uint32_t>(picture.size()));
    card.place(10, picture);
    {
        std::ofstream(dir / "out" / "card_IMG_1234.JPG") << "mine";
    }

    SearchOutcome outcome = Search(card.data);
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(fs::path(outcome.files[0]).filename(), "card_IMG_1234-2.JPG");
    EXPECT_EQ(ReadFile(dir / "out" / "card_IMG_1234.JPG"), std::vector<std::uint8_t>({'m', 'i', 'n', 'e'}));
    EXPECT_EQ(engine.RunFiles(), outcome.files);

    engine.settings.originalNames = false;
    outcome = Search(card.data);
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(fs::path(outcome.files[0]).filename(), "card1.jpg");
    EXPECT_EQ(outcome.originalNames, 0u);
}

// Directories that a new format left without their chain: the clusters of one
// lie apart, and long names run from the end of one cluster into another. Names
// split there come back whole; a cluster that opens with a whole name keeps it;
// one that opens with the end of a name begun nowhere to be found keeps the
// short name rather than half a long one.
TEST_F(OriginalNamesTest, LongNamesSplitAcrossOrphanDirectoryClusters)
{
    Card card;
    for (unsigned c : {40u, 60u, 62u, 64u, 66u})  // directory clusters, zeroed when they were taken
        std::fill(card.cluster(c), card.cluster(c) + kClusterBytes, 0);
    std::mt19937 random(3);
    for (unsigned c : {61u, 63u, 65u, 67u})  // not directory entries: the clusters after each
        for (std::size_t i = 0; i < kClusterBytes; ++i) card.cluster(c)[i] = static_cast<std::uint8_t>(random());
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(CameraJpeg(3000, 20 + i));  // two clusters each, from cluster 41 on
        card.place(41 + 2 * i, pictures.back());
    }
    const auto size = [&](int i) { return static_cast<std::uint32_t>(pictures[i].size()); };
    // Entries written one after the other into a scratch run, then laid into
    // clusters at chosen entry slots.
    std::vector<std::uint8_t> scratch(64 * 32);
    const auto write = [&](auto&& fill) {
        std::fill(scratch.begin(), scratch.end(), 0);
        DirectoryWriter w{scratch.data()};
        fill(w);
        return static_cast<std::size_t>(w.at - scratch.data()) / 32;  // entries written
    };
    const auto lay = [&](unsigned cluster, std::size_t slot, std::size_t from, std::size_t count) {
        std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(from * 32),
                  scratch.begin() + static_cast<std::ptrdiff_t>((from + count) * 32),
                  card.cluster(cluster) + slot * 32);
    };
    const std::size_t perCluster = kClusterBytes / 32;
    // The directory's first cluster: ".", "..", deleted files of no interest, and
    // the two parts of a live long name whose short entry opens cluster 60.
    std::size_t n = write([](DirectoryWriter& w) {
        w.entry(".          ", 0x10, 40, 0);
        w.entry("..         ", 0x10, 0, 0);
    });
    lay(40, 0, 0, n);
    n = write([](DirectoryWriter& w) { w.entry("NOTES   TXT", 0x20, 3000, 100, {}, true); });
    for (std::size_t slot = 2; slot < perCluster - 2; ++slot) lay(40, slot, 0, n);
    n = write([&](DirectoryWriter& w) { w.entry("SPLITL~1JPG", 0x20, 41, size(0), u"Split live name.JPG"); });
    lay(40, perCluster - 2, 0, 2);
    lay(60, 0, 2, 1);
    // Cluster 60 ends in the first of the two parts of a deleted name; its second
    // part and short entry open cluster 62.
    n = write([](DirectoryWriter& w) { w.entry("NOTES   TXT", 0x20, 3000, 100, {}, true); });
    for (std::size_t slot = 1; slot < perCluster - 1; ++slot) lay(60, slot, 0, n);
    n = write([&](DirectoryWriter& w) { w.entry("DELETE~1JPG", 0x20, 43, size(1), u"Deleted across here.JPG", true); });
    lay(60, perCluster - 1, 0, 1);
    lay(62, 0, 1, 2);
    // A cluster that opens with a whole deleted name, and one that opens with the
    // last part of a name whose beginning is nowhere.
    n = write(
        [&](DirectoryWriter& w) { w.entry("WHOLEI~1JPG", 0x20, 45, size(2), u"Whole in its cluster.JPG", true); });
    lay(64, 0, 0, n);
    n = write([&](DirectoryWriter& w) { w.entry("MIDDLE~1JPG", 0x20, 47, size(3), u"Middle of a name.JPG", true); });
    lay(66, 0, 1, n - 1);

    SearchOutcome outcome = Search(card.data);
    std::vector<std::string> names;
    for (const std::string& file : outcome.files) names.push_back(fs::path(file).filename());
    EXPECT_EQ(names, (std::vector<std::string>{"card_Split live name.JPG", "card_Deleted across here.JPG",
                                               "card_Whole in its cluster.JPG", "card__IDDLE~1.JPG"}));
    for (std::size_t i = 0; i < outcome.files.size() && i < pictures.size(); ++i)
        EXPECT_EQ(ReadFile(outcome.files[i]), pictures[i]) << names[i];
}

// A picture closed at the size limit, its end not found: the entry's size says
// where the file ended, and the file is cut there (the post-check then leaves it).
TEST_F(OriginalNamesTest, AnEntrysSizeEndsAPictureWhoseEndWasNotFound)
{
    Card card;
    std::vector<std::uint8_t> picture = CameraJpeg(20000, 5);
    picture.resize(picture.size() - 2);  // no end marker: its structure never ends
    DirectoryWriter root{card.data.data() + kRootSector * 512};
    root.entry("LIMIT   JPG", 0x20, 10, 5000, {}, true);
    card.place(10, picture);
    engine.settings.MaxFileSize = 4 * kClusterBytes;

    SearchOutcome outcome = Search(card.data);
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(fs::path(outcome.files[0]).filename(), "card__IMIT.JPG");
    EXPECT_EQ(ReadFile(outcome.files[0]), std::vector<std::uint8_t>(picture.begin(), picture.begin() + 5000));
    EXPECT_EQ(outcome.exactEnds, 1u);
    EXPECT_EQ(outcome.endNotFound, 0u);
    EXPECT_EQ(outcome.states, std::vector<FileState>{FileState::Whole});
    cPostCheck check;
    engine.PreparePostCheck(check);
    EXPECT_TRUE(check.onlyFiles && check.onlyFiles->empty());
}

// A live picture in one piece whose last bytes are damaged, the next picture
// right after its last cluster: the walk of its structure runs on through the
// cluster slack into the next picture, but its entry gives its end, name and
// date. The slack is not written, and it counts as whole with its picture data
// damaged (the post-check leaves it alone). FAT16, exFAT and NTFS alike.
TEST_F(OriginalNamesTest, ALiveEntryInOnePieceEndsAPictureWhoseLastBytesAreDamaged)
{
    std::vector<std::uint8_t> damaged = CameraJpeg(9000, 7);
    damaged[damaged.size() - 2] = 0x12;  // the end marker
    damaged[damaged.size() - 1] = 0x34;
    const std::vector<std::uint8_t> next = CameraJpeg(3000, 8);
    const auto size = [](const std::vector<std::uint8_t>& b) { return static_cast<std::uint32_t>(b.size()); };

    std::tm local{};
    local.tm_year = 121;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    std::tm utc = local;
    utc.tm_hour = 14;
    utc.tm_min = 30;
    utc.tm_sec = 20;

    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>()> card;
        std::time_t modified;
        bool intensive = false;  // NTFS has no fast search
    };
    // An NTFS data run of clusters clusters from cluster first on (both below 65,536).
    const auto run = [](std::uint64_t first, std::uint64_t clusters) {
        return std::vector<std::uint8_t>{0x22,
                                         static_cast<std::uint8_t>(clusters),
                                         static_cast<std::uint8_t>(clusters >> 8),
                                         static_cast<std::uint8_t>(first),
                                         static_cast<std::uint8_t>(first >> 8),
                                         0x00};
    };
    const std::vector<Case> cases = {
        {"FAT16: the chain in the FAT",
         [&] {
             Card card;
             const unsigned clusters = static_cast<unsigned>((damaged.size() + kClusterBytes - 1) / kClusterBytes);
             card.place(10, damaged);
             for (unsigned c = 10; c + 1 < 10 + clusters; ++c) card.link(c, c + 1);
             card.link(10 + clusters - 1, 0xFFFF);
             card.place(10 + clusters, next);
             card.link(10 + clusters, 10 + clusters + 1);
             card.link(10 + clusters + 1, 0xFFFF);
             DirectoryWriter root{card.data.data() + kRootSector * 512};
             root.entry("KAPOTE~1JPG", 0x20, 10, size(damaged), u"Kapot einde.JPG");
             root.entry("VOLGEND JPG", 0x20, 10 + clusters, size(next));
             return card.data;
         },
         std::mktime(&local)},
        {"exFAT: a contiguous file",
         [&] {
             MiniExfat v;
             const std::uint32_t clusters =
                 static_cast<std::uint32_t>((damaged.size() + MiniExfat::kClusterSize - 1) / MiniExfat::kClusterSize);
             v.put(v.clusterOffset(100), damaged);
             v.put(v.clusterOffset(100) + damaged.size(),
                   std::vector<std::uint8_t>(clusters * MiniExfat::kClusterSize - damaged.size(), 0x5A));
             v.put(v.clusterOffset(100 + clusters), next);
             v.entry(2, 0, {.name = Utf16("Kapot einde.JPG"), .firstCluster = 100, .length = damaged.size()});
             v.entry(2, 3, {.name = Utf16("VOLGEND.JPG"), .firstCluster = 100 + clusters, .length = next.size()});
             return v.image;
         },
         timegm(&utc)},
        {"NTFS: one data run",
         [&] {
             MiniNtfs v;
             const std::uint64_t clusters = (damaged.size() + 511) / 512;
             const std::uint64_t at = 1000 * 512ull;
             std::copy(damaged.begin(), damaged.end(), v.image.begin() + static_cast<std::ptrdiff_t>(at));
             std::fill(v.image.begin() + static_cast<std::ptrdiff_t>(at + damaged.size()),
                       v.image.begin() + static_cast<std::ptrdiff_t>(at + clusters * 512), 0x5A);
             std::copy(next.begin(), next.end(), v.image.begin() + static_cast<std::ptrdiff_t>(at + clusters * 512));
             v.put(16, {.name = Utf16("Kapot einde.JPG"), .runs = run(1000, clusters), .realSize = damaged.size()});
             v.put(17, {.name = Utf16("VOLGEND.JPG"),
                        .runs = run(1000 + clusters, (next.size() + 511) / 512),
                        .realSize = next.size()});
             return v.image;
         },
         static_cast<std::time_t>(132000000000000000ull / 10000000 - 11644473600ull), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        SearchOutcome outcome;
        if (c.intensive) {
            engine.volume.Attach(std::make_unique<MemorySource>(c.card()), "card");
            engine.PrepareRun();
            outcome = engine.SectorSearch(engine.CandidateNames());
            engine.SetRecoveredFileTimes();
        } else {
            outcome = Search(c.card());
        }
        ASSERT_EQ(outcome.status, SearchStatus::Finished) << outcome.error;
        ASSERT_EQ(outcome.files.size(), 2u);
        EXPECT_EQ(fs::path(outcome.files[0]).filename(), "card_Kapot einde.JPG");
        EXPECT_EQ(ReadFile(outcome.files[0]), damaged);
        EXPECT_EQ(ReadFile(outcome.files[1]), next);
        EXPECT_EQ(outcome.states, (std::vector<FileState>{FileState::WholeDamaged, FileState::Whole}));
        EXPECT_EQ(outcome.exactEnds, 2u);
        EXPECT_EQ(outcome.damagedPictures, 1u);
        EXPECT_EQ(outcome.incomplete + outcome.endNotFound + outcome.reassembled, 0u);
        struct stat st {};
        ASSERT_EQ(::stat(outcome.files[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, c.modified);
        cPostCheck check;
        engine.PreparePostCheck(check);
        EXPECT_TRUE(check.onlyFiles && check.onlyFiles->empty());
    }
}

}  // namespace
