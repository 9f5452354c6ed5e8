// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/correction/correction_model.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

// Builds inputs with focal length 28 and horizontal parameter 0 unless given, and leaves every
// other ModelInputs field at its default.
ModelInputs Inputs(int width, int height, int focal = 28, double horizontal = 0)
{
    ModelInputs inputs;
    inputs.width = width;
    inputs.height = height;
    inputs.focalLength = focal;
    inputs.horizontalParameter = horizontal;
    return inputs;
}

// Matrix3 is indexed from 1 to 3 here, so the loops start at 1; each failure prints the row and
// column.
void ExpectIdentity(const Matrix3& m)
{
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) EXPECT_NEAR(m(r, c), r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
    }
}

TEST(BuildCorrection, ZeroParametersGiveIdentity)
{
    // The three inputs are a landscape frame, a portrait frame with a long focal length and a
    // negative horizontal parameter, and a tiny 7 × 5 frame; with zero rotation and perspective
    // all must give identity in both matrices.
    for (const ModelInputs& inputs : {Inputs(3000, 2000), Inputs(2000, 3000, 200, -5), Inputs(7, 5, 8, 5)}) {
        // The focal lengths 28, 200 and 8 differ, so the trace tells the three inputs apart.
        SCOPED_TRACE(inputs.focalLength);
        CorrectionMatrices matrices;
        BuildFinalCorrection(matrices, inputs, 0, 0);
        ExpectIdentity(matrices[0]);
        ExpectIdentity(matrices[1]);
    }
}

TEST(BuildCorrection, KeystoneScalesTopAndBottomAboutTheCentreColumn)
{
    // With the horizontal parameter 1 the extra horizontal scale is 1.
    const ModelInputs inputs = Inputs(3000, 2000, 28, 1);
    CorrectionMatrices matrices;
    // With perspective log 2, the factors in the case comments give 2·2/3 = 4/3 at the top and 2/3
    // at the bottom when e = 2.
    BuildCorrection(matrices, inputs, 0, std::log(2.0));
    struct Case {
        double t, x, tExpected, xExpected;
    };
    // Each point sits 100 pixels right of the centre column x = 1500 (half of 3000), so only that
    // offset is scaled; a tExpected of −1 means the row is not checked.
    const Case cases[] = {
        {0, 1600, 0, 1500 + 100 * 4.0 / 3},        // top widened by 2e/(e+1)
        {2000, 1600, 2000, 1500 + 100 * 2.0 / 3},  // bottom narrowed by 2/(e+1)
        {700, 1500, -1, 1500},                     // centre column stays
    };
    for (const Case& c : cases) {
        double t, x;
        // Apply takes and returns the row first and the column second.
        matrices[0].Apply(c.t, c.x, t, x);
        if (c.tExpected >= 0) {
            EXPECT_NEAR(t, c.tExpected, 1e-9);
        }
        EXPECT_NEAR(x, c.xExpected, 1e-9);
    }
}

TEST(BuildCorrection, TiltAndHorizontalScaleFollowTheFocalLength)
{
    const double tilt = KeystoneTilt(Inputs(3000, 2000), std::log(2.0));
    // For a 3000 × 2000 frame at 28 mm and perspective log 2, the tilt is expected to be
    // atan(7/9), about 0.6610, as the next check confirms.
    EXPECT_NEAR(tilt, std::atan(7.0 / 9.0), 1e-12);
    EXPECT_NEAR(tilt, 0.6610, 5e-5);
    // With horizontal parameter 0 the scale falls to about 0.7894 at this tilt, while parameter 1
    // leaves it at exactly 1.
    EXPECT_NEAR(HorizontalScale(Inputs(3000, 2000), tilt), 0.7894, 5e-5);
    EXPECT_NEAR(HorizontalScale(Inputs(3000, 2000, 28, 1), tilt), 1.0, 1e-12);
    // Portrait: half the frame height is 18 mm.
    EXPECT_NEAR(KeystoneTilt(Inputs(2000, 3000, 36), std::log(2.0)), std::atan(2.0 / 3.0), 1e-12);
    // Clamps.
    EXPECT_EQ(KeystoneTilt(Inputs(3000, 2000, 200), 3.0), 1.5);
    // EXPECT_EQ is exact, so each clamp must return the literal bound, not a computed value near
    // it.
    EXPECT_EQ(KeystoneTilt(Inputs(3000, 2000, 200), -3.0), -1.5);
    // At the tilt clamp of 1.5 with horizontal parameter −5, the scale stops at its floor of 0.1.
    EXPECT_EQ(HorizontalScale(Inputs(3000, 2000, 200, -5), 1.5), 0.1);
}

TEST(InvertCorrection, InverseUndoesTheForwardCorrection)
{
    const ModelInputs inputs = Inputs(640, 480, 35, 0.5);
    // These loops cover nine rotation and perspective pairs, including negative, zero and large
    // values; in each, matrices[1] times matrices[0] must give identity.
    for (double rotation : {-0.1, 0.0, 0.07}) {
        for (double perspective : {-0.8, 0.25, 1.3}) {
            CorrectionMatrices matrices;
            BuildFinalCorrection(matrices, inputs, rotation, perspective);
            ExpectIdentity(Multiply(matrices[1], matrices[0]));
        }
    }
}

TEST(RadialDistortion, NormaliserKeepsTheReferenceCircle)
{
    // For a 300 × 200 frame, radiusScale = 0.2 / (300² + 200²) = 0.2 / 130000, and the half sizes
    // are 150 and 100.
    const RadialDistortion positive = RadialDistortion::Make(0.2, 300, 200);
    EXPECT_DOUBLE_EQ(positive.radiusScale, 0.2 / (300.0 * 300 + 200.0 * 200));
    // For positive k the normaliser uses radius 99, which is min(150, 100) − 1.
    EXPECT_DOUBLE_EQ(positive.normaliser, positive.radiusScale * 99 * 99 + 1);
    double x, t;
    SourceToIdeal(positive, 150 + 99, 100, x, t);  // on the circle of radius min(hW, hH) − 1
    // A point on that reference circle maps to itself: x stays 249 and t stays 100.
    EXPECT_NEAR(x, 249, 1e-9);
    EXPECT_NEAR(t, 100, 1e-9);

    // For negative k the reference is the point offset (151, 101) from the centre, and the point
    // (301, 201) must map to itself.
    const RadialDistortion negative = RadialDistortion::Make(-0.2, 300, 200);
    EXPECT_DOUBLE_EQ(negative.normaliser, negative.radiusScale * (151.0 * 151 + 101.0 * 101) + 1);
    SourceToIdeal(negative, 150 + 151, 100 + 101, x, t);
    EXPECT_NEAR(x, 301, 1e-9);
    EXPECT_NEAR(t, 201, 1e-9);
}

TEST(IdealToSource, InvertsTheRadialMapToAThirtySecondOfAPixel)
{
    struct Case {
        const char* name;
        double k, x, t;
    };
    // Each case is sent through IdealToSource and then back through SourceToIdeal, and must land
    // within 0.05 of where it started, just above the 1/32 = 0.03125 in the test name.
    const Case cases[] = {
        {"barrel", 0.3, 20, 30},
        {"pincushion", -0.3, 280, 170},
        {"barrel, far corner", 0.5, 0, 0},
        {"small", 0.01, 160, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RadialDistortion d = RadialDistortion::Make(c.k, 300, 200);
        double xs, ts, xi, ti;
        IdealToSource(d, c.x, c.t, xs, ts);
        SourceToIdeal(d, xs, ts, xi, ti);
        EXPECT_NEAR(xi, c.x, 0.05);
        EXPECT_NEAR(ti, c.t, 0.05);
    }
    // Near the centre it returns the centre exactly; at k = 0 it adds the half bracket.
    const RadialDistortion none = RadialDistortion::Make(0, 300, 200);
    double x, t;
    // The point (150.5, 100.4) lies less than a pixel from the centre (150, 100), so the result is
    // exactly the centre.
    IdealToSource(none, 150.5, 100.4, x, t);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(t, 100);
    IdealToSource(none, 150 + 30, 100 + 40, x, t);  // l = 50
    // At k = 0 the radius 50 becomes 50.03125, which is 50 + 1/32, and both offsets are scaled by
    // that ratio.
    EXPECT_NEAR(x, 150 + 30 * 50.03125 / 50, 1e-12);
    EXPECT_NEAR(t, 100 + 40 * 50.03125 / 50, 1e-12);
    // With k = 0 the forward map is exactly the identity, even far from the centre.
    SourceToIdeal(none, 17.25, 3.5, x, t);
    EXPECT_EQ(x, 17.25);
    EXPECT_EQ(t, 3.5);
}

}  // namespace
}  // namespace tiltor
