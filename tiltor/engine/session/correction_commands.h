// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/common/status.h"
#include "tiltor/engine/session/session.h"

#include <string>

namespace tiltor {

// Values recomputed at the start of every automatic correction.
struct RunValues {
    int minLineLength = 3;   // effectiveMinLineLength: the shortest usable line, in pixels
    int minRegionSize = 6;   // fewest region and border pixels of a line, twice minLineLength
    int progressStride = 1;  // columns of the preview per progress step (PreviewStride)
};

// The shortest usable line in pixels: the configured minimum, or with the configured 0 a
// fraction of the picture's shorter side (tuning::kShorterSidePerMinLineLength); never
// below tuning::kSmallestMinLineLength.
int EffectiveMinLineLength(int minLineLength, int width, int height);
RunValues ComputeRunValues(const Settings& settings, int width, int height);

// Whether a correction ends by rendering the corrected preview into previewBits. Only a
// view that shows the preview asks for it; a run that writes files never looks at it.
enum class Preview { Skip, Render };

// Range of the progress of an automatic correction: the steps of detection and estimation,
// plus the steps of the preview when one is rendered.
int AutomaticCorrectionSteps(int width, Preview preview);

enum class CorrectionOutcome {
    NoPicture,    // nothing loaded: the caller shows its "no picture" message
    NoLines,      // no region was large enough, or the line list could not be allocated
    TooFewLines,  // fewer than two usable lines; the list is freed
    Corrected,    // lines and estimation present, and the preview when it was asked for
    Stopped,      // the session's stop request ended the run: no lines and no correction remain
};

// Detects the lines and estimates the correction, from the picture as loaded (rotation
// and keystone 0) whatever correction was in force; renders the preview when asked to.
// Repeated runs give the same result. The session's stop request is looked at before each
// phase (labelling, line extraction, estimation, refinement, preview).
CorrectionOutcome OnAutomaticCorrection(TiltorSession& session, Progress& progress, Preview preview = Preview::Skip);

// Repeats the estimation on the current line list; without a list it runs the automatic
// correction instead.
CorrectionOutcome OnReOptimize(TiltorSession& session, Progress& progress, Preview preview = Preview::Skip);

// ----- manual adjustment ---------------------------------------------------------------

// Slider positions of the adjustment dialog, each between −kAdjustSliderLimit and
// kAdjustSliderLimit. The scales are in correction/tuning.h.
struct AdjustPositions {
    int shift = 0;       // keystone
    int rotation = 0;    // rotation
    int distortion = 0;  // radial distortion
};

inline constexpr int kAdjustSliderLimit = 2000;

// Positions from the current correction; all three 0 when any lies outside the sliders.
AdjustPositions AdjustStartPositions(const CorrectionState& state);
// The keystone a shift position stands for (tuning::kSliderStepsPerKeystone positions per unit).
double ShiftFromPosition(int position);
// The rotation in radians a position stands for (tuning::kSliderStepsPerHalfTurn per half turn).
double RotationFromPosition(int position);
// The radial distortion coefficient a position stands for (same scale as the keystone).
double DistortionFromPosition(int position);
// The rotation in degrees, as the edit box beside the slider shows it.
double RotationDegreesFromPosition(int position);
// Slider positions from values typed into the edit boxes: truncated towards zero and
// limited to the slider range.
int PositionFromShiftValue(double value);
int PositionFromRotationDegrees(double degrees);

// Sets rotation, keystone and the distortion in force from the positions, discards the
// line list and renders the preview. False without a picture.
bool ApplyAdjustment(TiltorSession& session, const AdjustPositions& positions, Progress& progress);

// ----- parameter dialog ----------------------------------------------------------------

struct ParameterValues {
    int minLineLength = 0;
    int minLineContrast = 3;
    int maxDeviationDegrees = 30;
    int correctionPercent = 100;
    double horizontalParameter = 0;
    double distortion = 0;
    int focalLength = 28;
    int correctRotations = 1;
    int useExifOrientation = 1;
    // The refinement after the line estimation (a per-user choice, kept apart from the
    // settings file).
    int refineCorrection = 1;
    // Whether the lens database's distortion for the picture's lens stands in while the
    // radial distortion above is 0 (a per-user choice too).
    int useLensDistortion = 1;
};

ParameterValues ParameterDialogValues(const TiltorSession& session);
ParameterValues DefaultParameterValues();
// Range check as the dialog does it; the error names the first value out of range.
Status ValidateParameterValues(const ParameterValues& values);

// Writes confirmed values back (the gradient threshold follows the contrast, the deviation
// is stored as a sine, the amount as a fraction), recomputes the run values and, when a correction
// exists, discards it and runs the automatic correction again (with `preview` as asked).
// Fails and changes nothing when a value is out of range.
Status ApplyParameters(TiltorSession& session, const ParameterValues& values, Progress& progress,
                       Preview preview = Preview::Skip);

}  // namespace tiltor
