// SPDX-License-Identifier: GPL-3.0-or-later
// The view's mouse work: clicks and drags over the line overlay exclude lines or bring
// them back, and a drag over the corrected picture draws the selection rectangle that
// saving and copying cut out.
#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/engine/detection/line_list.h"
#include "tiltor/ui/tiltor_view.h"

#include <QMouseEvent>

namespace tiltor::ui {

// Lines are edited on the overlay in the second panel, once it is large enough to aim at.
bool CTiltorView::LineEditingPossible(QPoint p) const
{
    const ViewRect& overlay = layout_.secondPanel;
    // Every condition must hold: a visible layout, at least one detected line, lines shown, an
    // overlay over 20 pixels each way, a zoom above 0.0001, and the point inside the overlay with
    // its edges included.
    return layout_.visible && !document_.session.image.lineList.empty() && document_.showLines &&
           overlay.Width() > 20 && overlay.Height() > 20 && layout_.zoom > 0.0001 && p.x() >= overlay.left &&
           p.x() <= overlay.right && p.y() >= overlay.top && p.y() <= overlay.bottom;
}

// The rectangle is drawn over the corrected picture in the first panel (both panels
// have the same size).
bool CTiltorView::SelectionPossible(QPoint p) const
{
    const ViewRect& panel = layout_.secondPanel;
    // The bounds, 13 up to the panel size plus 13, match the first panel's corners; this area
    // never meets the overlay, since the second panel starts 12 pixels past the first.
    return layout_.visible && document_.session.correctionValid && panel.Width() > 20 && panel.Height() > 20 &&
           layout_.zoom > 0.0001 && p.x() > 12 && p.x() <= panel.Width() + 13 && p.y() > 12 &&
           p.y() <= panel.Height() + 13;
}

void CTiltorView::EditLines(QPoint p, bool exclude)
{
    // The pre-check uses the colour of the lines that would change: usable ones when excluding,
    // excluded ones when bringing back.
    if (!LineEditingPossible(p) || !ColourAround(p, exclude ? kUsableColour : kExcludedColour)) return;
    const ViewPoint mouse{p.x(), p.y()};
    bool changed = false;
    // Every matching line within 2 pixels changes, so a click where lines cross toggles all of
    // them.
    for (DetectedLine& line : document_.session.image.lineList.lines) {
        if (line.status != (exclude ? LineStatus::Usable : LineStatus::Excluded)) continue;
        if (!LineNearPoint(LinePointOnScreen(PixelX(line.end1), PixelY(line.end1), layout_),
                           LinePointOnScreen(PixelX(line.end2), PixelY(line.end2), layout_), mouse)) {
            continue;
        }
        line.status = exclude ? LineStatus::Excluded : LineStatus::Usable;
        // The line is redrawn into the scene in its new colour.
        DrawLine(scene_, line, exclude ? kExcludedColour : kUsableColour);
        changed = true;
    }
    if (changed) update();
}

void CTiltorView::SelectionPress(QPoint p)
{
    if (!SelectionPossible(p)) return;
    selectionState_ = kSelectionStarted;
    // This is a zero-size rectangle at the press point; later moves shift only right and bottom,
    // so this corner stays put.
    selectionRect_ = {p.x(), p.y(), p.x(), p.y()};
    update();
}

void CTiltorView::SelectionMove(QPoint p, bool keepAspect)
{
    // Moves without a started selection, or outside the first panel, are ignored.
    if (!SelectionPossible(p) || selectionState_ == kNoSelection) return;
    selectionRect_.right = p.x();
    selectionRect_.bottom = p.y();
    if (keepAspect) {
        const WorkingImage& image = document_.session.image;
        KeepAspect(selectionRect_, image.width, image.height, layout_);
    }
    selectionState_ = kSelectionShown;
    update();
}

void CTiltorView::SelectionRelease(QPoint p, bool otherButtonHeld, bool keepAspect)
{
    if (!SelectionPossible(p) || selectionState_ == kNoSelection) return;
    // With the other button still down, the drag restarts from here as a fresh zero-size
    // selection.
    if (otherButtonHeld) {
        selectionState_ = kSelectionStarted;
        selectionRect_ = {p.x(), p.y(), p.x(), p.y()};
    } else {
        SelectionMove(p, keepAspect);
    }
    selectionRect_ = Normalized(selectionRect_);
    update();
}

void CTiltorView::mousePressEvent(QMouseEvent* event)
{
    if (Busy()) return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        // The left button excludes and the right brings back; both calls run, and only the one
        // whose area holds the point acts.
        EditLines(p, event->button() == Qt::LeftButton);
        SelectionPress(p);
    }
}

void CTiltorView::mouseMoveEvent(QMouseEvent* event)
{
    if (Busy()) return;
    const QPoint p = event->position().toPoint();
    const bool left = event->buttons() & Qt::LeftButton;
    const bool right = event->buttons() & Qt::RightButton;
    // With both buttons held, or none, moving does nothing; the right button keeps the picture's
    // aspect.
    if (left && !right) {
        EditLines(p, true);
        SelectionMove(p, false);
    } else if (right && !left) {
        EditLines(p, false);
        SelectionMove(p, true);
    }
}

void CTiltorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (Busy()) return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // button() is the one released; buttons() are those still down.
        SelectionRelease(p, event->buttons() & Qt::RightButton, false);
    } else if (event->button() == Qt::RightButton) {
        SelectionRelease(p, event->buttons() & Qt::LeftButton, true);
    }
}

imaging::SelectionInput CTiltorView::Selection() const
{
    // It is normalized again because during a drag right and bottom may lie before left and top.
    const ViewRect r = Normalized(selectionRect_);
    imaging::SelectionInput selection;
    selection.state = selectionState_;
    selection.left = r.left;
    selection.top = r.top;
    selection.right = r.right;
    selection.bottom = r.bottom;
    // The zoom goes along so the view coordinates can be related to picture pixels.
    selection.viewZoom = layout_.zoom;
    return selection;
}

}  // namespace tiltor::ui
