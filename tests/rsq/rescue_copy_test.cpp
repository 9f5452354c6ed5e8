// SPDX-License-Identifier: GPL-3.0-or-later
// Copying a failing source: the image, the map and the reads it takes.

#include "rsq/engine/source/rescue_copy.h"

#include "rsq/engine/source/rescue_map_file.h"
#include "test_support.h"

#include <fstream>
#include <map>
#include <sstream>

namespace recovery {
namespace {

using testing::FreshFolder;
using testing::LoggedSource;
using testing::MemorySource;

// Sector size used to turn sector numbers into byte offsets and read counts throughout these
// tests.
constexpr std::uint64_t kSector = 512;

// A run of unreadable sectors: count sectors from sector first. A count of 0 marks nothing.
struct BadRun {
    std::uint64_t first, count;
};

std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> data(size);
    // Each byte depends on its index and its sector, and the OR with 1 keeps every byte odd, so no
    // good byte is ever zero and a zeroed sector in the image cannot pass for good data. For
    // example, i = 513 is in sector 1: 1 * 7 + 513 = 520, whose low byte 8 becomes 9.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i / kSector * 7 + i) | 1);
    return data;
}

std::set<std::uint64_t> BadSectors(const std::vector<BadRun>& runs)
{
    // The set merges sectors that overlapping runs share and keeps them in ascending order.
    std::set<std::uint64_t> bad;
    for (const auto& r : runs)
        for (std::uint64_t s = r.first; s < r.first + r.count; ++s) bad.insert(s);
    return bad;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, because the stream is already failed.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string ReadText(const std::filesystem::path& path)
{
    // Reads the map files as text, so two runs' maps can be compared character for character.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The source's bytes with its bad sectors zeroed: what a complete copy holds.
std::vector<std::uint8_t> Expected(std::vector<std::uint8_t> data, const std::set<std::uint64_t>& bad)
{
    // Every sector in bad must lie inside data, because fill_n writes 512 bytes from s * 512
    // unchecked.
    for (std::uint64_t s : bad) std::fill_n(data.begin() + static_cast<long>(s * kSector), kSector, 0);
    return data;
}

// The map a complete copy ends with: the bad sectors and nothing else unfinished.
std::vector<MapArea> ExpectedAreas(std::uint64_t size, const std::set<std::uint64_t>& bad)
{
    // The expected areas are built with RescueMap itself, so they come out split and merged the
    // same way as the copy's own map. Marking bad sectors after the whole range cuts Finished
    // areas around them.
    RescueMap map(size);
    map.mark(0, size, AreaState::Finished);
    for (std::uint64_t s : bad) map.mark(s * kSector, kSector, AreaState::BadSector);
    return map.areas();
}

RescueSettings SmallSkips()
{
    RescueSettings settings;
    // 16 sectors is 8192 bytes. Every test here but the unwritable-image one uses these two skip
    // sizes.
    settings.firstSkip = 16 * kSector;
    settings.largestSkip = 1 << 20;
    return settings;
}

// 6 MiB is 6291456 bytes, so kSectors is 12288 and the last sector is 12287.
constexpr std::size_t kSize = 6 << 20;
constexpr std::uint64_t kSectors = kSize / kSector;

struct Case {
    const char* name;
    std::vector<BadRun> bad;
};

// The run of 20 sectors from 2040 straddles sector 2048, byte offset 1 MiB. The long stretch
// covers sectors 2048 to 6143, bytes 1 MiB to 3 MiB.
const std::vector<Case> kCases = {
    {"no bad sector", {}},
    {"one bad sector", {{3000, 1}}},
    {"run across a large read's edge", {{2040, 20}}},
    {"scattered", {{10, 1}, {500, 3}, {4000, 1}, {9000, 40}}},
    {"first and last sector", {{0, 1}, {kSectors - 1, 1}}},
    {"long bad stretch", {{2048, 4096}}},
};

TEST(RescueCopy, CopiesGoodAreasAndMapsExactlyTheBadSectors)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto dir = FreshFolder("rescue-copy");
        const auto data = Pattern(kSize);
        const auto bad = BadSectors(c.bad);
        LoggedSource source(data, bad);
        // RescueMap(kSize) starts with nothing copied, so the whole source is open to the copy.
        RescueOutcome out = CopyForRescue(source, dir / "img", dir / "img.map", RescueMap(kSize), SmallSkips());
        ASSERT_EQ(out.end, RescueEnd::Done) << out.error;

        // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 6 MiB vectors.
        EXPECT_TRUE(ReadFile(dir / "img") == Expected(data, bad));
        EXPECT_EQ(out.map.areas(), ExpectedAreas(kSize, bad));
        EXPECT_EQ(out.map.phase, CopyPhase::Finished);
        Result<RescueMap> onDisk = ReadRescueMap(dir / "img.map", kSize);
        ASSERT_TRUE(onDisk) << onDisk.error();
        EXPECT_EQ(onDisk.value(), out.map);

        // A bad sector fails one large and one smaller read at most, and is read alone at most once.
        for (std::uint64_t s : bad) {
            // operator[] inserts a zero count for a bad sector that was never tried, and zero
            // passes both limits.
            EXPECT_LE(source.failedReadsOf[s], 3) << "sector " << s;
            EXPECT_LE(source.aloneReadsOf[s], 1) << "sector " << s;
        }
        // Good areas are read in large pieces, not sector by sector.
        const std::uint64_t largeReads = kSize / RescueSettings{}.largeRead;
        // The bound is one read per large piece, two per bad sector and 300 per bad run. For
        // "scattered", with 4 runs and 45 bad sectors, that is largeReads + 90 + 1200.
        EXPECT_LE(static_cast<std::uint64_t>(source.count), largeReads + 2 * bad.size() + 300 * c.bad.size());
        std::filesystem::remove_all(dir);
    }
}

TEST(RescueCopy, StoppedAndResumedEndsLikeOneRun)
{
    const auto data = Pattern(kSize);
    const auto bad = BadSectors({{100, 3}, {2040, 20}, {5000, 600}, {kSectors - 1, 1}});
    auto dir = FreshFolder("rescue-resume");
    LoggedSource whole(data, bad);
    // The uninterrupted run gives the reference image and map text that every resumed run must
    // match.
    ASSERT_EQ(CopyForRescue(whole, dir / "one", dir / "one.map", RescueMap(kSize), SmallSkips()).end, RescueEnd::Done);
    const std::string oneRunMap = ReadText(dir / "one.map");

    // whole.count - 1 stops on the last read but one of a full run, the latest stop that still
    // leaves work to do.
    for (int stopAfter : {1, 3, 8, 40, 300, whole.count - 1}) {
        SCOPED_TRACE(stopAfter);
        // Each round starts without an image. The map file is rewritten by the stopped copy.
        std::filesystem::remove(dir / "img");
        std::atomic<bool> stop{false};
        LoggedSource first(data, bad);
        first.stopAfter = stopAfter;
        first.stop = &stop;
        RescueOutcome stopped =
            CopyForRescue(first, dir / "img", dir / "img.map", RescueMap(kSize), SmallSkips(), &stop);
        ASSERT_EQ(stopped.end, RescueEnd::Stopped);
        // first.count equal to stopAfter shows the copy issues no further read once the flag is
        // set.
        EXPECT_EQ(first.count, stopAfter);

        // What the map calls copied is in the image.
        Result<RescueMap> saved = ReadRescueMap(dir / "img.map", kSize);
        ASSERT_TRUE(saved) << saved.error();
        const auto image = ReadFile(dir / "img");
        ASSERT_EQ(image.size(), kSize);
        // Only Finished areas are checked. Bad and untried areas may hold anything in a stopped
        // image.
        for (const auto& area : saved.value().areas()) {
            if (area.state != AreaState::Finished) continue;
            EXPECT_TRUE(std::equal(image.begin() + static_cast<long>(area.start),
                                   image.begin() + static_cast<long>(area.end()),
                                   data.begin() + static_cast<long>(area.start)));
        }

        LoggedSource second(data, bad);
        // The resume starts from the map as read back from disk, not from the outcome, so it
        // depends on what was actually saved.
        RescueOutcome resumed = CopyForRescue(second, dir / "img", dir / "img.map", saved.value(), SmallSkips());
        ASSERT_EQ(resumed.end, RescueEnd::Done) << resumed.error;
        EXPECT_TRUE(ReadFile(dir / "img") == ReadFile(dir / "one"));
        EXPECT_EQ(ReadText(dir / "img.map"), oneRunMap);
        // The resumed run reads none of what the first one finished.
        for (const auto& [sector, reads] : second.aloneReadsOf)
            EXPECT_NE(saved.value().stateAt(sector * kSector), AreaState::BadSector) << "sector " << sector;
    }
    std::filesystem::remove_all(dir);
}

TEST(RescueCopy, ReadsOnlyWhatTheMapLeavesOpen)
{
    // Finished up to the middle, one bad sector there; the rest untried although the
    // map stands in a later phase, as another tool may leave it.
    auto dir = FreshFolder("rescue-open");
    const auto data = Pattern(kSize);
    // First half Finished, sector 1 inside it marked bad, phase Scraping: the second half is
    // untried although the phase is past the first pass.
    RescueMap map(kSize);
    map.mark(0, kSize / 2, AreaState::Finished);
    map.mark(kSector, kSector, AreaState::BadSector);
    map.phase = CopyPhase::Scraping;
    // The only failing sector is 1, which the map already records as bad, so every read the copy
    // makes succeeds.
    LoggedSource source(data, {1});
    RescueOutcome out = CopyForRescue(source, dir / "img", dir / "img.map", map, SmallSkips());
    ASSERT_EQ(out.end, RescueEnd::Done) << out.error;
    EXPECT_EQ(source.aloneReadsOf.count(1), 0u);
    // Past the first pass, untried areas are what it skipped: read with the smaller reads.
    EXPECT_EQ(source.count, static_cast<int>(kSize / 2 / RescueSettings{}.smallRead));
    EXPECT_EQ(out.map.areas(), ExpectedAreas(kSize, {1}));
    const auto image = ReadFile(dir / "img");
    EXPECT_TRUE(std::equal(image.begin() + kSize / 2, image.end(), data.begin() + kSize / 2));

    LoggedSource again(data, {1});
    // With the map complete, a further copy reads nothing.
    EXPECT_EQ(CopyForRescue(again, dir / "img", dir / "img.map", out.map, SmallSkips()).end, RescueEnd::Done);
    EXPECT_EQ(again.count, 0);
    std::filesystem::remove_all(dir);
}

TEST(RescueCopy, ImageThatCannotBeWrittenFails)
{
    // The folder does not exist, so the image cannot be created. The copy must fail before its
    // first read and name the path in its error.
    LoggedSource source(Pattern(kSector * 8), {});
    RescueOutcome out = CopyForRescue(source, "/nonexistent-folder/img", "/nonexistent-folder/img.map",
                                      RescueMap(kSector * 8), RescueSettings{});
    EXPECT_EQ(out.end, RescueEnd::Failed);
    EXPECT_NE(out.error.find("/nonexistent-folder/img"), std::string::npos);
    EXPECT_EQ(source.count, 0);
}

}  // namespace
}  // namespace recovery
