// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/detection/working_image.h"

#include "engine_test_support.h"
#include "tiltor/engine/session/session.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

TEST(GrayValue, UsesTruncatingWeightedMean)
{
    // 255 * 30 / (30 + 59 + 11) = 76.5, and truncation gives 76.
    EXPECT_EQ(GrayValue(255, 0, 0, 30, 59, 11), 76);  // 76.5 truncated
    EXPECT_EQ(GrayValue(255, 255, 255, 30, 59, 11), 255);
    EXPECT_EQ(GrayValue(0, 0, 0, 30, 59, 11), 0);
    // A negative weight can push the value out of range: it is clamped.
    EXPECT_EQ(GrayValue(255, 0, 0, 3, -1, -1), 255);
    EXPECT_EQ(GrayValue(0, 255, 0, 3, -1, -1), 0);
}

// The per-row form must give GrayValue's result for every colour; the single-precision
// path is exact only up to a bound on the weights, so weights on both sides of it are checked.
TEST(GrayFormula, RowsMatchTheDividingFormula)
{
    struct Weights {
        int red, green, blue;
    };
    // The two 8000,100 rows differ only by one in blue (sums 8191 and 8192). The million-sized
    // weights test sums far beyond int range, and the last row's weights are very uneven.
    const Weights cases[] = {{30, 59, 11},
                             {1, 0, 0},
                             {3, -1, -1},
                             {8000, 100, 91},
                             {8000, 100, 92},
                             {2730, 2731, 2730},
                             {1000000, 1000000, 1000000},
                             {-1000000, 999999, 1000000},
                             {7, 13, 999983}};
    // One buffer holds a row of 256 pixels in BGR order. For each red and green pair, blue runs
    // along the row, so all 16,777,216 colours are checked in 65,536 Row calls.
    std::vector<std::uint8_t> bgr(256 * 3);
    std::vector<std::uint8_t> gray(256);
    for (const Weights& w : cases) {
        SCOPED_TRACE(std::to_string(w.red) + " " + std::to_string(w.green) + " " + std::to_string(w.blue));
        const GrayFormula formula(w.red, w.green, w.blue);
        int mismatches = 0;
        for (int red = 0; red < 256; ++red) {
            for (int green = 0; green < 256; ++green) {
                for (int blue = 0; blue < 256; ++blue) {
                    bgr[3 * blue] = static_cast<std::uint8_t>(blue);
                    bgr[3 * blue + 1] = static_cast<std::uint8_t>(green);
                    bgr[3 * blue + 2] = static_cast<std::uint8_t>(red);
                }
                formula.Row(bgr.data(), 256, gray.data());
                for (int blue = 0; blue < 256; ++blue) {
                    const long long sum = 1LL * red * w.red + 1LL * green * w.green + 1LL * blue * w.blue;
                    // The reference uses a 64-bit sum and C++ division, which truncates toward
                    // zero, then clamps to 0 to 255. Both Row and the single-pixel operator are
                    // compared against it.
                    const long long expected = std::clamp(sum / (w.red + w.green + w.blue), 0LL, 255LL);
                    if (gray[blue] != expected || formula(red, green, blue) != expected) ++mismatches;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // Weights the settings would refuse fall back to the defaults.
    EXPECT_EQ(GrayFormula(0, 0, 0)(255, 0, 0), 76);
    EXPECT_EQ(GrayFormula(2000000, 1, 1)(255, 0, 0), 76);
}

// Both planes, for a picture with a width and height that are not multiples of the
// 16 × 16 and 32-row pieces the planes are filled in.
TEST(DeriveRawGray, FillsBothPlanesForEveryPixel)
{
    TiltorSession session;
    // 83 × 70 leaves partial 16 × 16 tiles and a partial 32-row band at the right and bottom
    // edges.
    const int width = 83;
    const int height = 70;
    const Status status = BeginPictureLoad(session, width, height);
    ASSERT_TRUE(status) << status.error();
    WorkingImage& image = session.image;
    // A fixed-seed linear congruential generator gives the same pseudo-random bytes on every run.
    // Taking state >> 16 uses its higher bits.
    unsigned state = 12345;
    for (std::uint8_t& byte : image.pictureBits) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    DeriveRawGray(image, 30, 59, 11);
    // DeriveRawGray leaves the three-channel gray copy unfilled, and only PrepareGrayBits makes it
    // ready.
    EXPECT_FALSE(image.grayBitsReady);
    PrepareGrayBits(image);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* bgr = &image.pictureBits[image.PixelOffset(x, y)];
            const int expected = GrayValue(bgr[2], bgr[1], bgr[0], 30, 59, 11);
            // grayBits uses the same offsets as pictureBits, and all three channels of each pixel
            // must hold the gray value.
            const std::uint8_t* gray3 = &image.grayBits[image.PixelOffset(x, y)];
            if (image.rawGray(x, y) != expected || gray3[0] != expected || gray3[1] != expected ||
                gray3[2] != expected) {
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(WorkingImageLayout, BottomUpRowsWithPaddedStride)
{
    TiltorSession session;
    const Status status = BeginPictureLoad(session, 5, 3);
    ASSERT_TRUE(status) << status.error();
    const WorkingImage& image = session.image;
    // Three bytes for each of 5 pixels is 15, padded to 16. Three rows make 48 bytes, and pixel
    // (4, 2) sits at 2 * 16 + 4 * 3 = 44.
    EXPECT_EQ(image.stride, 16);  // 15 bytes rounded up to a multiple of 4
    EXPECT_EQ(image.pictureBits.size(), 48u);
    EXPECT_EQ(image.PixelOffset(4, 2), 2u * 16 + 12);
    // The largest coordinates must survive packing into a pixel index and unpacking again.
    EXPECT_EQ(PixelX(MakePixelIndex(131071, 16383)), 131071);
    EXPECT_EQ(PixelY(MakePixelIndex(131071, 16383)), 16383);
}

TEST(WorkingImageLayout, RefusesPicturesAPixelIndexCannotAddress)
{
    struct Case {
        int width, height;
        bool accepted;
    };
    // Widths up to 131072 and heights up to 16384 pass, and zero or negative sizes are refused.
    // 16383 * 8192 = 134209536 passes, while 16384 * 8192 = 134217728 is over the pixel limit.
    const Case cases[] = {
        {1, 1, true},   {131072, 1, true}, {1, 16384, true},    {131073, 1, false},   {1, 16385, false},
        {0, 10, false}, {10, -1, false},   {16383, 8192, true}, {16384, 8192, false},  // more than 134217727 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Status status = CheckPictureSize(c.width, c.height);
        EXPECT_EQ(status.ok(), c.accepted);
        EXPECT_EQ(status.error().empty(), c.accepted);
    }
    TiltorSession session;
    // A height of 20000 is over the limit, so loading is refused and no picture counts as loaded.
    const Status status = BeginPictureLoad(session, 10, 20000);
    EXPECT_FALSE(status);
    EXPECT_NE(status.error().find("too large"), std::string::npos);
    EXPECT_FALSE(session.pictureLoaded);
}

TEST(DeriveAnalysisGray, SmoothsWithWeightsOfNeighboursInside)
{
    TiltorSession session;
    test::LoadGrayPicture(session, 4, 3, [](int x, int y) { return x == 0 && y == 0 ? 255 : 0; });
    const BytePlane& gray = session.image.analysisGray;
    // The numbers fit weights of 4 for the centre, 2 for side neighbours and 1 for diagonals,
    // divided by the sum of the weights inside the picture: 4+2+2+1 = 9 at a corner, 12 on an edge
    // and 16 inside, so (1,1) gets 255 / 16 = 15.
    EXPECT_EQ(gray(0, 0), 4 * 255 / 9);   // corner divides by 9: 113
    EXPECT_EQ(gray(1, 0), 2 * 255 / 12);  // edge neighbour divides by 12: 42
    EXPECT_EQ(gray(0, 1), 2 * 255 / 12);
    EXPECT_EQ(gray(1, 1), 255 / 16);
    EXPECT_EQ(gray(2, 0), 0);

    TiltorSession single;
    test::LoadGrayPicture(single, 1, 1, [](int, int) { return 201; });
    // A 1 × 1 picture has only its centre weight, so the value comes through unchanged.
    EXPECT_EQ(single.image.analysisGray(0, 0), 201);

    TiltorSession plain;
    // With preprocessing off, the analysis plane is the raw gray without smoothing.
    plain.settings.preprocessing = 0;
    test::LoadGrayPicture(plain, 4, 3, [](int x, int y) { return x == 0 && y == 0 ? 255 : 0; });
    EXPECT_EQ(plain.image.analysisGray(0, 0), 255);
    EXPECT_EQ(plain.image.analysisGray(1, 0), 0);
}

TEST(ReleaseWorkingImage, ForgetsPictureAndCorrectionButKeepsMatrices)
{
    TiltorSession session;
    test::LoadGrayPicture(session, 8, 8, [](int x, int) { return x * 30; });
    session.correctionValid = true;
    session.correction.rotation = 0.1;
    session.correction.perspective = 0.2;
    session.image.lineList.lines.resize(2);
    session.image.lineList.pixels.assign(20, 1);
    // A marked matrix entry shows whether the matrices survive the release.
    session.matrices[0](1, 3) = 42;
    const unsigned frameChanges = session.pictureFrameChanges;

    ReleaseWorkingImage(session);
    EXPECT_FALSE(session.pictureLoaded);
    EXPECT_FALSE(session.correctionValid);
    EXPECT_TRUE(session.image.lineList.empty());
    EXPECT_TRUE(session.image.lineList.pixels.empty());
    EXPECT_EQ(session.image.width, 0);
    EXPECT_EQ(session.correction.rotation, 0);
    EXPECT_EQ(session.correction.perspective, 0);
    EXPECT_EQ(session.matrices[0](1, 3), 42);
    // Only a change is required, so any step of the frame counter satisfies this check.
    EXPECT_NE(session.pictureFrameChanges, frameChanges);
}

TEST(DiscardDetection, ActsOnlyOnAValidCorrection)
{
    TiltorSession session;
    test::LoadGrayPicture(session, 4, 4, [](int, int) { return 0; });
    session.image.labelPlaneA(1, 1) = 7;
    session.image.extentPlaneB(2, 2) = 9;
    session.image.lineList.lines.resize(2);
    session.image.lineList.pixels.assign(20, 1);

    // Without a valid correction, the label, extent and line data must all stay.
    DiscardDetection(session);  // no correction: nothing happens
    EXPECT_EQ(session.image.labelPlaneA(1, 1), 7);
    EXPECT_EQ(session.image.lineList.size(), 2u);

    session.correctionValid = true;
    DiscardDetection(session);
    EXPECT_EQ(session.image.labelPlaneA(1, 1), 0);
    EXPECT_EQ(session.image.extentPlaneB(2, 2), 0);
    EXPECT_TRUE(session.image.lineList.empty());
    EXPECT_FALSE(session.correctionValid);
}

}  // namespace
}  // namespace tiltor
