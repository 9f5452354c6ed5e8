// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Acknowledgments dialog.

#include <QDialog>

namespace tiltor::ui {

class Hinweise : public QDialog {
    Q_OBJECT
public:
    explicit Hinweise(int language, QWidget* parent = nullptr);
};

}  // namespace tiltor::ui
