// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/interface_texts.h"

#include <QCoreApplication>

namespace recovery::ui {
namespace {

// A text of the window in the language of the installed translation (Dutch without one).
std::string Tr(const char* source)
{
    // The RSQ context must match the one given to each QT_TRANSLATE_NOOP mark below. With no
    // translation installed, the source text comes back unchanged.
    return QCoreApplication::translate("RSQ", source).toStdString();
}

}  // namespace

// Every text is translated when this runs, so the result follows whatever translator is installed
// at that moment; a later language change needs a new call.
InterfaceTexts RunTimeTexts(const std::string& newVersionSite)
{
    InterfaceTexts t;
    // The title is the one text left untranslated.
    t.TitleText = "Quillstone Rescamo 4.5";
    // Seven names, filling the header's array in exactly this order.
    t.driveTypes = {Tr(QT_TRANSLATE_NOOP("RSQ", "Onbekend")),      Tr(QT_TRANSLATE_NOOP("RSQ", "Afwezig")),
                    Tr(QT_TRANSLATE_NOOP("RSQ", "verwisselbaar")), Tr(QT_TRANSLATE_NOOP("RSQ", "Fixed")),
                    Tr(QT_TRANSLATE_NOOP("RSQ", "Remote")),        Tr(QT_TRANSLATE_NOOP("RSQ", "CD-ROM")),
                    Tr(QT_TRANSLATE_NOOP("RSQ", "Ramdisc"))};
    t.driveReady = Tr(QT_TRANSLATE_NOOP("RSQ", "Bereid"));
    t.driveNotReady = Tr(QT_TRANSLATE_NOOP("RSQ", "Bezig"));
    t.saveDialogTitle = Tr(QT_TRANSLATE_NOOP("RSQ", "Gelieve een Path en Bestandnaam om de beelden te bewaren."));
    t.folderMissing = Tr(QT_TRANSLATE_NOOP("RSQ", "eze map besttat niet.\nWilt u het maken ?"));
    t.folderNotCreated = Tr(QT_TRANSLATE_NOOP("RSQ", "Deze map kan niet worden gemaakt, gelieve path te verifieren."));
    t.noDestination =
        Tr(QT_TRANSLATE_NOOP("RSQ", "Gelieve een patth en een bestandnaam in te voeren,\nOm uw beelden te bewaren !"));
    t.sameDrive =
        Tr(QT_TRANSLATE_NOOP("RSQ", "Brin en doel schijven zijn identiek.\nGelieve een andere doel schijf kiezen !"));
    t.noConnection = Tr(QT_TRANSLATE_NOOP(
        "RSQ",
        "Geen internet verbinding gevonden.\nOm de formatlist bij te werken moet u een internet verbinding hebben"));
    t.listMissing = Tr(QT_TRANSLATE_NOOP("RSQ", "Kan formatlist niet laden.\nApplicatie aan het sluiten !"));
    t.unexpectedError =
        Tr(QT_TRANSLATE_NOOP("RSQ", " Een onverwachte fout is voorgekomen. Dit programma zal beëindigd worden."));
    t.errorNumber = Tr(QT_TRANSLATE_NOOP("RSQ", "Fout Nummer: "));
    t.errorDescription = Tr(QT_TRANSLATE_NOOP("RSQ", "Fout Beschrijving: "));
    t.errorSource = Tr(QT_TRANSLATE_NOOP("RSQ", "Fout Bron: "));
    t.errorRepeats = Tr(QT_TRANSLATE_NOOP("RSQ", "Zou deze fout opnieuw komen,"));
    t.errorContact = Tr(QT_TRANSLATE_NOOP("RSQ", "Gelieve dan contact met onze Support Team op te nemen."));
    t.badFileSize =
        Tr(QT_TRANSLATE_NOOP("RSQ", "Vult u een numerische waarde groter dan nul in het veld 'bestandsgrootte' in."));
    t.noUpdate = Tr(QT_TRANSLATE_NOOP("RSQ", "Geen update beschikbaar."));
    t.updateDone = Tr(QT_TRANSLATE_NOOP("RSQ", "Update voldaan."));
    // The text is translated before the address is filled in, so a translation only has to keep
    // the %1 placeholder. Tr cannot be used here because it returns a finished std::string.
    t.newVersion = QCoreApplication::translate(
                       "RSQ", "Een nieuwe Versie is beschikbaar,\ngelieve u op %1 te begeven om te downloaden.")
                       .arg(QString::fromStdString(newVersionSite))
                       .toStdString();
    t.tooDamaged = Tr(QT_TRANSLATE_NOOP("RSQ",
                                        "De media is te beschadigd voor de snelle wijze,\nWenst u in intensieve "
                                        "wijze voort te gaan of te stoppen ?"));
    t.noFilesFound = Tr(QT_TRANSLATE_NOOP(
        "RSQ",
        "Geen bestanden gevonden op de medium,\nRescamo zal naar intensieve modus schakelen en opnieuw uw medium "
        "analyseren"));
    t.ntfsFastUnavailable = Tr(QT_TRANSLATE_NOOP("RSQ",
                                                 "De snelle modus is niet beschikbaar voor NTFS.\nQuillstone "
                                                 "Rescamo zal naar intensieve modeus overschakelen."));
    t.formatOffer = Tr(QT_TRANSLATE_NOOP(
        "RSQ",
        "De grootte van de media kan niet bepaald worden.\nOm een beter resultaat bij het reconstrueren te "
        "krijgen,\nzou u de media formateren.\n\nWilt u die nu formateren?"));
    // Short enough for the two lines under the progress bar; the words match the
    // states of the window of found pictures.
    t.endsSummary =
        Tr(QT_TRANSLATE_NOOP("RSQ", "Volledig: %1 · weer samengevoegd: %2 · onvolledig: %3 · einde niet gevonden: %4"));
    // This text and the ones after it keep their %1 to %4 placeholders unfilled in the returned
    // strings, for the callers to put in the numbers.
    t.namesSummary = Tr(QT_TRANSLATE_NOOP("RSQ", "met oorspronkelijke naam en datum: %1"));
    // The same text with a capital, for when it opens the line on its own.
    t.namesSummaryAlone = Tr(QT_TRANSLATE_NOOP("RSQ", "Met oorspronkelijke naam en datum: %1"));
    t.repairProgress = Tr(QT_TRANSLATE_NOOP("RSQ", "Beschadigde beelden herstellen: %1 van %2"));
    // Four placeholders, in this order: bytes read, bytes unreadable, bytes still left, and the
    // time left.
    t.mappingProgress = Tr(QT_TRANSLATE_NOOP(
        "RSQ", "Onleesbare plekken opzoeken: %1 gelezen, %2 onleesbaar, nog %3 · resterende tijd %4"));
    return t;
}

}  // namespace recovery::ui
