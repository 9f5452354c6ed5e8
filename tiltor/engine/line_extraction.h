#pragma once

#include <cstdint>
#include <vector>

#include "tiltor/engine/line_list.h"
#include "tiltor/engine/pixel_index.h"
#include "tiltor/engine/progress.h"
#include "tiltor/engine/working_image.h"

namespace tiltor {

struct ExtractionParameters {
    int segments = 10;           // orientationSegments, stored in every record
    int neighborhoodType = 0;    // 0: 4-neighbourhood, otherwise 8-neighbourhood
    int minRegionSize = 6;       // m: regions with fewer region and border pixels are dropped
    int minLineLength = 3;       // L, effectiveMinLineLength
    int minLineContrast = 3;
    double minRegionSupport = 0.6;
    double maxTangentialDeviation = 0.5;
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
    bool InsertBorder(PixelIndex index);
    void ClearBorder();

    std::vector<PixelIndex> stack_;
    std::vector<PixelIndex> border_;
    std::vector<PixelIndex> borderSet_;  // open addressing, −1 = empty
};

// n + b of the region at (x, y) of a grow plane.
int CountRegion(BytePlane& plane, int x, int y, int neighborhoodType, RegionFill& fill);

// Grows the region at (x, y) of a label plane into a record at word t of `list` and stores
// its extent into `extents`. Returns t + 15 + n + b, or −1 when the list has no room.
std::int32_t RecordRegion(BytePlane& plane, int partition, int x, int y, std::int32_t t, std::vector<std::int32_t>& list,
                          IntPlane& extents, const ExtractionParameters& parameters, RegionFill& fill);

// Contrast of the gray values of a region (sorted in place): mean of the brightest eighth
// minus mean of the darkest eighth, or max − min for fewer than 8 values.
int RegionContrast(std::vector<int>& values);

// Least-squares fit g ≈ A·x + B·y + C by Householder reflections in single precision.
// rows holds `count` rows of (x, y, 1, g) and is overwritten. False for a singular system.
bool SolveLeastSquares(float* rows, int count, float solution[3]);

// End points of the segment where the plane A·x + B·y + C equals mean, clipped to the
// box [xLo − 0.475, xHi + 0.475] × [yLo − 0.475, yHi + 0.475]. False when fewer than two
// of the four box sides cut the line inside the box.
bool SegmentEndPoints(double a, double b, double c, double mean, int xLo, int xHi, int yLo, int yHi, PixelIndex& end1,
                      PixelIndex& end2);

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
    const std::uint8_t label = plane(x0, y0);
    ClearBorder();
    stack_.clear();
    stack_.push_back(MakePixelIndex(x0, y0));
    int count = 0;
    const auto consider = [&](int x, int y) {
        std::uint8_t& value = plane(x, y);
        if (value == label) {
            value = 255;
            stack_.push_back(MakePixelIndex(x, y));
        }
    };
    while (!stack_.empty()) {
        const PixelIndex index = stack_.back();
        stack_.pop_back();
        const int x = PixelX(index);
        const int y = PixelY(index);
        onPixel(index, x, y);
        ++count;
        plane(x, y) = 0;
        // Border candidates: right, upper right, up. Visited or queued pixels differ from
        // the label, so region pixels can be border pixels too.
        if (x < w - 1) {
            if (plane(x + 1, y) != label) InsertBorder(MakePixelIndex(x + 1, y));
            if (y < h - 1 && plane(x + 1, y + 1) != label) InsertBorder(MakePixelIndex(x + 1, y + 1));
        }
        if (y < h - 1 && plane(x, y + 1) != label) InsertBorder(MakePixelIndex(x, y + 1));

        if (neighborhoodType == 0) {
            if (y > 0) consider(x, y - 1);
            if (y < h - 1) consider(x, y + 1);
            if (x > 0) consider(x - 1, y);
            if (x < w - 1) consider(x + 1, y);
        } else {
            if (x > 0) {
                if (y > 0) consider(x - 1, y - 1);
                consider(x - 1, y);
                if (y < h - 1) consider(x - 1, y + 1);
            }
            if (x < w - 1) {
                if (y > 0) consider(x + 1, y - 1);
                consider(x + 1, y);
                if (y < h - 1) consider(x + 1, y + 1);
            }
            if (y > 0) consider(x, y - 1);
            if (y < h - 1) consider(x, y + 1);
        }
    }
    return count;
}

}  // namespace tiltor
