// SPDX-License-Identifier: GPL-3.0-or-later
// The view's option commands: the grid, the type of output, the language and the
// behaviour of the save button.
#include "tiltor/ui/language_dialog.h"
#include "tiltor/ui/output_type_dialog.h"
#include "tiltor/ui/save_button_dialog.h"
#include "tiltor/ui/tiltor_view.h"

#include <QSettings>

namespace tiltor::ui {

void CTiltorView::OnShowGrid()
{
    int& grid = document_.settings().showGrid;
    // Any nonzero value counts as shown and turns off; zero becomes 1.
    grid = grid ? 0 : 1;
    // Listeners get the new state before the repaint.
    emit gridChanged(grid != 0);
    update();
}

void CTiltorView::OnTypeOfOutput()
{
    DarstDlg dialog(document_.settings(), language(), this);
    // Settings change only if the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted) dialog.Apply(document_.settings());
}

void CTiltorView::OnLanguage()
{
    SprachDlg dialog(language(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The choice is stored in the document, persisted, passed to the jobs and announced, and then
    // the title and view are refreshed.
    document_.setLanguage(dialog.Choice());
    QSettings().setValue(QStringLiteral("Language/SPRACH"), dialog.Choice());
    jobs_->SetLanguage(dialog.Choice());
    emit languageChanged(dialog.Choice());
    UpdateTitle();
    update();
}

void CTiltorView::OnSaveButton()
{
    SchaltflDlg dialog(document_.saveButtonMode(), language(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    document_.setSaveButtonMode(dialog.Mode());
    // The mode is persisted the same way as the language; no repaint follows.
    QSettings().setValue(QStringLiteral("SaveExit/SAVE"), dialog.Mode());
    emit saveButtonModeChanged(dialog.Mode());
}

}  // namespace tiltor::ui
