// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/rsq.h"
#include "synthetic_source.h"
#include "test_support.h"

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

const std::vector<std::uint8_t> kExifStart = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 0x45, 0x78, 0x69, 0x66};

struct Counters : SearchListener {
    std::uint64_t total = 0, errors = 0, lastSector = 0;
    int progressCalls = 0;
    void totalSectors(std::uint64_t s) override { total = s; }
    void progress(std::uint64_t sector, int) override
    {
        lastSector = sector;
        ++progressCalls;
    }
    void readErrors(std::uint64_t n) override { errors = n; }
};

class IntensiveSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
        engine.setListener(&counters);
        engine.settings.destination = (dir / "rec").string();
        engine.settings.MaxFileSize = 8 * 512;
    }
    void TearDown() override { fs::remove_all(dir); }
    SearchOutcome Search(std::unique_ptr<RawSource> source)
    {
        engine.volume.Attach(std::move(source), "card");
        engine.PrepareRun();
        return engine.SectorSearch(engine.CandidateNames());
    }
    std::vector<std::uint8_t> Read(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
    Counters counters;
    rsq engine;
};

TEST_F(IntensiveSearch, AnUnformattedCardIsScannedOverItsWholeGeometry)
{
    constexpr std::uint64_t kSectors = 1000ull * 16 * 63;
    auto card = std::make_unique<SyntheticSource>(kSectors * 512, 0x00);
    card->plant(1000 * 512 + 17, kExifStart);       // inside a sector: no start
    card->plant((kSectors - 1) * 512, kExifStart);  // the very last sector
    SearchOutcome out = Search(std::move(card));
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    EXPECT_EQ(counters.total, kSectors);
    EXPECT_EQ(counters.lastSector, kSectors);
    EXPECT_EQ(out.found, 1u);
    std::vector<std::uint8_t> expected(512, 0);
    std::copy(kExifStart.begin(), kExifStart.end(), expected.begin());
    EXPECT_EQ(Read("rec1.jpg"), expected);
    // Progress at most once per chunk of 1,024 sectors, plus the final report.
    EXPECT_LE(counters.progressCalls, static_cast<int>(kSectors / 1024 + 2));
}

TEST_F(IntensiveSearch, UnreadableSectorsAreCountedAndTheScanGoesOn)
{
    std::vector<std::uint8_t> data(5000 * 512, 0x33);
    std::copy(kExifStart.begin(), kExifStart.end(), data.begin() + 4000 * 512);
    SearchOutcome out = Search(std::make_unique<MemorySource>(data, std::set<std::uint64_t>{10, 2047, 2048, 4001}));
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    EXPECT_EQ(out.readErrors, 4u);
    EXPECT_EQ(counters.errors, 4u);
    EXPECT_EQ(counters.lastSector, 5000u);
    ASSERT_EQ(out.found, 1u);
    // The picture's unreadable second sector is kept as zeros, its place unchanged.
    std::vector<std::uint8_t> expected(data.begin() + 4000 * 512, data.begin() + 4008 * 512);
    std::fill(expected.begin() + 512, expected.begin() + 1024, 0);
    EXPECT_EQ(Read("rec1.jpg"), expected);
}

TEST_F(IntensiveSearch, AFullDestinationEndsTheRunAndKeepsEarlierFilesIntact)
{
    std::vector<std::uint8_t> data(3000 * 512);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 97);
    for (int start : {100, 200, 300}) std::copy(kExifStart.begin(), kExifStart.end(), data.begin() + start * 512);
    std::uint64_t budget = 8 * 512 + 3 * 512;  // the first picture and part of the second
    engine.setFileWriterFactory([&] { return std::make_unique<FillingWriter>(&budget); });
    SearchOutcome out = Search(std::make_unique<MemorySource>(data));
    EXPECT_EQ(out.status, SearchStatus::Failed);
    EXPECT_NE(out.error.find("No space left"), std::string::npos);
    EXPECT_EQ(Read("rec1.jpg"), std::vector<std::uint8_t>(data.begin() + 100 * 512, data.begin() + 108 * 512));
    // The second picture, cut short, is removed and neither counted nor listed.
    EXPECT_EQ(out.found, 1u);
    EXPECT_EQ(out.files.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "rec2.jpg"));
    EXPECT_FALSE(fs::exists(dir / "rec3.jpg"));
}

// Boot sectors that claim 4096-byte sectors over an image (whose sectors are 512
// bytes): the intensive search still looks at every 512-byte sector, directly and
// as the fall-back of the fast search.
TEST_F(IntensiveSearch, StepsByTheSourcesSectorSizeWhateverTheBootSectorClaims)
{
    auto put16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto fat16 = [&] {
        // 1 reserved sector, 2 FATs of 17 sectors, 512 root entries, 5000 clusters
        // of one 4096-byte sector: a plausible FAT16 layout.
        auto b = FatBootSector(1, 1, 2, 512, 17, 1 + 34 + 4 + 5000);
        put16(b, 11, 4096);
        return b;
    };
    auto ntfs = [&] {
        std::vector<std::uint8_t> b(512, 0);
        std::memcpy(b.data() + 3, "NTFS    ", 8);
        put16(b, 11, 4096);
        b[13] = 1;
        put16(b, 0x28, 3000);
        return b;
    };
    auto exfat = [] {
        std::vector<std::uint8_t> b(512, 0);
        std::memcpy(b.data() + 3, "EXFAT   ", 8);
        b[72] = 0xB8;  // total sectors
        b[73] = 0x0B;
        b[88] = 16;    // first data sector
        b[92] = 0xA0;  // clusters
        b[93] = 0x0B;
        b[108] = 12;  // 4096-byte sectors
        b[109] = 0;
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> boot;
        bool fast;  // started as the fast search, which hands over
    };
    // Picture starts at 512-byte sectors that are no multiple of 8, so no
    // 4096-byte sector and no cluster of the claimed layout begins there.
    const std::vector<std::uint64_t> starts = {1001, 1203, 1405};
    const std::uint64_t sectors = 2000;
    for (const Case& c : {Case{"FAT16", fat16(), false}, Case{"FAT16 through the fast search", fat16(), true},
                          Case{"NTFS", ntfs(), false}, Case{"NTFS through the fast search", ntfs(), true},
                          Case{"exFAT", exfat(), false}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::uint8_t> data(sectors * 512);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 89);
        std::copy(c.boot.begin(), c.boot.end(), data.begin());
        for (std::uint64_t s : starts)
            std::copy(kExifStart.begin(), kExifStart.end(), data.begin() + static_cast<std::ptrdiff_t>(s * 512));
        engine.settings.MaxFileSize = 1 << 20;
        engine.volume.Attach(std::make_unique<MemorySource>(data), "card");
        ASSERT_EQ(engine.volume.bootSector().bytesPerSector, 4096u);
        engine.PrepareRun();
        struct Yes : SearchListener {
            bool confirm(SearchQuestion) override { return true; }
        } yes;
        engine.setListener(&yes);
        SearchOutcome out =
            c.fast ? engine.ClusterSearch(engine.CandidateNames()) : engine.SectorSearch(engine.CandidateNames());
        ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
        EXPECT_EQ(out.method, SearchMethod::Intensive);
        ASSERT_EQ(out.found, 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint64_t to = k + 1 < 3 ? starts[k + 1] : sectors;
            EXPECT_EQ(Read("rec" + std::to_string(k + 1) + ".jpg"),
                      std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(starts[k] * 512),
                                                data.begin() + static_cast<std::ptrdiff_t>(to * 512)))
                << k;
        }
    }
}

// A device whose logical sectors are 4096 bytes (as the kernel reports them): no
// file can begin inside one of them, so the search steps by 4096 even where the
// boot sector claims 512.
TEST_F(IntensiveSearch, OnADeviceWithLargerSectorsStepsByThoseSectors)
{
    struct LargeSectors : MemorySource {
        using MemorySource::MemorySource;
        std::uint32_t sectorSize() const override { return 4096; }
        bool isBlockDevice() const override { return true; }
    };
    std::vector<std::uint8_t> data(300 * 4096 + 1000, 0x42);
    auto boot = FatBootSector(8, 1, 2, 512, 17, 67 + 4100 * 8);
    std::copy(boot.begin(), boot.end(), data.begin());
    std::copy(kExifStart.begin(), kExifStart.end(), data.begin() + 100 * 4096);
    std::copy(kExifStart.begin(), kExifStart.end(), data.begin() + 150 * 4096 + 512);  // inside a sector
    engine.settings.MaxFileSize = 1 << 20;
    SearchOutcome out = Search(std::make_unique<LargeSectors>(data));
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    EXPECT_EQ(counters.total, 301u);
    ASSERT_EQ(out.found, 1u);
    EXPECT_EQ(Read("rec1.jpg"), std::vector<std::uint8_t>(data.begin() + 100 * 4096, data.end()));
}

// An image whose size is no multiple of 512: the bytes of its last partial sector
// belong to the picture that runs into them, also when a picture starts there.
TEST_F(IntensiveSearch, ReadsThePartialSectorAtTheEndOfAnImage)
{
    for (std::size_t tail : {std::size_t{1}, std::size_t{300}, std::size_t{511}}) {
        SCOPED_TRACE(tail);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::uint8_t> data(3000 * 512 + tail);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 83);
        std::copy(kExifStart.begin(), kExifStart.end(), data.begin() + 2990 * 512);
        data[data.size() - 1] = 0xD9;
        data[data.size() - 2] = 0xFF;
        engine.settings.MaxFileSize = 1 << 20;
        SearchOutcome out = Search(std::make_unique<MemorySource>(data));
        ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
        EXPECT_EQ(counters.total, 3001u);
        ASSERT_EQ(out.found, 1u);
        EXPECT_EQ(Read("rec1.jpg"), std::vector<std::uint8_t>(data.begin() + 2990 * 512, data.end()));
    }
    // A picture that begins in the partial sector itself.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::uint8_t> data(40 * 512 + 200, 0x21);
    std::copy(kExifStart.begin(), kExifStart.end(), data.begin() + 40 * 512);
    SearchOutcome out = Search(std::make_unique<MemorySource>(data));
    ASSERT_EQ(out.found, 1u);
    EXPECT_EQ(Read("rec1.jpg"), std::vector<std::uint8_t>(data.begin() + 40 * 512, data.end()));
}

}  // namespace
