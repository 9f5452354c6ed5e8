// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/acknowledgments_dialog.h"

#include "tiltor/ui/dialog_parts.h"
#include "tiltor/ui/ui_texts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tiltor::ui {

// Uses the same layout as the About dialog: the picture on the left, then six word-wrapped
// acknowledgment labels, then placement beside OK, with the group at least 480 pixels wide.
Hinweise::Hinweise(int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::AckTitle, language));
    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(PictureLabel(group));
    auto* texts = new QVBoxLayout;
    // The labels appear from top to bottom in the order of this list.
    for (Txt id : {Txt::AckJpeg, Txt::AckTiff, Txt::AckPngHeif, Txt::AckExif, Txt::AckLines, Txt::AckCameras}) {
        auto* label = new QLabel(Text(id, language), group);
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    PlaceBesideOk(this, group, language);
    group->setMinimumWidth(480);
}

}  // namespace tiltor::ui
