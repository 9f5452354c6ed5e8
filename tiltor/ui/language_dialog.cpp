// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/language_dialog.h"

#include "tiltor/ui/dialog_parts.h"
#include "tiltor/ui/ui_texts.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tiltor::ui {

SprachDlg::SprachDlg(int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::LanguageTitle, language));
    auto* group = new QGroupBox(this);
    auto* box = new QVBoxLayout(group);
    german_ = new QRadioButton(Text(Txt::LanguageGerman, language), group);
    english_ = new QRadioButton(Text(Txt::LanguageEnglish, language), group);
    (language == kGerman ? german_ : english_)->setChecked(true);
    box->addWidget(german_);
    box->addWidget(english_);
    FinishRestartChoice(this, group, box, language);
}

int SprachDlg::Choice() const
{
    // Any state other than German checked reads as English.
    return german_->isChecked() ? kGerman : kEnglish;
}

}  // namespace tiltor::ui
