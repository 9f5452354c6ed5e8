// SPDX-License-Identifier: GPL-3.0-or-later
// The number of threads changes nothing: the same lines, the same correction and the same
// output bytes from one thread as from several, picture by picture.
#include "picture_fixtures.h"
#include "test_support.h"
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/output_names.h"
#include "tiltor/imaging/write/output_picture.h"
#include "tiltor/imaging/write/render_result.h"

#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

namespace tiltor::imaging::testing {
namespace {

// neighborhoodType and preprocessing go straight into the session settings; the width, height,
// rotation, perspective and noise fields shape the generated facade.
struct PictureCase {
    const char* name;
    int width;
    int height;
    double rotation;
    double perspective;
    int neighborhoodType;
    int preprocessing;
    int noise;  // amplitude of the random values added to every sample
    // A picture file to correct instead of a facade made here.
    const char* file = nullptr;
};

// What one file-to-file run produced.
struct RunResult {
    // Stays NoLines unless the run sets an outcome.
    CorrectionOutcome outcome = CorrectionOutcome::NoLines;
    LineList lines;
    double rotation = 0;
    double keystone = 0;
    // Bytes of the JPEG output; left empty when the correction did not give Corrected.
    std::string output;
};

// Reads the whole file in binary. A missing file leaves the stream failed, which gives an empty
// string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs load, gray derivation, automatic correction and, only after a Corrected outcome, the
// render, all with the given thread count. Lines and correction values are copied out before the
// session is destroyed.
RunResult CorrectFile(const std::string& input, const std::string& outputBase, const PictureCase& c, int threads)
{
    TiltorSession session;
    session.settings.threads = threads;
    session.settings.neighborhoodType = c.neighborhoodType;
    session.settings.preprocessing = c.preprocessing;
    ApplySettingsRunValues(session);
    PictureSource source;
    NullProgress progress;
    RunResult result;
    EXPECT_TRUE(LoadPicture(input, session, source, progress));
    // The thread count is passed here too, so the gray derivation is also part of what is compared
    // across thread counts.
    DeriveAnalysisGray(session.image, session.settings.preprocessing, threads);
    result.outcome = OnAutomaticCorrection(session, progress);
    result.lines = session.image.lineList;
    result.rotation = session.correction.rotation;
    result.keystone = session.correction.perspective;
    if (result.outcome == CorrectionOutcome::Corrected) {
        RenderRequest request;
        request.path = outputBase;
        request.threads = threads;
        const RenderOutcome rendered = RenderResult(session, source, request, progress);
        EXPECT_TRUE(rendered.AllWritten());
        // Only the JPEG output is read back and compared, whatever other types the render writes.
        result.output = ReadAll(OutputNameForType(outputBase, kOutputJpeg));
    }
    return result;
}

// Everything is compared exactly, floating-point fields included, so any reordering of lines or
// change in rounding between thread counts fails. Count and pixels are ASSERTed first so the loop
// never indexes past the shorter list.
void ExpectSameLines(const LineList& expected, const LineList& actual)
{
    ASSERT_EQ(actual.lines.size(), expected.lines.size());
    ASSERT_EQ(actual.pixels, expected.pixels);
    for (std::size_t i = 0; i < expected.lines.size(); ++i) {
        const DetectedLine& e = expected.lines[i];
        const DetectedLine& a = actual.lines[i];
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(a.firstPixel, e.firstPixel);
        EXPECT_EQ(a.pixelCount, e.pixelCount);
        EXPECT_EQ(a.borderCount, e.borderCount);
        EXPECT_EQ(a.status, e.status);
        EXPECT_EQ(a.partition, e.partition);
        EXPECT_EQ(a.label, e.label);
        EXPECT_EQ(a.boxMin, e.boxMin);
        EXPECT_EQ(a.boxMax, e.boxMax);
        EXPECT_EQ(a.support, e.support);
        EXPECT_EQ(a.contrast, e.contrast);
        EXPECT_EQ(a.planeX, e.planeX);
        EXPECT_EQ(a.planeY, e.planeY);
        EXPECT_EQ(a.planeC, e.planeC);
        EXPECT_EQ(a.end1, e.end1);
        EXPECT_EQ(a.end2, e.end2);
    }
}

class ThreadCount : public ::testing::TestWithParam<PictureCase> {};

// Each thread count is compared with a single-thread run of the same input file, so any difference
// comes from the threading alone.
TEST_P(ThreadCount, ResultsMatchASingleThread)
{
    const PictureCase& c = GetParam();
    ScratchDir dir;
    RawPicture picture = FacadePicture(c.width, c.height, c.rotation, c.perspective);
    // The fixed seed gives the same noise on every run, so all thread counts correct identical
    // pictures.
    std::mt19937 random(7);
    for (std::uint8_t& sample : picture.samples) {
        // random() % (2 * noise + 1) gives 0 to 2 * noise, and subtracting noise centres it. With
        // noise 12 each sample moves by -12 to 12; with noise 0 the modulus is 1, so samples stay
        // unchanged. The clamp keeps the sum within 0 to 255.
        const int noisy = sample + static_cast<int>(random() % static_cast<unsigned>(2 * c.noise + 1)) - c.noise;
        sample = static_cast<std::uint8_t>(std::clamp(noisy, 0, 255));
    }
    std::string input = dir.file("facade.jpg");
    // The generated facade is always written, even when the case then replaces the input with a
    // picture file.
    ASSERT_TRUE(writeFile(input, EncodeJpeg(picture, 92)));
    if (c.file) input = c.file;

    // The baseline must be Corrected with a non-empty output; otherwise equal empty results would
    // pass.
    const RunResult single = CorrectFile(input, dir.file("one.bmp"), c, 1);
    ASSERT_EQ(single.outcome, CorrectionOutcome::Corrected);
    ASSERT_FALSE(single.output.empty());
    for (const int threads : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        // The same output base is reused for every thread count; each run reads its JPEG back
        // right after rendering, before the next run overwrites it.
        const RunResult several = CorrectFile(input, dir.file("several.bmp"), c, threads);
        EXPECT_EQ(several.outcome, single.outcome);
        ExpectSameLines(single.lines, several.lines);
        EXPECT_EQ(several.rotation, single.rotation);
        EXPECT_EQ(several.keystone, single.keystone);
        // A plain boolean check, so a failure prints the message instead of both byte strings.
        EXPECT_TRUE(several.output == single.output) << "the output files differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ThreadCount,
                         ::testing::Values(PictureCase{"plain", 320, 240, 0.02, 0.15, 0, 1, 0},
                                           PictureCase{"noisy", 331, 257, -0.03, 0.2, 0, 1, 12},
                                           PictureCase{"eightNeighbours", 300, 401, 0.01, 0.1, 1, 1, 6},
                                           PictureCase{"unsmoothed", 257, 199, 0.0, 0.25, 0, 0, 4},
                                           PictureCase{"samplePhoto", 8, 8, 0, 0, 0, 1, 0, TILTOR_SAMPLE_PICTURE}),
                         [](const ::testing::TestParamInfo<PictureCase>& param) { return param.param.name; });

// SharpenOutput must give exactly what OutputRowBgr with sharpening gives row by row, for sizes as
// small as 2 wide or 3 high and for more threads than rows.
TEST(SharpenOutput, MatchesSharpeningRowByRowForAnySizeAndThreadCount)
{
    std::mt19937 random(3);
    for (const auto& [width, height] : {std::pair{3, 3}, {4, 17}, {50, 3}, {61, 45}, {2, 9}}) {
        OutputPicture picture;
        picture.Allocate(width, height);
        for (std::uint8_t& value : picture.bgr) value = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> expected;
        // One BGR row: width times 3 bytes.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
        for (int r = 0; r < height; ++r) {
            OutputRowBgr(picture, r, true, 1.3, row.data());
            expected.insert(expected.end(), row.begin(), row.end());
        }
        for (const int threads : {1, 2, 5, 64}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(threads));
            // SharpenOutput works in place, so each thread count gets a copy and the original
            // stays the source for the next one.
            OutputPicture copy = picture;
            SharpenOutput(copy, 1.3, threads);
            EXPECT_EQ(copy.bgr, expected);
        }
    }
}

}  // namespace
}  // namespace tiltor::imaging::testing
