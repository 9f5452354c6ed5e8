#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "tiltor/engine/session.h"
#include "tiltor/engine/working_image.h"

namespace tiltor {
namespace {

TEST(GrayValue, UsesTruncatingWeightedMean)
{
    EXPECT_EQ(GrayValue(255, 0, 0, 30, 59, 11), 76);  // 76.5 truncated
    EXPECT_EQ(GrayValue(255, 255, 255, 30, 59, 11), 255);
    EXPECT_EQ(GrayValue(0, 0, 0, 30, 59, 11), 0);
    // A negative weight can push the value out of range: it is clamped.
    EXPECT_EQ(GrayValue(255, 0, 0, 3, -1, -1), 255);
    EXPECT_EQ(GrayValue(0, 255, 0, 3, -1, -1), 0);
}

TEST(WorkingImageLayout, BottomUpRowsWithPaddedStride)
{
    TiltorSession session;
    std::string error;
    ASSERT_TRUE(BeginPictureLoad(session, 5, 3, error)) << error;
    const WorkingImage& image = session.image;
    EXPECT_EQ(image.stride, 16);  // 15 bytes rounded up to a multiple of 4
    EXPECT_EQ(image.pictureBits.size(), 48u);
    EXPECT_EQ(image.PixelOffset(4, 2), 2u * 16 + 12);
    EXPECT_EQ(PixelX(MakePixelIndex(131071, 16383)), 131071);
    EXPECT_EQ(PixelY(MakePixelIndex(131071, 16383)), 16383);
}

TEST(WorkingImageLayout, RefusesPicturesAPixelIndexCannotAddress)
{
    struct Case {
        int width, height;
        bool accepted;
    };
    const Case cases[] = {
        {1, 1, true},           {131072, 1, true},  {1, 16384, true},  {131073, 1, false},
        {1, 16385, false},      {0, 10, false},     {10, -1, false},   {16383, 8192, true},
        {16384, 8192, false},  // more than 134217727 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string error;
        EXPECT_EQ(CheckPictureSize(c.width, c.height, error), c.accepted);
        EXPECT_EQ(error.empty(), c.accepted);
    }
    TiltorSession session;
    std::string error;
    EXPECT_FALSE(BeginPictureLoad(session, 10, 20000, error));
    EXPECT_NE(error.find("too large"), std::string::npos);
    EXPECT_EQ(session.pictureLoaded, 0);
}

TEST(DeriveAnalysisGray, SmoothsWithWeightsOfNeighboursInside)
{
    TiltorSession session;
    test::LoadGrayPicture(session, 4, 3, [](int x, int y) { return x == 0 && y == 0 ? 255 : 0; });
    const BytePlane& gray = session.image.analysisGray;
    EXPECT_EQ(gray(0, 0), 4 * 255 / 9);  // corner divides by 9: 113
    EXPECT_EQ(gray(1, 0), 2 * 255 / 12);  // edge neighbour divides by 12: 42
    EXPECT_EQ(gray(0, 1), 2 * 255 / 12);
    EXPECT_EQ(gray(1, 1), 255 / 16);
    EXPECT_EQ(gray(2, 0), 0);

    TiltorSession single;
    test::LoadGrayPicture(single, 1, 1, [](int, int) { return 201; });
    EXPECT_EQ(single.image.analysisGray(0, 0), 201);

    TiltorSession plain;
    plain.settings.preprocessing = 0;
    test::LoadGrayPicture(plain, 4, 3, [](int x, int y) { return x == 0 && y == 0 ? 255 : 0; });
    EXPECT_EQ(plain.image.analysisGray(0, 0), 255);
    EXPECT_EQ(plain.image.analysisGray(1, 0), 0);
}

TEST(ReleaseWorkingImage, ForgetsPictureAndCorrectionButKeepsMatrices)
{
    TiltorSession session;
    test::LoadGrayPicture(session, 8, 8, [](int x, int) { return x * 30; });
    session.correctionValid = session.showCorrected = session.showLines = 1;
    session.correction.rotation = 0.1;
    session.correction.perspective = 0.2;
    session.image.lineList.assign(20, 1);
    session.image.lineListLength = 15;
    session.matrices[0](1, 3) = 42;

    ReleaseWorkingImage(session);
    EXPECT_EQ(session.pictureLoaded, 0);
    EXPECT_EQ(session.correctionValid + session.showCorrected + session.showLines, 0);
    EXPECT_EQ(session.image.lineListLength, 0);
    EXPECT_TRUE(session.image.lineList.empty());
    EXPECT_EQ(session.image.width, 0);
    EXPECT_EQ(session.correction.rotation, 0);
    EXPECT_EQ(session.correction.perspective, 0);
    EXPECT_EQ(session.matrices[0](1, 3), 42);
    EXPECT_TRUE(session.selectionResetPending);
}

TEST(DiscardDetection, ActsOnlyOnAValidCorrection)
{
    TiltorSession session;
    test::LoadGrayPicture(session, 4, 4, [](int, int) { return 0; });
    session.image.labelPlaneA(1, 1) = 7;
    session.image.extentPlaneB(2, 2) = 9;
    session.image.lineList.assign(20, 1);
    session.image.lineListLength = 15;

    DiscardDetection(session);  // no correction: nothing happens
    EXPECT_EQ(session.image.labelPlaneA(1, 1), 7);
    EXPECT_EQ(session.image.lineListLength, 15);

    session.correctionValid = session.showCorrected = session.showLines = 1;
    DiscardDetection(session);
    EXPECT_EQ(session.image.labelPlaneA(1, 1), 0);
    EXPECT_EQ(session.image.extentPlaneB(2, 2), 0);
    EXPECT_EQ(session.image.lineListLength, 0);
    EXPECT_EQ(session.correctionValid + session.showCorrected + session.showLines, 0);
}

}  // namespace
}  // namespace tiltor
