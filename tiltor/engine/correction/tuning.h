// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tuning constants of the estimation, the preview and the adjustment sliders, in one
// place (the line detection's are in detection/detection_tuning.h). Changing any of them
// changes which correction results; the values below are the ones the engine's fixed test
// results were made with.

namespace tiltor::tuning {

// ----- estimation -----------------------------------------------------------------------

// Passes of the estimation; each corrects the rotation, then searches the keystone.
inline constexpr int kEstimationPasses = 5;
// The first this many passes end by excluding outlying lines; the last pass only refines.
inline constexpr int kOutlierPasses = 4;
// A pass turns the rotation by at most this fraction of the maximum tangential deviation,
// so that a few strongly leaning lines cannot throw the estimate far in one pass.
inline constexpr double kRotationStepPerDeviation = 0.25;
// The keystone search steps by this much in the first pass ...
inline constexpr double kFirstKeystoneStep = 0.005;
// ... and each further pass by this fraction of the step before, for a finer result.
inline constexpr double kKeystoneStepShrink = 0.8;
// The keystone search stays within ±1.4: no photograph of a building needs more, and the
// search ends even when the lines never balance.
inline constexpr double kKeystoneSearchLimit = 1.4;
// Lines whose summed weights stay at or below this say nothing about rotation or keystone.
inline constexpr double kLeastTotalWeight = 0.5;
// A line spanning no more than this many rows after correction is nearly horizontal: its
// place at the top and bottom edges is meaningless, so it does not count.
inline constexpr double kLeastRowSpan = 0.5;
// Outlier exclusion runs only while more than this many lines remain usable: fewer lines
// cannot tell an outlier from the building.
inline constexpr int kFewestLinesForOutliers = 10;
// A line is an outlier when its lean exceeds this many times the mean lean (root mean
// square) ...
inline constexpr double kFirstOutlierFactor = 10;
// ... the factor shrinks by this fraction with each round ...
inline constexpr double kOutlierFactorShrink = 0.95;
// ... down to this many times the mean lean ...
inline constexpr double kLastOutlierFactor = 2;
// ... and rounds stop once less than this fraction of the lines is left, so outliers never
// take more than about a fifth of the evidence away.
inline constexpr double kKeptLineFraction = 0.8;

// ----- preview --------------------------------------------------------------------------

// The preview reports progress this many times across the picture's width, plus once: often
// enough for a moving bar, rarely enough to cost nothing.
inline constexpr int kPreviewProgressStepsAcross = 7;
// Distortion coefficients smaller than this are taken as none: the preview then skips the
// search that puts the distortion back.
inline constexpr double kNegligibleDistortion = 1e-8;

// ----- adjustment sliders ---------------------------------------------------------------

// Slider positions per unit of keystone and of radial distortion: a step of 0.0008, so the
// ±2000 positions cover ±1.6.
inline constexpr double kSliderStepsPerKeystone = 1250;
// Slider positions per half turn of rotation: a step of 0.004°, so ±2000 cover ±8°.
inline constexpr double kSliderStepsPerHalfTurn = 45000;
// The same rotation step as the edit box shows it: positions per degree.
inline constexpr double kSliderStepsPerDegree = 250;

}  // namespace tiltor::tuning
