// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering the corrected picture: output region, samplers and sharpening.
#include "tiltor/imaging/write/render_result.h"

#include "test_support.h"
#include "tiltor/imaging/write/output_names.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

namespace tiltor::imaging::testing {
namespace {

// A session holding a W × H picture of distinct values and identity matrices.
std::unique_ptr<TiltorSession> PatternSession(int width, int height)
{
    // The picture is filled between BeginPictureLoad and FinishPictureLoad, so the finishing step
    // sees the pattern. Channel 0 = 7x + 3y, channel 1 = x² + y, channel 2 = (x XOR y)·5, each
    // taken modulo 256.
    auto session = std::make_unique<TiltorSession>();
    const Status status = BeginPictureLoad(*session, width, height);
    EXPECT_TRUE(status) << status.error();
    WorkingImage& image = session->image;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pictureBits[image.PixelOffset(x, y)];
            p[0] = static_cast<std::uint8_t>(x * 7 + y * 3);
            p[1] = static_cast<std::uint8_t>(x * x + y);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 5);
        }
    }
    FinishPictureLoad(*session);
    // correctionValid is set so the render tests can use the session's correction without running
    // a correction first.
    session->correctionValid = 1;
    return session;
}

TEST(RenderRegion, IdentityWholePictureReproducesThePixelsWithEitherSampler)
{
    for (int bicubic : {0, 1}) {
        SCOPED_TRACE(bicubic ? "bicubic" : "bilinear");
        auto session = PatternSession(23, 17);
        session->settings.bicubicResampling = bicubic;
        session->settings.trimPictures = 0;
        // With trimming off and an empty selection, the region covers the whole 23 × 17 picture at
        // scale 1.
        const OutputRegion region = ChooseOutputRegion(*session, {});
        OutputPicture out;
        NullProgress progress;
        ResampleOutput(*session, region, out, progress);
        ASSERT_EQ(out.width, 23);
        ASSERT_EQ(out.height, 17);
        const WorkingImage& image = session->image;
        for (int r = 0; r < 17; ++r) {
            for (int j = 0; j < 23; ++j) {
                // pictureBits stores rows bottom-up, so output row r, counted from the top, is
                // stored row 16 − r.
                const std::uint8_t* expected = &image.pictureBits[image.PixelOffset(j, 16 - r)];
                ASSERT_EQ(std::memcmp(out.Pixel(r, j), expected, 3), 0) << r << "," << j;
            }
        }
    }
}

TEST(RenderRegion, TrimmingTheIdentityKeepsAMarginInsideTheFrame)
{
    CorrectionMatrices identity;
    // The identity trimmed in a 400 × 300 picture keeps rows 1 through 297 and columns 2 through
    // 396, which is a width of 395 and a height of 297.
    const OutputRegion region = RegionFromTrim(identity, 400, 300);
    EXPECT_EQ(region.top, 1);
    EXPECT_EQ(region.top + region.height - 1, 297);
    EXPECT_EQ(region.left, 2);
    EXPECT_EQ(region.left + region.width - 1, 396);
    EXPECT_EQ(region.scale, 1.0);
}

TEST(RenderRegion, TrimmingEndsForMatricesWithoutFiniteCorners)
{
    // Each of these once kept the rectangle growing for ever; the search must end with a
    // region inside the picture.
    const double kNan = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        int row;
        int col;
        double value;
    } cases[] = {
        {"NaN everywhere", 0, 0, kNan},
        {"NaN in the projective row", 3, 1, kNan},
        {"infinite shift", 1, 3, kInf},
        {"centre far outside", 2, 3, 1e12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorrectionMatrices matrices;
        // Row 0 stands for "every entry of every matrix". Any other row and column set only that
        // one entry, in matrices 0 and 1.
        if (c.row == 0) {
            for (Matrix3& matrix : matrices) {
                for (auto& row : matrix.m) std::fill(std::begin(row), std::end(row), c.value);
            }
        } else {
            matrices[0](c.row, c.col) = c.value;
            matrices[1](c.row, c.col) = c.value;
        }
        const OutputRegion region = RegionFromTrim(matrices, 400, 300);
        // Whatever the matrices, the region must lie inside the 400 × 300 picture and be at least
        // 5 pixels on each side.
        EXPECT_GE(region.left, 0);
        EXPECT_GE(region.top, 0);
        EXPECT_GE(region.width, 5);
        EXPECT_GE(region.height, 5);
        EXPECT_LE(region.left + region.width, 400);
        EXPECT_LE(region.top + region.height, 300);
    }
}

TEST(RenderRegion, SelectionScaleSearch)
{
    // Matrix 1 doubles both coordinates: the preimage has four times the area.
    CorrectionMatrices doubled;
    doubled[1](1, 1) = 2;
    doubled[1](2, 2) = 2;
    struct Case {
        const char* name;
        const CorrectionMatrices* matrices;
        int size;         // selection of size × size picture pixels from (0, 0)
        int pictureSize;  // square picture
        double scale;
        int output;
    };
    const CorrectionMatrices identity;
    const Case cases[] = {
        {"four times the area stops below 2.00", &doubled, 100, 400, 1.99, 199},
        {"as large as its preimage keeps 1", &identity, 100, 400, 1.0, 100},
        {"growth stops one step before reaching the picture width", &doubled, 100, 150, 1.49, 149},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selection coordinates are view coordinates offset by kViewOrigin, so this selection
        // starts at picture pixel (0, 0); the last field is the zoom.
        SelectionInput selection{2, kViewOrigin, kViewOrigin, kViewOrigin + c.size - 1, kViewOrigin + c.size - 1, 1.0};
        const OutputRegion region = RegionFromSelection(selection, *c.matrices, c.pictureSize, c.pictureSize);
        EXPECT_EQ(region.width, c.size);
        EXPECT_NEAR(region.scale, c.scale, 1e-9);
        EXPECT_EQ(region.OutputWidth(), c.output);
        EXPECT_LT(region.OutputWidth(), c.pictureSize);
    }
    // A reversed rectangle is normalised; one outside the picture or at zero zoom gives the whole.
    const SelectionInput reversed{2, 60, 50, 20, 30, 1.0};
    const OutputRegion r = RegionFromSelection(reversed, identity, 400, 300);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.width, 41);
    EXPECT_EQ(r.top, 17);
    EXPECT_EQ(r.height, 21);
    // A rectangle lying wholly outside the 400 × 300 picture, or one at a zoom of 0.0001, falls
    // back to the whole width of 400.
    EXPECT_EQ(RegionFromSelection({2, 900, 900, 950, 950, 1.0}, identity, 400, 300).width, 400);
    EXPECT_EQ(RegionFromSelection({2, 20, 20, 60, 60, 0.0001}, identity, 400, 300).width, 400);
}

// The Hermite patch with central-difference slopes, term by term.
double HermiteReference(const WorkingImage& image, int channel, double x, double t)
{
    // t counts rows from the top, so sample row b reads stored row height − 1 − b. The patch uses
    // neighbours from x0 − 1 to x0 + 2 and from t0 − 1 to t0 + 2, with Hermite basis functions
    // h00, h10, h11, h01 on the fractions u and v.
    const int x0 = static_cast<int>(x);
    const int t0 = static_cast<int>(t);
    const auto P = [&](int a, int b) {
        return static_cast<double>(image.pictureBits[image.PixelOffset(a, image.height - 1 - b) + channel]);
    };
    const auto p = [&](int a, int b) { return P(a, b); };
    const auto px = [&](int a, int b) { return (P(a + 1, b) - P(a - 1, b)) / 2; };
    const auto pt = [&](int a, int b) { return (P(a, b + 1) - P(a, b - 1)) / 2; };
    const auto pxt = [&](int a, int b) {
        return (P(a + 1, b + 1) - P(a + 1, b - 1) - P(a - 1, b + 1) + P(a - 1, b - 1)) / 4;
    };
    const auto h00 = [](double u) { return 2 * u * u * u - 3 * u * u + 1; };
    const auto h10 = [](double u) { return u * u * u - 2 * u * u + u; };
    const auto h11 = [](double u) { return u * u * u - u * u; };
    const auto h01 = [](double u) { return -2 * u * u * u + 3 * u * u; };
    const double u = x - x0;
    const double v = t - t0;
    return h00(u) * (h00(v) * p(x0, t0) + h10(v) * pt(x0, t0) + h11(v) * pt(x0, t0 + 1) + h01(v) * p(x0, t0 + 1)) +
           h10(u) * (h00(v) * px(x0, t0) + h10(v) * pxt(x0, t0) + h11(v) * pxt(x0, t0 + 1) + h01(v) * px(x0, t0 + 1)) +
           h11(u) * (h00(v) * px(x0 + 1, t0) + h10(v) * pxt(x0 + 1, t0) + h11(v) * pxt(x0 + 1, t0 + 1) +
                     h01(v) * px(x0 + 1, t0 + 1)) +
           h01(u) * (h00(v) * p(x0 + 1, t0) + h10(v) * pt(x0 + 1, t0) + h11(v) * pt(x0 + 1, t0 + 1) +
                     h01(v) * p(x0 + 1, t0 + 1));
}

TEST(Samplers, BicubicFallsBackToBilinearNearTheBorder)
{
    auto session = PatternSession(20, 20);
    const WorkingImage& image = session->image;
    struct Case {
        double x;
        double t;
        bool bilinear;
    };
    // W = 20: the patch needs 2 ≤ trunc(x) ≤ W − 4.
    const Case cases[] = {{1.5, 8.3, true},  {17.5, 8.3, true},  {8.3, 1.5, true},
                          {2.0, 8.3, false}, {16.5, 8.3, false}, {8.3, 16.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.t));
        for (int channel = 0; channel < 3; ++channel) {
            const double bilinear = SampleBilinear(image, channel, c.x, c.t);
            const double bicubic = SampleBicubic(image, channel, c.x, c.t);
            if (c.bilinear) {
                EXPECT_EQ(bicubic, bilinear);
            } else {
                EXPECT_NEAR(bicubic, HermiteReference(image, channel, c.x, c.t), 1e-9);
            }
        }
    }
    // The bicubic patch differs from bilinear on a curved pattern (green is x²).
    EXPECT_NE(SampleBicubic(image, 1, 8.5, 8.0), SampleBilinear(image, 1, 8.5, 8.0));
    EXPECT_NEAR(SampleBicubic(image, 1, 8.5, 8.0), 8.5 * 8.5 + 11, 1e-9) << "the patch reproduces x²";
    // At the last column or row the pixel itself is used; outside is white.
    EXPECT_EQ(SampleBilinear(image, 0, 19.0, 5.5), image.pictureBits[image.PixelOffset(19, 14)]);
    EXPECT_EQ(SampleBilinear(image, 0, 5.0, 19.0), image.pictureBits[image.PixelOffset(5, 0)]);
    EXPECT_EQ(SampleBilinear(image, 0, 20.0, 5.0), 255);
}

TEST(Samplers, DistortionIsSkippedAtZeroAndAppliedAboveTheThreshold)
{
    auto session = PatternSession(60, 40);
    session->settings.trimPictures = 0;
    const OutputRegion region = WholePictureRegion(60, 40);
    NullProgress progress;
    OutputPicture plain;
    ResampleOutput(*session, region, plain, progress);
    // A distortion of 1e-9 is below the threshold and must give the same bytes as none at all; 0.3
    // must change them.
    session->correction.currentDistortion = 1e-9;
    OutputPicture tiny;
    ResampleOutput(*session, region, tiny, progress);
    EXPECT_EQ(plain.bgr, tiny.bgr);
    session->correction.currentDistortion = 0.3;
    OutputPicture strong;
    ResampleOutput(*session, region, strong, progress);
    EXPECT_NE(plain.bgr, strong.bgr);
}

TEST(Sharpen, BordersStayAndValuesAreClamped)
{
    OutputPicture picture;
    picture.Allocate(5, 5);
    picture.Pixel(2, 2)[1] = 255;  // one white green sample in black
    picture.Pixel(0, 0)[0] = 99;
    // The numbers fit result = k·p + (1 − k)·blur, where the blur is a 3 × 3 kernel of weights
    // 1-2-1 by 1-2-1 over 16. At the centre the blur is 255/4 = 63.75, so k = 1.3 gives 331.5 −
    // 19.125 = 312.375. A side neighbour's blur is 255/8, which gives −9.5625. Fractions are cut
    // off: 63.75 → 63 and 255/16 → 15.
    EXPECT_EQ(SharpenPixel(picture, 2, 2, 1, 1.3), 255) << "312.375 clamps to 255";
    EXPECT_EQ(SharpenPixel(picture, 1, 2, 1, 1.3), 0) << "-9.5625 clamps to 0";
    EXPECT_EQ(SharpenPixel(picture, 2, 1, 1, 1.3), 0);
    EXPECT_EQ(SharpenPixel(picture, 0, 0, 0, 1.3), 99) << "border unchanged";
    EXPECT_EQ(SharpenPixel(picture, 2, 2, 1, 1.0), 255) << "parameter 1 keeps the pixel";
    EXPECT_EQ(SharpenPixel(picture, 2, 2, 1, 0.0), 63) << "parameter 0 is the 3 x 3 blur";
    EXPECT_EQ(SharpenPixel(picture, 1, 1, 1, 0.0), 15);
}

TEST(RenderResultCalls, CopyFillsTheClipboardBitmapAndWritesNoFile)
{
    ScratchDir dir;
    auto session = PatternSession(30, 20);
    session->settings.resultTypes = kOutputTiff;
    session->settings.trimPictures = 0;
    PictureSource source;
    RenderRequest request;
    request.toFile = false;
    request.path = dir.file("copy.bmp");
    NullProgress progress;
    const RenderOutcome outcome = RenderResult(*session, source, request, progress);
    EXPECT_TRUE(outcome.files.empty());
    // A 30 px row is 90 bytes, padded to 92; 20 rows follow a 40-byte header, with no 14-byte file
    // header. The folder stays empty even though resultTypes asks for TIFF and a path is given.
    EXPECT_EQ(outcome.clipboardDib.size(), 40u + 92u * 20u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RenderResultCalls, NoOutputTypeRendersNothing)
{
    auto session = PatternSession(30, 20);
    session->settings.resultTypes = 0;
    PictureSource source;
    NullProgress progress;
    // With no output type set, nothing is written, but the outcome still reports the 30 × 20 size
    // of the region.
    const RenderOutcome outcome = RenderResult(*session, source, {}, progress);
    EXPECT_TRUE(outcome.files.empty());
    EXPECT_EQ(outcome.width, 30);
    EXPECT_EQ(outcome.height, 20);
}

}  // namespace
}  // namespace tiltor::imaging::testing
