#include "rsq.h"
#include "synthetic_source.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

const std::vector<std::uint8_t> kExifStart = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 0x45, 0x78, 0x69, 0x66};

struct Counters : SearchListener {
    std::uint64_t total = 0, errors = 0, lastSector = 0;
    int progressCalls = 0;
    void totalSectors(std::uint64_t s) override { total = s; }
    void progress(std::uint64_t sector, int) override {
        lastSector = sector;
        ++progressCalls;
    }
    void readErrors(std::uint64_t n) override { errors = n; }
};

class IntensiveSearch : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string error;
        ASSERT_TRUE(engine.ApplyFormatList(SmallListXml(), error)) << error;
        engine.setListener(&counters);
        engine.destination = (dir / "rec").string();
        engine.MaxFileSize = 8 * 512;
    }
    void TearDown() override { fs::remove_all(dir); }
    SearchOutcome Search(std::unique_ptr<RawSource> source) {
        engine.volume.Attach(std::move(source), "card");
        engine.PrepareRun();
        return engine.SectorSearch(engine.CandidateNames());
    }
    std::vector<std::uint8_t> Read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
    Counters counters;
    rsq engine;
};

TEST_F(IntensiveSearch, AnUnformattedCardIsScannedOverItsWholeGeometry) {
    constexpr std::uint64_t kSectors = 1000ull * 16 * 63;
    auto card = std::make_unique<SyntheticSource>(kSectors * 512, 0x00);
    card->plant(1000 * 512 + 17, kExifStart);            // inside a sector: no start
    card->plant((kSectors - 1) * 512, kExifStart);       // the very last sector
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

TEST_F(IntensiveSearch, UnreadableSectorsAreCountedAndTheScanGoesOn) {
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

TEST_F(IntensiveSearch, AFullDestinationEndsTheRunAndKeepsEarlierFilesIntact) {
    std::vector<std::uint8_t> data(3000 * 512);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 97);
    for (int start : {100, 200, 300}) std::copy(kExifStart.begin(), kExifStart.end(), data.begin() + start * 512);
    std::uint64_t budget = 8 * 512 + 3 * 512;  // the first picture and part of the second
    engine.setFileWriterFactory([&] { return std::make_unique<FillingWriter>(&budget); });
    SearchOutcome out = Search(std::make_unique<MemorySource>(data));
    EXPECT_EQ(out.status, SearchStatus::Failed);
    EXPECT_NE(out.error.find("No space left"), std::string::npos);
    EXPECT_EQ(out.found, 2u);
    EXPECT_EQ(Read("rec1.jpg"), std::vector<std::uint8_t>(data.begin() + 100 * 512, data.begin() + 108 * 512));
    EXPECT_EQ(Read("rec2.jpg"), std::vector<std::uint8_t>(data.begin() + 200 * 512, data.begin() + 203 * 512));
    EXPECT_FALSE(fs::exists(dir / "rec3.jpg"));
}

}  // namespace
