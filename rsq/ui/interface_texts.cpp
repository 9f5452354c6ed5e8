// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/interface_texts.h"

namespace recovery::ui {

InterfaceTexts DutchInterfaceTexts(const std::string& newVersionSite)
{
    InterfaceTexts t;
    t.TitleText = "Quillstone Rescamo 4.5";
    t.driveTypes = {"Onbekend", "Afwezig", "verwisselbaar", "Fixed", "Remote", "CD-ROM", "Ramdisc"};
    t.driveReady = "Bereid";
    t.driveNotReady = "Bezig";
    t.saveDialogTitle = "Gelieve een Path en Bestandnaam om de beelden te bewaren.";
    t.folderMissing = "eze map besttat niet.\nWilt u het maken ?";
    t.folderNotCreated = "Deze map kan niet worden gemaakt, gelieve path te verifieren.";
    t.noDestination = "Gelieve een patth en een bestandnaam in te voeren,\nOm uw beelden te bewaren !";
    t.sameDrive = "Brin en doel schijven zijn identiek.\nGelieve een andere doel schijf kiezen !";
    t.noConnection =
        "Geen internet verbinding gevonden.\nOm de formatlist bij te werken moet u een internet verbinding hebben";
    t.listMissing = "Kan formatlist niet laden.\nApplicatie aan het sluiten !";
    t.unexpectedError = " Een onverwachte fout is voorgekomen. Dit programma zal beëindigd worden.";
    t.errorNumber = "Fout Nummer: ";
    t.errorDescription = "Fout Beschrijving: ";
    t.errorSource = "Fout Bron: ";
    t.errorRepeats = "Zou deze fout opnieuw komen,";
    t.errorContact = "Gelieve dan contact met onze Support Team op te nemen.";
    t.badFileSize = "Vult u een numerische waarde groter dan nul in het veld 'bestandsgrootte' in.";
    t.noUpdate = "Geen update beschikbaar.";
    t.updateDone = "Update voldaan.";
    t.newVersion =
        "Een nieuwe Versie is beschikbaar,\ngelieve u op " + newVersionSite + " te begeven om te downloaden.";
    t.tooDamaged =
        "De media is te beschadigd voor de snelle wijze,\nWenst u in intensieve wijze voort te gaan of te stoppen ?";
    t.noFilesFound =
        "Geen bestanden gevonden op de medium,\nRescamo zal naar intensieve modus schakelen en opnieuw uw medium "
        "analyseren";
    t.ntfsFastUnavailable =
        "De snelle modus is niet beschikbaar voor NTFS.\nQuillstone Rescamo zal naar intensieve modeus overschakelen.";
    t.formatOffer =
        "De grootte van de media kan niet bepaald worden.\nOm een beter resultaat bij het reconstrueren te "
        "krijgen,\nzou u de media formateren.\n\nWilt u die nu formateren?";
    // Short enough for the two lines under the progress bar; the words match the
    // states of the window of found pictures.
    t.endsSummary = "Volledig: %1 · weer samengevoegd: %2 · onvolledig: %3 · einde niet gevonden: %4";
    t.namesSummary = "met oorspronkelijke naam en datum: %1";
    t.namesSummaryAlone = "Met oorspronkelijke naam en datum: %1";
    t.repairProgress = "Beschadigde beelden herstellen: %1 van %2";
    return t;
}

}  // namespace recovery::ui
