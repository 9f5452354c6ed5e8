// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/panel_style.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

namespace recovery::ui {

namespace {
// A design label that holds a panel's controls: its size comes from their layout.
class PanelBody final : public QLabel {
public:
    using QLabel::QLabel;
    // With a layout installed, as MakeTitleBar gives every body, the label's own hint would ignore
    // its child widgets. Asking the layout instead lets the title row and the panel's content
    // decide the body's size.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QLabel::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QLabel::minimumSizeHint(); }
};
}  // namespace

// The widget's palette is copied, changed and set back. Only the Window role switches on
// auto-fill, because a plain widget does not paint its Window colour by itself.
void SetBackground(QWidget* widget, const QColor& colour, QPalette::ColorRole role)
{
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
    if (role == QPalette::Window) widget->setAutoFillBackground(true);
}

QColor Background(const QWidget* widget, QPalette::ColorRole role)
{
    return widget->palette().color(role);
}

// For firstIndex 4 the body becomes lblDesign4, the title lblDesign5 and the marker lblDesign6.
// The title row is the first item of the body's vertical layout, so content added later sits under
// it.
TitleBar MakeTitleBar(QWidget* parent, int firstIndex)
{
    TitleBar bar;
    bar.body = new PanelBody(parent);
    bar.body->setObjectName(QStringLiteral("lblDesign%1").arg(firstIndex));
    auto* outer = new QVBoxLayout(bar.body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    bar.accent = new QLabel;
    bar.accent->setObjectName(QStringLiteral("lblDesign%1").arg(firstIndex + 2));
    bar.accent->setFixedWidth(8);
    bar.title = new QLabel;
    bar.title->setObjectName(QStringLiteral("lblDesign%1").arg(firstIndex + 1));
    bar.title->setMinimumHeight(28);
    QFont f = bar.title->font();
    f.setBold(true);
    // A font of 9 points becomes 9.9 points.
    f.setPointSizeF(f.pointSizeF() * 1.1);
    bar.title->setFont(f);
    h->addWidget(bar.accent);
    h->addWidget(bar.title, 1);
    outer->addWidget(row);
    // Every new panel starts in the active colouring.
    SetPanelColours(bar.body, bar.title, bar.accent, true);
    return bar;
}

void SetPanelColours(QLabel* body, QLabel* title, QLabel* accent, bool active)
{
    SetBackground(body, active ? panel::kActiveBody : panel::kInactiveBody);
    SetBackground(title, active ? panel::kActiveTitle : panel::kInactiveTitle);
    SetBackground(accent, active ? panel::kActiveAccent : panel::kInactiveAccent);
    // SetBackground only sets the Window role, so the title's text colour is set separately: white
    // when active, light grey when inactive.
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, active ? QColor(Qt::white) : QColor(200, 200, 200));
    title->setPalette(p);
}

// The dialog is modal and has no close button, so the user cannot dismiss it. Its title bar always
// uses the numbers 1 to 3.
AnimatedMessage MakeAnimatedMessage(QDialog* dialog, const QString& gifPath, const QString& text)
{
    AnimatedMessage parts;
    dialog->setModal(true);
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 14);
    parts.bar = MakeTitleBar(dialog, 1);
    layout->addWidget(parts.bar.body);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 0);
    row->setSpacing(16);
    parts.picture = new QLabel;
    parts.picture->setFixedSize(64, 64);
    // A missing animation file leaves movie null and an empty 64 by 64 space beside the message.
    if (QFileInfo::exists(gifPath)) {
        // The movie is parented to the dialog, so it is destroyed with the dialog.
        parts.movie = new QMovie(gifPath, QByteArray(), dialog);
        parts.picture->setMovie(parts.movie);
        // This shows the first frame without starting playback.
        parts.movie->jumpToFrame(0);
    }
    row->addWidget(parts.picture);
    parts.message = new QLabel(text);
    row->addWidget(parts.message, 1);
    layout->addLayout(row);
    return parts;
}

}  // namespace recovery::ui
