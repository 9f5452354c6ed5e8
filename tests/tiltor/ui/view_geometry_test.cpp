// SPDX-License-Identifier: GPL-3.0-or-later
// Layout, grid, line pixels and the aspect-keeping rectangle of the view.
#include "tiltor/ui/view_geometry.h"

#include <QTest>

using namespace tiltor::ui;

// Tests the pure layout and drawing arithmetic; QTEST_APPLESS_MAIN at the end runs it without a
// QApplication.
class ViewGeometryTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the client area, the picture size, the arrangement expected to win and its
    // zoom.
    void LayoutChoosesLeastEmptySpace_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<double>("zoom");
        // Side by side fits 482/1000 = 0.482, stacked 382/499 (height-limited): stacked wins.
        QTest::newRow("wide picture in a tall area") << 1000 << 800 << 1000 << 500 << false << 382.0 / 499.0;
        // A tall picture in a wide area: side by side fits 776/999, stacked only 382/999.
        QTest::newRow("tall picture in a wide area") << 1000 << 800 << 500 << 1000 << true << 776.0 / 999.0;
    }
    void LayoutChoosesLeastEmptySpace()
    {
        QFETCH(int, clientWidth);
        QFETCH(int, clientHeight);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, sideBySide);
        QFETCH(double, zoom);
        const PanelLayout layout = ComputePanelLayout(clientWidth, clientHeight, width, height);
        QVERIFY(layout.visible);
        QCOMPARE(layout.sideBySide, sideBySide);
        // QCOMPARE on doubles is a fuzzy comparison, so the zoom may differ from the quotient in
        // the last bits.
        QCOMPARE(layout.zoom, zoom);
    }

    void WidePictureExampleFigures()
    {
        const PanelLayout layout = ComputePanelLayout(1000, 800, 1000, 500);
        QCOMPARE(layout.emptySideBySide, 1000.0 * (800 - 253));
        QVERIFY(qAbs(layout.emptyStacked - 800.0 * (1000 - (382.0 / 499.0 * 1000 + 12))) < 1e-6);
        // Both casts truncate: 382/499 × 1000 = 765.53 gives 765, and × 500 = 382.77 gives 382.
        const int pw = static_cast<int>(382.0 / 499.0 * 1000);  // 765
        const int ph = static_cast<int>(382.0 / 499.0 * 500);   // 382
        QCOMPARE(layout.panelWidth, pw);
        QCOMPARE(layout.panelHeight, ph);
        // The expected edges show panels starting 13 pixels in and lying 12 pixels apart, so the
        // second stacked panel spans 382 + 25 = 407 to 764 + 25 = 789.
        QCOMPARE(layout.firstPanel.right, 13 + pw);
        QCOMPARE(layout.secondPanel.left, 13);
        QCOMPARE(layout.secondPanel.top, ph + 25);
        QCOMPARE(layout.secondPanel.bottom, 2 * ph + 25);
    }

    void TieGivesStacked()
    {
        // 10 × 20 in 55 × 75: both arrangements leave 2475 pixels empty.
        const PanelLayout layout = ComputePanelLayout(55, 75, 10, 20);
        // With equal empty areas the layout chooses stacked, so ties have a fixed answer.
        QCOMPARE(layout.emptySideBySide, 2475.0);
        QCOMPARE(layout.emptySideBySide, layout.emptyStacked);
        QVERIFY(!layout.sideBySide);
    }

    // Rows on both sides of the limit: 36 in either direction hides the panels, 37 by 37 shows
    // them.
    void SmallAreaShowsNothing_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<bool>("visible");
        QTest::newRow("36 wide") << 36 << 500 << false;
        QTest::newRow("36 high") << 500 << 36 << false;
        QTest::newRow("37 by 37") << 37 << 37 << true;
    }
    void SmallAreaShowsNothing()
    {
        QFETCH(int, clientWidth);
        QFETCH(int, clientHeight);
        QFETCH(bool, visible);
        QCOMPARE(ComputePanelLayout(clientWidth, clientHeight, 100, 50).visible, visible);
    }

    void GridSpacing()
    {
        PanelLayout layout;
        layout.panelWidth = 500;
        layout.panelHeight = 300;
        // The expected lines lie 100 pixels apart from 112, and the right and bottom edges are the
        // panel size plus 12: 500 + 12 = 512 and 300 + 12 = 312.
        GridLines grid = ComputeGrid(layout);
        QCOMPARE(grid.columns, (std::vector<int>{112, 212, 312, 412}));
        QCOMPARE(grid.rows, (std::vector<int>{112, 212}));
        QCOMPARE(grid.bottom, 312);
        QCOMPARE(grid.right, 512);

        // Narrower than 5 panel pixels: no vertical lines; lower than 3: no horizontal ones.
        layout.panelWidth = 4;
        layout.panelHeight = 2;
        grid = ComputeGrid(layout);
        QVERIFY(grid.columns.empty());
        QVERIFY(grid.rows.empty());
    }

    void GridColourStaysVisible()
    {
        // Both ends of the range map to 128 and the middle values to 255, so a grid line differs
        // from the pixel under it by at least 127 whatever its value.
        QCOMPARE(GridChannel(0), 128);
        QCOMPARE(GridChannel(127), 255);
        QCOMPARE(GridChannel(128), 255);
        QCOMPARE(GridChannel(255), 128);
    }

    void LinePixelsIncludeBothEnds()
    {
        // From (3, 2) to (5, 10) the line is steep, so it gets one pixel per row from y = 2 to y =
        // 10, nine in all. The ends are swapped so the list starts at the left end, and a line of
        // zero length gives no pixels.
        const std::vector<ViewPoint> steep = LinePixels({5, 10}, {3, 2});
        QCOMPARE(steep.size(), std::size_t(9));
        QCOMPARE(steep.front(), (ViewPoint{3, 2}));  // drawn from the left end
        QCOMPARE(steep.back(), (ViewPoint{5, 10}));
        QCOMPARE(LinePixels({0, 0}, {4, 0}).size(), std::size_t(5));
        QVERIFY(LinePixels({7, 7}, {7, 7}).empty());
    }

    void NearLineWithinTwoPixels()
    {
        // A point counts as near up to two pixels from the line, sideways or past an end: x
        // distance 2 is near and 3 is not; y = 52 is two past the end at 50 and near, 53 is not.
        QVERIFY(LineNearPoint({10, 0}, {10, 50}, {12, 25}));
        QVERIFY(!LineNearPoint({10, 0}, {10, 50}, {13, 25}));
        QVERIFY(LineNearPoint({10, 0}, {10, 50}, {11, 52}));
        QVERIFY(!LineNearPoint({10, 0}, {10, 50}, {10, 53}));
    }

    void RightDragKeepsAspect()
    {
        // A picture twice as wide as high, panels side by side with a 600-pixel second panel.
        PanelLayout layout;
        layout.secondPanel = {625, 13, 1225, 313};
        // The rectangle is 50 wide and 200 high; at the picture's 2 : 1 aspect it becomes 400 wide
        // around its centre 125, so −75 … 325, and the left edge is then clamped to the panel's
        // left edge 13.
        ViewRect rect{100, 100, 150, 300};
        KeepAspect(rect, 2000, 1000, layout);
        QCOMPARE(rect.left, 13);    // widened to −75, then clamped
        QCOMPARE(rect.right, 325);  // 400 wide = 2 × 200 before clamping
        QCOMPARE(rect.top, 100);
        QCOMPARE(rect.bottom, 300);

        // Within 3 pixels vertically nothing is widened.
        ViewRect flat{100, 100, 150, 103};
        KeepAspect(flat, 2000, 1000, layout);
        QCOMPARE(flat.left, 100);
        QCOMPARE(flat.right, 150);
    }
};

QTEST_APPLESS_MAIN(ViewGeometryTest)
#include "view_geometry_test.moc"
