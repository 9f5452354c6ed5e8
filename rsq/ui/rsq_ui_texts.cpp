// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language: SetLanguage replaces the design texts with the Dutch
// run-time texts, of the main window and of the windows it owns, and sets the
// message texts; Qt's own texts follow through its Dutch translation.

#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/options_window.h"
#include "rsq/ui/qt_text.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/update_window.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>

namespace recovery::ui {

bool InstallDutchQtTranslation()
{
    auto* dutch = new QTranslator(qApp);
    if (!dutch->load(QLocale(QLocale::Dutch, QLocale::Netherlands), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete dutch;
        return false;
    }
    return QCoreApplication::installTranslator(dutch);
}

void RSQ_UI::SetLanguage()
{
    texts = DutchInterfaceTexts(website_.toStdString());
    mnuFile->setTitle(QStringLiteral("Bestand"));
    mnuOptions->setText(QStringLiteral("Instellingen"));
    mnuExit->setText(QStringLiteral("Uitgang"));
    mnuFunction->setTitle(QStringLiteral("Functie"));
    mnuPicSearch->setText(QStringLiteral("Search Bestand"));
    mnuCheckMedia->setText(QStringLiteral("Media Verificatie"));
    mnuGallery->setText(QStringLiteral("Gevonden foto's bekijken"));
    mnuUpdate->setTitle(QStringLiteral("Update"));
    mnuUpdateFormatlist->setText(QStringLiteral("Update Formatlist"));
    mnuInfo->setTitle(QStringLiteral("?"));
    mnuHelp->setText(QStringLiteral("Hulp"));
    mnuAbout->setText(QStringLiteral("Over"));
    lblDesign[2]->setText(QStringLiteral(" 1. Selecteer Apparaat"));
    lbltMedia->setText(QStringLiteral("Media"));
    lbltCapacity->setText(QStringLiteral("Maat"));
    lbltStatus->setText(QStringLiteral("Disk Status"));
    lblDesign[5]->setText(QStringLiteral(" 2. Selecteer Bestand Type"));
    frmThumbOpt->setTitle(QStringLiteral("Geadvanceerd Opties (JPG)"));
    optAuto->setText(QStringLiteral("Automatisch"));
    optWOThumbs->setText(QStringLiteral("zonder Thumbnails"));
    optWThumbs->setText(QStringLiteral("Met Thumbnails"));
    lblDesign[8]->setText(QStringLiteral(" 3. Selecteer Destinatie"));
    lbltMsg1->setText(QStringLiteral("Gelieve een Path en Bestandnaam om de beelden te bewaren."));
    lbltMsg2->setText(
        QStringLiteral("U moet geen extensie naam (zoals .jpg of .tif) invoeren. Rescamo zal het automatisch doen."));
    lblDesign[11]->setText(QStringLiteral(" Vooruitgang"));
    lbltFoundPics->setText(QStringLiteral("Gevonden Data´s:"));
    lbltSectors->setText(QStringLiteral("Sektoren:"));
    lbltSectorCount->setText(QStringLiteral("Aantal Sektoren:"));
    lbltReadErrors->setText(QStringLiteral("Lezen fouten:"));
    lbltDone->setText(QStringLiteral("Voldaan:"));
    lblDesign[14]->setText(QStringLiteral(" Verificatie Media"));
    lbltEqualSectors->setText(QStringLiteral("Lege sektoren:"));
    lbltnEqualSectors->setText(QStringLiteral("Sektoren met Bestanden:"));
    lbltData->setText(QStringLiteral("Disk gebruik:"));
    cmdStart->setText(QStringLiteral("Start"));
    cmdCancel->setText(QStringLiteral("Stop"));
    updateWindow_->lblDesign2->setText(QStringLiteral(" Formatlist bijwerken"));
    updateWindow_->lbltUpdateMsg->setText(QStringLiteral("Bezig met bijwerken..."));
    conditioning_->lblDesign2->setText(QStringLiteral(" De bestanden worden klaargemaakt"));
    options_->lblDesign2->setText(QStringLiteral(" Instellingen"));
    options_->frmSearchMethod->setTitle(QStringLiteral("Zoekmethode"));
    options_->optCluster->setText(QStringLiteral("Snelle Wijze"));
    options_->optSector->setText(QStringLiteral("Intensieve Wijze"));
    options_->lbltDesc1->setText(
        QStringLiteral("Die Wijze is sneller, Omdat Uw media met een optimiseerde zoekmethode geanalyseerd wordt."));
    options_->lbltDesc2->setText(
        QStringLiteral("In intensieve wijze wordt uw media grondiger geanalyseerd, Gelieve dit te gebruiken als u "
                       "niet over de resultaten van de snelle wijze tevreden bent."));
    options_->cmdSelect->setText(QStringLiteral("OK"));
    options_->frmMaxFileSize->setTitle(QStringLiteral("Bestandsgrootte"));
    options_->lblMaxFileSize->setText(QStringLiteral("Geef u de maximale capaciteit van het reconstrueerde bestand."));

    const InterfaceTexts& t = texts;
    options_->titleText = ToQString(t.TitleText);
    options_->badFileSizeText = ToQString(t.badFileSize);
    options_->setWindowTitle(ToQString(t.TitleText));
    conditioning_->setWindowTitle(ToQString(t.TitleText));
    updateWindow_->setWindowTitle(ToQString(t.TitleText));
    updateWindow_->texts = {ToQString(t.TitleText), ToQString(t.noUpdate), ToQString(t.updateDone),
                            ToQString(t.newVersion)};
}

}  // namespace recovery::ui
