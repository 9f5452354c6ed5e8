// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The look of the program's panels: a light body, a dark title bar and an
// orange marker, in an active and a greyed-out inactive colouring.

#include <QColor>
#include <QPalette>

class QDialog;
class QLabel;
class QMovie;
class QString;
class QWidget;

namespace recovery::ui {

namespace panel {
inline const QColor kActiveBody(208, 229, 246);
inline const QColor kActiveTitle(10, 36, 104);
inline const QColor kActiveAccent(251, 102, 0);
inline const QColor kInactiveBody(226, 226, 226);
inline const QColor kInactiveTitle(41, 41, 41);
inline const QColor kInactiveAccent(151, 151, 151);
}  // namespace panel

// Fills the widget's background (its Window role, or role) with colour.
void SetBackground(QWidget* widget, const QColor& colour, QPalette::ColorRole role = QPalette::Window);
QColor Background(const QWidget* widget, QPalette::ColorRole role = QPalette::Window);

// A panel's three design labels: the body, which holds the title row and then
// the panel's content; the title bar; the orange marker at its left end.
struct TitleBar {
    QLabel* body = nullptr;
    QLabel* title = nullptr;
    QLabel* accent = nullptr;
};

// Makes a panel's design labels, named lblDesign<firstIndex> to
// lblDesign<firstIndex + 2>; the caller adds the body to its layout and the
// content to the body's layout, under the title row.
TitleBar MakeTitleBar(QWidget* parent, int firstIndex);

// A small waiting window: its title bar, then an animation beside a message.
struct AnimatedMessage {
    TitleBar bar;
    QLabel* picture = nullptr;
    QMovie* movie = nullptr;  // null when the animation file is missing (the place stays empty)
    QLabel* message = nullptr;
};
AnimatedMessage MakeAnimatedMessage(QDialog* dialog, const QString& gifPath, const QString& text);

// Colours the three labels of a panel as active or inactive.
void SetPanelColours(QLabel* body, QLabel* title, QLabel* accent, bool active);

}  // namespace recovery::ui
