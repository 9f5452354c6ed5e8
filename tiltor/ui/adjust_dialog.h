// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Adjust correction dialog: keystone, rotation and radial distortion by slider or by
// value. It edits a copy of them; the caller takes them back only when it was confirmed.

#include "tiltor/engine/session/correction_commands.h"

#include <QDialog>

class QLineEdit;
class QSlider;

namespace tiltor::ui::test {
struct WidgetAccess;
}

namespace tiltor::ui {

class AdjustDlg : public QDialog {
    Q_OBJECT
public:
    // The three settings of the dialog, each a slider with a field showing its value.
    enum Adjustment { kShift = 0, kRotation = 1, kDistortion = 2 };

    AdjustDlg(const AdjustPositions& start, int language, QWidget* parent = nullptr);
    AdjustPositions Positions() const;

private:
    friend struct test::WidgetAccess;
    void ShowPosition(Adjustment which);
    void TakeField(Adjustment which);
    QSlider* sliders_[3];
    QLineEdit* fields_[3];
};

}  // namespace tiltor::ui
