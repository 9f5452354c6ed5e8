// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/about_dialog.h"

#include "tiltor/ui/dialog_parts.h"
#include "tiltor/ui/ui_texts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tiltor::ui {

CAboutDlg::CAboutDlg(int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::AboutTitle, language));
    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(PictureLabel(group));
    auto* texts = new QVBoxLayout;
    auto* version = new QLabel(Text(Txt::AboutVersion, language), group);
    QFont bold = version->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    version->setFont(bold);
    texts->addWidget(version);
    texts->addWidget(new QLabel(Text(Txt::AboutAuthor, language), group));
    auto* license = new QLabel(Text(Txt::AboutLicense, language), group);
    license->setWordWrap(true);
    texts->addWidget(license);
    texts->addWidget(new QLabel(Text(Txt::AboutCopyright, language), group));
    // Stretch factor 1 gives any extra width to the text column, not to the picture.
    row->addLayout(texts, 1);
    PlaceBesideOk(this, group, language);
    // A word-wrapped label can shrink very narrow, so the 420-pixel floor on the group keeps the
    // license lines from becoming short.
    group->setMinimumWidth(420);
}

}  // namespace tiltor::ui
