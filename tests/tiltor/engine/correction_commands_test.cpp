// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/session/correction_commands.h"

#include "engine_test_support.h"
#include "tiltor/engine/detection/line_list.h"
#include "tiltor/engine/session/preview.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(RunValues, MinimumLineLengthRegionSizeAndStride)
{
    struct Case {
        const char* name;
        int minLineLength, width, height;
        int L, m, K;
    };
    // In each case K equals the width divided by 7 and rounded up, whatever the height: 3000 / 7 =
    // 428.6 gives 429 and 100 / 7 = 14.3 gives 15. m is twice L.
    const Case cases[] = {
        {"3000 x 2000, automatic", 0, 3000, 2000, 55, 110, 429},
        {"100 x 50, automatic, at least 3", 0, 100, 50, 3, 6, 15},
        {"portrait uses the width", 0, 720, 1080, 20, 40, 103},
        {"fixed length", 20, 3000, 2000, 20, 40, 429},
        {"fixed length below 3", 1, 3000, 2000, 3, 6, 429},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.minLineLength = c.minLineLength;
        // 999 is overwritten: the region size comes out as twice the line length, not this value.
        settings.minRegionSize = 999;
        const RunValues run = ComputeRunValues(settings, c.width, c.height);
        EXPECT_EQ(run.minLineLength, c.L);
        EXPECT_EQ(run.minRegionSize, c.m);
        EXPECT_EQ(run.progressStride, c.K);
    }
    // With a stride of 429 for a 3000-pixel width: 2999 / 429 = 6, plus 9, gives 15 steps.
    EXPECT_EQ(AutomaticCorrectionSteps(3000, Preview::Render), 2999 / 429 + 9);
}

TEST(AdjustSliders, PositionsFromTheStateAndBack)
{
    CorrectionState state;
    state.rotation = 0.05;
    state.perspective = 0.3;
    AdjustPositions p = AdjustStartPositions(state);
    // 0.05 rad is 2.8648 degrees; at 250 positions per degree this gives 716.2, stored as 716,
    // which reads back as 716 / 250 = 2.864 degrees.
    EXPECT_EQ(p.rotation, 716);
    EXPECT_NEAR(RotationDegreesFromPosition(p.rotation), 2.864, 1e-12);
    // Shift and distortion use 1250 positions per unit: 0.3 gives 375, and -0.5 below gives -625.
    EXPECT_EQ(p.shift, 375);
    EXPECT_EQ(p.distortion, 0);

    // The slider ends at 2000, so 2.0 * 1250 = 2500 is out of range.
    state.perspective = 2.0;  // position 2500 lies off the slider: all three start at 0
    p = AdjustStartPositions(state);
    EXPECT_EQ(p.shift + p.rotation + p.distortion, 0);

    state = CorrectionState{};
    state.currentDistortion = -0.5;
    EXPECT_EQ(AdjustStartPositions(state).distortion, -625);

    EXPECT_EQ(RotationDegreesFromPosition(500), 2.0);
    EXPECT_EQ(PositionFromShiftValue(1.6), 2000);
    // -0.0009 * 1250 = -1.125 gives position -1.
    EXPECT_EQ(PositionFromShiftValue(-0.0009), -1);
    EXPECT_EQ(PositionFromRotationDegrees(-8), -2000);
    // 50 degrees would be 12500 and is clamped to the end at 2000, as -8 degrees reaches exactly
    // -2000.
    EXPECT_EQ(PositionFromRotationDegrees(50), 2000);
    EXPECT_DOUBLE_EQ(ShiftFromPosition(375), 0.3);
    // Position 2000 is 8 degrees, returned in radians.
    EXPECT_DOUBLE_EQ(RotationFromPosition(2000), 8 * kPi / 180);
    EXPECT_DOUBLE_EQ(DistortionFromPosition(-1250), -1.0);
}

// A facade: a lighter block on a darker ground, with pilasters and a grid of windows of
// several contrasts; t counts rows from the top.
double Facade(double x, double t)
{
    // Ground 110, building 150 between x 40 and 320 and t 20 and 262, pilasters of 70 at x 50 to
    // 55 and 305 to 310.
    double gray = 110;
    if (x >= 40 && x < 320 && t >= 20 && t < 262) {
        gray = 150;
        if ((x >= 50 && x < 55) || (x >= 305 && x < 310)) gray = 70;
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 4; ++j) {
                // The 5 by 4 windows are 26 wide and 38 tall on a 50 by 56 pitch; (i + j) % 3
                // picks gray 40, 205 or 95, so neighbouring windows differ in contrast.
                const double x0 = 62 + 50 * i;
                const double t0 = 36 + 56 * j;
                if (x >= x0 && x < x0 + 26 && t >= t0 && t < t0 + 38)
                    gray = (i + j) % 3 == 0 ? 40 : ((i + j) % 3 == 1 ? 205 : 95);
            }
        }
    }
    return gray;
}

// Loads the facade as seen through a camera whose picture the correction (R, S) makes
// upright: each source pixel shows the facade at its corrected position.
void LoadWarpedFacade(TiltorSession& session, double rotation, double perspective)
{
    constexpr int kWidth = 360;
    constexpr int kHeight = 270;
    ModelInputs inputs;
    inputs.width = kWidth;
    inputs.height = kHeight;
    inputs.focalLength = session.settings.defaultFocalLength;
    CorrectionMatrices matrices;
    BuildCorrection(matrices, inputs, rotation, perspective);
    test::LoadGrayPicture(session, kWidth, kHeight, [&matrices](int x, int y) {
        // The correction matrix works in (t, x) with t = height - 1 - y, the same conversion
        // CorrectedSine uses.
        const double t = (kHeight - 1) - y;
        double sum = 0;
        // Nine samples at offsets of -1/3, 0 and 1/3 pixel are averaged to soften edges; adding
        // 0.5 before the cast rounds to the nearest gray.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double tc, xc;
                matrices[0].Apply(t + (i - 1) / 3.0, x + (j - 1) / 3.0, tc, xc);
                sum += Facade(xc, tc);
            }
        }
        return static_cast<int>(sum / 9 + 0.5);
    });
}

double CorrectedSine(const TiltorSession& session, const DetectedLine& line)
{
    const int h = session.image.height;
    double t1, x1, t2, x2;
    session.matrices[0].Apply((h - 1) - PixelY(line.end1), PixelX(line.end1), t1, x1);
    session.matrices[0].Apply((h - 1) - PixelY(line.end2), PixelX(line.end2), t2, x2);
    // The sine of the corrected line's angle from vertical: 0 for a vertical line, and |dx|
    // divided by the length otherwise.
    return std::fabs(x2 - x1) / std::hypot(x2 - x1, t2 - t1);
}

TEST(AutomaticCorrection, RecoversKeystoneAndRotationOfAWarpedFacade)
{
    constexpr double kRotation = 0.03;
    constexpr double kPerspective = 0.25;
    TiltorSession session;
    LoadWarpedFacade(session, kRotation, kPerspective);
    test::RecordingProgress progress;
    // Render asks for the preview to be drawn as well.
    ASSERT_EQ(OnAutomaticCorrection(session, progress, Preview::Render), CorrectionOutcome::Corrected);

    EXPECT_NEAR(session.correction.rotation, kRotation, 0.004);
    EXPECT_NEAR(session.correction.perspective, kPerspective, 0.03);
    EXPECT_TRUE(session.correctionValid);

    int usable = 0;
    double sumSine = 0;
    double maxSine = 0;
    for (const DetectedLine& line : session.image.lineList.lines) {
        if (line.status != LineStatus::Usable) continue;
        const double sine = CorrectedSine(session, line);
        ++usable;
        sumSine += sine;
        maxSine = std::max(maxSine, sine);
    }
    ASSERT_GE(usable, 10);
    // A mean sine below 0.01 is an average lean of under about 0.6 degrees after correction.
    EXPECT_LT(sumSine / usable, 0.01);
    EXPECT_LT(maxSine, 0.03);

    // The progress range is filled exactly, and the three phases are reported in order.
    EXPECT_EQ(progress.opened, 1);
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(progress.range, AutomaticCorrectionSteps(360, Preview::Render));
    // Every step of the announced range is reported, no more and no fewer.
    EXPECT_EQ(progress.steps, progress.range);
    const std::vector<CorrectionPhase> phases = {CorrectionPhase::Labelling, CorrectionPhase::LineDetection,
                                                 CorrectionPhase::Estimation};
    EXPECT_EQ(progress.phases, phases);
}

// A run that writes files (the command line, a batch) has no view: it renders no preview,
// and its progress range holds no steps for one.
TEST(AutomaticCorrection, WithoutAViewRendersNoPreview)
{
    TiltorSession session;
    LoadWarpedFacade(session, 0.03, 0.25);
    test::RecordingProgress progress;
    ASSERT_EQ(OnAutomaticCorrection(session, progress), CorrectionOutcome::Corrected);
    // Without a view the preview buffer is left all zeros.
    EXPECT_TRUE(std::all_of(session.image.previewBits.begin(), session.image.previewBits.end(),
                            [](std::uint8_t value) { return value == 0; }));
    EXPECT_EQ(progress.range, AutomaticCorrectionSteps(360, Preview::Skip));
    // Skip takes fewer steps than Render, because it leaves out the preview steps.
    EXPECT_LT(progress.range, AutomaticCorrectionSteps(360, Preview::Render));
    EXPECT_EQ(progress.steps, progress.range);
    EXPECT_EQ(progress.phases.size(), 3u);

    // The same correction for a view fills the preview.
    ASSERT_EQ(OnAutomaticCorrection(session, progress, Preview::Render), CorrectionOutcome::Corrected);
    EXPECT_FALSE(std::all_of(session.image.previewBits.begin(), session.image.previewBits.end(),
                             [](std::uint8_t value) { return value == 0; }));
}

// A repeated run starts from the picture as loaded, whatever correction is in force (an
// earlier run's, or one set by hand): it finds the same lines, statuses and correction.
TEST(AutomaticCorrection, SecondRunGivesTheSameLinesAndCorrection)
{
    TiltorSession session;
    LoadWarpedFacade(session, -0.02, 0.15);
    test::RecordingProgress progress;
    ASSERT_EQ(OnAutomaticCorrection(session, progress), CorrectionOutcome::Corrected);
    const LineList first = session.image.lineList;
    const CorrectionState firstCorrection = session.correction;
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(OnAutomaticCorrection(session, progress), CorrectionOutcome::Corrected);
        // Exact equality of doubles: each run must repeat the first one bit for bit.
        EXPECT_EQ(session.correction.rotation, firstCorrection.rotation) << run;
        EXPECT_EQ(session.correction.perspective, firstCorrection.perspective) << run;
    }
    // A manual correction set through the sliders must not change what the next automatic run
    // finds.
    ASSERT_TRUE(ApplyAdjustment(session, AdjustPositions{600, -300, 0}, progress));
    ASSERT_EQ(OnAutomaticCorrection(session, progress), CorrectionOutcome::Corrected);
    EXPECT_EQ(session.correction.rotation, firstCorrection.rotation) << "after a manual adjustment";
    EXPECT_EQ(session.correction.perspective, firstCorrection.perspective) << "after a manual adjustment";
    const LineList& second = session.image.lineList;
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(second.pixels, first.pixels);
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        const DetectedLine& a = first.lines[i];
        const DetectedLine& b = second.lines[i];
        EXPECT_EQ(b.status, a.status);
        EXPECT_EQ(b.firstPixel, a.firstPixel);
        EXPECT_EQ(b.pixelCount, a.pixelCount);
        EXPECT_EQ(b.borderCount, a.borderCount);
        EXPECT_EQ(b.partition, a.partition);
        EXPECT_EQ(b.label, a.label);
        EXPECT_EQ(b.segments, a.segments);
        EXPECT_EQ(b.boxMin, a.boxMin);
        EXPECT_EQ(b.boxMax, a.boxMax);
        EXPECT_EQ(b.support, a.support);
        EXPECT_EQ(b.contrast, a.contrast);
        EXPECT_EQ(b.planeX, a.planeX);
        EXPECT_EQ(b.planeY, a.planeY);
        EXPECT_EQ(b.planeC, a.planeC);
        EXPECT_EQ(b.end1, a.end1);
        EXPECT_EQ(b.end2, a.end2);
        EXPECT_EQ(b.length, a.length);
        // Stops at the first line that differs, rather than reporting every later line as well.
        if (HasFailure()) return;
    }
}

TEST(AutomaticCorrection, OutcomesWithoutEnoughLines)
{
    struct Case {
        const char* name;
        int (*gray)(int, int);
        CorrectionOutcome outcome;
    };
    const Case cases[] = {
        {"plain gray", [](int, int) { return 128; }, CorrectionOutcome::NoLines},
        {"exactly one usable line", [](int x, int) { return x < 50 ? 50 : 200; }, CorrectionOutcome::TooFewLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiltorSession session;
        test::LoadGrayPicture(session, 100, 80, c.gray);
        test::RecordingProgress progress;
        EXPECT_EQ(OnAutomaticCorrection(session, progress), c.outcome);
        // Even when the run fails, the line list is cleared, the correction is marked invalid and
        // progress is closed.
        EXPECT_TRUE(session.image.lineList.empty());
        EXPECT_FALSE(session.correctionValid);
        EXPECT_EQ(progress.closed, 1);
    }
    TiltorSession empty;
    NullProgress progress;
    // A session with no picture is refused by both commands.
    EXPECT_EQ(OnAutomaticCorrection(empty, progress), CorrectionOutcome::NoPicture);
    EXPECT_EQ(OnReOptimize(empty, progress), CorrectionOutcome::NoPicture);
}

TEST(ReOptimize, KeepsTheListAndExcludedLines)
{
    TiltorSession session;
    LoadWarpedFacade(session, 0.02, 0.2);
    NullProgress none;
    ASSERT_EQ(OnAutomaticCorrection(session, none), CorrectionOutcome::Corrected);
    // The user excludes every usable line but two.
    int kept = 0;
    for (DetectedLine& line : session.image.lineList.lines) {
        // ++kept is evaluated only for usable lines because of the &&, so the first two stay
        // usable and every later usable line is excluded.
        if (line.status == LineStatus::Usable && ++kept > 2) line.status = LineStatus::Excluded;
    }
    const std::size_t length = session.image.lineList.size();
    test::RecordingProgress progress;
    EXPECT_EQ(OnReOptimize(session, progress, Preview::Render), CorrectionOutcome::Corrected);
    EXPECT_EQ(session.image.lineList.size(), length);
    // Re-optimising reports only the preview rows plus four steps, and no phases, since it detects
    // no lines.
    EXPECT_EQ(progress.range, (360 - 1) / PreviewStride(360) + 4);
    EXPECT_TRUE(progress.phases.empty());
    int usable = 0;
    for (const DetectedLine& line : session.image.lineList.lines) usable += line.status == LineStatus::Usable;
    // The exclusions made by the user survive the re-optimisation.
    EXPECT_EQ(usable, 2);
    EXPECT_TRUE(session.correctionValid);
}

TEST(AdjustCorrection, ZeroSlidersGiveTheIdentityWithoutLines)
{
    TiltorSession session;
    LoadWarpedFacade(session, 0.02, 0.2);
    NullProgress progress;
    ASSERT_EQ(OnAutomaticCorrection(session, progress), CorrectionOutcome::Corrected);
    // All-zero positions give the identity: the preview equals the picture, and the detected lines
    // are discarded.
    ASSERT_TRUE(ApplyAdjustment(session, AdjustPositions{}, progress));
    EXPECT_TRUE(session.image.lineList.empty());
    EXPECT_TRUE(session.correctionValid);
    EXPECT_EQ(session.correction.rotation, 0);
    EXPECT_EQ(session.correction.perspective, 0);
    EXPECT_EQ(session.image.previewBits, session.image.pictureBits);

    // A keystone narrows the bottom: its corners map outside the picture and turn white.
    ASSERT_TRUE(ApplyAdjustment(session, AdjustPositions{375, 0, 0}, progress));
    const std::uint8_t* corner = &session.image.previewBits[session.image.PixelOffset(0, 0)];
    // All three channels of the corner at 255 make it white.
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 3 * 255);

    ASSERT_TRUE(ApplyAdjustment(session, AdjustPositions{375, 716, -100}, progress));
    EXPECT_DOUBLE_EQ(session.correction.perspective, 0.3);
    // Position 716 is 716 / 250 degrees, which is 716 * pi / 45000 rad; distortion -100 / 1250 =
    // -0.08.
    EXPECT_DOUBLE_EQ(session.correction.rotation, 716 * kPi / 45000);
    EXPECT_DOUBLE_EQ(session.correction.currentDistortion, -0.08);
    EXPECT_EQ(session.settings.distortion, 0.0);  // the manual distortion never reaches the settings file
    EXPECT_NE(session.image.previewBits, session.image.pictureBits);

    TiltorSession empty;
    EXPECT_FALSE(ApplyAdjustment(empty, AdjustPositions{}, progress));
}

TEST(ParameterDialog, ConfirmedValuesAndTheirConversions)
{
    TiltorSession session;
    ParameterValues values = ParameterDialogValues(session);
    // Defaults are 30 degrees and 100 percent.
    EXPECT_EQ(values.maxDeviationDegrees, 30);
    EXPECT_EQ(values.correctionPercent, 100);
    values.minLineContrast = 6;
    values.maxDeviationDegrees = 30;
    values.correctionPercent = 80;
    values.focalLength = 35;
    values.minLineLength = 0;
    NullProgress progress;
    Status status;
    status = ApplyParameters(session, values, progress);
    ASSERT_TRUE(status) << status.error();
    // A contrast of 6 becomes a gradient threshold of 3.0, and the deviation is stored as the sine
    // of its angle; the dialog turns it back into 30 degrees.
    EXPECT_EQ(session.settings.minGradientMagnitude, 3.0);
    EXPECT_EQ(session.settings.maxTangentialDeviation, std::sin(30 * kPi / 180));
    EXPECT_EQ(ParameterDialogValues(session).maxDeviationDegrees, 30);
    EXPECT_DOUBLE_EQ(session.settings.correctionAmount, 0.8);
    EXPECT_EQ(session.settings.defaultFocalLength, 35);
    // Line length 0 with no picture gives the minimum of 3, and twice that, 6, as the region size.
    EXPECT_EQ(session.settings.effectiveMinLineLength, 3);
    EXPECT_EQ(session.settings.minRegionSize, 6);

    session.settings.focalFromExif = true;
    values.focalLength = 50;
    status = ApplyParameters(session, values, progress);
    ASSERT_TRUE(status);
    // With focalFromExif set, the focal length from the dialog becomes the current one, and the
    // default stays 35.
    EXPECT_EQ(session.settings.currentFocalLength, 50);
    EXPECT_EQ(session.settings.defaultFocalLength, 35);

    const Settings before = session.settings;
    values.maxDeviationDegrees = 4;
    status = ApplyParameters(session, values, progress);
    // 4 degrees is outside the 5 to 45 range: the call fails with that message and leaves the
    // settings as they were.
    EXPECT_FALSE(status);
    EXPECT_NE(status.error().find("5 and 45"), std::string::npos);
    EXPECT_EQ(session.settings.currentFocalLength, before.currentFocalLength);
}

TEST(ParameterDialog, ConfirmingWithACorrectionRunsItAgain)
{
    TiltorSession session;
    LoadWarpedFacade(session, 0.02, 0.2);
    NullProgress progress;
    ASSERT_EQ(OnAutomaticCorrection(session, progress), CorrectionOutcome::Corrected);
    ParameterValues values = ParameterDialogValues(session);
    values.minLineLength = 40;
    const Status status = ApplyParameters(session, values, progress);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(session.settings.effectiveMinLineLength, 40);
    EXPECT_TRUE(session.correctionValid);
    for (const DetectedLine& line : session.image.lineList.lines) {
        if (line.status == LineStatus::Short) continue;
        // 80 is twice the length of 40, the region size that goes with it; only lines marked Short
        // may be smaller.
        EXPECT_GE(line.pixelCount + line.borderCount, 80);
    }
}

}  // namespace
}  // namespace tiltor
