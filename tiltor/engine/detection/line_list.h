// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/pixel_index.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tiltor {

// What the detection and the estimation made of a line. Only usable lines enter the
// estimation.
enum class LineStatus : std::int8_t {
    Usable,    // near-vertical line used by the estimation
    Rejected,  // failed support, contrast or fitting, or at most 2 pixels long
    Short,     // longer than 2 pixels but shorter than the minimum line length
    Oblique,   // too far from vertical
    Excluded,  // taken out of the estimation (outlier or by the user)
    Suspect,   // outlier mark inside one pass of the estimation; it never outlives the pass
};

// Fixed-point scale of the stored plane coefficients: four decimal places.
inline constexpr double kPlaneScale = 10000.0;

// One line found in the picture: the region of pixels with similar gradient direction it
// was grown from, and the straight segment fitted through that region.
struct DetectedLine {
    // The region's pixels in LineList::pixels: from firstPixel on, pixelCount region
    // pixels in the order the region grew, then borderCount border pixels.
    std::size_t firstPixel = 0;
    std::int32_t pixelCount = 0;
    std::int32_t borderCount = 0;

    LineStatus status = LineStatus::Usable;
    std::int32_t partition = 0;  // 0: labels of partition A (odd), 1: partition B (even)
    std::int32_t label = 0;      // the orientation label the region shares
    std::int32_t segments = 0;   // number of orientation segments the labels were made with
    PixelIndex boxMin = 0;       // lowest x and y of the region pixels
    PixelIndex boxMax = 0;       // highest x and y of the region pixels
    // Region pixels whose vote went to this line's partition: the region's support.
    std::int32_t support = 0;
    // Gray-level contrast across the line (see RegionContrast).
    std::int32_t contrast = 0;
    // The gray-level plane fitted over region and border pixels, gray ≈ planeX·x +
    // planeY·y + planeC, each coefficient times kPlaneScale, truncated.
    std::int32_t planeX = 0;
    std::int32_t planeY = 0;
    std::int32_t planeC = 0;
    // End points of the fitted segment (0 until the line is fitted) and its length in pixels.
    PixelIndex end1 = 0;
    PixelIndex end2 = 0;
    double length = 0;
};

// The lines of one detection. Their pixels share one array, each line's pixels in one
// piece, so that the passes over a region's pixels read contiguous memory and a detection
// of many thousand lines makes one allocation rather than thousands.
struct LineList {
    std::vector<DetectedLine> lines;
    std::vector<PixelIndex> pixels;

    bool empty() const { return lines.empty(); }
    std::size_t size() const { return lines.size(); }

    // Region pixels followed by border pixels.
    std::span<const PixelIndex> AllPixels(const DetectedLine& line) const
    {
        return {pixels.data() + line.firstPixel, static_cast<std::size_t>(line.pixelCount + line.borderCount)};
    }
    std::span<const PixelIndex> RegionPixels(const DetectedLine& line) const
    {
        return {pixels.data() + line.firstPixel, static_cast<std::size_t>(line.pixelCount)};
    }
    std::span<const PixelIndex> BorderPixels(const DetectedLine& line) const
    {
        return {pixels.data() + line.firstPixel + static_cast<std::size_t>(line.pixelCount),
                static_cast<std::size_t>(line.borderCount)};
    }

    // Frees the lines and their pixels.
    void Release()
    {
        std::vector<DetectedLine>().swap(lines);
        std::vector<PixelIndex>().swap(pixels);
    }
};

}  // namespace tiltor
