// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view's geometry as plain computations: panel layout and zoom, the grid, line
// end points on the screen, line pixels and the aspect-keeping selection rectangle.

#include <cstdint>
#include <vector>

namespace tiltor::ui {

struct ViewRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct ViewPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ViewPoint&) const = default;
};

// Where the two panels lie in the view for a picture: side by side or one above the
// other, whichever leaves less of the view empty, both at the same zoom.
struct PanelLayout {
    bool visible = false;  // false: only the background is drawn
    bool sideBySide = false;
    double zoom = 0.0;     // screen pixels per picture pixel
    int panelWidth = 0;    // the picture's width at the zoom, truncated to whole pixels
    int panelHeight = 0;   // the picture's height at the zoom, truncated likewise
    ViewRect firstPanel;   // top-left corner 13 pixels in from the view's corner
    ViewRect secondPanel;  // 12 pixels right of or below the first
    // The view area each arrangement leaves empty, in square pixels; the smaller wins.
    double emptySideBySide = 0.0;
    double emptyStacked = 0.0;
};

// The zoom at which a picture fits a space: the space's width over the picture's width,
// unless the heights give less; then the space's height over one row fewer than the
// picture has (the fit is height-limited, and leaves the last row just inside).
struct Fit {
    double scale = 0.0;
    bool heightLimited = false;
};
Fit FitSpace(double spaceWidth, double spaceHeight, int width, int height);

// Nothing is shown unless the picture exists and the client area is over 36 pixels each way.
PanelLayout ComputePanelLayout(int clientWidth, int clientHeight, int width, int height);

// The grid over the first panel cuts it into five columns and three rows of equal whole-
// pixel size: four vertical and two horizontal lines. Where the panel is too small for
// that spacing to be at least one pixel, that set of lines is left out.
struct GridLines {
    std::vector<int> columns;   // x of each vertical line
    std::vector<int> rows;      // y of each horizontal line
    int top = 13, bottom = 13;  // vertical extent, inclusive
    int left = 13, right = 13;  // horizontal extent, inclusive
};
GridLines ComputeGrid(const PanelLayout& layout);

// A grid pixel's colour channel from the picture's: dark values are lifted by half the
// range, light ones mirrored within the upper half (white becomes mid-gray), so the grid
// stands out against any picture.
constexpr int GridChannel(int value)
{
    return value < 128 ? value + 128 : 383 - value;
}

// Screen position of a picture pixel (x, y counted from the bottom) in the second panel.
ViewPoint LinePointOnScreen(int x, int y, const PanelLayout& layout);

// The pixels of a line from one end to the other, both ends included, stepping from the
// left end point with integer (Bresenham) steps. Coinciding ends give no pixels.
std::vector<ViewPoint> LinePixels(ViewPoint a, ViewPoint b);

// True when some pixel of the line from `end1` to `end2` lies within 2 pixels of `point`
// in both directions: how near a click must come to hit a line.
bool LineNearPoint(ViewPoint end1, ViewPoint end2, ViewPoint point);

// Gives the selection rectangle the picture's aspect ratio while it is dragged. Once it is
// more than 3 pixels high, its left and right sides move apart one pixel each while it is
// too narrow, then together while it is too wide; at last both sides are kept within
// the first panel.
void KeepAspect(ViewRect& rect, int width, int height, const PanelLayout& layout);

// The same rectangle with left ≤ right and top ≤ bottom.
ViewRect Normalized(const ViewRect& rect);

}  // namespace tiltor::ui
