// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/session/correction_commands.h"

#include "tiltor/engine/correction/estimation.h"
#include "tiltor/engine/correction/refinement.h"
#include "tiltor/engine/correction/tuning.h"
#include "tiltor/engine/detection/detection_tuning.h"
#include "tiltor/engine/detection/gradient_labels.h"
#include "tiltor/engine/detection/line_extraction.h"
#include "tiltor/engine/session/preview.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tiltor {

int EffectiveMinLineLength(int minLineLength, int width, int height)
{
    // A configured 0 means the length is derived from the shorter side; a configured 5 stays 5
    // unless kSmallestMinLineLength is larger.
    const int length =
        minLineLength != 0 ? minLineLength : std::min(width, height) / tuning::kShorterSidePerMinLineLength;
    return std::max(length, tuning::kSmallestMinLineLength);
}

RunValues ComputeRunValues(const Settings& settings, int width, int height)
{
    RunValues values;
    values.minLineLength = EffectiveMinLineLength(settings.minLineLength, width, height);
    // The region minimum scales with the effective line length, so a longer minimum line also
    // drops larger regions.
    values.minRegionSize = tuning::kRegionPixelsPerLineLength * values.minLineLength;
    // The same stride the preview uses, so run values and rendering agree on progress steps.
    values.progressStride = PreviewStride(width);
    return values;
}

namespace {

// Progress steps of an automatic correction besides the preview's: one for the gradient
// labels, five for the line extraction and two for the estimation.
constexpr int kDetectionAndEstimationSteps = 8;
// Steps of a re-optimisation besides the preview's: the two of the estimation and one that
// is never taken, so its bar ends just short of full as it always has.
constexpr int kReOptimizeSteps = 3;
// Steps of a manual adjustment besides the preview's: discarding the detection and building
// the correction.
constexpr int kAdjustmentSteps = 2;

int PreviewStepsIf(Preview preview, int width)
{
    return preview == Preview::Render ? PreviewSteps(width) : 0;
}

}  // namespace

int AutomaticCorrectionSteps(int width, Preview preview)
{
    // For example, with a preview this is 8 plus (W − 1)/K + 1 steps; without one it is 8.
    return kDetectionAndEstimationSteps + PreviewStepsIf(preview, width);
}

namespace {

ExtractionParameters ExtractionParametersFrom(const Settings& settings)
{
    // minLineLength takes the effective length, not the configured one, so extraction never sees
    // the configured 0.
    ExtractionParameters p;
    p.segments = settings.orientationSegments;
    p.neighborhoodType = settings.neighborhoodType;
    p.minRegionSize = settings.minRegionSize;
    p.minLineLength = settings.effectiveMinLineLength;
    p.minLineContrast = settings.minLineContrast;
    p.minRegionSupport = settings.minRegionSupport;
    p.maxTangentialDeviation = settings.maxTangentialDeviation;
    p.threads = settings.threads;
    return p;
}

// The re-optimisation repeats the estimation without announcing it as a phase of its own.
enum class AnnouncePhase { No, Yes };

// Ends a run that a stop request cut short: what it detected or estimated so far is
// dropped, so that no half-made correction stays in force.
CorrectionOutcome StopCorrection(TiltorSession& session, Progress& progress)
{
    // The list is freed only when it holds data; ForgetCorrection then drops the estimate.
    if (!session.image.lineList.empty()) FreeLineList(session.image);
    ForgetCorrection(session);
    // The frame change counter is bumped because the shown picture may differ from before the run.
    ++session.pictureFrameChanges;
    progress.Close();
    return CorrectionOutcome::Stopped;
}

// Corrected, or Stopped when a stop request came between the steps.
CorrectionOutcome Estimate(TiltorSession& session, Progress& progress, AnnouncePhase announce, Preview preview)
{
    // The first of the two estimation steps is advanced before the work, so the bar moves as the
    // estimation starts.
    progress.Advance();
    if (announce == AnnouncePhase::Yes) progress.SetPhase(CorrectionPhase::Estimation);
    EstimateCorrection(session);
    // The raw estimate is kept before the optional refinement may work on session.correction.
    session.estimatedRotation = session.correction.rotation;
    session.estimatedPerspective = session.correction.perspective;
    // A stop request is checked after the estimation and again after the matrices are built, never
    // inside them.
    if (session.StopRequested()) return StopCorrection(session, progress);
    if (session.refineCorrection) RefineCorrection(session);
    progress.Advance();
    // The matrices use the correction in force, which is the refined one when refinement ran.
    BuildFinalCorrection(session.matrices, session.Model(), session.correction.rotation,
                         session.correction.perspective);
    if (session.StopRequested()) return StopCorrection(session, progress);
    // RenderPreview advances the preview steps itself, completing the range opened by the caller.
    if (preview == Preview::Render) RenderPreview(session, progress);
    return CorrectionOutcome::Corrected;
}

}  // namespace

CorrectionOutcome OnAutomaticCorrection(TiltorSession& session, Progress& progress, Preview preview)
{
    if (!session.pictureLoaded) return CorrectionOutcome::NoPicture;
    // Acts only when a correction is valid; otherwise planes and list are left as they are.
    DiscardDetection(session);
    // Every run starts from the picture as loaded, not from the correction in force: the
    // estimation's outlier choice depends on its start, so a run from the last result
    // would drift with every repetition.
    session.correction.rotation = 0;
    session.correction.perspective = 0;

    Settings& settings = session.settings;
    WorkingImage& image = session.image;
    const RunValues run = ComputeRunValues(settings, image.width, image.height);
    settings.effectiveMinLineLength = run.minLineLength;
    settings.minRegionSize = run.minRegionSize;
    // The distortion in force is chosen by the session before labelling, so estimation and preview
    // share it.
    session.correction.currentDistortion = session.DistortionForCorrection();

    // Opened before the first stop check, so StopCorrection's Close always has an open progress to
    // end.
    progress.Open(AutomaticCorrectionSteps(image.width, preview));
    if (session.StopRequested()) return StopCorrection(session, progress);
    progress.SetPhase(CorrectionPhase::Labelling);
    LabelGradients(image, settings.orientationSegments, settings.minGradientMagnitude, settings.threads);
    progress.Advance();
    if (session.StopRequested()) return StopCorrection(session, progress);

    // Stays NoLines when extraction leaves the list empty.
    CorrectionOutcome outcome = CorrectionOutcome::NoLines;
    const int usable = ExtractLines(image, ExtractionParametersFrom(settings), progress);
    if (session.StopRequested()) return StopCorrection(session, progress);
    if (!image.lineList.empty()) {
        // Set as soon as a list exists, so a later DiscardDetection clears planes and list even if
        // no estimate follows.
        session.correctionValid = true;
        // The estimation needs at least two usable lines: one usable line among 40 records gives
        // TooFewLines and frees the list.
        if (usable < 2) {
            FreeLineList(image);
            session.correctionValid = false;
            ++session.pictureFrameChanges;
            outcome = CorrectionOutcome::TooFewLines;
        } else {
            outcome = Estimate(session, progress, AnnouncePhase::Yes, preview);
            // StopCorrection has already closed the progress, so returning here skips the second
            // Close.
            if (outcome == CorrectionOutcome::Stopped) return outcome;
        }
    }
    progress.Close();
    return outcome;
}

CorrectionOutcome OnReOptimize(TiltorSession& session, Progress& progress, Preview preview)
{
    // Without a list or a picture there is nothing to re-estimate, so the full detection runs
    // instead.
    if (session.image.lineList.empty() || !session.pictureLoaded) {
        return OnAutomaticCorrection(session, progress, preview);
    }
    // Estimate advances only two of the three steps, leaving the bar one step short of its range.
    progress.Open(kReOptimizeSteps + PreviewStepsIf(preview, session.image.width));
    // Refreshed so a change of the lens distortion choice takes effect without new detection.
    session.correction.currentDistortion = session.DistortionForCorrection();
    const CorrectionOutcome outcome = Estimate(session, progress, AnnouncePhase::No, preview);
    if (outcome == CorrectionOutcome::Stopped) return outcome;
    progress.Close();
    return outcome;
}

// ----- manual adjustment ---------------------------------------------------------------

namespace {
constexpr double kPi = std::numbers::pi;

// trunc(value) when it lies on the slider, otherwise a value off the slider.
int TruncateToSlider(double value)
{
    // The negated comparison also catches NaN; 2000.9 passes and truncates to 2000, while 2001 or
    // NaN return 2001.
    if (!(value > -kAdjustSliderLimit - 1 && value < kAdjustSliderLimit + 1)) return kAdjustSliderLimit + 1;
    // Truncation is towards zero: −3.7 gives −3.
    return static_cast<int>(value);
}
}  // namespace

AdjustPositions AdjustStartPositions(const CorrectionState& state)
{
    AdjustPositions p;
    p.shift = TruncateToSlider(state.perspective * tuning::kSliderStepsPerKeystone);
    // Radians are scaled to positions per half turn, so π maps to kSliderStepsPerHalfTurn.
    p.rotation = TruncateToSlider(state.rotation * tuning::kSliderStepsPerHalfTurn / kPi);
    p.distortion = TruncateToSlider(state.currentDistortion * tuning::kSliderStepsPerKeystone);
    // One position off the slider resets all three to 0, not just the offending one.
    for (int position : {p.shift, p.rotation, p.distortion}) {
        if (position < -kAdjustSliderLimit || position > kAdjustSliderLimit) return AdjustPositions{};
    }
    return p;
}

double ShiftFromPosition(int position)
{
    return position / tuning::kSliderStepsPerKeystone;
}
double RotationFromPosition(int position)
{
    return position * kPi / tuning::kSliderStepsPerHalfTurn;
}
double DistortionFromPosition(int position)
{
    return position / tuning::kSliderStepsPerKeystone;
}
double RotationDegreesFromPosition(int position)
{
    return position / tuning::kSliderStepsPerDegree;
}

int PositionFromShiftValue(double value)
{
    return std::clamp(TruncateToSlider(value * tuning::kSliderStepsPerKeystone), -kAdjustSliderLimit,
                      kAdjustSliderLimit);
}

int PositionFromRotationDegrees(double degrees)
{
    return std::clamp(TruncateToSlider(degrees * tuning::kSliderStepsPerDegree), -kAdjustSliderLimit,
                      kAdjustSliderLimit);
}

bool ApplyAdjustment(TiltorSession& session, const AdjustPositions& positions, Progress& progress)
{
    if (!session.pictureLoaded) return false;
    // The range always includes the preview steps because an adjustment always renders.
    progress.Open(kAdjustmentSteps + PreviewSteps(session.image.width));
    const double perspective = ShiftFromPosition(positions.shift);
    const double rotation = RotationFromPosition(positions.rotation);
    // Stored before DiscardDetection, which leaves currentDistortion alone.
    session.correction.currentDistortion = DistortionFromPosition(positions.distortion);
    // Discarding clears correctionValid, which is set again below once the matrices exist.
    DiscardDetection(session);
    progress.Advance();
    BuildFinalCorrection(session.matrices, session.Model(), rotation, perspective);
    progress.Advance();
    // Valid even without lines, so a later ApplyParameters reruns the automatic correction.
    session.correctionValid = true;
    RenderPreview(session, progress);
    progress.Close();
    // Stored only after rendering; AdjustStartPositions reads them to place the sliders next time.
    session.correction.rotation = rotation;
    session.correction.perspective = perspective;
    return true;
}

// ----- parameter dialog ----------------------------------------------------------------

ParameterValues ParameterDialogValues(const TiltorSession& session)
{
    const Settings& s = session.settings;
    ParameterValues v;
    v.minLineLength = s.minLineLength;
    v.minLineContrast = s.minLineContrast;
    // Clamping keeps asin defined; a stored 0.5 gives 30.0, plus 0.5 rounds to 30.
    const double sine = std::clamp(s.maxTangentialDeviation, -1.0, 1.0);
    v.maxDeviationDegrees = static_cast<int>(std::asin(sine) * 180 / kPi + 0.5);
    // Adding 0.5 rounds non-negative amounts (1.0 → 100.5 → 100); the clamp keeps the cast within
    // int range.
    v.correctionPercent = static_cast<int>(std::clamp(s.correctionAmount * 100 + 0.5, -1e9, 1e9));
    v.horizontalParameter = s.horizontalParameter;
    v.distortion = s.distortion;
    v.focalLength = s.currentFocalLength;
    v.correctRotations = s.correctRotations;
    v.useExifOrientation = s.useExifOrientation;
    v.refineCorrection = session.refineCorrection ? 1 : 0;
    v.useLensDistortion = session.useLensDistortion ? 1 : 0;
    return v;
}

ParameterValues DefaultParameterValues()
{
    return ParameterValues{};
}

Status ValidateParameterValues(const ParameterValues& v)
{
    std::string error;
    // The error is written only on failure, and && stops at the first failed check, so it names
    // the first value out of range.
    const auto check = [&error](bool ok, const char* what, const char* range) {
        if (!ok) error = std::string("The ") + what + " must lie between " + range + ".";
        return ok;
    };
    const bool valid =
        check(v.minLineLength >= 0 && v.minLineLength <= 32767, "minimum line length", "0 and 32767") &&
        check(v.minLineContrast >= 1 && v.minLineContrast <= 255, "minimum line contrast", "1 and 255") &&
        check(v.maxDeviationDegrees >= 5 && v.maxDeviationDegrees <= 45, "maximum tangential deviation", "5 and 45") &&
        check(v.correctionPercent >= 0 && v.correctionPercent <= 200, "amount of correction", "0 and 200") &&
        check(v.horizontalParameter >= -5 && v.horizontalParameter <= 5, "parameter for horizontal resolution",
              "-5 and 5") &&
        check(v.distortion >= -1 && v.distortion <= 1, "radial distortion", "-1 and 1") &&
        check(v.focalLength >= 8 && v.focalLength <= 200, "focal length", "8 and 200");
    return valid ? Status{} : Status::Failure(error);
}

Status ApplyParameters(TiltorSession& session, const ParameterValues& v, Progress& progress, Preview preview)
{
    // All checks run before any field is written, so a failure leaves the settings untouched.
    if (Status valid = ValidateParameterValues(v); !valid) return valid;
    Settings& s = session.settings;
    s.minLineLength = v.minLineLength;
    s.minLineContrast = v.minLineContrast;
    // The gradient threshold follows the contrast every time the dialog is confirmed.
    s.minGradientMagnitude = v.minLineContrast * tuning::kGradientPerLineContrast;
    // Degrees are stored as a sine: 30 becomes 0.5.
    s.maxTangentialDeviation = std::sin(v.maxDeviationDegrees * kPi / 180);
    // Percent becomes a fraction: 150 gives 1.5.
    s.correctionAmount = v.correctionPercent * 0.01;
    s.horizontalParameter = v.horizontalParameter;
    s.distortion = v.distortion;
    s.currentFocalLength = v.focalLength;
    // A focal length read from EXIF keeps its default; only the value in force changes.
    if (!s.focalFromExif) s.defaultFocalLength = v.focalLength;
    s.correctRotations = v.correctRotations;
    s.useExifOrientation = v.useExifOrientation;
    session.refineCorrection = v.refineCorrection != 0;
    session.useLensDistortion = v.useLensDistortion != 0;
    // Recomputed after the distortion and the lens flag are written, so it reflects both.
    session.correction.currentDistortion = session.DistortionForCorrection();
    if (session.pictureLoaded) {
        s.effectiveMinLineLength = EffectiveMinLineLength(s.minLineLength, session.image.width, session.image.height);
    } else {
        // Without a picture no size is known, so a configured 0 yields kSmallestMinLineLength.
        s.effectiveMinLineLength = std::max(s.minLineLength, tuning::kSmallestMinLineLength);
    }
    s.minRegionSize = tuning::kRegionPixelsPerLineLength * s.effectiveMinLineLength;
    // The outcome of the rerun is not reported; ApplyParameters succeeds once the values were
    // valid.
    if (session.correctionValid) {
        DiscardDetection(session);
        OnAutomaticCorrection(session, progress, preview);
    }
    return {};
}

}  // namespace tiltor
