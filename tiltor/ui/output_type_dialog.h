// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Type of output dialog: the files a save writes and how they are made. It edits a
// copy of the settings; the caller takes them back only when it was confirmed.

#include "tiltor/engine/common/settings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace tiltor::ui::test {
struct WidgetAccess;
}

namespace tiltor::ui {

class DarstDlg : public QDialog {
    Q_OBJECT
public:
    DarstDlg(const Settings& settings, int language, QWidget* parent = nullptr);
    // Copies the dialog's values into the settings (after it was confirmed).
    void Apply(Settings& settings) const;

    void accept() override;

private:
    friend struct test::WidgetAccess;
    void UpdateEnabling();
    int language_;
    QCheckBox* jpeg_;
    QLineEdit* quality_;
    QCheckBox* bmp_;
    QCheckBox* tiff_;
    QCheckBox* trim_;
    QCheckBox* bicubic_;
    QCheckBox* exifDate_;
    QCheckBox* sharpen_;
    QLineEdit* sharpenParameter_;
    QLineEdit* suffix_;
    int jpegQuality_ = 100;
    double sharpenValue_ = 1.3;
};

}  // namespace tiltor::ui
