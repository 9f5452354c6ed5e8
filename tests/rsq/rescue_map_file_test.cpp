// SPDX-License-Identifier: GPL-3.0-or-later
// The map file of a copy: written and read back, and refused when it is not sound.

#include "rsq/engine/source/rescue_map_file.h"

#include "test_support.h"

#include <fstream>

namespace recovery {
namespace {

TEST(RescueMapFile, RoundTripsEveryState)
{
    // The marks give six areas: Finished, bad, NonTrimmed, then NonScraped split by the Finished
    // 0x41400..0x41600, and untried from 0x41600 to 0x100000.
    RescueMap map(0x100000);
    map.mark(0, 0x40000, AreaState::Finished);
    map.mark(0x40000, 0x200, AreaState::BadSector);
    map.mark(0x40200, 0x1000, AreaState::NonTrimmed);
    map.mark(0x41200, 0x400, AreaState::NonScraped);
    map.mark(0x41400, 0x200, AreaState::Finished);
    map.position = 0x41200;
    map.phase = CopyPhase::Scraping;
    ASSERT_EQ(map.areas().size(), 6u);  // the last '?' area stays

    auto dir = testing::FreshFolder("rescue-map");
    ASSERT_TRUE(testing::Succeeded(WriteRescueMap(dir / "m.map", map)));
    // After a successful write no file named m.map.part remains beside the map.
    EXPECT_FALSE(std::filesystem::exists(dir / "m.map.part"));
    Result<RescueMap> back = ReadRescueMap(dir / "m.map", 0x100000);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), map);
    std::filesystem::remove_all(dir);
}

TEST(RescueMapFile, ReadsWhatOtherToolsWrite)
{
    // Decimal numbers, a pass number after the status, a map ending before the source does.
    Result<RescueMap> map = ParseRescueMap(
        "# a comment\n"
        "   0x400  *  2\n"
        "0 1024 +\n"
        "0x400 0x200 -   \n",
        4096);
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(map.value().position, 0x400u);
    EXPECT_EQ(map.value().phase, CopyPhase::Trimming);
    std::vector<MapArea> expected = {
        {0, 1024, AreaState::Finished}, {1024, 512, AreaState::BadSector}, {1536, 2560, AreaState::NonTried}};
    EXPECT_EQ(map.value().areas(), expected);
}

TEST(RescueMapFile, RefusesUnsoundMaps)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Each text must be refused with an error holding the given words. An area must start where
    // the previous one ends, so 0x200 after 0x0+0x400 overlaps and a first area at 0x200 leaves a
    // gap. A length of 0 is empty. 0x1000 + 0x200 passes the 0x1000 source, and the all-ones
    // length overflows when added to its start.
    const Case cases[] = {
        {"", "no current position"},
        {"# only comments\n", "no current position"},
        {"garbage\n", "line 1"},
        {"0x0 ?\n0x0 0x200\n", "line 2"},
        {"0x0 ?\n0x0 0x200 x\n", "line 2"},
        {"0x0 Q\n", "line 1"},
        {"0x0 ? x\n", "line 1"},
        {"0x0 ?\n0x0 0x200 + extra\n", "line 2"},
        {"0x0 ?\n0x0 -0x200 +\n", "line 2"},
        {"0x0 ?\n0x0 0xZZ +\n", "line 2"},
        {"0x0 ?\n0x0 0x99999999999999999999 +\n", "line 2"},
        {"0x0 ?\n0x0 0x400 +\n0x200 0x200 -\n", "does not follow"},
        {"0x0 ?\n0x200 0x200 +\n", "does not follow"},
        {"0x0 ?\n0x0 0x0 +\n", "empty"},
        {"0x0 ?\n0x0 0x1000 +\n0x1000 0x200 -\n", "past the end"},
        {"0x0 ?\n0x0 0xFFFFFFFFFFFFFFFF +\n", "past the end"},
    };
    for (const auto& c : cases) {
        // Every case is parsed against a 0x1000-byte source.
        Result<RescueMap> map = ParseRescueMap(c.text, 0x1000);
        ASSERT_FALSE(map) << c.text;
        EXPECT_NE(map.error().find(c.error), std::string::npos) << c.text << " -> " << map.error();
    }
}

}  // namespace
}  // namespace recovery
