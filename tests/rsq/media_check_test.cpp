// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/media_check.h"

#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <random>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;

namespace {

// Keeps every callback; when stopAt2 is set, it raises that flag during the second progress
// report.
struct MediaRecorder : MediaCheckListener {
    std::vector<MediaCheckFigures> shown;
    std::uint64_t total = 0, errors = 0;
    int canceled = 0;
    std::atomic<bool>* stopAt2 = nullptr;
    void totalSectors(std::uint64_t s) override { total = s; }
    void mediaProgress(const MediaCheckFigures& f) override
    {
        shown.push_back(f);
        if (stopAt2 && shown.size() == 2) stopAt2->store(true);
    }
    void readErrors(std::uint64_t n) override { errors = n; }
    void MediaCheckCanceled() override { ++canceled; }
};

// 3000 sectors make two full chunks of 1,024 and a last one of 952.
constexpr std::size_t kSectors = 3000;

std::vector<std::uint8_t> Filled(std::uint8_t fill)
{
    return std::vector<std::uint8_t>(kSectors * 512, fill);
}

// A sector equal to the one before it counts as empty, and one that differs counts as holding
// data. The first sector has nothing before it, so empty + withData is kSectors - 1.
struct MediaCase {
    const char* name;
    std::vector<std::uint8_t> data;
    std::set<std::uint64_t> bad;
    std::uint64_t empty, withData, readErrors;
    const char* share;
};

std::vector<MediaCase> Cases()
{
    std::vector<MediaCase> cases;
    cases.push_back({"erased card", Filled(0xFF), {}, kSectors - 1, 0, 0, "0 %"});
    auto two = Filled(0x00);
    std::fill(two.begin() + 1500 * 512, two.end(), 0xFF);
    // One change at sector 1500 gives one data sector, and 1 of 3000 is 0,0333 %, shown as "0,03
    // %".
    cases.push_back({"two fill patterns", two, {}, kSectors - 2, 1, 0, "0,03 %"});
    auto atChunk = Filled(0x00);
    std::fill(atChunk.begin() + 1024 * 512, atChunk.end(), 0xFF);
    // Sector 1024 is the first of the second chunk, so the comparison must carry the last sector
    // of the previous chunk across the boundary.
    cases.push_back({"pattern change at a chunk boundary", atChunk, {}, kSectors - 2, 1, 0, "0,03 %"});
    std::vector<std::uint8_t> pictures(kSectors * 512);
    std::mt19937 random(7);
    for (auto& b : pictures) b = static_cast<std::uint8_t>(random());
    // Random sectors all differ from their neighbours: 2999 of 3000 is 99,97 %.
    cases.push_back({"card full of pictures", pictures, {}, 0, kSectors - 1, 0, "99,97 %"});
    // An unreadable sector reads as zeros: it differs from the fill around it.
    cases.push_back({"unreadable sector", Filled(0xFF), {2000}, kSectors - 3, 2, 1, "0,07 %"});
    // Sector 2000 differs from both of its neighbours, giving 2 data sectors and 2997 empty ones,
    // or 0,07 %.
    return cases;
}

TEST(MediaCheck, CountsSectorsEqualToTheOneBefore)
{
    for (const MediaCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Volume volume;
        volume.Attach(std::make_unique<MemorySource>(c.data, c.bad), "card");
        MediaRecorder recorder;
        std::atomic<bool> stop{false};
        MediaCheckOutcome out = CheckMedia(volume, stop, recorder, ',');
        ASSERT_EQ(out.status, MediaCheckStatus::Finished);
        EXPECT_EQ(out.totalSectors, kSectors);
        EXPECT_EQ(recorder.total, kSectors);
        EXPECT_EQ(out.figures.emptySectors, c.empty);
        EXPECT_EQ(out.figures.dataSectors, c.withData);
        EXPECT_EQ(out.figures.usedShare, c.share);
        EXPECT_EQ(out.readErrors, c.readErrors);
        EXPECT_EQ(recorder.errors, c.readErrors);
        // One report per chunk of 1,024 sectors plus the final one, which shows everything.
        ASSERT_EQ(recorder.shown.size(), 4u);
        EXPECT_EQ(recorder.shown.back().sector, kSectors);
        EXPECT_EQ(recorder.shown.back().percent, 100);
        EXPECT_EQ(recorder.shown.back().dataSectors, c.withData);
    }
}

TEST(MediaCheck, StopEndsTheCheckWithTheFiguresAsLastShown)
{
    auto data = Filled(0x00);
    // Every other sector starts with 1, so each sector differs from the one before it.
    for (std::size_t s = 0; s < kSectors; s += 2) data[s * 512] = 1;  // every sector differs
    rsq engine;
    MediaRecorder recorder;
    // The listener raises the engine's own stop flag, so the stop comes from inside the check's
    // reporting.
    recorder.stopAt2 = &engine.StopMediaCheck;
    engine.setMediaCheckListener(&recorder);
    engine.volume.Attach(std::make_unique<MemorySource>(data), "card");
    MediaCheckOutcome out = engine.MediaCheck();
    EXPECT_EQ(out.status, MediaCheckStatus::Stopped);
    EXPECT_EQ(recorder.canceled, 1);
    ASSERT_EQ(recorder.shown.size(), 2u);
    // The outcome keeps the figures of the last report: 1,024 sectors read and 1,023 that differ,
    // since the first sector is not counted.
    EXPECT_EQ(out.figures.sector, 1024u);
    EXPECT_EQ(out.figures.dataSectors, recorder.shown.back().dataSectors);
    EXPECT_EQ(out.figures.dataSectors, 1023u);
}

TEST(MediaCheck, DisplayFigures)
{
    EXPECT_EQ(PercentDone(1000, 2000), 50);
    EXPECT_EQ(PercentDone(0, 2000), 0);
    EXPECT_EQ(PercentDone(7, 10), 70);  // volumes below 100 sectors stay within 0..100
    EXPECT_EQ(PercentDone(10, 10), 100);
    // Trailing zeros are dropped (12,5), the share is cut to two decimals (33.33), and a zero
    // total gives 0 without dividing.
    EXPECT_EQ(UsedShareText(1, 8, ','), "12,5 %");
    EXPECT_EQ(UsedShareText(1, 3, '.'), "33.33 %");
    EXPECT_EQ(UsedShareText(0, 0, ','), "0 %");
}

TEST(MediaCheck, ASourceWithoutSectorSizeFails)
{
    Volume volume;  // nothing open
    MediaRecorder recorder;
    std::atomic<bool> stop{false};
    MediaCheckOutcome out = CheckMedia(volume, stop, recorder, '.');
    EXPECT_EQ(out.status, MediaCheckStatus::Failed);
    EXPECT_FALSE(out.error.empty());
}

}  // namespace

namespace {

// A source shorter than one sector has nothing to check; it is not a missing medium.
TEST(MediaCheck, ASourceSmallerThanASectorIsCalledTooSmall)
{
    // Every size is below 512 bytes, so no sector fits. The error must not mention "present", so a
    // small image is not taken for a missing medium.
    for (std::size_t size : {0u, 1u, 511u}) {
        SCOPED_TRACE(size);
        Volume volume;
        volume.Attach(std::make_unique<MemorySource>(std::vector<std::uint8_t>(size, 0xFF)), "tiny.img");
        MediaRecorder recorder;
        std::atomic<bool> stop{false};
        MediaCheckOutcome out = CheckMedia(volume, stop, recorder, ',');
        EXPECT_EQ(out.status, MediaCheckStatus::Failed);
        EXPECT_NE(out.error.find("too small to hold a sector"), std::string::npos) << out.error;
        EXPECT_EQ(out.error.find("present"), std::string::npos) << out.error;
    }
}

}  // namespace
