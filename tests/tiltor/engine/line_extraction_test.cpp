// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/detection/line_extraction.h"

#include "engine_test_support.h"

#include <vector>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

TEST(RegionFill, NeighbourhoodDecidesWhetherCornerContactJoins)
{
    struct Case {
        int neighborhoodType;
        int expected;  // n + b of the region grown from (1, 1)
    };
    // (1, 1) and (2, 2) share a label and touch at a corner.
    // Alone, (1, 1) has border (2, 1), (1, 2) — (2, 2) carries the label when it is checked.
    const Case cases[] = {{0, 1 + 2}, {1, 2 + 5}, {8, 2 + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.neighborhoodType);
        BytePlane plane;
        plane.Allocate(5, 5);
        plane(1, 1) = 3;
        plane(2, 2) = 3;
        RegionFill fill;
        EXPECT_EQ(CountRegion(plane, 1, 1, c.neighborhoodType, fill), c.expected);
        EXPECT_EQ(plane(1, 1), 0);
    }
}

TEST(RegionFill, OnePixelRegionHasAtMostThreeBorderPixelsInFixedOrder)
{
    BytePlane plane;
    plane.Allocate(4, 4);
    plane(1, 1) = 5;
    RegionFill fill;
    const int n = fill.Grow(plane, 1, 1, 0, [](PixelIndex, int, int) {});
    EXPECT_EQ(n, 1);
    const std::vector<PixelIndex> expected = {MakePixelIndex(2, 1), MakePixelIndex(2, 2), MakePixelIndex(1, 2)};
    EXPECT_EQ(fill.Border(), expected);
}

TEST(RegionContrast, MeanOfBrightestEighthMinusDarkestEighth)
{
    std::vector<int> seven = {40, 10, 35, 15, 30, 20, 25};
    EXPECT_EQ(RegionContrast(seven), 30);
    std::vector<int> sixteen;
    for (int v = 16; v >= 1; --v) sixteen.push_back(v * 3);
    // e = 2: ((48 − 3) + (45 − 6)) / 2 = 42
    EXPECT_EQ(RegionContrast(sixteen), 42);
    std::vector<int> truncated = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    EXPECT_EQ(RegionContrast(truncated), 1);  // (2 + 1) / 2 truncated
}

TEST(ClassifySegment, StatusFromLengthAndSlant)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        LineStatus status;
    };
    const Case cases[] = {
        {"nearly vertical, length 50.09", 10, 10, 13, 60, LineStatus::Usable},
        {"slanted, |dx| 30 > 25", 10, 10, 40, 50, LineStatus::Oblique},
        {"length 2.24 < 3", 0, 0, 1, 2, LineStatus::Short},
        {"length 2", 0, 0, 0, 2, LineStatus::Rejected},
        {"exactly the minimum length", 0, 0, 0, 3, LineStatus::Usable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifySegment(c.x1, c.y1, c.x2, c.y2, 3, 0.5), c.status);
    }
}

TEST(SegmentEndPoints, ConstantAlongYGivesVerticalSegmentOnBoxRows)
{
    PixelIndex end1 = -1, end2 = -1;
    ASSERT_TRUE(SegmentEndPoints(2.0, 0.0, 0.0, 10.0, 3, 7, 4, 20, end1, end2));
    EXPECT_EQ(end1, MakePixelIndex(5, 4));
    EXPECT_EQ(end2, MakePixelIndex(5, 20));
    // A line that misses the box has no end points.
    EXPECT_FALSE(SegmentEndPoints(1.0, 0.0, 0.0, 100.0, 3, 7, 4, 20, end1, end2));
    // Flat plane: every candidate divides by zero.
    EXPECT_FALSE(SegmentEndPoints(0.0, 0.0, 5.0, 5.0, 3, 7, 4, 20, end1, end2));
}

TEST(SolveLeastSquares, RecoversAnExactPlaneAndRefusesSingularSystems)
{
    std::vector<float> rows;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) rows.insert(rows.end(), {float(x), float(y), 1.0f, float(2 * x - 3 * y + 7)});
    }
    float solution[3];
    ASSERT_TRUE(SolveLeastSquares(rows.data(), 12, solution));
    EXPECT_NEAR(solution[0], 2.0f, 1e-4f);
    EXPECT_NEAR(solution[1], -3.0f, 1e-4f);
    EXPECT_NEAR(solution[2], 7.0f, 1e-4f);

    std::vector<float> flatX = {0, 1, 1, 5, 0, 2, 1, 6, 0, 3, 1, 7};  // x is 0 throughout
    EXPECT_FALSE(SolveLeastSquares(flatX.data(), 3, solution));
}

// A picture whose labels are set by hand, to drive the extraction step by step.
struct LabelledPicture {
    TiltorSession session;

    LabelledPicture(int width, int height)
    {
        session.settings.preprocessing = 0;
        // A gray ramp along x, so every region has a well-defined vertical fit.
        test::LoadGrayPicture(session, width, height, [](int x, int) { return 5 * x; });
    }
    void Label(BytePlane& labels, BytePlane& grow, int x, int y, int label)
    {
        labels(x, y) = static_cast<std::uint8_t>(label);
        grow(x, y) = static_cast<std::uint8_t>(label);
    }
    void LabelA(int x, int y, int label) { Label(session.image.labelPlaneA, session.image.growPlaneA, x, y, label); }
    void LabelB(int x, int y, int label) { Label(session.image.labelPlaneB, session.image.growPlaneB, x, y, label); }

    int Extract(int minRegionSize = 6, int minLineContrast = 0)
    {
        ExtractionParameters p;
        p.minRegionSize = minRegionSize;
        p.minLineLength = 3;
        p.minLineContrast = minLineContrast;
        NullProgress progress;
        return ExtractLines(session.image, p, progress);
    }
    const std::vector<DetectedLine>& Lines() const { return session.image.lineList.lines; }
    const LineList& List() const { return session.image.lineList; }
};

TEST(ExtractLines, SupportDecidesAtSixtyPercent)
{
    struct Case {
        int crossing;  // pixels of the partition-A column that vote for partition B
        LineStatus status;
    };
    for (const Case c : {Case{21, LineStatus::Rejected}, Case{20, LineStatus::Usable}}) {
        SCOPED_TRACE(c.crossing);
        LabelledPicture picture(120, 60);
        // Partition A: a column of 50 pixels at x = 5 (extent 49² = 2401).
        for (int y = 0; y < 50; ++y) picture.LabelA(5, y, 3);
        // Partition B: the lowest `crossing` pixels of that column plus a long arm to the
        // right, so its extent wins the vote on the shared pixels.
        for (int y = 0; y < c.crossing; ++y) picture.LabelB(5, y, 4);
        for (int x = 6; x < 110; ++x) picture.LabelB(x, c.crossing - 1, 4);
        picture.Extract();
        ASSERT_EQ(picture.Lines().size(), 2u);
        const DetectedLine& column = picture.Lines()[0];
        EXPECT_EQ(column.partition, 0);
        EXPECT_EQ(column.pixelCount, 50);
        EXPECT_EQ(column.support, 50 - c.crossing);
        EXPECT_EQ(column.status, c.status);
        EXPECT_EQ(column.boxMin, MakePixelIndex(5, 0));
        EXPECT_EQ(column.boxMax, MakePixelIndex(5, 49));
        EXPECT_EQ(column.segments, 10);
        EXPECT_EQ(column.label, 3);
        EXPECT_EQ(picture.session.image.extentPlaneA(5, 10), 2401);
    }
}

TEST(ExtractLines, EqualExtentsVoteForPartitionA)
{
    LabelledPicture picture(20, 40);
    for (int y = 0; y < 30; ++y) {
        picture.LabelA(5, y, 1);
        picture.LabelB(5, y, 2);
    }
    EXPECT_EQ(picture.Extract(), 1);
    ASSERT_EQ(picture.Lines().size(), 2u);
    EXPECT_EQ(picture.Lines()[0].support, 30);
    EXPECT_EQ(picture.Lines()[0].status, LineStatus::Usable);
    EXPECT_EQ(picture.Lines()[1].support, 0);
    EXPECT_EQ(picture.Lines()[1].status, LineStatus::Rejected);
    EXPECT_EQ(picture.session.image.labelPlaneA(5, 3), 1);
    // A vertical region on a ramp along x yields a vertical segment over its rows.
    const DetectedLine& line = picture.Lines()[0];
    EXPECT_EQ(PixelX(line.end1), PixelX(line.end2));
    EXPECT_EQ(PixelY(line.end1), 0);
    EXPECT_EQ(PixelY(line.end2), 30);  // the border row above the region belongs to the fit
    EXPECT_EQ(line.length, 30.0);
    EXPECT_NEAR(line.planeX, 50000, 5);  // slope 5 gray levels per column
    EXPECT_NEAR(line.planeY, 0, 5);
    // Planes consumed by growing are left empty.
    EXPECT_EQ(picture.session.image.labelPlaneB(5, 3), 0);
    EXPECT_EQ(picture.session.image.growPlaneA(5, 3), 0);
}

TEST(ExtractLines, SmallRegionsAndLowContrastAreDropped)
{
    LabelledPicture small(20, 20);
    small.LabelA(3, 3, 1);  // one pixel: n + b = 4 < 6
    small.LabelA(3, 4, 5);
    EXPECT_EQ(small.Extract(), 0);
    EXPECT_TRUE(small.List().empty());

    LabelledPicture flat(20, 40);
    flat.session.image.analysisGray.Fill(80);
    for (int y = 0; y < 30; ++y) flat.LabelA(5, y, 1);
    EXPECT_EQ(flat.Extract(6, 3), 0);
    ASSERT_EQ(flat.Lines().size(), 1u);
    EXPECT_EQ(flat.Lines()[0].contrast, 0);
    EXPECT_EQ(flat.Lines()[0].status, LineStatus::Rejected);
    EXPECT_EQ(flat.Lines()[0].end1, 0);  // never fitted
}

TEST(ExtractLines, PixelsAddUpAndBorderFollowsRegion)
{
    LabelledPicture picture(30, 40);
    for (int y = 2; y < 32; ++y) picture.LabelA(10, y, 7);
    for (int y = 5; y < 25; ++y) picture.LabelA(20, y, 9);
    picture.Extract();
    const LineList& list = picture.List();
    ASSERT_EQ(list.size(), 2u);
    const DetectedLine& first = list.lines[0];
    EXPECT_EQ(first.pixelCount, 30);
    EXPECT_EQ(first.borderCount, 32);  // the 31 pixels of the next column, and the one above
    EXPECT_EQ(first.firstPixel, 0u);
    EXPECT_EQ(list.lines[1].firstPixel, 30u + 32u);
    EXPECT_EQ(list.pixels.size(), 30u + 32u + 20u + 22u);
    // Growth from the seed at the bottom pops upwards: region pixels are in growth order.
    EXPECT_EQ(list.RegionPixels(first)[0], MakePixelIndex(10, 2));
    EXPECT_EQ(list.RegionPixels(first)[1], MakePixelIndex(10, 3));
    EXPECT_EQ(list.BorderPixels(first)[0], MakePixelIndex(11, 2));
    EXPECT_EQ(list.BorderPixels(first)[1], MakePixelIndex(11, 3));
}

}  // namespace
}  // namespace tiltor
