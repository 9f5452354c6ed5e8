// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language: SetLanguage replaces the design texts with the run-time
// texts (Dutch, or as the installed translation gives them), of the main window and of
// the windows it owns, and sets the message texts.

#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/options_window.h"
#include "rsq/ui/qt_text.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/update_window.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace recovery::ui {

// Builds `texts` from the website address first, because the end of this method reads its message
// texts. Each visible text is passed through QCoreApplication::translate in context "RSQ` with the
// Dutch wording as source. An installed translation replaces it, and without one the Dutch source
// shows. The owned windows updateWindow_, conditioning_ and options_ must already exist, because
// their widgets are written here too.
void RSQ_UI::SetLanguage()
{
    texts = RunTimeTexts(website_.toStdString());
    mnuFile->setTitle(QCoreApplication::translate("RSQ", "Bestand"));
    mnuOptions->setText(QCoreApplication::translate("RSQ", "Instellingen"));
    mnuExit->setText(QCoreApplication::translate("RSQ", "Uitgang"));
    mnuFunction->setTitle(QCoreApplication::translate("RSQ", "Functie"));
    mnuPicSearch->setText(QCoreApplication::translate("RSQ", "Search Bestand"));
    mnuCheckMedia->setText(QCoreApplication::translate("RSQ", "Media Verificatie"));
    mnuGallery->setText(QCoreApplication::translate("RSQ", "Gevonden foto's bekijken"));
    mnuUpdate->setTitle(QCoreApplication::translate("RSQ", "Update"));
    mnuUpdateFormatlist->setText(QCoreApplication::translate("RSQ", "Update Formatlist"));
    // The "?" title is the same in every language, so it is set without a translation lookup.
    mnuInfo->setTitle(QStringLiteral("?"));
    mnuHelp->setText(QCoreApplication::translate("RSQ", "Hulp"));
    mnuAbout->setText(QCoreApplication::translate("RSQ", "Over"));
    // lblDesign 2, 5, 8, 11 and 14 are the panel title labels, each three entries after the last.
    // Their texts begin with a space, which is part of the translation source and must match the
    // translation files exactly.
    lblDesign[2]->setText(QCoreApplication::translate("RSQ", " 1. Selecteer Apparaat"));
    lbltMedia->setText(QCoreApplication::translate("RSQ", "Media"));
    lbltCapacity->setText(QCoreApplication::translate("RSQ", "Maat"));
    lbltStatus->setText(QCoreApplication::translate("RSQ", "Disk Status"));
    lblDesign[5]->setText(QCoreApplication::translate("RSQ", " 2. Selecteer Bestand Type"));
    frmThumbOpt->setTitle(QCoreApplication::translate("RSQ", "Geadvanceerd Opties (JPG)"));
    optAuto->setText(QCoreApplication::translate("RSQ", "Automatisch"));
    optWOThumbs->setText(QCoreApplication::translate("RSQ", "zonder Thumbnails"));
    optWThumbs->setText(QCoreApplication::translate("RSQ", "Met Thumbnails"));
    lblDesign[8]->setText(QCoreApplication::translate("RSQ", " 3. Selecteer Destinatie"));
    lbltMsg1->setText(QCoreApplication::translate("RSQ", "Gelieve een Path en Bestandnaam om de beelden te bewaren."));
    // A source string split over lines is still one translation key, so any edit to its wording
    // drops the existing translation until the files are updated.
    lbltMsg2->setText(QCoreApplication::translate(
        "RSQ", "U moet geen extensie naam (zoals .jpg of .tif) invoeren. Rescamo zal het automatisch doen."));
    lblDesign[11]->setText(QCoreApplication::translate("RSQ", " Vooruitgang"));
    lbltFoundPics->setText(QCoreApplication::translate("RSQ", "Gevonden Data´s:"));
    lbltSectors->setText(QCoreApplication::translate("RSQ", "Sektoren:"));
    lbltSectorCount->setText(QCoreApplication::translate("RSQ", "Aantal Sektoren:"));
    lbltReadErrors->setText(QCoreApplication::translate("RSQ", "Lezen fouten:"));
    lbltDone->setText(QCoreApplication::translate("RSQ", "Voldaan:"));
    lblDesign[14]->setText(QCoreApplication::translate("RSQ", " Verificatie Media"));
    lbltEqualSectors->setText(QCoreApplication::translate("RSQ", "Lege sektoren:"));
    lbltnEqualSectors->setText(QCoreApplication::translate("RSQ", "Sektoren met Bestanden:"));
    lbltData->setText(QCoreApplication::translate("RSQ", "Disk gebruik:"));
    cmdStart->setText(QCoreApplication::translate("RSQ", "Start"));
    cmdCancel->setText(QCoreApplication::translate("RSQ", "Stop"));
    // The owned windows have title labels in the same design bar as the main window, named
    // lblDesign2, and get their texts here rather than in their own constructors.
    updateWindow_->lblDesign2->setText(QCoreApplication::translate("RSQ", " Formatlist bijwerken"));
    updateWindow_->lbltUpdateMsg->setText(QCoreApplication::translate("RSQ", "Bezig met bijwerken..."));
    conditioning_->lblDesign2->setText(QCoreApplication::translate("RSQ", " De bestanden worden klaargemaakt"));
    options_->lblDesign2->setText(QCoreApplication::translate("RSQ", " Instellingen"));
    options_->frmSearchMethod->setTitle(QCoreApplication::translate("RSQ", "Zoekmethode"));
    options_->optCluster->setText(QCoreApplication::translate("RSQ", "Snelle Wijze"));
    options_->optSector->setText(QCoreApplication::translate("RSQ", "Intensieve Wijze"));
    options_->lbltDesc1->setText(QCoreApplication::translate(
        "RSQ", "Die Wijze is sneller, Omdat Uw media met een optimiseerde zoekmethode geanalyseerd wordt."));
    options_->lbltDesc2->setText(QCoreApplication::translate(
        "RSQ",
        "In intensieve wijze wordt uw media grondiger geanalyseerd, Gelieve dit te gebruiken als u "
        "niet over de resultaten van de snelle wijze tevreden bent."));
    options_->cmdSelect->setText(QCoreApplication::translate("RSQ", "OK"));
    options_->frmMaxFileSize->setTitle(QCoreApplication::translate("RSQ", "Bestandsgrootte"));
    options_->lblMaxFileSize->setText(
        QCoreApplication::translate("RSQ", "Geef u de maximale capaciteit van het reconstrueerde bestand."));

    // These texts come from RunTimeTexts, not from translate. options_ keeps the title and the
    // bad-file-size text for its own message boxes, and every owned window gets the same window
    // title.
    const InterfaceTexts& t = texts;
    options_->titleText = ToQString(t.TitleText);
    options_->badFileSizeText = ToQString(t.badFileSize);
    options_->setWindowTitle(ToQString(t.TitleText));
    conditioning_->setWindowTitle(ToQString(t.TitleText));
    updateWindow_->setWindowTitle(ToQString(t.TitleText));
    // The brace list fills updateWindow_'s texts in member order; fomUpdate::report reads them as
    // title, noUpdate, updateDone and newVersion, so the order here must match.
    updateWindow_->texts = {ToQString(t.TitleText), ToQString(t.noUpdate), ToQString(t.updateDone),
                            ToQString(t.newVersion)};
}

}  // namespace recovery::ui
