// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/correction/estimation.h"

#include "tiltor/engine/detection/line_list.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

struct Segment {
    int x1, y1, x2, y2;
};

// A session of W × H whose line list holds one usable line per segment (no pixels).
TiltorSession SessionWithLines(const std::vector<Segment>& segments, int width = 400, int height = 300)
{
    TiltorSession session;
    session.image.width = width;
    session.image.height = height;
    for (const Segment& s : segments) {
        DetectedLine line;
        line.status = LineStatus::Usable;
        // Only the end points and the frame size are set; the image has no pixel data.
        line.end1 = MakePixelIndex(s.x1, s.y1);
        line.end2 = MakePixelIndex(s.x2, s.y2);
        session.image.lineList.lines.push_back(line);
    }
    return session;
}

std::vector<Segment> VerticalLines(int count)
{
    std::vector<Segment> lines;
    // The lines are 18 pixels apart starting at x = 20 and run from row 50 to row 250; 20 lines
    // reach x = 362, inside the 400-pixel width.
    for (int i = 0; i < count; ++i) lines.push_back({20 + 18 * i, 50, 20 + 18 * i, 250});
    return lines;
}

TEST(EstimateCorrection, WithoutContributingLinesOnlyTheKeystoneCreepsUp)
{
    TiltorSession session = SessionWithLines({});
    session.correction.rotation = 0.01;
    EstimateCorrection(session);
    EXPECT_EQ(session.correction.rotation, 0.01);
    // Rotation is left as set; the expected perspective is half of 0.005 + 0.004 + 0.0032 +
    // 0.00256 + 0.002048 (each term 0.8 of the one before), that is 0.016808 / 2 = 0.008404.
    EXPECT_DOUBLE_EQ(session.correction.perspective, (0.005 + 0.004 + 0.0032 + 0.00256 + 0.002048) / 2);
}

TEST(EstimateCorrection, LeansAreRemovedOnlyWhenRotationsAreCorrected)
{
    // Lines leaning right by 10 pixels over 200 rows.
    std::vector<Segment> lines;
    for (int i = 0; i < 12; ++i) lines.push_back({40 + 25 * i, 50, 50 + 25 * i, 250});
    for (int correctRotations : {1, 0}) {
        SCOPED_TRACE(correctRotations);
        TiltorSession session = SessionWithLines(lines);
        session.settings.correctRotations = correctRotations;
        EstimateCorrection(session);
        if (correctRotations) {
            EXPECT_NEAR(session.correction.rotation, std::atan(10.0 / 200), 0.005);  // the top moves left
        } else {
            // With correctRotations off, the rotation must stay exactly zero, not just near it.
            EXPECT_EQ(session.correction.rotation, 0);
        }
    }
}

TEST(EstimateCorrection, ExcludesStrongOutliersAndKeepsVerticalLines)
{
    std::vector<Segment> lines = VerticalLines(20);
    // Two strong leans of 80 pixels over 200 rows in opposite directions sit among 20 vertical
    // lines; both must be Excluded while the estimate stays near zero.
    lines.push_back({100, 50, 180, 250});
    lines.push_back({300, 50, 220, 250});
    TiltorSession session = SessionWithLines(lines);
    EstimateCorrection(session);
    const std::vector<DetectedLine>& found = session.image.lineList.lines;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(found[i].status, LineStatus::Usable) << i;
    EXPECT_EQ(found[20].status, LineStatus::Excluded);
    EXPECT_EQ(found[21].status, LineStatus::Excluded);
    EXPECT_NEAR(session.correction.rotation, 0, 0.005);
    EXPECT_NEAR(session.correction.perspective, 0, 0.02);
}

TEST(EstimateCorrection, VerticalLinesStayAndNothingIsExcluded)
{
    TiltorSession session = SessionWithLines(VerticalLines(15));
    EstimateCorrection(session);
    for (const DetectedLine& line : session.image.lineList.lines) EXPECT_EQ(line.status, LineStatus::Usable);
    // With no outliers at all, the tolerances are tighter than in the outlier test.
    EXPECT_NEAR(session.correction.rotation, 0, 0.002);
    EXPECT_NEAR(session.correction.perspective, 0, 0.005);
}

}  // namespace
}  // namespace tiltor
