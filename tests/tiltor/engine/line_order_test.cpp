// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the lines: as one walk over the pixels meets their first pixels, column by
// column and each column upwards, a partition-A region before a partition-B region that
// starts at the same pixel.
#include "engine_test_support.h"
#include "tiltor/engine/detection/line_extraction.h"

#include <gtest/gtest.h>

namespace tiltor {
namespace {

TEST(ExtractLines, LinesFollowTheWalkOverTheirFirstPixels)
{
    struct Column {
        int partition;
        int x;
        int yBegin;
        int yEnd;
    };
    // Listed in the expected order of the lines.
    const Column columns[] = {
        {0, 4, 30, 51}, {1, 10, 5, 26}, {0, 10, 20, 41}, {0, 20, 10, 31}, {1, 20, 10, 31}, {1, 33, 0, 12},
    };
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        TiltorSession session;
        test::LoadGrayPicture(session, 40, 60, [](int x, int) { return 5 * x; });
        WorkingImage& image = session.image;
        // Placed in reverse so that no order of placing can account for the result.
        for (auto c = std::rbegin(columns); c != std::rend(columns); ++c) {
            for (int y = c->yBegin; y < c->yEnd; ++y) {
                BytePlane& labels = c->partition == 0 ? image.labelPlaneA : image.labelPlaneB;
                BytePlane& grow = c->partition == 0 ? image.growPlaneA : image.growPlaneB;
                labels(c->x, y) = grow(c->x, y) = c->partition == 0 ? 3 : 4;
            }
        }
        ExtractionParameters p;
        p.minLineContrast = 0;
        p.threads = threads;
        NullProgress progress;
        ExtractLines(image, p, progress);
        const LineList& list = image.lineList;
        ASSERT_EQ(list.size(), std::size(columns));
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            EXPECT_EQ(list.lines[i].partition, columns[i].partition);
            EXPECT_EQ(list.RegionPixels(list.lines[i])[0], MakePixelIndex(columns[i].x, columns[i].yBegin));
            EXPECT_EQ(list.lines[i].pixelCount, columns[i].yEnd - columns[i].yBegin);
        }
    }
}

TEST(ExtractLines, ASecondRunIgnoresTheExtentsOfTheFirst)
{
    TiltorSession session;
    test::LoadGrayPicture(session, 30, 60, [](int x, int) { return 5 * x; });
    WorkingImage& image = session.image;
    ExtractionParameters p;
    p.minLineContrast = 0;
    NullProgress progress;
    const auto labelColumn = [&image](BytePlane& labels, BytePlane& grow, int label, int yEnd) {
        for (int y = 0; y < yEnd; ++y) labels(10, y) = grow(10, y) = static_cast<std::uint8_t>(label);
    };
    // First a longer partition-B region over the same pixels wins their votes.
    labelColumn(image.labelPlaneA, image.growPlaneA, 3, 30);
    labelColumn(image.labelPlaneB, image.growPlaneB, 4, 50);
    ExtractLines(image, p, progress);
    ASSERT_EQ(image.lineList.size(), 2u);
    EXPECT_EQ(image.lineList.lines[0].support, 0);
    // Then the partition-A region alone has all of them (the first run's votes cleared).
    image.labelPlaneA.Fill(0);
    labelColumn(image.labelPlaneA, image.growPlaneA, 3, 30);
    ExtractLines(image, p, progress);
    ASSERT_EQ(image.lineList.size(), 1u);
    EXPECT_EQ(image.lineList.lines[0].support, 30);
}

}  // namespace
}  // namespace tiltor
