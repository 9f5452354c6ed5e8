// SPDX-License-Identifier: GPL-3.0-or-later
// A stop request ends a file-to-file correction at the next step the engine takes, with
// a stopped outcome, and nothing is written for the picture.
#include "picture_fixtures.h"
#include "test_support.h"
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/output_names.h"
#include "tiltor/imaging/write/render_result.h"

#include <atomic>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

namespace tiltor::imaging::testing {
namespace {

// Sets the stop flag once `phase` begins (or before anything when there is none), after
// `stepsInto` further steps of it.
class StoppingProgress final : public Progress {
public:
    // The flag is held by reference, so the atomic must outlive this object; the test keeps both
    // in the same scope, and the same atomic is handed to the session as its stop pointer.
    StoppingProgress(std::atomic<bool>& stop, std::optional<CorrectionPhase> phase, int stepsInto)
        : stop_(stop), phase_(phase), stepsInto_(stepsInto)
    {
        // With no phase the flag goes up at construction. The object is built only after the
        // picture has loaded, so loading still completes and the engine meets the raised flag at
        // its first check.
        if (!phase_) stop_ = true;
    }
    void Open(int) override {}
    // Only the announcement of the chosen phase arms the counter, and that announcement itself
    // counts as one step. With stepsInto 0 the flag is raised the moment the phase begins.
    void SetPhase(CorrectionPhase phase) override
    {
        if (phase_ && phase == *phase_) {
            armed_ = true;
            Count();
        }
    }
    // Advances from phases before the chosen one are ignored. Once armed, the counter stays armed,
    // so advances after a later phase change still count.
    void Advance() override
    {
        if (armed_) Count();
    }
    void Close() override {}

private:
    // The count is compared before it is incremented. With stepsInto 1, SetPhase tests 0 >= 1 (no
    // stop, steps_ becomes 1), then the first Advance tests 1 >= 1 and raises the flag, so exactly
    // one step of the phase runs.
    void Count()
    {
        if (steps_++ >= stepsInto_) stop_ = true;
    }
    std::atomic<bool>& stop_;
    std::optional<CorrectionPhase> phase_;
    int stepsInto_;
    bool armed_ = false;
    int steps_ = 0;
};

// phase nullopt means the flag is raised before the correction starts; stepsInto is how many
// counted steps of that phase pass before the flag goes up; threads is copied to both the session
// and the render request.
struct StopCase {
    const char* name;
    std::optional<CorrectionPhase> phase;
    int stepsInto;
    int threads;
    // Where the run ends: in the correction (true) or in the rendering.
    bool inCorrection;
};

class StopRequest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequest, EndsTheRunAndWritesNothing)
{
    const StopCase& c = GetParam();
    ScratchDir dir;
    const std::string input = dir.file("facade.jpg");
    // A 320 by 240 facade with rotation 0.02 and perspective 0.15, stored as a quality-92 JPEG, so
    // the correction finds lines and reaches every phase.
    ASSERT_TRUE(writeFile(input, EncodeJpeg(FacadePicture(320, 240, 0.02, 0.15), 92)));
    const std::filesystem::path outputs = std::filesystem::path(dir.path()) / "out";
    // The destination folder starts empty, so the check at the end catches any file the render
    // left behind, partial files included.
    std::filesystem::create_directory(outputs);

    std::atomic<bool> stop{false};
    TiltorSession session;
    session.settings.threads = c.threads;
    // Every output type is requested, so a stop in the rendering has to prevent all of them from
    // being written.
    session.settings.resultTypes = kOutputAll;
    // Bicubic resampling is switched on, so the rendering reports the BicubicResampling phase that
    // the last three cases wait for.
    session.settings.bicubicResampling = 1;
    session.stop = &stop;
    ApplySettingsRunValues(session);
    PictureSource source;
    // Loading reports to a separate silent progress, so load steps never reach the stopping
    // counter.
    NullProgress quiet;
    ASSERT_TRUE(LoadPicture(input, session, source, quiet));
    DeriveAnalysisGray(session.image, session.settings.preprocessing);

    StoppingProgress progress(stop, c.phase, c.stepsInto);
    const CorrectionOutcome outcome = OnAutomaticCorrection(session, progress);
    // A run stopped in the correction must report Stopped and leave no valid correction and no
    // detected lines in the session.
    if (c.inCorrection) {
        EXPECT_EQ(outcome, CorrectionOutcome::Stopped);
        EXPECT_FALSE(session.correctionValid);
        EXPECT_TRUE(session.image.lineList.empty());
    } else {
        // In these cases the correction has to finish; ASSERT ends the test here otherwise,
        // because rendering without a correction would test nothing. The render gets the same
        // progress, so the resampling phase it reports arms the counter.
        ASSERT_EQ(outcome, CorrectionOutcome::Corrected);
        RenderRequest request;
        request.path = (outputs / "facade_c.bmp").string();
        request.threads = c.threads;
        const RenderOutcome rendered = RenderResult(session, source, request, progress);
        EXPECT_TRUE(rendered.stopped);
        // A stopped render reports stopped and lists no written files.
        EXPECT_TRUE(rendered.files.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(outputs)) << "a file was left in the destination";
}

// Each case is named by its name field. The thread counts vary between 1 and 3 so the stop is also
// checked while several workers resample.
INSTANTIATE_TEST_SUITE_P(
    Moments, StopRequest,
    ::testing::Values(StopCase{"beforeTheCorrection", std::nullopt, 0, 1, true},
                      StopCase{"duringTheLabelling", CorrectionPhase::Labelling, 0, 2, true},
                      StopCase{"duringTheLineDetection", CorrectionPhase::LineDetection, 1, 2, true},
                      StopCase{"atTheEstimation", CorrectionPhase::Estimation, 0, 1, true},
                      StopCase{"atTheResampling", CorrectionPhase::BicubicResampling, 0, 2, false},
                      StopCase{"halfwayThroughTheResampling", CorrectionPhase::BicubicResampling, 19 + 160, 1, false},
                      StopCase{"halfwayThroughTheResamplingOnThreeThreads", CorrectionPhase::BicubicResampling,
                               19 + 160, 3, false}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return param.param.name; });

}  // namespace
}  // namespace tiltor::imaging::testing
