// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/view_geometry.h"

#include <cstdlib>
#include <utility>

namespace tiltor::ui {

Fit FitSpace(double spaceWidth, double spaceHeight, int width, int height)
{
    Fit fit;
    fit.scale = spaceWidth / width;
    // Height wins only when strictly smaller. For example, a 400 by 300 space and a 200 by 200
    // picture give 2 by width but 1.5 by height, so the scale becomes 300 / 199 ≈ 1.51 and the fit
    // is height-limited.
    if (spaceHeight / height < fit.scale) {
        // A one-row picture has no row fewer to divide by: it fits by its whole height.
        fit.scale = height > 1 ? spaceHeight / (height - 1) : spaceHeight / height;
        fit.heightLimited = true;
    }
    return fit;
}

PanelLayout ComputePanelLayout(int clientWidth, int clientHeight, int width, int height)
{
    PanelLayout layout;
    // With no picture, or a view of 36 pixels or less either way, the default layout is returned
    // with visible false.
    if (width <= 0 || height <= 0 || clientWidth <= 36 || clientHeight <= 36) return layout;
    const double viewWidth = clientWidth;
    const double viewHeight = clientHeight;
    const double pictureWidth = width;
    const double pictureHeight = height;

    // Each arrangement is fitted to the space its panels have after the margins, and
    // scored by the strip of the view it leaves unused.
    const Fit side = FitSpace(clientWidth / 2 - 18, clientHeight - 24, width, height);
    // Example: an 800 by 400 view and a 400 by 300 picture give each side panel 382 by 376,
    // width-limited at 0.955, leaving 800 × 101.5 = 81,200 empty.
    layout.emptySideBySide = side.heightLimited ? (viewWidth - (2 * side.scale * pictureWidth + 24)) * viewHeight
                                                : viewWidth * (viewHeight - (side.scale * pictureHeight + 12));
    const Fit stacked = FitSpace(clientWidth - 24, clientHeight / 2 - 18, width, height);
    // In the same example the stacked panels get 776 by 182, height-limited at about 0.609,
    // leaving about 217,800 empty, so side by side wins; a tie goes to stacked.
    layout.emptyStacked = stacked.heightLimited ? viewHeight * (viewWidth - (stacked.scale * pictureWidth + 12))
                                                : viewWidth * (viewHeight - (2 * stacked.scale * pictureHeight + 24));

    layout.sideBySide = layout.emptySideBySide < layout.emptyStacked;
    layout.zoom = layout.sideBySide ? side.scale : stacked.scale;
    layout.visible = true;

    // Sizes are truncated, not rounded: 0.955 × 300 = 286.5 gives 286.
    const int pw = static_cast<int>(layout.zoom * pictureWidth);
    const int ph = static_cast<int>(layout.zoom * pictureHeight);
    layout.panelWidth = pw;
    layout.panelHeight = ph;
    layout.firstPanel = {13, 13, 13 + pw, 13 + ph};
    // In the example the panels span x 13–395 and 407–789.
    layout.secondPanel =
        layout.sideBySide ? ViewRect{pw + 25, 13, 2 * pw + 25, ph + 13} : ViewRect{13, ph + 25, pw + 13, 2 * ph + 25};
    return layout;
}

GridLines ComputeGrid(const PanelLayout& layout)
{
    GridLines grid;
    const int pw = layout.panelWidth;
    const int ph = layout.panelHeight;
    grid.bottom = 12 + ph;
    grid.right = 12 + pw;
    // A 382-wide panel gets columns 76 wide, with lines at 88, 164, 240 and 316, and the remainder
    // widens the last column.
    const int columnWidth = pw / 5;
    const int rowHeight = ph / 3;
    if (columnWidth > 0) {
        for (int line = 1; line <= 4; ++line) grid.columns.push_back(12 + line * columnWidth);
    }
    if (rowHeight > 0) {
        for (int line = 1; line <= 2; ++line) grid.rows.push_back(12 + line * rowHeight);
    }
    return grid;
}

ViewPoint LinePointOnScreen(int x, int y, const PanelLayout& layout)
{
    // Picture y counts up from the bottom, so it is subtracted from the panel's bottom; each
    // product is truncated before the offset is added.
    return {static_cast<int>(x * layout.zoom) + layout.secondPanel.left,
            layout.secondPanel.bottom - static_cast<int>(y * layout.zoom)};
}

std::vector<ViewPoint> LinePixels(ViewPoint a, ViewPoint b)
{
    std::vector<ViewPoint> pixels;
    if (a == b) return pixels;
    // Swapping lets x only increase.
    if (b.x < a.x) std::swap(a, b);
    const int dx = b.x - a.x;
    const int dy = std::abs(b.y - a.y);
    const int stepY = b.y >= a.y ? 1 : -1;
    int x = a.x;
    int y = a.y;
    // Shallow lines take one pixel per column and steep ones one per row; (0,0) to (4,2) gives
    // (0,0), (1,0), (2,1), (3,1), (4,2).
    if (dx >= dy) {
        int error = 2 * dy - dx;
        for (int i = 0; i <= dx; ++i) {
            pixels.push_back({x, y});
            if (error > 0) {
                y += stepY;
                error -= 2 * dx;
            }
            error += 2 * dy;
            ++x;
        }
    } else {
        int error = 2 * dx - dy;
        for (int i = 0; i <= dy; ++i) {
            pixels.push_back({x, y});
            if (error > 0) {
                ++x;
                error -= 2 * dy;
            }
            error += 2 * dx;
            y += stepY;
        }
    }
    return pixels;
}

bool LineNearPoint(ViewPoint end1, ViewPoint end2, ViewPoint point)
{
    for (const ViewPoint& pixel : LinePixels(end1, end2)) {
        // The test is a 5 by 5 square around the point, checked against every pixel of the line,
        // so its cost grows with the line's length.
        if (std::abs(pixel.x - point.x) <= 2 && std::abs(pixel.y - point.y) <= 2) return true;
    }
    return false;
}

void KeepAspect(ViewRect& rect, int width, int height, const PanelLayout& layout)
{
    const double aspect = static_cast<double>(width) / height;
    const int dy = std::abs(rect.bottom - rect.top);
    if (dy > 3) {
        auto ratio = [&] { return static_cast<double>(std::abs(rect.right - rect.left)) / dy; };
        // Each step moves both ends outward (or inward) by one pixel, away from the centre.
        const int outward = rect.right >= rect.left ? 1 : -1;
        // Each step widens by 2: with aspect 2, dy 30 and width 10, 25 steps reach width 60.
        while (ratio() < aspect) {
            rect.left -= outward;
            rect.right += outward;
        }
        while (ratio() > aspect && std::abs(rect.right - rect.left) > 1) {
            rect.left += outward;
            rect.right -= outward;
        }
    }
    // This limit equals the first panel's right edge; top and bottom are not clamped, and clamping
    // can undo the aspect.
    const int limit = layout.secondPanel.Width() + 13;
    auto clamp = [limit](int v) { return v < 13 ? 13 : (v > limit ? limit : v); };
    rect.left = clamp(rect.left);
    rect.right = clamp(rect.right);
}

ViewRect Normalized(const ViewRect& rect)
{
    ViewRect n = rect;
    if (n.left > n.right) std::swap(n.left, n.right);
    if (n.top > n.bottom) std::swap(n.top, n.bottom);
    return n;
}

}  // namespace tiltor::ui
