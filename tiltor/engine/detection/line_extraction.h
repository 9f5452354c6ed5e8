// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/detection/line_list.h"
#include "tiltor/engine/detection/working_image.h"

#include <cstdint>
#include <vector>

namespace tiltor {

struct ExtractionParameters {
    int segments = 10;         // orientationSegments, stored with every line
    int neighborhoodType = 0;  // 0: 4-neighbourhood, otherwise 8-neighbourhood
    int minRegionSize = 6;     // regions with fewer region and border pixels are dropped
    int minLineLength = 3;     // effectiveMinLineLength: shorter segments are not usable
    int minLineContrast = 3;
    double minRegionSupport = 0.6;
    double maxTangentialDeviation = 0.5;
    // Threads the extraction may use (0: one per core); the list is the same for every count.
    int threads = 0;
};

// Scratch of the flood fills: the pending stack and the distinct border pixels in the
// order they are first met.
class RegionFill {
public:
    // Grows the region of plane's label at (x0, y0), marking its pixels 0. Returns the
    // number of region pixels; Border() then holds the distinct border pixels. Every
    // region pixel is passed to onPixel in growth order.
    template <typename OnPixel>
    int Grow(BytePlane& plane, int x0, int y0, int neighborhoodType, OnPixel onPixel);
    const std::vector<PixelIndex>& Border() const { return border_; }

private:
    // Sizes the marks for a plane of `width` × `height` pixels, all clear.
    void Prepare(int width, int height);
    // Adds the pixel at `offset` (x · height + y) to the border unless it is there already;
    // `index` is its PixelIndex.
    void InsertBorder(std::size_t offset, PixelIndex index)
    {
        std::uint64_t& word = borderMarks_[offset >> 6];
        const std::uint64_t mask = std::uint64_t{1} << (offset & 63);
        if (word & mask) return;
        word |= mask;
        border_.push_back(index);
    }
    void ClearBorder();

    std::vector<PixelIndex> stack_;
    std::vector<PixelIndex> border_;
    // One bit per pixel of the plane, column after column: set for the border pixels met
    // so far. Only the bits of border_ are ever set, so clearing them clears all.
    std::vector<std::uint64_t> borderMarks_;
    int width_ = 0;
    int height_ = 0;
};

// Grows the region at (x, y) of a grow plane and returns its region and border pixels
// together.
int CountRegion(BytePlane& plane, int x, int y, int neighborhoodType, RegionFill& fill);

// Contrast of the gray values of a region (sorted in place): the mean difference between
// its brightest and darkest values, over the brightest and darkest eighth
// (tuning::kContrastTailFraction), or brightest minus darkest for fewer than 8 values.
int RegionContrast(std::vector<int>& values);

// Least-squares fit of a gray-level plane, gray ≈ slopeX·x + slopeY·y + offset, by
// Householder reflections in single precision. `rows` holds `count` rows of (x, y, 1, gray)
// and is overwritten; `solution` receives slopeX, slopeY and offset. False when the pixels
// do not determine a plane.
bool SolveLeastSquares(float* rows, int count, float solution[3]);

// End points of the segment along which the plane slopeX·x + slopeY·y + offset equals
// `mean`, clipped to the box from (xLo, yLo) to (xHi, yHi) widened by
// tuning::kEndPointMargin on every side. False when fewer than two of the box's four sides
// cut the line inside the box.
bool SegmentEndPoints(double slopeX, double slopeY, double offset, double mean, int xLo, int xHi, int yLo, int yHi,
                      PixelIndex& end1, PixelIndex& end2);

// Length of the segment between two pixel positions.
double SegmentLength(int x1, int y1, int x2, int y2);

// Status of a segment from its rounded end points.
LineStatus ClassifySegment(int x1, int y1, int x2, int y2, int minLineLength, double maxTangentialDeviation);

// Builds the line list from the label and grow planes. Reports the line detection phase
// after the counting pass and advances `progress` five times when a list is built.
// Returns the number of usable lines.
int ExtractLines(WorkingImage& image, const ExtractionParameters& parameters, Progress& progress);

// ---------------------------------------------------------------------------------------

template <typename OnPixel>
int RegionFill::Grow(BytePlane& plane, int x0, int y0, int neighborhoodType, OnPixel onPixel)
{
    const int w = plane.Width();
    const int h = plane.Height();
    // The plane's values column after column: (x, y) lies at x · h + y, so the neighbours
    // are one step (a row) or h steps (a column) away.
    std::uint8_t* const values = plane.Column(0);
    const auto column = static_cast<std::ptrdiff_t>(h);
    const std::uint8_t label = plane(x0, y0);
    Prepare(w, h);
    ClearBorder();
    stack_.clear();
    stack_.push_back(MakePixelIndex(x0, y0));
    int count = 0;
    // PixelIndex steps: one column is 16384, one row is 1.
    constexpr PixelIndex kNextColumn = MakePixelIndex(1, 0);
    const auto consider = [&](std::ptrdiff_t offset, PixelIndex index) {
        std::uint8_t& value = values[offset];
        if (value == label) {
            value = 255;
            stack_.push_back(index);
        }
    };
    while (!stack_.empty()) {
        const PixelIndex index = stack_.back();
        stack_.pop_back();
        const int x = PixelX(index);
        const int y = PixelY(index);
        const std::ptrdiff_t at = x * column + y;
        onPixel(index, x, y);
        ++count;
        values[at] = 0;
        // Border candidates: right, upper right, up. Visited or queued pixels differ from
        // the label, so region pixels can be border pixels too.
        const bool right = x < w - 1;
        const bool up = y < h - 1;
        if (right) {
            if (values[at + column] != label) {
                InsertBorder(static_cast<std::size_t>(at + column), index + kNextColumn);
            }
            if (up && values[at + column + 1] != label) {
                InsertBorder(static_cast<std::size_t>(at + column + 1), index + kNextColumn + 1);
            }
        }
        if (up && values[at + 1] != label) InsertBorder(static_cast<std::size_t>(at + 1), index + 1);

        const bool left = x > 0;
        const bool down = y > 0;
        if (neighborhoodType == 0) {
            if (down) consider(at - 1, index - 1);
            if (up) consider(at + 1, index + 1);
            if (left) consider(at - column, index - kNextColumn);
            if (right) consider(at + column, index + kNextColumn);
        } else {
            if (left) {
                if (down) consider(at - column - 1, index - kNextColumn - 1);
                consider(at - column, index - kNextColumn);
                if (up) consider(at - column + 1, index - kNextColumn + 1);
            }
            if (right) {
                if (down) consider(at + column - 1, index + kNextColumn - 1);
                consider(at + column, index + kNextColumn);
                if (up) consider(at + column + 1, index + kNextColumn + 1);
            }
            if (down) consider(at - 1, index - 1);
            if (up) consider(at + 1, index + 1);
        }
    }
    return count;
}

}  // namespace tiltor
