// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tuning constants of the line detection, in one place: the gradient labelling and the
// line extraction, and the minimum line length they work with. Changing any of them
// changes which lines are found; the values below are the ones the engine's fixed test
// results were made with.

#include <cstddef>

namespace tiltor::tuning {

// ----- line detection -------------------------------------------------------------------

// With an automatic minimum line length, a line must span at least this fraction of the
// picture's shorter side (1/36): long enough to pass over brick and tile texture, short
// enough to keep the edges of single windows.
inline constexpr int kShorterSidePerMinLineLength = 36;
// No minimum line length is below this many pixels: a shorter segment has no direction
// worth fitting.
inline constexpr int kSmallestMinLineLength = 3;
// A region must hold at least this many times the minimum line length in region and border
// pixels: an edge of that length covers about that many pixels on its two sides.
inline constexpr int kRegionPixelsPerLineLength = 2;
// Fitted end points are clipped to the region's bounding box widened by this many pixels on
// every side; less than half a pixel, so that the rounded end points stay inside the box.
inline constexpr double kEndPointMargin = 0.475;
// Segments no longer than this many pixels are rejected outright rather than kept as short
// lines: they are noise, not lines too short for the settings.
inline constexpr double kLongestRejectedSegment = 2;
// The contrast of a region compares the mean of its brightest and its darkest part, each
// this fraction (1/8) of its pixels: a few stray pixels do not decide it.
inline constexpr std::size_t kContrastTailFraction = 8;
// A least-squares column, or a diagonal entry of its reduced form, smaller than this is
// taken as zero: the region's pixels do not span a plane and the fit is refused.
inline constexpr float kSingularColumn = 1e-20f;
// Each confirmation of the parameter dialog sets the gradient threshold to this fraction of
// the minimum line contrast: an edge of that contrast spread over two pixels still passes.
inline constexpr double kGradientPerLineContrast = 0.5;

// ----- speed ----------------------------------------------------------------------------

// The gradient labels of a picture with more than this many 2 × 2 blocks per entry of the
// label cache (one entry per possible gradient) are looked up rather than computed: only
// then do the repeated gradients repay filling the cache.
inline constexpr int kBlocksPerCacheEntry = 4;

}  // namespace tiltor::tuning
