// SPDX-License-Identifier: GPL-3.0-or-later
// Which controls are enabled and how the panels are coloured: the state
// procedures, the two modes (picture search and media check) and the choices
// that change them.

#include "rsq/ui/panel_style.h"
#include "rsq/ui/rsq_ui.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <initializer_list>

namespace recovery::ui {

// Each panel owns three consecutive lblDesign entries starting at the panel value, so panel, panel
// + 1 and panel + 2 are coloured together; SetLanguage writes the panel titles at entries 2, 5, 8,
// 11 and 14, three apart.
void RSQ_UI::colourPanel(PanelDesignLabel panel, bool active)
{
    SetPanelColours(lblDesign[panel], lblDesign[panel + 1], lblDesign[panel + 2], active);
}

// Zeroes the progress bar and every counter label of both modes, so a mode switch starts from
// clean figures; lblEnds is emptied rather than set to 0.
void RSQ_UI::ResetDisplay()
{
    pgbStatus->setValue(0);
    for (QLabel* l : {lblFoundPics, lblSectors, lblSectorCount, lblReadErrors, lblEqualSectors, lblnEqualSectors})
        l->setText(QStringLiteral("0"));
    lblDone->setText(QStringLiteral("0 %"));
    lblData->setText(QStringLiteral("0 %"));
    lblEnds->clear();
}

// Greys the picture-type and destination panels and disables their controls. The browse button
// gets the palette's default button colour, and the path field gets the inactive body colour.
void RSQ_UI::LockPicSearch()
{
    colourPanel(kPictureTypePanel, false);
    colourPanel(kDestinationPanel, false);
    for (QWidget* w : std::initializer_list<QWidget*>{frmThumbOpt, optAuto, optWThumbs, optWOThumbs})
        SetBackground(w, panel::kInactiveBody);
    SetBackground(cmdBrowse, QApplication::palette().color(QPalette::Button), QPalette::Button);
    SetBackground(txtPath, panel::kInactiveBody, QPalette::Base);
    for (QWidget* w : std::initializer_list<QWidget*>{cmbPicFormat, frmThumbOpt, optAuto, optWThumbs, optWOThumbs,
                                                      txtPath, cmdBrowse, lbltMsg1, lbltMsg2})
        w->setEnabled(false);
}

// Reverses LockPicSearch, except that the thumbnail frame and options follow the picture format:
// only "JPG" enables them, and any other format leaves them disabled.
void RSQ_UI::UnlockPicSearch()
{
    colourPanel(kPictureTypePanel, true);
    colourPanel(kDestinationPanel, true);
    for (QWidget* w : std::initializer_list<QWidget*>{frmThumbOpt, optAuto, optWThumbs, optWOThumbs})
        SetBackground(w, panel::kActiveBody);
    SetBackground(cmdBrowse, panel::kActiveBody, QPalette::Button);
    SetBackground(txtPath, Qt::white, QPalette::Base);
    cmbPicFormat->setEnabled(true);
    // The comparison is on the exact visible text, so a differently cased "jpg" counts as another
    // format.
    bool jpg = cmbPicFormat->currentText() == QLatin1String("JPG");
    for (QWidget* w : std::initializer_list<QWidget*>{frmThumbOpt, optAuto, optWThumbs, optWOThumbs})
        w->setEnabled(jpg);
    for (QWidget* w : std::initializer_list<QWidget*>{txtPath, cmdBrowse, lbltMsg1, lbltMsg2}) w->setEnabled(true);
}

// Toggles only the media-check panel and its three title and value label pairs; the shared
// counters stay enabled in both modes.
void RSQ_UI::LockMediaCheck()
{
    colourPanel(kMediaCheckPanel, false);
    for (QWidget* w : {lbltEqualSectors, lblEqualSectors, lbltnEqualSectors, lblnEqualSectors, lbltData, lblData})
        w->setEnabled(false);
}

void RSQ_UI::UnlockMediaCheck()
{
    colourPanel(kMediaCheckPanel, true);
    for (QWidget* w : {lbltEqualSectors, lblEqualSectors, lbltnEqualSectors, lblnEqualSectors, lbltData, lblData})
        w->setEnabled(true);
}

// Used for the length of a run: everything that could start, change or leave the run is disabled,
// and only Stop is left enabled.
void RSQ_UI::LockUI()
{
    for (QWidget* w : std::initializer_list<QWidget*>{dlbDevice, cmbPicFormat, optAuto, optWThumbs, optWOThumbs,
                                                      txtPath, cmdBrowse, cmdStart, cmdMakeImage})
        w->setEnabled(false);
    SetBackground(cmdBrowse, QApplication::palette().color(QPalette::Button), QPalette::Button);
    // Disabling the menu's action greys its entry in the menu bar, so the whole menu cannot be
    // opened, not just single entries.
    for (QMenu* m : {mnuFile, mnuFunction, mnuUpdate, mnuInfo}) m->menuAction()->setEnabled(false);
    cmdCancel->setEnabled(true);
}

// Picture controls return only in picture mode, because in media mode LockPicSearch keeps them
// locked. The frame is not touched here, only its radio buttons.
void RSQ_UI::UnlockUI()
{
    // The engine's thumbnail counter goes back to 0 each time the window is unlocked, so the next
    // run counts from zero.
    RSQ.match.ThumbnailCounter = 0;
    dlbDevice->setEnabled(true);
    if (pictureMode()) {
        cmbPicFormat->setEnabled(true);
        bool jpg = cmbPicFormat->currentText() == QLatin1String("JPG");
        for (QWidget* w : std::initializer_list<QWidget*>{optAuto, optWThumbs, optWOThumbs}) w->setEnabled(jpg);
        txtPath->setEnabled(true);
        cmdBrowse->setEnabled(true);
        SetBackground(cmdBrowse, panel::kActiveBody, QPalette::Button);
    }
    // Start needs both an open volume and a ready drive, while making an image needs only the open
    // volume.
    cmdStart->setEnabled(RSQ.volume.isOpen() && RSQ.DriveReady());
    cmdMakeImage->setEnabled(RSQ.volume.isOpen());
    cmdCancel->setEnabled(false);
    for (QMenu* m : {mnuFile, mnuFunction, mnuUpdate, mnuInfo}) m->menuAction()->setEnabled(true);
}

// Exactly one of the two menu entries must be checked: with both or neither checked, pictureMode
// and mediaMode both return false.
bool RSQ_UI::pictureMode() const
{
    return mnuPicSearch->isChecked() && !mnuCheckMedia->isChecked();
}
bool RSQ_UI::mediaMode() const
{
    return mnuCheckMedia->isChecked() && !mnuPicSearch->isChecked();
}

// With is tested before Without, and anything else, including no checked option, yields Automatic.
recovery::ThumbnailOption RSQ_UI::thumbnailChoice() const
{
    if (optWThumbs->isChecked()) return recovery::ThumbnailOption::With;
    if (optWOThumbs->isChecked()) return recovery::ThumbnailOption::Without;
    return recovery::ThumbnailOption::Automatic;
}

// The choice goes to the engine and into the saved settings as a std::string, then the thumbnail
// frame and its three options are enabled only for "JPG".
void RSQ_UI::cmbPicFormat_Click()
{
    QString choice = cmbPicFormat->currentText();
    RSQ.SelectPictureType(choice.toStdString());
    RSQ.settings.pictureChoice = choice.toStdString();
    bool jpg = choice == QLatin1String("JPG");
    frmThumbOpt->setEnabled(jpg);
    for (QRadioButton* o : {optAuto, optWThumbs, optWOThumbs}) o->setEnabled(jpg);
}

// Acts only when switching away from media check; a click while picture search is already active
// changes nothing. The old mode is locked before the new one is unlocked, then the counters are
// reset.
void RSQ_UI::mnuPicSearch_Click()
{
    if (!mnuCheckMedia->isChecked()) return;
    mnuPicSearch->setChecked(true);
    mnuCheckMedia->setChecked(false);
    LockMediaCheck();
    UnlockPicSearch();
    ResetDisplay();
}

void RSQ_UI::mnuCheckMedia_Click()
{
    // Mirrors mnuPicSearch_Click: returns at once unless picture search is the current mode.
    if (!mnuPicSearch->isChecked()) return;
    mnuCheckMedia->setChecked(true);
    mnuPicSearch->setChecked(false);
    LockPicSearch();
    UnlockMediaCheck();
    ResetDisplay();
}

}  // namespace recovery::ui
