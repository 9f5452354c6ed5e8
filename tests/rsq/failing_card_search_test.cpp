// SPDX-License-Identifier: GPL-3.0-or-later
// A search of a card whose reads fail in places: it gives the pictures a search of
// the same card with those sectors blank gives, reads each unreadable sector alone
// at most once, and nothing read after it (the media check, a second search) reads
// a known unreadable sector again.

#include "encoded_jpeg.h"
#include "jpeg_builder.h"
#include "picture_builders.h"
#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <fstream>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSector = 512;

struct BadRun {
    std::uint64_t first, count;
};

// Pictures of a few clusters each, three of them split around another picture, with
// old bytes between them, filled up to whole 64 KiB.
Bytes8 Card()
{
    constexpr std::size_t kCluster = 4 * kSector;
    Bytes8 card = RandomBytes(2 * kCluster, 1);
    for (unsigned k = 0; k < 3; ++k) {
        const Bytes8 split = EncodedJpeg(320, 240, 7 + k);
        card = Concat({card, Slice(split, 0, 3 * kCluster),
                       PaddedToClusters(EncodedJpeg(120, 90, 20 + k), 30 + k, kCluster),
                       PaddedToClusters(Slice(split, 3 * kCluster, split.size()), 40 + k, kCluster),
                       RandomBytes(40 * kCluster, 50 + k)});
    }
    card.resize((card.size() + 64 * 1024) / (64 * 1024) * (64 * 1024), 0);
    return card;
}

struct Result {
    SearchOutcome outcome;
    std::vector<Bytes8> files;
};

class FailingCardSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
    }
    void TearDown() override { fs::remove_all(dir); }

    Result Search(std::unique_ptr<RawSource> source, const std::string& into, bool attach = true)
    {
        if (attach) engine.volume.Attach(std::move(source), "card");
        engine.settings.destination = (dir / into / "rec").string();
        fs::create_directories(dir / into);
        engine.PrepareRun();
        Result r;
        r.outcome = engine.SectorSearch(engine.CandidateNames());
        for (const auto& f : r.outcome.files) {
            std::ifstream in(f, std::ios::binary);
            r.files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return r;
    }

    fs::path dir;
    rsq engine;
};

TEST_F(FailingCardSearch, ReadsLikeARescueCopyAndGivesThePicturesOfAReadInOrder)
{
    const Bytes8 card = Card();
    const std::uint64_t sectors = card.size() / kSector;
    ASSERT_GE(sectors, 512u);
    const std::vector<std::pair<std::string, std::vector<BadRun>>> layouts = {
        {"scattered runs",
         {{20, 8}, {sectors / 5, 8}, {sectors * 2 / 5 + 3, 8}, {sectors * 3 / 5, 8}, {sectors - 70, 8}}},
        {"one dead area", {{sectors / 4, sectors / 3}}},
        {"first and last sector, a lone sector", {{0, 1}, {sectors - 1, 1}, {sectors / 2 + 1, 1}}},
    };
    for (const auto& [name, runs] : layouts) {
        SCOPED_TRACE(name);
        std::set<std::uint64_t> bad;
        for (const auto& r : runs)
            for (std::uint64_t s = r.first; s < r.first + r.count; ++s) bad.insert(s);
        Bytes8 blank = card;
        for (std::uint64_t s : bad) std::fill_n(blank.begin() + static_cast<std::ptrdiff_t>(s * kSector), kSector, 0);

        const Result inOrder = Search(std::make_unique<MemorySource>(blank), name + " in order");
        auto owned = std::make_unique<LoggedSource>(card, bad);
        LoggedSource& failing = *owned;
        const Result mapped = Search(std::move(owned), name + " failing");

        ASSERT_EQ(mapped.outcome.status, SearchStatus::Finished) << mapped.outcome.error;
        EXPECT_GT(mapped.outcome.found, 0u);
        EXPECT_EQ(mapped.outcome.found, inOrder.outcome.found);
        EXPECT_EQ(mapped.outcome.incomplete, inOrder.outcome.incomplete);
        EXPECT_EQ(mapped.files, inOrder.files);
        EXPECT_EQ(mapped.outcome.readErrors, bad.size());
        for (const auto& [sector, reads] : failing.aloneReadsOf) EXPECT_LE(reads, 1) << "sector " << sector;

        const int failedReads = failing.failedReads;
        const MediaCheckOutcome checked = engine.MediaCheck();
        EXPECT_EQ(checked.readErrors, bad.size());
        const Result again = Search(nullptr, name + " again", false);
        EXPECT_EQ(again.files, inOrder.files);
        EXPECT_EQ(failing.failedReads, failedReads) << "a known unreadable sector was read again";
    }
}

// A stop during the mapping (or the search after it) ends the run after the read in
// hand: no read fails after it, and what was not read is not counted unreadable.
TEST_F(FailingCardSearch, AStopEndsTheRunWithoutReadingFurther)
{
    const Bytes8 card = Card();
    const std::uint64_t sectors = card.size() / kSector;
    std::set<std::uint64_t> bad;
    for (std::uint64_t first : {sectors / 8, sectors / 3, sectors / 2, sectors * 3 / 4})
        for (std::uint64_t s = first; s < first + 8; ++s) bad.insert(s);
    for (int stopAfter : {2, 5, 12, 30}) {
        SCOPED_TRACE(stopAfter);
        engine.StopReco = false;
        auto owned = std::make_unique<LoggedSource>(card, bad);
        LoggedSource& failing = *owned;
        failing.stopAfter = stopAfter;
        failing.stop = &engine.StopReco;
        const Result r = Search(std::move(owned), "stop after " + std::to_string(stopAfter));
        EXPECT_EQ(r.outcome.status, SearchStatus::Stopped);
        // Only the read in hand may fail; what was read before may be read again.
        EXPECT_LE(failing.failedReads, failing.failedReadsAtStop + 1);
        EXPECT_LE(r.outcome.readErrors, bad.size());
    }
}

}  // namespace
