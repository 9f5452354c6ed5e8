// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About dialog.

#include <QDialog>

namespace tiltor::ui {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(int language, QWidget* parent = nullptr);
};

}  // namespace tiltor::ui
