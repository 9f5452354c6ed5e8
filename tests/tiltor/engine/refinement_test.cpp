// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/correction/refinement.h"

#include "tiltor/engine/correction/correction_model.h"
#include "tiltor/engine/correction/estimation.h"
#include "tiltor/engine/detection/line_list.h"
#include "tiltor/engine/detection/working_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

// A facade photographed with a camera turned by `rotation` and tilted so that the
// correction needs the keystone `keystone`: the building's verticals, mapped back through
// the true correction, as a detection would report them (end points on whole pixels).
struct Facade {
    const char* name;
    double rotation;
    double keystone;
    int width;
    int height;
    int focalLength;
    bool withOutliers;  // roof edges and diagonals among the lines
};

ModelInputs Inputs(const Facade& f)
{
    ModelInputs inputs;
    inputs.width = f.width;
    inputs.height = f.height;
    inputs.focalLength = f.focalLength;
    return inputs;
}

// Corrected position (t, x) → picture pixel (x, y), through the true correction's inverse.
void ToPicture(const Matrix3& inverse, int height, double t, double x, double& px, double& py)
{
    double ts, xs;
    inverse.Apply(t, x, ts, xs);
    px = xs;
    py = (height - 1) - ts;
}

TiltorSession PhotographedFacade(const Facade& f)
{
    TiltorSession session;
    session.image.width = f.width;
    session.image.height = f.height;
    session.settings.currentFocalLength = f.focalLength;
    CorrectionMatrices truth;
    BuildFinalCorrection(truth, Inputs(f), f.rotation, f.keystone);
    const auto add = [&](double t1, double x1, double t2, double x2) {
        double px1, py1, px2, py2;
        ToPicture(truth[1], f.height, t1, x1, px1, py1);
        ToPicture(truth[1], f.height, t2, x2, px2, py2);
        const auto inside = [&](double px, double py) {
            return px >= 0 && py >= 0 && px <= f.width - 1 && py <= f.height - 1;
        };
        if (!inside(px1, py1) || !inside(px2, py2)) return;
        DetectedLine line;
        line.status = LineStatus::Usable;
        line.end1 = MakePixelIndex(static_cast<int>(std::lround(px1)), static_cast<int>(std::lround(py1)));
        line.end2 = MakePixelIndex(static_cast<int>(std::lround(px2)), static_cast<int>(std::lround(py2)));
        session.image.lineList.lines.push_back(line);
    };
    // Window edges and pillars of different heights across the facade, more on the left
    // than on the right, as on a building seen a little from the side.
    const double w = f.width, h = f.height;
    for (int i = 0; i < 40; ++i) {
        const double x = w * (0.06 + 0.88 * std::pow(i / 39.0, 1.4));
        const double top = h * (0.08 + 0.3 * ((i * 7) % 5) / 5.0);
        const double length = h * (0.12 + 0.5 * ((i * 3) % 7) / 7.0);
        add(top, x, std::min(top + length, h * 0.95), x);
    }
    if (f.withOutliers) {
        for (int i = 0; i < 8; ++i) {
            const double x = w * (0.1 + 0.1 * i);
            add(h * 0.1, x, h * 0.35, x + (i % 2 ? 1 : -1) * h * 0.12);  // gable edges
        }
    }
    return session;
}

// The largest lean, in radians, that a correction leaves on the facade's true verticals
// anywhere in the picture: how close the correction is to the truth, in the one unit that
// matters for the result.
double LargestLean(const Facade& f, double rotation, double keystone)
{
    CorrectionMatrices truth, found;
    BuildFinalCorrection(truth, Inputs(f), f.rotation, f.keystone);
    BuildFinalCorrection(found, Inputs(f), rotation, keystone);
    double largest = 0;
    for (int i = 0; i <= 10; ++i) {
        const double x = (f.width - 1) * i / 10.0;
        double t1, x1, t2, x2;
        truth[1].Apply(f.height * 0.1, x, t1, x1);
        truth[1].Apply(f.height * 0.9, x, t2, x2);
        found[0].Apply(t1, x1, t1, x1);
        found[0].Apply(t2, x2, t2, x2);
        largest = std::max(largest, std::fabs(std::atan((x2 - x1) / (t2 - t1))));
    }
    return largest;
}

constexpr double kDegree = std::numbers::pi / 180;

class RefinementOnFacades : public testing::TestWithParam<Facade> {};

TEST_P(RefinementOnFacades, IsAtLeastAsCloseToTheTruthAsTheEstimate)
{
    const Facade& f = GetParam();
    TiltorSession session = PhotographedFacade(f);
    ASSERT_GE(session.image.lineList.size(), 20u);
    EstimateCorrection(session);
    const double estimated = LargestLean(f, session.correction.rotation, session.correction.perspective);
    const std::vector<DetectedLine> statuses = session.image.lineList.lines;
    RefineCorrection(session);
    const double refined = LargestLean(f, session.correction.rotation, session.correction.perspective);
    EXPECT_LE(refined, estimated + 0.005 * kDegree)
        << "estimate leaves " << estimated / kDegree << "°, refinement " << refined / kDegree << "°";
    EXPECT_LT(refined, 0.15 * kDegree) << "estimate leaves " << estimated / kDegree << "°, refinement "
                                       << refined / kDegree << "°";
    // The refinement weighs lines but never changes what they are.
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(session.image.lineList.lines[i].status, statuses[i].status) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(KnownRotationAndKeystone, RefinementOnFacades,
                         testing::Values(Facade{"upright", 0.0, 0.0, 1200, 800, 28, false},
                                         Facade{"keystoneOnly", 0.0, 0.12, 1200, 800, 28, false},
                                         Facade{"rotationOnly", 0.03, 0.0, 1200, 800, 28, false},
                                         Facade{"combined", -0.025, 0.18, 1200, 800, 28, false},
                                         Facade{"combinedWithOutliers", 0.02, 0.15, 1200, 800, 28, true},
                                         Facade{"portraitLongLens", -0.015, 0.3, 800, 1200, 50, true},
                                         Facade{"wideAngleStrongTilt", 0.01, 0.45, 1500, 1000, 18, true}),
                         [](const testing::TestParamInfo<Facade>& facade) { return std::string(facade.param.name); });

// A picture of upright bands turned by a small angle, with each band edge detected as a
// line: its region is the pixels within 1.5 pixels of the edge, its end points rounded to
// whole pixels as the detection reports them. Over the 360 rows of an edge, the rounding
// alone turns the end points' direction by about 0.07°; the region's pixels know better.
struct TurnedBands {
    const char* name;
    double leanDegrees;  // the edges' true angle from vertical in the picture
};

class RefinementOnTurnedBands : public testing::TestWithParam<TurnedBands> {};

TEST_P(RefinementOnTurnedBands, TakesTheLineDirectionsFromTheRegionPixels)
{
    constexpr int kWidth = 600, kHeight = 400, kFirstRow = 20, kLastRow = 380, kBand = 60;
    const double slope = std::tan(GetParam().leanDegrees * kDegree);
    const double centreRow = (kFirstRow + kLastRow) / 2.0;
    const auto edgeX = [&](int k, double y) { return 50 + kBand * k + (y - centreRow) * slope; };

    TiltorSession session;
    session.image.width = kWidth;
    session.image.height = kHeight;
    session.settings.currentFocalLength = 28;
    BytePlane& gray = session.image.analysisGray;
    gray.Allocate(kWidth, kHeight);
    for (int x = 0; x < kWidth; ++x) {
        for (int y = 0; y < kHeight; ++y) {
            // Bands of alternating brightness with edges two pixels wide: the signed
            // distance to the nearest edge, ramped from dark to bright or back.
            const double v = x - (y - centreRow) * slope - 50;
            const double band = std::floor((v + kBand / 2.0) / kBand);
            const double ramp = std::clamp((v - kBand * band + 1) / 2, 0.0, 1.0);
            const bool rising = static_cast<long>(band) % 2 == 0;
            gray(x, y) = static_cast<std::uint8_t>(std::lround(60 + 120 * (rising ? ramp : 1 - ramp)));
        }
    }
    LineList& list = session.image.lineList;
    for (int k = 0; k < 9; ++k) {
        DetectedLine line;
        line.firstPixel = list.pixels.size();
        for (int y = kFirstRow; y <= kLastRow; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (std::fabs(x + 0.5 - edgeX(k, y + 0.5)) <= 1.5) list.pixels.push_back(MakePixelIndex(x, y));
            }
        }
        line.pixelCount = static_cast<std::int32_t>(list.pixels.size() - line.firstPixel);
        line.end1 = MakePixelIndex(static_cast<int>(std::lround(edgeX(k, kFirstRow))), kFirstRow);
        line.end2 = MakePixelIndex(static_cast<int>(std::lround(edgeX(k, kLastRow))), kLastRow);
        list.lines.push_back(line);
    }

    RefineCorrection(session);

    ModelInputs inputs;
    inputs.width = kWidth;
    inputs.height = kHeight;
    inputs.focalLength = 28;
    CorrectionMatrices found;
    BuildFinalCorrection(found, inputs, session.correction.rotation, session.correction.perspective);
    for (int k = 0; k < 9; ++k) {
        double t1, x1, t2, x2;
        found[0].Apply((kHeight - 1) - kFirstRow, edgeX(k, kFirstRow), t1, x1);
        found[0].Apply((kHeight - 1) - kLastRow, edgeX(k, kLastRow), t2, x2);
        EXPECT_LT(std::fabs(std::atan((x2 - x1) / (t2 - t1))), 0.02 * kDegree) << "edge " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(SmallTurns, RefinementOnTurnedBands,
                         testing::Values(TurnedBands{"clockwise", 0.25}, TurnedBands{"anticlockwise", -0.4}),
                         [](const testing::TestParamInfo<TurnedBands>& bands) {
                             return std::string(bands.param.name);
                         });

// The facade of `f` in a picture with a photograph's grain, its corners blank (gray level
// `fill`) beyond two parallel edges that after the true correction lean by `lean` (columns
// per row) and run the picture's whole height: the outline of an earlier warp, found as
// the two longest lines.
TiltorSession FacadeWithBlankCorners(const Facade& f, int fill, double lean)
{
    TiltorSession session = PhotographedFacade(f);
    // Only the facade's short lines (window edges) stay, as in a photograph where no edge of
    // the building runs half its height.
    std::erase_if(session.image.lineList.lines, [&f](const DetectedLine& line) {
        return std::abs(PixelY(line.end2) - PixelY(line.end1)) > 0.2 * f.height;
    });
    CorrectionMatrices truth;
    BuildFinalCorrection(truth, Inputs(f), f.rotation, f.keystone);
    BytePlane& gray = session.image.rawGray;
    gray.Allocate(f.width, f.height);
    const double inset = 0.06 * f.width;
    const auto edgeColumn = [&](double t, bool left) { return (left ? inset : f.width - 1 - inset) + lean * t; };
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            double t, xc;
            truth[0].Apply((f.height - 1) - y, x, t, xc);
            const bool blank = xc < edgeColumn(t, true) || xc > edgeColumn(t, false);
            gray(x, y) = static_cast<std::uint8_t>(blank ? fill : 90 + (x * 7919 + y * 104729) % 60);
        }
    }
    for (const bool left : {true, false}) {
        double px1, py1, px2, py2;
        const double t1 = 0.02 * f.height, t2 = 0.98 * f.height;
        ToPicture(truth[1], f.height, t1, edgeColumn(t1, left), px1, py1);
        ToPicture(truth[1], f.height, t2, edgeColumn(t2, left), px2, py2);
        DetectedLine line;
        line.end1 = MakePixelIndex(static_cast<int>(std::lround(px1)), static_cast<int>(std::lround(py1)));
        line.end2 = MakePixelIndex(static_cast<int>(std::lround(px2)), static_cast<int>(std::lround(py2)));
        session.image.lineList.lines.push_back(line);
    }
    return session;
}

// Lines along a blank corner's edge take no part in the refinement, whatever the fill's
// colour: the result is as close to the facade's truth as without them.
TEST(RefineCorrection, IgnoresTheEdgesOfBlankCorners)
{
    const Facade f{"combined", -0.02, 0.15, 1200, 800, 28, false};
    for (const int fill : {255, 0, 128}) {
        SCOPED_TRACE(fill);
        TiltorSession session = FacadeWithBlankCorners(f, fill, 0.004);
        // Started from the truth, as an estimate that kept the edges among its lines may be.
        session.correction.rotation = f.rotation;
        session.correction.perspective = f.keystone;
        RefineCorrection(session);
        const double refined = LargestLean(f, session.correction.rotation, session.correction.perspective);
        EXPECT_LT(refined, 0.1 * kDegree) << "refinement leaves " << refined / kDegree << "°";
    }
}

// Framed pictures whose facade has only short window edges, with a few long posts in front
// of it that lean a little: the fit, which weighs a line by its squared length, would
// straighten the posts and tip the facade. Started from the truth, as an estimate that
// already stands the facade upright, the refinement must not leave the facade's verticals
// more than 0.05° worse. The blank corners' edges take no part either way.
TEST(RefineCorrection, KeepsAFramedFacadeUprightAgainstAFewLongLines)
{
    struct Case {
        const char* name;
        int fill;
        Facade facade;
    };
    const Case cases[] = {
        {"white corners, as taken or corrected before", 255, {"", 0.0, 0.0, 1200, 800, 28, false}},
        {"black corners, keystoned", 0, {"", 0.0, 0.15, 1200, 800, 28, false}},
        {"white corners, keystoned and turned", 255, {"", -0.02, 0.15, 1200, 800, 28, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Facade& f = c.facade;
        TiltorSession session = FacadeWithBlankCorners(f, c.fill, 0.004);
        CorrectionMatrices truth;
        BuildFinalCorrection(truth, Inputs(f), f.rotation, f.keystone);
        // A line from (t1, x1) to (t2, x2) after the true correction.
        const auto add = [&](double t1, double x1, double t2, double x2) {
            double px1, py1, px2, py2;
            ToPicture(truth[1], f.height, t1, x1, px1, py1);
            ToPicture(truth[1], f.height, t2, x2, px2, py2);
            DetectedLine line;
            line.end1 = MakePixelIndex(static_cast<int>(std::lround(px1)), static_cast<int>(std::lround(py1)));
            line.end2 = MakePixelIndex(static_cast<int>(std::lround(px2)), static_cast<int>(std::lround(py2)));
            session.image.lineList.lines.push_back(line);
        };
        // Two rows of upright window edges ...
        for (const double bottom : {0.15, 0.6}) {
            for (int i = 0; i < 16; ++i) {
                const double x = f.width * (0.1 + 0.8 * i / 15.0);
                add(bottom * f.height, x, (bottom + 0.16) * f.height, x);
            }
        }
        // ... and three posts half the picture's height long, leaning by 0.5°.
        for (const double x : {0.3, 0.5, 0.7}) {
            const double t1 = 0.1 * f.height, t2 = 0.6 * f.height;
            add(t1, x * f.width, t2, x * f.width + (t2 - t1) * std::tan(0.5 * kDegree));
        }
        session.correction.rotation = f.rotation;
        session.correction.perspective = f.keystone;
        RefineCorrection(session);
        const double refined = LargestLean(f, session.correction.rotation, session.correction.perspective);
        EXPECT_LE(refined, 0.05 * kDegree) << "refinement leaves " << refined / kDegree << "°";
    }
}

TEST(RefineCorrection, KeepsTheRotationWhenRotationsAreNotCorrected)
{
    const Facade f{"", 0.02, 0.15, 1200, 800, 28, false};
    TiltorSession session = PhotographedFacade(f);
    session.settings.correctRotations = 0;
    session.correction.rotation = 0.01;
    session.correction.perspective = 0.1;
    RefineCorrection(session);
    EXPECT_EQ(session.correction.rotation, 0.01);
    EXPECT_NE(session.correction.perspective, 0.1);
}

TEST(RefineCorrection, LeavesTheCorrectionAloneWithoutEnoughLines)
{
    for (int lines : {0, 1}) {
        SCOPED_TRACE(lines);
        TiltorSession session = PhotographedFacade({"", 0.02, 0.15, 1200, 800, 28, false});
        session.image.lineList.lines.resize(static_cast<std::size_t>(lines));
        session.correction.rotation = 0.3;
        session.correction.perspective = -0.2;
        RefineCorrection(session);
        EXPECT_EQ(session.correction.rotation, 0.3);
        EXPECT_EQ(session.correction.perspective, -0.2);
    }
}

TEST(RefineCorrection, KeepsAStartThatLeavesMostOfTheLinesUpright)
{
    // Most of the line length stands exactly upright at the start; the rest leans by about
    // 0.3°, well inside the robust fit's cutoff. A compromise between the two sets would
    // lower the fit's own cost but tilt the majority, so the start stays.
    TiltorSession session;
    session.image.width = 1200;
    session.image.height = 800;
    session.settings.currentFocalLength = 28;
    for (int i = 0; i < 20; ++i) {
        const int x = 100 + 50 * i;
        const int lean = i % 2 == 1 && i < 19 ? 3 : 0;  // 3 pixels over 600 rows: 0.29°
        DetectedLine line;
        line.status = LineStatus::Usable;
        line.end1 = MakePixelIndex(x, 100);
        line.end2 = MakePixelIndex(x + lean, 700);
        session.image.lineList.lines.push_back(line);
    }
    RefineCorrection(session);
    EXPECT_EQ(session.correction.rotation, 0.0);
    EXPECT_EQ(session.correction.perspective, 0.0);
}

TEST(RefineCorrection, GivesTheSameResultEveryRun)
{
    const Facade f{"", -0.025, 0.18, 1200, 800, 28, true};
    TiltorSession first = PhotographedFacade(f);
    TiltorSession second = PhotographedFacade(f);
    for (TiltorSession* session : {&first, &second}) {
        EstimateCorrection(*session);
        RefineCorrection(*session);
    }
    EXPECT_EQ(first.correction.rotation, second.correction.rotation);
    EXPECT_EQ(first.correction.perspective, second.correction.perspective);
}

}  // namespace
}  // namespace tiltor
