// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/detection/gradient_labels.h"

#include "engine_test_support.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

struct BlockCase {
    const char* name;
    int a, b, c, d;  // bottom left, bottom right, top left, top right
    int labelA, labelB;
};

TEST(LabelBlock, QuantisesTheGradientDirectionIntoBothPartitions)
{
    // With corners a, b, c, d, the gradients are Gx = (b + d) − (a + c) and Gy = (c + d) − (a +
    // b): the first case gives 200 − 100 = 100 and 250 − 50 = 200, and M is Gx² + Gy², so (0, 2,
    // 0, 1) gives 9 + 1 = 10 and (0, 1, 1, 2) gives 4 + 4 = 8.
    const BlockCase cases[] = {
        {"Gx 100, Gy 200", 0, 50, 100, 150, 11, 14},
        {"Gx 200, Gy 0", 0, 100, 0, 100, 15, 18},
        {"Gx 0, Gy 200", 0, 0, 100, 100, 11, 12},
        {"Gx 0, Gy -200 (angle pi wraps to -pi)", 100, 100, 0, 0, 1, 2},
        {"Gx -200, Gy 0", 100, 0, 100, 0, 5, 8},
        {"M = 10 is above the threshold 9", 0, 2, 0, 1, 17, 18},
        {"M = 8 is below the threshold 9", 0, 1, 1, 2, 0, 0},
        {"flat block", 7, 7, 7, 7, 0, 0},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        int labelA = -1, labelB = -1;
        // Each label starts at −1, so a case that expects 0 proves LabelBlock wrote the zero
        // itself.
        LabelBlock(c.a, c.b, c.c, c.d, 10, 1.5, labelA, labelB);
        EXPECT_EQ(labelA, c.labelA);
        EXPECT_EQ(labelB, c.labelB);
    }
}

TEST(Bucket, AccumulatesBoundsFromMinusPi)
{
    constexpr double pi = std::numbers::pi;
    // With 10 buckets each 2π/10 wide and counted from 1 at −π, the angle 0 opens bucket 6 and the
    // angle just below π is in bucket 10.
    EXPECT_EQ(Bucket(-pi, 10), 1);
    EXPECT_EQ(Bucket(0.0, 10), 6);
    EXPECT_EQ(Bucket(std::nextafter(pi, 0.0), 10), 10);
    EXPECT_EQ(Bucket(pi, 10), 0);  // outside [−π, π): no bucket
    // With one bucket, every angle in range falls into bucket 1.
    EXPECT_EQ(Bucket(0.0, 1), 1);
    EXPECT_EQ(Bucket(pi - 0.01, 127), 127);
}

TEST(LabelGradients, LabelsEdgesByPolarityAndLeavesLastRowAndColumn)
{
    struct Case {
        const char* name;
        int left, right;
        int labelA, labelB;
    };
    // The step lies between columns 2 and 3, so only the block starting at column 2 sees a
    // gradient; reversing the polarity moves the labels from 15/18 to 5/8.
    const Case cases[] = {{"dark to bright", 20, 200, 15, 18}, {"bright to dark", 200, 20, 5, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiltorSession session;
        session.settings.preprocessing = 0;
        test::LoadGrayPicture(session, 6, 5, [&c](int x, int) { return x < 3 ? c.left : c.right; });
        WorkingImage& image = session.image;
        LabelGradients(image, 10, 1.5);
        // Only rows 0 to 3 are checked, because the last row starts no 2 × 2 block.
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(image.labelPlaneA(2, y), c.labelA);
            // Right after LabelGradients the grow planes must hold the same labels as the label
            // planes.
            EXPECT_EQ(image.growPlaneA(2, y), c.labelA);
            EXPECT_EQ(image.labelPlaneB(2, y), c.labelB);
            EXPECT_EQ(image.growPlaneB(2, y), c.labelB);
            EXPECT_EQ(image.labelPlaneA(1, y), 0);
        }
        EXPECT_EQ(image.labelPlaneA(2, 4), 0);  // last row never written
    }
}

TEST(LabelGradients, UniformAndOnePixelWidePicturesHaveNoLabels)
{
    struct Case {
        int width, height;
        int (*gray)(int, int);
    };
    // A uniform picture has no gradient, and a 1-pixel-wide or 1-pixel-tall picture has no 2 × 2
    // block, so strong steps still give no labels.
    const Case cases[] = {
        {8, 8, [](int, int) { return 90; }},
        {1, 8, [](int, int y) { return y * 30; }},
        {8, 1, [](int x, int) { return x * 30; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TiltorSession session;
        test::LoadGrayPicture(session, c.width, c.height, c.gray);
        LabelGradients(session.image, 10, 1.5);
        for (int x = 0; x < c.width; ++x) {
            for (int y = 0; y < c.height; ++y) {
                EXPECT_EQ(session.image.labelPlaneA(x, y) + session.image.labelPlaneB(x, y), 0);
            }
        }
    }
}

}  // namespace
}  // namespace tiltor
