// SPDX-License-Identifier: GPL-3.0-or-later
// The view: line overlay editing with the mouse, the grid, the selection rectangle.
#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/engine/detection/line_list.h"
#include "tiltor/ui/tiltor_view.h"
#include "ui_test_support.h"

#include <QTest>

using namespace tiltor;
using namespace tiltor::ui;
using test::WidgetAccess;

namespace {

// Appends a line without region pixels whose end points are (x1, y1) and (x2, y2).
void AddLine(WorkingImage& image, int x1, int y1, int x2, int y2, LineStatus status)
{
    // Only the status and the two end points are set; the overlay and the click tests need nothing
    // more.
    DetectedLine line;
    line.status = status;
    line.end1 = MakePixelIndex(x1, y1);
    line.end2 = MakePixelIndex(x2, y2);
    image.lineList.lines.push_back(line);
}

LineStatus StatusOf(const WorkingImage& image, int line)
{
    return image.lineList.lines[static_cast<std::size_t>(line)].status;
}

QPoint OnScreen(const PanelLayout& layout, int x, int y)
{
    // LinePointOnScreen maps picture coordinates to view pixels of the given layout; the result
    // becomes a QPoint for the QTest mouse and pixelColor calls.
    const ViewPoint p = LinePointOnScreen(x, y, layout);
    return {p.x, p.y};
}

}  // namespace

class ViewTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets new prompts, a 200 × 100 picture of flat gray 40 corrected by the identity,
    // four lines and a shown 1000 × 800 view, so every test starts from the same statuses.
    void init()
    {
        test::InstallFakePrompts();
        document_ = std::make_unique<TiltorDocument>();
        test::LoadSyntheticPicture(document_->session, 200, 100,
                                   [](int, int, std::uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = 40; });
        test::SetIdentityCorrection(*document_);
        WorkingImage& image = document_->session.image;
        AddLine(image, 50, 10, 50, 90, LineStatus::Usable);     // line 0
        AddLine(image, 40, 40, 60, 60, LineStatus::Usable);     // line 1, crossing line 0 at (50, 50)
        AddLine(image, 150, 10, 150, 90, LineStatus::Usable);   // line 2
        AddLine(image, 100, 20, 110, 80, LineStatus::Oblique);  // line 3, drawn light blue
        // Recomputed after the lines are appended, so the document's display flags reflect the
        // line list.
        document_->UpdateDisplayFlags();
        view_ = std::make_unique<CTiltorView>(*document_);
        view_->resize(1000, 800);
        view_->show();
        // The tests read the layout and click at layout positions only once the view has been
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        // Composing once fills the scene and the layout that Scene() and Layout() return in the
        // tests.
        WidgetAccess::Compose(*view_);
    }
    void cleanup()
    {
        // The view was built on the document, so it is destroyed first and never outlives it.
        view_.reset();
        document_.reset();
    }

    void OverlayColoursFollowStatus()
    {
        const PanelLayout& layout = WidgetAccess::Layout(*view_);
        QVERIFY(layout.visible);
        QCOMPARE(WidgetAccess::Scene(*view_).pixelColor(OnScreen(layout, 150, 50)), kUsableColour);
        QCOMPARE(WidgetAccess::Scene(*view_).pixelColor(OnScreen(layout, 100, 20)), kOtherLineColour);
    }

    void ClickExcludesNearLinesAndRightClickBringsThemBack()
    {
        WorkingImage& image = document_->session.image;
        const PanelLayout& layout = WidgetAccess::Layout(*view_);
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, OnScreen(layout, 50, 50));
        // Both lines through the click are excluded at once, the far one stays.
        QCOMPARE(StatusOf(image, 0), LineStatus::Excluded);
        QCOMPARE(StatusOf(image, 1), LineStatus::Excluded);
        QCOMPARE(StatusOf(image, 2), LineStatus::Usable);
        QCOMPARE(StatusOf(image, 3), LineStatus::Oblique);
        // Compose is called again because Scene() still holds the drawing from before the click.
        QCOMPARE(WidgetAccess::Compose(*view_).pixelColor(OnScreen(layout, 50, 50)), kExcludedColour);

        // The right click at the same point returns both excluded lines to usable.
        QTest::mouseClick(view_.get(), Qt::RightButton, {}, OnScreen(layout, 50, 50));
        QCOMPARE(StatusOf(image, 0), LineStatus::Usable);
        QCOMPARE(StatusOf(image, 1), LineStatus::Usable);
    }

    void ClickAwayFromLinesChangesNothing()
    {
        WorkingImage& image = document_->session.image;
        const PanelLayout& layout = WidgetAccess::Layout(*view_);
        const QPoint line = OnScreen(layout, 150, 50);
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, line + QPoint(4, 0));
        QCOMPARE(StatusOf(image, 2), LineStatus::Usable);
        // Right-clicking a green line includes nothing (the colour test looks for red).
        QTest::mouseClick(view_.get(), Qt::RightButton, {}, line);
        QCOMPARE(StatusOf(image, 2), LineStatus::Usable);
    }

    void GridInvertsThePicture()
    {
        // The grid setting takes effect in the next Compose, which is called below.
        document_->settings().showGrid = 1;
        const QImage& scene = WidgetAccess::Compose(*view_);
        const GridLines grid = ComputeGrid(WidgetAccess::Layout(*view_));
        // The preview is gray 40 in the first panel; the grid turns it into 168.
        QCOMPARE(scene.pixelColor(grid.columns[0], 40), QColor(168, 168, 168));
        QCOMPARE(scene.pixelColor(grid.columns[0] + 1, 40), QColor(40, 40, 40));
    }

    void LeftDragDrawsNormalisedSelection()
    {
        // The drag goes from lower right to upper left; the stored rectangle is normalised so left
        // < right and top < bottom.
        QTest::mousePress(view_.get(), Qt::LeftButton, {}, QPoint(120, 90));
        QTest::mouseMove(view_.get(), QPoint(60, 40));
        QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, QPoint(60, 40));
        QCOMPARE(WidgetAccess::SelectionState(*view_), 2);
        const ViewRect r = WidgetAccess::SelectionRect(*view_);
        QCOMPARE(r.left, 60);
        QCOMPARE(r.top, 40);
        QCOMPARE(r.right, 120);
        QCOMPARE(r.bottom, 90);
        // The outline inverts what lies beneath it (gray 40 becomes 215).
        QCOMPARE(WidgetAccess::Compose(*view_).pixelColor(80, 40), QColor(215, 215, 215));
        // A resize drops the rectangle.
        view_->resize(900, 700);
        QCOMPARE(WidgetAccess::SelectionState(*view_), 0);
    }

private:
    std::unique_ptr<TiltorDocument> document_;
    std::unique_ptr<CTiltorView> view_;
};

QTEST_MAIN(ViewTest)
#include "view_test.moc"
