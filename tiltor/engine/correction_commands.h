#pragma once

#include <string>

#include "tiltor/engine/progress.h"
#include "tiltor/engine/session.h"

namespace tiltor {

// Values recomputed at the start of every automatic correction.
struct RunValues {
    int minLineLength = 3;   // L, effectiveMinLineLength
    int minRegionSize = 6;   // m = 2·L
    int progressStride = 1;  // K = W/7 + 1
    double distortion = 0;   // k, copied from the settings
};

// L = minLineLength, or min(W, H)/36 when it is 0; at least 3.
int EffectiveMinLineLength(int minLineLength, int width, int height);
RunValues ComputeRunValues(const Settings& settings, int width, int height);

// Range of the progress of an automatic correction: (W − 1)/K + 9 steps.
int AutomaticCorrectionSteps(int width);

enum class CorrectionOutcome {
    NoPicture,    // nothing loaded: the caller shows its "no picture" message
    NoLines,      // no region was large enough, or the line list could not be allocated
    TooFewLines,  // fewer than two usable lines; the list is freed
    Corrected,    // lines, estimation and preview present
};

// Detects the lines, estimates the correction and renders the preview.
CorrectionOutcome OnAutomaticCorrection(TiltorSession& session, Progress& progress);

// Repeats the estimation on the current line list; without a list it runs the automatic
// correction instead.
CorrectionOutcome OnReOptimize(TiltorSession& session, Progress& progress);

// ----- manual adjustment ---------------------------------------------------------------

// Slider positions of the adjustment: each −2000 … 2000.
struct AdjustPositions {
    int shift = 0;
    int rotation = 0;
    int distortion = 0;
};

inline constexpr int kAdjustSliderLimit = 2000;

// Positions from the current correction; all three 0 when any lies outside the sliders.
AdjustPositions AdjustStartPositions(const CorrectionState& state);
double ShiftFromPosition(int position);         // S = p/1250
double RotationFromPosition(int position);      // R = p·π/45000 radians
double DistortionFromPosition(int position);    // k = p/1250
double RotationDegreesFromPosition(int position);  // p/250, as the edit box shows it
// Slider position from an edit box: trunc(value·1250), trunc(degrees·250) for the rotation,
// limited to the slider range.
int PositionFromShiftValue(double value);
int PositionFromRotationDegrees(double degrees);

// Sets R, S and the distortion in force from the positions, discards the line list and
// renders the preview. False without a picture.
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
};

ParameterValues ParameterDialogValues(const TiltorSession& session);
ParameterValues DefaultParameterValues();
// Range check as the dialog does it; the error names the first value out of range.
bool ValidateParameterValues(const ParameterValues& values, std::string& error);

// Writes confirmed values back (minGradientMagnitude = contrast·0.5, the deviation as a
// sine, the amount as a fraction), recomputes the run values and, when a correction
// exists, discards it and runs the automatic correction again. Returns false and changes
// nothing when a value is out of range.
bool ApplyParameters(TiltorSession& session, const ParameterValues& values, Progress& progress, std::string& error);

}  // namespace tiltor
