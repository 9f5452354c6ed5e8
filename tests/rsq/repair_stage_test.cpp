// SPDX-License-Identifier: GPL-3.0-or-later
// The stage after the pass that mends broken JPEGs: its progress, a stop in
// the middle of it, and a destination that fills up while the run writes.

#include "encoded_jpeg.h"
#include "fs_entry_builders.h"
#include "picture_builders.h"
#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <ctime>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCluster = 2048;

// Records the reports of the mending and can ask for a stop at the first one.
struct RepairListener : SearchListener {
    std::atomic<bool>* stop = nullptr;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    bool percentSane = true;  // from 0 to 100, never back
    int lastPercent = -1;
    int canceled = 0;
    void repairProgress(std::uint64_t done, std::uint64_t total, int percent) override
    {
        reports.emplace_back(done, total);
        percentSane = percentSane && percent >= lastPercent && percent <= 100;
        lastPercent = percent;
        if (stop) *stop = true;
    }
    void RecoCanceled() override { ++canceled; }
};

class RepairStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
        engine.setListener(&listener);
        engine.settings.destination = (dir / "rec").string();
        engine.settings.MaxFileSize = 4 << 20;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A card without a file system: two pictures, each stored in two parts
    // around a small whole picture, then free clusters of old bytes.
    void MakeCard()
    {
        Bytes8 card = RandomBytes(2 * kCluster, 1);
        for (unsigned k = 0; k < 2; ++k) {
            const Bytes8 split = EncodedJpeg(240, 180, 7 + k);
            split_.push_back(split);
            firstParts_.push_back(Slice(split, 0, 3 * kCluster));
            card = Concat({card, firstParts_.back(), PaddedToClusters(EncodedJpeg(96, 64, 20 + k), 30 + k),
                           PaddedToClusters(Slice(split, 3 * kCluster, split.size()), 40 + k),
                           RandomBytes(2 * kCluster, 50 + k)});
        }
        engine.volume.Attach(std::make_unique<MemorySource>(card), "card");
    }
    SearchOutcome Search()
    {
        engine.PrepareRun();
        return engine.SectorSearch(engine.CandidateNames());
    }
    // The files of the two split pictures (the first and the third of the run).
    static std::vector<std::string> SplitFiles(const SearchOutcome& out) { return {out.files[0], out.files[2]}; }

    fs::path dir;
    RepairListener listener;
    rsq engine;
    std::vector<Bytes8> split_, firstParts_;
};

// Without a stop both pictures are put back together, the progress going
// from 0 to 2 of 2. A stop asked for at the first report ends the stage at
// once: both pictures stay as found, counted as incomplete, and the run is
// reported as stopped.
TEST_F(RepairStage, ReportsItsProgressAndHeedsAStop)
{
    for (bool stopAtFirstReport : {false, true}) {
        SCOPED_TRACE(stopAtFirstReport ? "stopped" : "run to its end");
        fs::remove_all(dir);
        fs::create_directories(dir);
        listener = RepairListener{};
        engine.StopReco = false;
        if (stopAtFirstReport) listener.stop = &engine.StopReco;
        MakeCard();
        SearchOutcome out = Search();
        ASSERT_EQ(out.files.size(), 4u) << out.error;
        ASSERT_FALSE(listener.reports.empty());
        EXPECT_EQ(listener.reports.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{2}));
        EXPECT_EQ(listener.reports.back(), std::make_pair(std::uint64_t{2}, std::uint64_t{2}));
        EXPECT_TRUE(listener.percentSane);
        EXPECT_EQ(listener.lastPercent, 100);
        EXPECT_EQ(out.exactEnds, 2u);
        std::vector<std::string> splitFiles = SplitFiles(out);
        if (stopAtFirstReport) {
            EXPECT_EQ(out.status, SearchStatus::Stopped);
            EXPECT_EQ(listener.canceled, 1);
            EXPECT_EQ(out.reassembled, 0u);
            EXPECT_EQ(out.incomplete, 2u);
            for (std::size_t k = 0; k < 2; ++k) {
                EXPECT_EQ(out.states[k == 0 ? 0 : 2], FileState::Incomplete);
                EXPECT_EQ(ReadFile(splitFiles[k]), firstParts_[k]) << "kept as found";
            }
        } else {
            EXPECT_EQ(out.status, SearchStatus::Finished);
            EXPECT_EQ(out.reassembled, 2u);
            for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(ReadFile(splitFiles[k]), split_[k]);
        }
        EXPECT_EQ(out.exactEnds + out.reassembled + out.incomplete + out.endNotFound, out.files.size());
    }
}

// Writes without limit and counts the bytes written.
struct CountingWriter : FillingWriter {
    std::uint64_t room = UINT64_MAX;
    std::uint64_t* written;
    explicit CountingWriter(std::uint64_t* w) : FillingWriter(&room), written(w) {}
    Status append(const std::uint8_t* d, std::size_t n) override
    {
        *written += n;
        return FillingWriter::append(d, n);
    }
};

// The destination fills up while a mended picture is being rewritten: the
// file as found stays (it is whole as found), nothing half-written is left
// beside it, both pictures count as kept as found, and the message says which
// file it was.
TEST_F(RepairStage, AFullDestinationDuringTheRewriteKeepsThePicturesAsFound)
{
    // What the pass alone writes: the run is repeated with room for just that.
    MakeCard();
    std::uint64_t written = 0;
    engine.setFileWriterFactory([&] { return std::make_unique<CountingWriter>(&written); });
    SearchOutcome whole = Search();
    ASSERT_EQ(whole.reassembled, 2u);
    const std::uint64_t passBytes = written - split_[0].size() - split_[1].size();
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::uint64_t budget = passBytes;
    engine.setFileWriterFactory([&] { return std::make_unique<FillingWriter>(&budget); });
    SearchOutcome out = Search();
    EXPECT_EQ(out.status, SearchStatus::Failed);
    ASSERT_EQ(out.files.size(), 4u);
    std::vector<std::string> splitFiles = SplitFiles(out);
    EXPECT_NE(out.error.find(splitFiles[0] + " is kept as it was found"), std::string::npos) << out.error;
    EXPECT_EQ(out.reassembled, 0u);
    EXPECT_EQ(out.incomplete, 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(ReadFile(splitFiles[k]), firstParts_[k]);
        EXPECT_FALSE(fs::exists(splitFiles[k] + ".mended"));
    }
}

// A FAT16 card laid out by hand (4 sectors per cluster, 2 FATs of 17 sectors,
// 512 root entries) with three pictures and their deleted entries.
constexpr int kSpc = 4;
constexpr int kRootSector = 1 + 2 * 17;
constexpr int kFirstData = kRootSector + 32;
constexpr int kClusters = 200;

void Put16(std::uint8_t* at, unsigned v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

// The destination fills up in the pass: the picture being written when it did
// is removed and named, the counts and the file list hold only the pictures
// written whole, and those keep the name and date of their entries.
TEST_F(RepairStage, AFullDestinationInThePassRemovesTheCutFileAndNamesTheOthers)
{
    Bytes8 card((kFirstData + kClusters * kSpc) * 512ull, 0x5A);
    Bytes8 boot = FatBootSector(kSpc, 1, 2, 512, 17, kFirstData + kClusters * kSpc);
    std::copy(boot.begin(), boot.end(), card.begin());
    std::fill(card.begin() + 512, card.begin() + kFirstData * 512, 0);
    std::uint8_t* entry = card.data() + kRootSector * 512;
    std::vector<std::size_t> sizes;
    const char* names[] = {"\xE5MG_0001JPG", "\xE5MG_0002JPG", "\xE5MG_0003JPG"};
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned cluster = 2 + 20 * k;
        const Bytes8 picture = EncodedJpeg(120, 90, 60 + k);
        sizes.push_back(picture.size());
        std::copy(picture.begin(), picture.end(), card.begin() + (kFirstData + (cluster - 2) * kSpc) * 512);
        std::copy(names[k], names[k] + 11, entry);
        entry[11] = 0x20;
        Put16(entry + 22, (10u << 11) | (20u << 5) | 15u);  // 10:20:30
        Put16(entry + 24, (41u << 9) | (6u << 5) | 15u);    // 2021-06-15
        Put16(entry + 26, cluster);
        for (int i = 0; i < 4; ++i) entry[28 + i] = static_cast<std::uint8_t>(picture.size() >> (8 * i));
        entry += 32;
    }
    engine.volume.Attach(std::make_unique<MemorySource>(card), "card");
    // Room for the first picture and half of the second.
    std::uint64_t budget = sizes[0] + sizes[1] / 2;
    engine.setFileWriterFactory([&] { return std::make_unique<FillingWriter>(&budget); });
    engine.PrepareRun();
    SearchOutcome out = engine.ClusterSearch(engine.CandidateNames());
    engine.SetRecoveredFileTimes();

    EXPECT_EQ(out.status, SearchStatus::Failed);
    const std::string cut = (dir / "rec2.jpg").string();
    EXPECT_NE(out.error.find("No space"), std::string::npos) << out.error;
    EXPECT_NE(out.error.find(cut + " could not be written whole and was removed"), std::string::npos) << out.error;
    EXPECT_FALSE(fs::exists(cut));
    const std::string first = (dir / "rec__MG_0001.JPG").string();
    EXPECT_EQ(out.files, std::vector<std::string>{first});
    EXPECT_EQ(out.found, 1u);
    EXPECT_EQ(out.exactEnds, 1u);
    EXPECT_EQ(out.originalNames, 1u);
    EXPECT_EQ(out.states, std::vector<FileState>{FileState::Whole});
    EXPECT_EQ(fs::file_size(first), sizes[0]);
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    std::tm local = *std::localtime(&st.st_mtime);
    EXPECT_EQ(local.tm_year, 121);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

}  // namespace
