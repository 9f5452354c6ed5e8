// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Button "Save" dialog: whether the toolbar's Save button saves and ends the program.
// The caller takes the choice only when the dialog was confirmed.

#include <QDialog>

class QCheckBox;

namespace tiltor::ui {

class SchaltflDlg : public QDialog {
    Q_OBJECT
public:
    SchaltflDlg(int saveButtonMode, int language, QWidget* parent = nullptr);
    int Mode() const;

private:
    QCheckBox* check_;
};

}  // namespace tiltor::ui
