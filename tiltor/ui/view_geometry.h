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

// Where the two panels lie in a client area of a × b for a W × H picture.
struct PanelLayout {
    bool visible = false;      // false: only the background is drawn
    bool sideBySide = false;
    double zoom = 0.0;         // screen pixels per picture pixel
    int panelWidth = 0;        // pw = trunc(zoom·W)
    int panelHeight = 0;       // ph = trunc(zoom·H)
    ViewRect firstPanel;       // top-left corner at (13, 13)
    ViewRect secondPanel;
    double emptySideBySide = 0.0;
    double emptyStacked = 0.0;
};

// The fit of a w × h space: s = w/W, unless h/H is smaller; then s = h/(H − 1) and the
// fit is height-limited.
struct Fit {
    double scale = 0.0;
    bool heightLimited = false;
};
Fit FitSpace(double w, double h, int width, int height);

// Nothing is shown unless the picture exists and the client area is over 36 pixels each way.
PanelLayout ComputePanelLayout(int clientWidth, int clientHeight, int width, int height);

// Grid over the first panel: vertical lines at x = 12 + k·t (k = 1..4) and horizontal
// lines at y = 12 + k·r (k = 1, 2); a set with spacing 0 is left out.
struct GridLines {
    std::vector<int> columns;  // x of each vertical line
    std::vector<int> rows;     // y of each horizontal line
    int top = 13, bottom = 13; // vertical extent, inclusive
    int left = 13, right = 13; // horizontal extent, inclusive
};
GridLines ComputeGrid(const PanelLayout& layout);

// Grid colour rule: a channel below 128 gains 128, otherwise becomes 383 − v, so the
// grid stays visible on any picture.
constexpr int GridChannel(int v) { return v < 128 ? v + 128 : 383 - v; }

// Screen position of a picture pixel (x, y counted from the bottom) in the second panel.
ViewPoint LinePointOnScreen(int x, int y, const PanelLayout& layout);

// The pixels of a line from one end to the other, both ends included, stepping from the
// left end point with integer (Bresenham) steps. Coinciding ends give no pixels.
std::vector<ViewPoint> LinePixels(ViewPoint a, ViewPoint b);

// True when some pixel of the line lies within 2 pixels of p in both directions.
bool LineNearPoint(ViewPoint a, ViewPoint b, ViewPoint p);

// Moves the selection corner so that the rectangle keeps the aspect W:H: when the
// vertical extent exceeds 3 pixels the rectangle is widened (anchor and corner one pixel
// outward per step) while it is too narrow, then narrowed while it is too wide; finally
// both left and right are clamped into 13 … (secondPanel width) + 13.
void KeepAspect(ViewRect& rect, int width, int height, const PanelLayout& layout);

// left ≤ right and top ≤ bottom.
ViewRect Normalized(const ViewRect& rect);

}  // namespace tiltor::ui
