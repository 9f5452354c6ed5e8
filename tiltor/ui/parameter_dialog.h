// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Parameter dialog: the detection's and the correction's values, checked field by
// field. It edits a copy of them; the caller takes them back only when it was confirmed.

#include "tiltor/engine/session/correction_commands.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace tiltor::ui::test {
struct WidgetAccess;
}

namespace tiltor::ui {

class ParamDlg : public QDialog {
    Q_OBJECT
public:
    ParamDlg(const ParameterValues& values, int language, QWidget* parent = nullptr);
    ParameterValues Values() const { return values_; }

    void accept() override;

private:
    friend struct test::WidgetAccess;
    void Show(const ParameterValues& values);
    int language_;
    ParameterValues values_;
    QLineEdit* minLength_;
    QLineEdit* contrast_;
    QLineEdit* deviation_;
    QLineEdit* amount_;
    QLineEdit* horizontal_;
    QLineEdit* distortion_;
    QLineEdit* focal_;
    QCheckBox* rotations_;
    QCheckBox* exifOrientation_;
    QCheckBox* refine_;
    QCheckBox* lensDistortion_;
};

}  // namespace tiltor::ui
