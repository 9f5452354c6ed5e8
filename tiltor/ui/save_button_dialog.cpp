// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/save_button_dialog.h"

#include "tiltor/ui/dialog_parts.h"
#include "tiltor/ui/ui_texts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace tiltor::ui {

SchaltflDlg::SchaltflDlg(int saveButtonMode, int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::SaveButtonTitle, language));
    auto* group = new QGroupBox(this);
    auto* box = new QVBoxLayout(group);
    check_ = new QCheckBox(Text(Txt::SaveButtonCheck, language), group);
    // Any nonzero mode checks the box; Mode maps the box back to exactly 1 or 0.
    check_->setChecked(saveButtonMode != 0);
    box->addWidget(check_);
    FinishRestartChoice(this, group, box, language);
}

// Mode reads the check box as it is now; only a confirmed dialog makes that reading meaningful.
int SchaltflDlg::Mode() const
{
    return check_->isChecked() ? 1 : 0;
}

}  // namespace tiltor::ui
