// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Language dialog. It edits a copy of the choice; the caller takes it back only when
// the dialog was confirmed.

#include <QDialog>

class QRadioButton;

namespace tiltor::ui::test {
struct WidgetAccess;
}

namespace tiltor::ui {

// Written in the language not in force, so a user who cannot read it can still switch.
class SprachDlg : public QDialog {
    Q_OBJECT
public:
    SprachDlg(int language, QWidget* parent = nullptr);
    int Choice() const;

private:
    friend struct test::WidgetAccess;
    QRadioButton* german_;
    QRadioButton* english_;
};

}  // namespace tiltor::ui
