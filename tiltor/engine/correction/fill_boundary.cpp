// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/correction/fill_boundary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tiltor {
namespace {

// The fill is looked at from this many pixels beside the line on: the edge's own pixels
// are blends of fill and picture, and a JPEG's ringing spreads a few pixels further.
constexpr int kNearestOffset = 3;
// ... up to this many pixels beside it: far enough to see that the fill is a band, near
// enough to stay inside the narrow tip of a corner.
constexpr int kFarthestOffset = 8;
// Places along the line where its sides are looked at.
constexpr int kPlacesAlong = 24;
// Gray levels a fill pixel may differ from the fill's level: a JPEG's compression moves a
// flat area by a few levels, a scene's texture by far more.
constexpr int kFillTolerance = 6;
// Share of the looked-at pixels beside the line that must have the fill's level ...
constexpr double kUniformShare = 0.9;
// ... and of the pixels on the way from the line out to the picture's edge: a fill
// reaches the edge unbroken, a plain wall or a clear sky seldom does.
constexpr double kUniformShareToEdge = 0.97;
// Ways out to the edge that are walked, spread along the line.
constexpr int kWaysOut = 3;

struct Side {
    double nx, ny;  // unit step away from the line
};

// The gray level at (x, y) rounded to the nearest pixel; -1 outside the picture.
int GrayAt(const BytePlane& gray, double x, double y)
{
    const long xi = std::lround(x);
    const long yi = std::lround(y);
    if (xi < 0 || yi < 0 || xi >= gray.Width() || yi >= gray.Height()) return -1;
    return gray(static_cast<int>(xi), static_cast<int>(yi));
}

// The median of the gray levels beside the line on this side, and whether nearly all of
// them lie close to it; -1 when too few lie inside the picture or they are not uniform.
int UniformLevelBeside(const BytePlane& gray, double x1, double y1, double x2, double y2, Side side)
{
    std::vector<int> levels;
    int looked = 0;
    for (int place = 0; place < kPlacesAlong; ++place) {
        const double along = (place + 0.5) / kPlacesAlong;
        const double x = x1 + (x2 - x1) * along;
        const double y = y1 + (y2 - y1) * along;
        for (int offset = kNearestOffset; offset <= kFarthestOffset; ++offset) {
            ++looked;
            const int level = GrayAt(gray, x + side.nx * offset, y + side.ny * offset);
            if (level >= 0) levels.push_back(level);
        }
    }
    if (levels.size() * 2 < static_cast<std::size_t>(looked)) return -1;
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    const int median = levels[levels.size() / 2];
    const auto close = std::count_if(levels.begin(), levels.end(),
                                     [median](int level) { return std::abs(level - median) <= kFillTolerance; });
    return static_cast<double>(close) >= kUniformShare * static_cast<double>(levels.size()) ? median : -1;
}

// Whether the level stays at the fill's from beside the line out to the picture's edge.
bool FillReachesEdge(const BytePlane& gray, double x1, double y1, double x2, double y2, Side side, int fill)
{
    long walked = 0;
    long close = 0;
    for (int way = 0; way < kWaysOut; ++way) {
        const double along = (way + 1.0) / (kWaysOut + 1);
        const double x = x1 + (x2 - x1) * along;
        const double y = y1 + (y2 - y1) * along;
        for (int offset = kNearestOffset;; ++offset) {
            const int level = GrayAt(gray, x + side.nx * offset, y + side.ny * offset);
            if (level < 0) break;
            ++walked;
            close += std::abs(level - fill) <= kFillTolerance;
        }
    }
    return walked > 0 && static_cast<double>(close) >= kUniformShareToEdge * static_cast<double>(walked);
}

}  // namespace

bool RunsAlongUniformFill(const WorkingImage& image, double x1, double y1, double x2, double y2)
{
    const BytePlane& gray = image.rawGray;
    if (gray.Empty()) return false;
    const double length = std::hypot(x2 - x1, y2 - y1);
    if (!(length > 0)) return false;
    const double nx = -(y2 - y1) / length;
    const double ny = (x2 - x1) / length;
    for (const Side side : {Side{nx, ny}, Side{-nx, -ny}}) {
        const int fill = UniformLevelBeside(gray, x1, y1, x2, y2, side);
        if (fill >= 0 && FillReachesEdge(gray, x1, y1, x2, y2, side, fill)) return true;
    }
    return false;
}

}  // namespace tiltor
