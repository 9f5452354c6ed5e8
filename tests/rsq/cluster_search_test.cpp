// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs_entry_builders.h"
#include "rsq/engine/search/rsq.h"
#include "synthetic_source.h"
#include "test_support.h"

#include <fstream>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

// A small FAT16 volume: 4 sectors per cluster, 1 reserved sector, 2 FATs of 17
// sectors, 512 root entries, 4100 clusters. Data begins at sector 67.
constexpr int kSpc = 4;
// The root directory's 512 entries of 32 bytes take 32 sectors, so data begins after 1 reserved
// sector, 34 FAT sectors and 32 directory sectors: 1 + 34 + 32 = 67.
constexpr int kFirstData = 1 + 2 * 17 + 32;
constexpr int kClusters = 4100;
// 4 sectors of 512 bytes give 2,048 bytes per cluster.
constexpr std::size_t kClusterBytes = kSpc * 512;

struct Card {
    std::vector<std::uint8_t> data;
    // The card holds 67 + 4,100 × 4 = 16,467 sectors. They are all set to 0x5A first, so bytes
    // that no picture wrote stay recognisable in recovered files.
    Card() : data((kFirstData + kClusters * kSpc) * 512ull, 0x5A)
    {
        // The boot sector describing this layout is copied over the start of sector 0.
        auto boot = FatBootSector(kSpc, 1, 2, 512, 17, kFirstData + kClusters * kSpc);
        std::copy(boot.begin(), boot.end(), data.begin());
    }
    // Cluster n here counts from 0 at the first data sector. cluster(5), for example, begins at
    // sector 67 + 20 = 87, which is byte 44,544.
    std::uint8_t* cluster(int n) { return data.data() + (kFirstData + n * kSpc) * 512ull; }
    // Puts a picture start at cluster n and fills its clusters with a recognisable byte.
    void picture(int n, std::initializer_list<int> start, int clusters, std::uint8_t fill)
    {
        // The fill comes first, so the start bytes written next overwrite its opening bytes.
        std::fill(cluster(n), cluster(n) + clusters * kClusterBytes, fill);
        int i = 0;
        for (int b : start) cluster(n)[i++] = static_cast<std::uint8_t>(b);
    }
};

// A JPEG start followed by an APP1 segment header whose length is 0x0010.
const std::initializer_list<int> kExifStart = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 0x45, 0x78, 0x69, 0x66};
const std::initializer_list<int> kJpegStart = {0xFF, 0xD8, 0xFF, 0xDB};

// A listener that records every question and notice, answers each question with answer, and checks
// the progress reports it receives.
struct Recorder : SearchListener {
    std::vector<SearchQuestion> questions;
    std::vector<SearchNotice> messages;
    bool answer = true;
    int canceled = 0;
    int lastPercent = -1;
    bool percentOutOfRange = false;
    std::uint64_t errors = 0;
    std::function<void(std::uint64_t)> onProgress;
    bool confirm(SearchQuestion question) override
    {
        questions.push_back(question);
        return answer;
    }
    void inform(SearchNotice notice) override { messages.push_back(notice); }
    void RecoCanceled() override { ++canceled; }
    void readErrors(std::uint64_t n) override { errors = n; }
    void progress(std::uint64_t sector, int percent) override
    {
        // The flag stays set once a percentage lies outside 0 to 100 or falls below the one
        // reported before it.
        if (percent < 0 || percent > 100 || percent < lastPercent) percentOutOfRange = true;
        lastPercent = percent;
        if (onProgress) onProgress(sector);
    }
};

// Reads a whole file into memory. A file that cannot be opened reads as empty.
std::vector<std::uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ClusterSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a folder named after it.
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A fatal failure here skips the test body, since every search below needs the format list
        // applied.
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
        // listener is passed by address, so tests that reset it by assignment keep it attached to
        // the engine.
        engine.setListener(&listener);
        // img is the base name: this run's files come out as img1.jpg, img2.jpg and so on.
        engine.settings.destination = (dir / "img").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    SearchOutcome Search(std::vector<std::uint8_t> data, std::set<std::uint64_t> bad = {})
    {
        // Reads of the sectors listed in bad fail, and the search counts them as read errors.
        engine.volume.Attach(std::make_unique<MemorySource>(std::move(data), std::move(bad)), "card");
        engine.PrepareRun();
        // Every search here follows the same order: attach the source, prepare the run, then
        // search over the candidate names.
        return engine.ClusterSearch(engine.CandidateNames());
    }
    // Copies count clusters starting at cluster first of the card. Clusters(card, 0, 5) is the
    // 10,240 bytes from byte 34,304.
    std::vector<std::uint8_t> Clusters(const Card& card, int first, int count)
    {
        auto begin = card.data.begin() + (kFirstData + first * kSpc) * 512;
        return {begin, begin + count * static_cast<std::ptrdiff_t>(kClusterBytes)};
    }
    fs::path dir;
    Recorder listener;
    rsq engine;
};

TEST_F(ClusterSearchTest, RecoversEachPictureUpToTheNextStart)
{
    Card card;
    // A camera picture whose Exif segment (its first two clusters) holds a
    // thumbnail that begins at the start of cluster 1: JPG signature only.
    card.picture(0, {0xFF, 0xD8, 0xFF, 0xE1, static_cast<int>(2 * kClusterBytes >> 8), 0x00, 0x45, 0x78, 0x69, 0x66}, 3,
                 0xA1);
    // The length byte above is 2 × 2,048 >> 8 = 0x10, which declares a segment of 4,096 bytes.
    // These three signature bytes lie inside that segment, and found equal to 3 shows they do not
    // begin a file of their own.
    card.cluster(1)[0] = 0xFF;
    card.cluster(1)[1] = 0xD8;
    card.cluster(1)[2] = 0xFF;
    card.picture(5, kExifStart, 2, 0xA2);
    card.picture(kClusters - 1, kExifStart, 1, 0xA3);  // the very last cluster of the data area

    // No picture has an end marker, so each file runs up to the next start or to the end of the
    // data area.
    SearchOutcome out = Search(card.data);
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    EXPECT_EQ(out.method, SearchMethod::Fast);
    EXPECT_EQ(out.found, 3u);
    // img1 holds clusters 0 to 4: its own three clusters plus the two untouched clusters before
    // the next start at cluster 5.
    EXPECT_EQ(ReadFile(dir / "img1.jpg"), Clusters(card, 0, 5));
    // This is 4,100 − 1 − 5 = 4,094 clusters, from cluster 5 up to the one before the last.
    EXPECT_EQ(ReadFile(dir / "img2.jpg"), Clusters(card, 5, kClusters - 1 - 5));
    EXPECT_EQ(ReadFile(dir / "img3.jpg"), Clusters(card, kClusters - 1, 1));
    EXPECT_EQ(out.files, (std::vector<std::string>{(dir / "img1.jpg").string(), (dir / "img2.jpg").string(),
                                                   (dir / "img3.jpg").string()}));
    EXPECT_EQ(engine.RunFiles(), out.files);
    // 67 is the first data sector worked out from the boot sector.
    EXPECT_EQ(engine.volume.FirstDataSector, static_cast<std::uint64_t>(kFirstData));
    EXPECT_FALSE(listener.percentOutOfRange);
    EXPECT_EQ(listener.lastPercent, 100);
}

// Files already in the destination, the user's own or an earlier run's, are
// never replaced, and the post-check after the search cuts only this run's files.
TEST_F(ClusterSearchTest, ASearchNeverReplacesOrCutsFilesItDidNotWrite)
{
    const std::vector<std::uint8_t> earlier = {0xFF, 0xD8, 0x01, 0xFF, 0xD9, 0x55, 0x66};
    struct Existing {
        const char* name;
        bool isFolder;
    };
    struct Case {
        const char* what;
        std::vector<Existing> existing;
        std::vector<const char*> expected;  // the names this run writes
    };
    // Numbering continues after the highest number among existing files and folders of the base
    // name, whatever their extension. img.jpg, img12a.jpg and xyz9.jpg lack the shape of base
    // name, number and extension, so they do not raise it.
    for (const Case& c :
         {Case{"an earlier run's files", {{"img1.jpg", false}, {"img2.jpg", false}}, {"img3.jpg", "img4.jpg"}},
          Case{"a gap and another type", {{"img1.jpg", false}, {"img7.tif", false}}, {"img8.jpg", "img9.jpg"}},
          Case{"a folder and names of other shapes",
               {{"img5.jpg", true}, {"img.jpg", false}, {"img12a.jpg", false}, {"xyz9.jpg", false}},
               {"img6.jpg", "img7.jpg"}}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Each existing file gets the seven bytes of earlier, which hold an FF D9 end marker as
        // their fourth and fifth bytes.
        for (const Existing& e : c.existing) {
            if (e.isFolder)
                fs::create_directory(dir / e.name);
            else
                std::ofstream(dir / e.name, std::ios::binary).write(reinterpret_cast<const char*>(earlier.data()), 7);
        }
        Card card;
        card.picture(0, kExifStart, 2, 0xA1);
        // The marker sits at byte 2,048 + 100 of the first file, so the post-check cuts that file
        // to 2,048 + 102 = 2,150 bytes.
        card.cluster(1)[100] = 0xFF;  // an end marker inside the picture's clusters
        card.cluster(1)[101] = 0xD9;
        // With no start after it, the second picture runs to the end of the data area: 4,100 − 4 =
        // 4,096 clusters.
        card.picture(4, kExifStart, 1, 0xA2);
        SearchOutcome out = Search(card.data);
        ASSERT_EQ(out.found, 2u);
        ASSERT_EQ(out.files.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(out.files[k], (dir / c.expected[k]).string());
        EXPECT_EQ(ReadFile(dir / c.expected[1]), Clusters(card, 4, kClusters - 4));

        // The post-check runs in this order: check that it is due, prepare it from the engine,
        // then process the files.
        ASSERT_TRUE(engine.PostCheckDue());
        cPostCheck check;
        engine.PreparePostCheck(check);
        check.processFiles();
        EXPECT_EQ(fs::file_size(dir / c.expected[0]), kClusterBytes + 102);
        // A cut after the FF D9 in earlier would leave five bytes, so unchanged contents show the
        // files that were already there were left alone.
        for (const Existing& e : c.existing)
            if (!e.isFolder) {
                EXPECT_EQ(ReadFile(dir / e.name), earlier) << e.name;
            }
    }
}

// An image cut off in the middle of its file system: what lies past its end is
// not data, so no recovered file holds a byte the image does not have.
TEST_F(ClusterSearchTest, AnImageCutOffMidVolumeGivesOnlyItsOwnBytes)
{
    Card card;
    card.picture(2, kExifStart, 30, 0xA1);
    // 140,000 bytes ends past the picture's 30 clusters, inside the 0x5A fill. (67 + 8) × 512 +
    // 700 = 39,100 bytes ends 700 bytes into the picture's first cluster.
    for (std::size_t size : {std::size_t{140000}, std::size_t{(kFirstData + 2 * kSpc) * 512 + 700}}) {
        SCOPED_TRACE(size);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::uint8_t> cut(card.data.begin(), card.data.begin() + static_cast<std::ptrdiff_t>(size));
        SearchOutcome out = Search(cut);
        ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
        ASSERT_EQ(out.found, 1u);
        // Cluster 2 begins at sector 67 + 8 = 75, which is byte 38,400. The file must hold exactly
        // the bytes from there to the cut: 101,600 bytes in the first case and 700 in the second.
        std::size_t start = (kFirstData + 2 * kSpc) * 512;
        EXPECT_EQ(ReadFile(dir / "img1.jpg"),
                  std::vector<std::uint8_t>(cut.begin() + static_cast<std::ptrdiff_t>(start), cut.end()));
    }
}

TEST_F(ClusterSearchTest, MaxFileSizeIsCheckedBeforeEachFurtherCluster)
{
    Card card;
    card.picture(0, kExifStart, 1, 0xA1);
    // The limit is 6,143 bytes. After two clusters (4,096 bytes) the file is still below it, so a
    // third cluster is added. After three (6,144 bytes) no more are added, so a file can pass the
    // limit by less than one cluster.
    engine.settings.MaxFileSize = 3 * kClusterBytes - 1;
    ASSERT_EQ(Search(card.data).found, 1u);
    EXPECT_EQ(ReadFile(dir / "img1.jpg"), Clusters(card, 0, 3));
}

TEST_F(ClusterSearchTest, SourcesWithoutAFatOrExfatVolumeOfferTheIntensiveSearch)
{
    enum Kind { Ntfs, NtfsPartition, UnknownPartition, Blank };
    struct Case {
        const char* what;
        Kind kind;
        bool answer;
    };
    for (Case c : {Case{"NTFS, OK", Ntfs, true}, Case{"NTFS, Cancel", Ntfs, false},
                   Case{"a whole disk with NTFS in its partition, OK", NtfsPartition, true},
                   Case{"a whole disk whose partition holds no file system, OK", UnknownPartition, true},
                   Case{"no file system, OK", Blank, true}}) {
        SCOPED_TRACE(c.what);
        // Assigning a fresh Recorder clears the previous case's questions while keeping the
        // address the engine holds.
        listener = Recorder{};
        listener.answer = c.answer;
        std::vector<std::uint8_t> data(4096 * 512, 0);
        if (c.kind == Ntfs) {
            std::memcpy(data.data() + 3, "NTFS    ", 8);
            // Bytes per sector 0x0200 = 512 at offsets 11–12, and 8 sectors per cluster at offset
            // 13.
            data[12] = 2;
            data[13] = 8;
            // The total sector count at offset 0x28 reads as 0x1000 = 4,096, the whole buffer.
            data[0x29] = 0x10;
        }
        if (c.kind == NtfsPartition || c.kind == UnknownPartition) {
            // An MBR whose one partition begins at sector 128.
            data[446 + 4] = 0x07;
            PutLe(data, 446 + 8, 128, 4);
            PutLe(data, 446 + 12, 4096 - 128, 4);
            data[510] = 0x55;
            data[511] = 0xAA;
        }
        if (c.kind == NtfsPartition) {
            std::memcpy(data.data() + 128 * 512 + 3, "NTFS    ", 8);
            data[128 * 512 + 12] = 2;
            data[128 * 512 + 13] = 8;
            // 0x0F00 = 3,840 sectors, within the 3,968 sectors the partition spans.
            data[128 * 512 + 0x29] = 0x0F;
        }
        // A picture at a sector that is no cluster start of any FAT layout.
        std::vector<std::uint8_t> start = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 0x45, 0x78, 0x69, 0x66};
        // The picture starts at sector 77, byte 39,424.
        std::copy(start.begin(), start.end(), data.begin() + 77 * 512);
        SearchOutcome out = Search(data);
        // Exactly one question is asked whatever the answer. Its kind depends only on whether NTFS
        // was found, either directly or in the partition.
        ASSERT_EQ(listener.questions.size(), 1u);
        const bool ntfs = c.kind == Ntfs || c.kind == NtfsPartition;
        EXPECT_EQ(listener.questions[0], ntfs ? SearchQuestion::NtfsFastUnavailable : SearchQuestion::TooDamaged);
        if (c.answer) {
            EXPECT_EQ(out.status, SearchStatus::Finished);
            EXPECT_EQ(out.method, SearchMethod::Intensive);
            EXPECT_EQ(out.found, 1u);
        } else {
            EXPECT_EQ(out.status, SearchStatus::Declined);
            EXPECT_FALSE(fs::exists(dir / "img1.jpg"));
        }
        // The OK cases write img1.jpg. Removing it stops the Cancel case's check from seeing an
        // earlier case's file.
        fs::remove(dir / "img1.jpg");
    }
}

// The volumes cards come with: FAT32 (up to 32 GB) and exFAT (above), alone or,
// on a card read whole, in the partition its table lists.
struct VolumeLayout {
    std::vector<std::uint8_t> boot;
    std::uint64_t clusterAreaSector = 0;  // in the volume's own sectors
    std::uint32_t sectorBytes = 512;
    std::uint64_t clusterBytes = 0;
    std::uint64_t sectors = 0;  // the volume's size in its own sectors
};

VolumeLayout Fat32Layout(std::uint32_t sectorBytes, int spc)
{
    // 32 reserved sectors, two FATs of 600 sectors, 66,000 clusters: FAT32 by its count.
    VolumeLayout v;
    // Fat32Layout(512, 8) gives 32 + 1,200 + 528,000 = 529,232 sectors. Fat32Layout(4096, 1) gives
    // 67,232 sectors. Both have 4,096-byte clusters.
    v.sectors = 32 + 2 * 600 + static_cast<std::uint64_t>(spc) * 66000;
    v.boot = FatBootSector(spc, 32, 2, 0, 0, static_cast<std::uint32_t>(v.sectors), 600);
    // Offset 11 holds the bytes per sector and is overwritten after the boot sector is built.
    PutLe(v.boot, 11, sectorBytes, 2);
    // The boot sector is grown to one whole sector of the volume, which is 4,096 bytes when the
    // sectors are that large.
    v.boot.resize(std::max<std::size_t>(sectorBytes, 512), 0);
    v.clusterAreaSector = 32 + 2 * 600;
    v.sectorBytes = sectorBytes;
    v.clusterBytes = static_cast<std::uint64_t>(sectorBytes) * static_cast<std::uint64_t>(spc);
    return v;
}

VolumeLayout ExfatLayout()
{
    // 512-byte sectors, 8 per cluster, the cluster heap from sector 2,048.
    VolumeLayout v;
    v.sectors = 2048 + 8 * 20000;
    v.boot.assign(512, 0);
    std::memcpy(v.boot.data() + 3, "EXFAT   ", 8);
    // The fields sit at the exFAT offsets: volume length, FAT at sector 128 with 160 sectors,
    // cluster heap at 2,048, 20,000 clusters, and the root directory at cluster 4.
    PutLe(v.boot, 72, v.sectors, 8);
    PutLe(v.boot, 80, 128, 4);
    PutLe(v.boot, 84, 160, 4);
    PutLe(v.boot, 88, 2048, 4);
    PutLe(v.boot, 92, 20000, 4);
    PutLe(v.boot, 96, 4, 4);
    // These are shifts: 2^9 = 512 bytes per sector and 2^3 = 8 sectors per cluster, so 4,096 bytes
    // per cluster.
    v.boot[108] = 9;
    v.boot[109] = 3;
    v.boot[510] = 0x55;
    v.boot[511] = 0xAA;
    v.clusterAreaSector = 2048;
    v.clusterBytes = 4096;
    return v;
}

enum class Table { None, Mbr, Gpt };

// The tables a card read whole begins with: one partition from sector first on.
void PlantTable(SyntheticSource& source, Table table, std::uint64_t first, std::uint64_t sectors)
{
    std::vector<std::uint8_t> mbr(512, 0);
    // The MBR partition gets type 0x0C. For GPT there is a single 0xEE entry from sector 1 through
    // the partition's last sector.
    mbr[446 + 4] = table == Table::Gpt ? 0xEE : 0x0C;
    PutLe(mbr, 446 + 8, table == Table::Gpt ? 1 : first, 4);
    PutLe(mbr, 446 + 12, table == Table::Gpt ? first + sectors - 1 : sectors, 4);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    source.plant(0, mbr);
    // An MBR table is complete here. GPT adds a header at sector 1 and an entry array at sector 2.
    if (table != Table::Gpt) return;
    std::vector<std::uint8_t> header(512, 0);
    std::memcpy(header.data(), "EFI PART", 8);
    // The header points to the entries at sector 2: four of 128 bytes each.
    PutLe(header, 72, 2, 8);
    PutLe(header, 80, 4, 4);
    PutLe(header, 84, 128, 4);
    source.plant(512, header);
    std::vector<std::uint8_t> entries(4 * 128, 0);
    entries[0] = 0xA2;  // any type but none
    // First and last sector of the partition. The last is inclusive, hence the − 1.
    PutLe(entries, 32, first, 8);
    PutLe(entries, 40, first + sectors - 1, 8);
    source.plant(1024, entries);
}

TEST_F(ClusterSearchTest, WalksTheClustersOfFat32AndExfatVolumesAloneOrInAPartition)
{
    struct Case {
        const char* what;
        VolumeLayout volume;
        Table table;
        std::uint64_t partitionSector;  // where the partition begins, in 512-byte sectors
    };
    // In the last case the partition begins at byte 63 × 512 = 32,256, which is not a multiple of
    // the volume's 4,096-byte sectors.
    const std::vector<Case> cases = {
        {"FAT32", Fat32Layout(512, 8), Table::None, 0},
        {"exFAT", ExfatLayout(), Table::None, 0},
        {"FAT32 in the MBR partition of a whole card", Fat32Layout(512, 8), Table::Mbr, 8192},
        {"exFAT in the GPT partition of a whole card", ExfatLayout(), Table::Gpt, 2048},
        {"FAT32 of 4,096-byte sectors in a partition that begins between them", Fat32Layout(4096, 1), Table::Mbr, 63},
    };
    engine.settings.plainCarving = true;  // only where each file begins matters here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        listener = Recorder{};
        // For FAT32 in the MBR partition at sector 8,192, the volume sits at byte 4,194,304. The
        // heap lies 1,232 × 512 = 630,784 bytes further on, at 4,825,088.
        const std::uint64_t volumeAt = c.partitionSector * 512;
        const std::uint64_t heap = volumeAt + c.volume.clusterAreaSector * c.volume.sectorBytes;
        const std::uint64_t clusterBytes = c.volume.clusterBytes;
        // The source ends where the volume ends, and everything not planted reads as 0x11.
        auto source = std::make_unique<SyntheticSource>(volumeAt + c.volume.sectors * c.volume.sectorBytes, 0x11);
        if (c.table != Table::None)
            PlantTable(*source, c.table, c.partitionSector, c.volume.sectors * c.volume.sectorBytes / 512);
        source->plant(volumeAt, c.volume.boot);
        const std::vector<std::uint8_t> start(kExifStart.begin(), kExifStart.end());
        source->plant(heap, start);                       // the first cluster
        source->plant(heap + 700 * clusterBytes, start);  // one further on
        // Not at a cluster's start: before the cluster area, and a sector into a cluster.
        source->plant(heap - 8192, start);
        if (clusterBytes > 512) source->plant(heap + 900 * clusterBytes + 512, start);
        // With files capped at two clusters, each of the two found files should be its start
        // cluster plus one cluster of 0x11 fill.
        engine.settings.MaxFileSize = 2 * clusterBytes;
        engine.volume.Attach(std::move(source), "card");
        engine.PrepareRun();
        SearchOutcome out = engine.ClusterSearch(engine.CandidateNames());

        ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
        EXPECT_TRUE(listener.questions.empty());
        EXPECT_EQ(out.method, SearchMethod::Fast);
        ASSERT_EQ(out.found, 2u);
        for (const std::string& file : out.files) {
            std::vector<std::uint8_t> bytes = ReadFile(file);
            ASSERT_EQ(bytes.size(), 2 * clusterBytes);
            EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
            // The byte at clusterBytes is the first byte of the second cluster, which no start
            // touched.
            EXPECT_EQ(bytes[clusterBytes], 0x11);
        }
        // The product must land on the heap's byte offset in the whole source, partition offset
        // included.
        EXPECT_EQ(engine.volume.FirstDataSector * engine.volume.BytesPerSector, heap);
        EXPECT_EQ(listener.lastPercent, 100);
    }
}

TEST_F(ClusterSearchTest, NothingFoundHandsOverToTheIntensiveSearch)
{
    Card card;
    // A start that is not at a cluster boundary: only the sector search sees it.
    std::copy(kExifStart.begin(), kExifStart.end(), card.cluster(9) + 512);
    // The cluster search finds nothing and sends NoFilesFound once. The sector search that follows
    // finds the picture.
    SearchOutcome out = Search(card.data);
    EXPECT_EQ(listener.messages, std::vector<SearchNotice>{SearchNotice::NoFilesFound});
    EXPECT_EQ(out.method, SearchMethod::Intensive);
    EXPECT_EQ(out.found, 1u);
}

TEST_F(ClusterSearchTest, StopClosesTheFileWithWhatWasWritten)
{
    Card card;
    card.picture(0, kExifStart, 1, 0xA1);
    listener.onProgress = [&](std::uint64_t sector) {
        // Progress reports up to sector 67 are ignored, so the stop is requested only once the
        // scan has reported a sector inside the data area.
        if (sector > kFirstData) engine.StopReco = true;
    };
    SearchOutcome out = Search(card.data);
    EXPECT_EQ(out.status, SearchStatus::Stopped);
    // RecoCanceled is called exactly once.
    EXPECT_EQ(listener.canceled, 1);
    // The stop came during the second chunk (1,024 sectors = 256 clusters each);
    // that chunk is finished, the next one is not read.
    EXPECT_EQ(ReadFile(dir / "img1.jpg"), Clusters(card, 0, 512));
}

TEST_F(ClusterSearchTest, AFullDestinationEndsTheRunAndKeepsEarlierFiles)
{
    // 6,144 bytes are shared by every writer the factory makes, since each writer gets the same
    // budget pointer.
    std::uint64_t budget = 3 * kClusterBytes;
    engine.setFileWriterFactory([&] { return std::make_unique<FillingWriter>(&budget); });
    Card card;
    card.picture(0, kExifStart, 2, 0xA1);
    card.picture(2, kExifStart, 1, 0xA2);
    SearchOutcome out = Search(card.data);
    EXPECT_EQ(out.status, SearchStatus::Failed);
    EXPECT_NE(out.error.find("No space"), std::string::npos);
    // img1's two clusters (4,096 bytes) fit. img2 runs from cluster 2 to the end and needs more
    // than the 2,048 bytes left.
    EXPECT_EQ(ReadFile(dir / "img1.jpg"), Clusters(card, 0, 2));
    // The second picture did not fit: it is removed, named, and not counted.
    EXPECT_FALSE(fs::exists(dir / "img2.jpg"));
    EXPECT_NE(out.error.find((dir / "img2.jpg").string() + " could not be written whole"), std::string::npos)
        << out.error;
    EXPECT_EQ(out.files, std::vector<std::string>{(dir / "img1.jpg").string()});
    EXPECT_EQ(out.found, 1u);
}

TEST_F(ClusterSearchTest, UnreadableSectorsAreCountedAndTheScanGoesOn)
{
    Card card;
    card.picture(3000, kExifStart, 1, 0xA1);
    // Sectors 77 and 78 lie in cluster 2, far from the picture at cluster 3,000.
    SearchOutcome out = Search(card.data, {kFirstData + 10, kFirstData + 11});
    EXPECT_EQ(out.status, SearchStatus::Finished);
    EXPECT_EQ(out.found, 1u);
    EXPECT_EQ(out.readErrors, 2u);
    EXPECT_EQ(listener.errors, 2u);
}

TEST_F(ClusterSearchTest, TinyVolumesReportSanePercentages)
{
    // The source is 100 sectors of zeros, with no boot sector, and the sector search is called
    // directly.
    std::vector<std::uint8_t> data(100 * 512, 0);
    data[40 * 512] = 0xFF;
    data[40 * 512 + 1] = 0xD8;
    data[40 * 512 + 2] = 0xFF;
    engine.volume.Attach(std::make_unique<MemorySource>(data), "tiny");
    engine.PrepareRun();
    SearchOutcome out = engine.SectorSearch(engine.CandidateNames());
    // The file runs from sector 40 through sector 99, the last one: 60 sectors.
    EXPECT_EQ(out.found, 1u);
    EXPECT_FALSE(listener.percentOutOfRange);
    EXPECT_EQ(listener.lastPercent, 100);
    // The zeros read past the end of the volume are not part of the picture.
    EXPECT_EQ(fs::file_size(dir / "img1.jpg"), 60u * 512);
}

}  // namespace
