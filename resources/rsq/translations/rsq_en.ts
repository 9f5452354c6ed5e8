<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="nl">
<context>
    <name>RSQ</name>
    <message>
        <source>Projectpagina</source>
        <translation>Project page</translation>
    </message>
    <message>
        <source>Haalt foto&apos;s terug van geheugenkaarten, USB-sticks en schijven waarvan de bestanden gewist of beschadigd zijn.&lt;br&gt;&lt;br&gt;Het programma leest de kaart alleen; de teruggevonden beelden worden als genummerde bestanden bewaard in de map die u kiest.&lt;br&gt;&lt;br&gt;Snelle en intensieve zoekmethode, controle van de media en een bij te werken formatlist.</source>
        <translation>Recovers photos from memory cards, USB sticks and disks whose files were deleted or damaged.&lt;br&gt;&lt;br&gt;The program only reads the card; the recovered pictures are saved as numbered files in the folder you choose.&lt;br&gt;&lt;br&gt;Fast and intensive search, a media check and an updatable format list.</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 de PhotoTools-ontwikkelaars
Licentie: GNU GPL versie 3 of later (GPL-3.0-or-later)</source>
        <translation>Copyright (C) 2026 The PhotoTools developers
License: GNU GPL version 3 or later (GPL-3.0-or-later)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Bitte haben Sie einen Moment Geduld, während die Daten aufbereite werden.</source>
        <translation>Please wait a moment while the data is being prepared.</translation>
    </message>
    <message>
        <source>Hulp</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>beschadigd</source>
        <translation>damaged</translation>
    </message>
    <message>
        <source>geen voorbeeld</source>
        <translation>no preview</translation>
    </message>
    <message>
        <source>volledig</source>
        <translation>complete</translation>
    </message>
    <message>
        <source>volledig, beeld beschadigd</source>
        <translation>complete, picture damaged</translation>
    </message>
    <message>
        <source>weer samengevoegd</source>
        <translation>put back together</translation>
    </message>
    <message>
        <source>onvolledig</source>
        <translation>incomplete</translation>
    </message>
    <message>
        <source>einde niet gevonden</source>
        <translation>end not found</translation>
    </message>
    <message>
        <source>einde niet gecontroleerd</source>
        <translation>end not checked</translation>
    </message>
    <message>
        <source>ontbreekt</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>Gevonden foto&apos;s</source>
        <translation>Found photos</translation>
    </message>
    <message>
        <source>Map openen</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Sluiten</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>1 bestand teruggevonden in %1.</source>
        <translation>1 file recovered in %1.</translation>
    </message>
    <message>
        <source>%1 bestanden teruggevonden in %2.</source>
        <translation>%1 files recovered in %2.</translation>
    </message>
    <message>
        <source> Dubbelklik op een foto om ze te openen.</source>
        <translation> Double-click a photo to open it.</translation>
    </message>
    <message>
        <source>Onleesbare plekken worden nog eens gelezen...</source>
        <translation>Unreadable areas are being read once more...</translation>
    </message>
    <message>
        <source>Klaar.</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>Het leesbare deel wordt gekopieerd...</source>
        <translation>The readable part is being copied...</translation>
    </message>
    <message>
        <source>onbekend</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Schijfbeeld maken</source>
        <translation>Make disk image</translation>
    </message>
    <message>
        <source>%1 wordt gekopieerd naar %2.</source>
        <translation>%1 is being copied to %2.</translation>
    </message>
    <message>
        <source>Dit schijfbeeld is al eerder begonnen: de kopie gaat verder waar ze gestopt is.</source>
        <translation>This disk image was started before: the copy goes on where it stopped.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Het kopiëren wordt gestopt...</source>
        <translation>Stopping the copy...</translation>
    </message>
    <message>
        <source>Onbekend</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Afwezig</source>
        <translation>Absent</translation>
    </message>
    <message>
        <source>verwisselbaar</source>
        <translation>removable</translation>
    </message>
    <message>
        <source>Fixed</source>
        <translation>Fixed</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>Remote</translation>
    </message>
    <message>
        <source>CD-ROM</source>
        <translation>CD-ROM</translation>
    </message>
    <message>
        <source>Ramdisc</source>
        <translation>Ramdisc</translation>
    </message>
    <message>
        <source>Bereid</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Bezig</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>Gelieve een Path en Bestandnaam om de beelden te bewaren.</source>
        <translation>Please choose a path and file name to save the pictures.</translation>
    </message>
    <message>
        <source>eze map besttat niet.
Wilt u het maken ?</source>
        <translation>This folder does not exist.
Do you want to create it?</translation>
    </message>
    <message>
        <source>Deze map kan niet worden gemaakt, gelieve path te verifieren.</source>
        <translation>This folder cannot be created, please check the path.</translation>
    </message>
    <message>
        <source>Gelieve een patth en een bestandnaam in te voeren,
Om uw beelden te bewaren !</source>
        <translation>Please enter a path and a file name
to save your pictures!</translation>
    </message>
    <message>
        <source>Brin en doel schijven zijn identiek.
Gelieve een andere doel schijf kiezen !</source>
        <translation>Source and destination drives are the same.
Please choose another destination drive!</translation>
    </message>
    <message>
        <source>Geen internet verbinding gevonden.
Om de formatlist bij te werken moet u een internet verbinding hebben</source>
        <translation>No internet connection found.
To update the format list you need an internet connection</translation>
    </message>
    <message>
        <source>Kan formatlist niet laden.
Applicatie aan het sluiten !</source>
        <translation>Cannot load the format list.
The application is closing!</translation>
    </message>
    <message>
        <source> Een onverwachte fout is voorgekomen. Dit programma zal beëindigd worden.</source>
        <translation> An unexpected error has occurred. This program will end.</translation>
    </message>
    <message>
        <source>Fout Nummer: </source>
        <translation>Error number: </translation>
    </message>
    <message>
        <source>Fout Beschrijving: </source>
        <translation>Error description: </translation>
    </message>
    <message>
        <source>Fout Bron: </source>
        <translation>Error source: </translation>
    </message>
    <message>
        <source>Zou deze fout opnieuw komen,</source>
        <translation>Should this error occur again,</translation>
    </message>
    <message>
        <source>Gelieve dan contact met onze Support Team op te nemen.</source>
        <translation>please contact our support team.</translation>
    </message>
    <message>
        <source>Vult u een numerische waarde groter dan nul in het veld &apos;bestandsgrootte&apos; in.</source>
        <translation>Please enter a number greater than zero in the &apos;file size&apos; field.</translation>
    </message>
    <message>
        <source>Geen update beschikbaar.</source>
        <translation>No update available.</translation>
    </message>
    <message>
        <source>Update voldaan.</source>
        <translation>Update done.</translation>
    </message>
    <message>
        <source>Een nieuwe Versie is beschikbaar,
gelieve u op %1 te begeven om te downloaden.</source>
        <translation>A new version is available,
please go to %1 to download it.</translation>
    </message>
    <message>
        <source>De media is te beschadigd voor de snelle wijze,
Wenst u in intensieve wijze voort te gaan of te stoppen ?</source>
        <translation>The media is too damaged for the fast method,
do you want to go on with the intensive method or stop?</translation>
    </message>
    <message>
        <source>Geen bestanden gevonden op de medium,
Rescamo zal naar intensieve modus schakelen en opnieuw uw medium analyseren</source>
        <translation>No files found on the medium,
Rescamo will switch to the intensive mode and analyse your medium again</translation>
    </message>
    <message>
        <source>De snelle modus is niet beschikbaar voor NTFS.
Quillstone Rescamo zal naar intensieve modeus overschakelen.</source>
        <translation>The fast mode is not available for NTFS.
Quillstone Rescamo will switch to the intensive mode.</translation>
    </message>
    <message>
        <source>De grootte van de media kan niet bepaald worden.
Om een beter resultaat bij het reconstrueren te krijgen,
zou u de media formateren.

Wilt u die nu formateren?</source>
        <translation>The size of the media cannot be determined.
To get a better result when reconstructing,
you should format the media.

Do you want to format it now?</translation>
    </message>
    <message>
        <source>Volledig: %1 · weer samengevoegd: %2 · onvolledig: %3 · einde niet gevonden: %4</source>
        <translation>Complete: %1 · put back together: %2 · incomplete: %3 · end not found: %4</translation>
    </message>
    <message>
        <source>met oorspronkelijke naam en datum: %1</source>
        <translation>with original name and date: %1</translation>
    </message>
    <message>
        <source>Met oorspronkelijke naam en datum: %1</source>
        <translation>With original name and date: %1</translation>
    </message>
    <message>
        <source>Beschadigde beelden herstellen: %1 van %2</source>
        <translation>Repairing damaged pictures: %1 of %2</translation>
    </message>
    <message>
        <source>Oorspronkelijke bestandsnamen herstellen</source>
        <translation>Restore the original file names</translation>
    </message>
    <message>
        <source>Schijfbeeld kiezen...</source>
        <translation>Choose disk image...</translation>
    </message>
    <message>
        <source>schijfbeeld</source>
        <translation>disk image</translation>
    </message>
    <message>
        <source>Schijfbeeld kiezen</source>
        <translation>Choose disk image</translation>
    </message>
    <message>
        <source>Kies een schijfbeeld of sluit een kaartlezer aan.</source>
        <translation>Choose a disk image or connect a card reader.</translation>
    </message>
    <message>
        <source>Kies het apparaat in de lijst om het te openen.</source>
        <translation>Choose the device in the list to open it.</translation>
    </message>
    <message>
        <source>Toestemming wordt gevraagd om %1 te lezen...</source>
        <translation>Asking for permission to read %1...</translation>
    </message>
    <message>
        <source>Alleen-lezen geopend via het systeem.</source>
        <translation>Opened read-only through the system.</translation>
    </message>
    <message>
        <source>Kan %1 niet openen: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>Geen toegang tot %1. Zonder UDisks2 kan een apparaat alleen gelezen worden met rsq-cli en sudo (bv. sudo rsq-cli scan %1 ...).</source>
        <translation>No access to %1. Without UDisks2 a device can only be read with rsq-cli and sudo (e.g. sudo rsq-cli scan %1 ...).</translation>
    </message>
    <message>
        <source>%1 bestaat al en heeft geen kaartbestand %2; kopiëren zou het overschrijven. Kies een andere naam.</source>
        <translation>%1 already exists and has no map file %2; copying would overwrite it. Choose another name.</translation>
    </message>
    <message>
        <source>Het kaartbestand %1 bestaat, maar het schijfbeeld %2 niet. Verwijder het kaartbestand om opnieuw te beginnen.</source>
        <translation>The map file %1 exists, but the disk image %2 does not. Delete the map file to start again.</translation>
    </message>
    <message>
        <source>Het kaartbestand %1 kan niet gelezen worden: %2</source>
        <translation>The map file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>Kies eerst in stap 1 een apparaat dat gelezen kan worden.</source>
        <translation>First choose a device that can be read in step 1.</translation>
    </message>
    <message>
        <source>Schijfbeeld opslaan als</source>
        <translation>Save disk image as</translation>
    </message>
    <message>
        <source>Het schijfbeeld kan daar niet worden opgeslagen, want de kaart zelf zou beschreven worden of het doel is geen gewoon bestand.

%1</source>
        <translation>The disk image cannot be saved there, because the card itself would be written or the destination is not a regular file.

%1</translation>
    </message>
    <message>
        <source>Het kopiëren is mislukt: %1</source>
        <translation>Copying failed: %1</translation>
    </message>
    <message>
        <source>Het kopiëren is gestopt. Het schijfbeeld %1 en het kaartbestand %2 zijn bewaard; kies hetzelfde schijfbeeld opnieuw om verder te kopiëren.

Wilt u nu in het onvolledige schijfbeeld zoeken?</source>
        <translation>Copying was stopped. The disk image %1 and the map file %2 are kept; choose the same disk image again to go on copying.

Do you want to search the incomplete disk image now?</translation>
    </message>
    <message>
        <source>Schijfbeeld maken…</source>
        <translation>Make disk image…</translation>
    </message>
    <message>
        <source>Kopieert het apparaat naar een bestand en zoekt daarna in de kopie</source>
        <translation>Copies the device into a file and then searches the copy</translation>
    </message>
    <message>
        <source> Sponsored by</source>
        <translation> Sponsored by</translation>
    </message>
    <message>
        <source>Het zoeken is nog bezig. Wilt u stoppen en het programma afsluiten?</source>
        <translation>The search is still running. Do you want to stop it and close the program?</translation>
    </message>
    <message>
        <source>Bestand</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Instellingen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Uitgang</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Functie</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>Search Bestand</source>
        <translation>Search files</translation>
    </message>
    <message>
        <source>Media Verificatie</source>
        <translation>Media check</translation>
    </message>
    <message>
        <source>Gevonden foto&apos;s bekijken</source>
        <translation>Show found photos</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Update Formatlist</source>
        <translation>Update format list</translation>
    </message>
    <message>
        <source>Over</source>
        <translation>About</translation>
    </message>
    <message>
        <source> 1. Selecteer Apparaat</source>
        <translation> 1. Select device</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>Maat</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Disk Status</source>
        <translation>Disk status</translation>
    </message>
    <message>
        <source> 2. Selecteer Bestand Type</source>
        <translation> 2. Select file type</translation>
    </message>
    <message>
        <source>Geadvanceerd Opties (JPG)</source>
        <translation>Advanced options (JPG)</translation>
    </message>
    <message>
        <source>Automatisch</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>zonder Thumbnails</source>
        <translation>without thumbnails</translation>
    </message>
    <message>
        <source>Met Thumbnails</source>
        <translation>With thumbnails</translation>
    </message>
    <message>
        <source> 3. Selecteer Destinatie</source>
        <translation> 3. Select destination</translation>
    </message>
    <message>
        <source>U moet geen extensie naam (zoals .jpg of .tif) invoeren. Rescamo zal het automatisch doen.</source>
        <translation>You need not enter an extension (such as .jpg or .tif). Rescamo adds it automatically.</translation>
    </message>
    <message>
        <source> Vooruitgang</source>
        <translation> Progress</translation>
    </message>
    <message>
        <source>Gevonden Data´s:</source>
        <translation>Found data:</translation>
    </message>
    <message>
        <source>Sektoren:</source>
        <translation>Sectors:</translation>
    </message>
    <message>
        <source>Aantal Sektoren:</source>
        <translation>Number of sectors:</translation>
    </message>
    <message>
        <source>Lezen fouten:</source>
        <translation>Read errors:</translation>
    </message>
    <message>
        <source>Voldaan:</source>
        <translation>Done:</translation>
    </message>
    <message>
        <source> Verificatie Media</source>
        <translation> Media check</translation>
    </message>
    <message>
        <source>Lege sektoren:</source>
        <translation>Empty sectors:</translation>
    </message>
    <message>
        <source>Sektoren met Bestanden:</source>
        <translation>Sectors with files:</translation>
    </message>
    <message>
        <source>Disk gebruik:</source>
        <translation>Disk use:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source> Formatlist bijwerken</source>
        <translation> Update format list</translation>
    </message>
    <message>
        <source>Bezig met bijwerken...</source>
        <translation>Updating...</translation>
    </message>
    <message>
        <source> De bestanden worden klaargemaakt</source>
        <translation> Preparing the files</translation>
    </message>
    <message>
        <source> Instellingen</source>
        <translation> Settings</translation>
    </message>
    <message>
        <source>Zoekmethode</source>
        <translation>Search method</translation>
    </message>
    <message>
        <source>Snelle Wijze</source>
        <translation>Fast method</translation>
    </message>
    <message>
        <source>Intensieve Wijze</source>
        <translation>Intensive method</translation>
    </message>
    <message>
        <source>Die Wijze is sneller, Omdat Uw media met een optimiseerde zoekmethode geanalyseerd wordt.</source>
        <translation>This method is faster, because your media is analysed with an optimised search.</translation>
    </message>
    <message>
        <source>In intensieve wijze wordt uw media grondiger geanalyseerd, Gelieve dit te gebruiken als u niet over de resultaten van de snelle wijze tevreden bent.</source>
        <translation>In the intensive method your media is analysed more thoroughly. Please use it if you are not satisfied with the results of the fast method.</translation>
    </message>
    <message>
        <source>Bestandsgrootte</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>Geef u de maximale capaciteit van het reconstrueerde bestand.</source>
        <translation>Enter the largest size of a recovered file.</translation>
    </message>
    <message>
        <source>De update server kon niet bereikt worden.
De huidige formatlist blijft in gebruik.

(%1)</source>
        <translation>The update server could not be reached.
The current format list stays in use.

(%1)</translation>
    </message>
    <message>
        <source>De gedownloade formatlist is ongeldig en werd niet geïnstalleerd.
De huidige formatlist blijft in gebruik.

(%1)</source>
        <translation>The downloaded format list is invalid and was not installed.
The current format list stays in use.

(%1)</translation>
    </message>
    <message>
        <source>De nieuwe formatlist kon niet bewaard worden.
De huidige formatlist blijft in gebruik.

(%1)</source>
        <translation>The new format list could not be saved.
The current format list stays in use.

(%1)</translation>
    </message>
    <message>
        <source>Schijfbeelden (*.img *.dd *.raw *.bin *.iso);;Alle bestanden (*)</source>
        <translation>Disk images (*.img *.dd *.raw *.bin *.iso);;All files (*)</translation>
    </message>
    <message>
        <source>Gekopieerd</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Onleesbaar</source>
        <translation>Unreadable</translation>
    </message>
    <message>
        <source>Nog te lezen</source>
        <translation>Left to read</translation>
    </message>
    <message>
        <source>Resterende tijd</source>
        <translation>Time left</translation>
    </message>
    <message>
        <source>Op de doelschijf is minder vrije ruimte (%1) dan de bron groot is (%2).
De teruggevonden bestanden kunnen de doelschijf vullen.

Kies Ja om toch te beginnen, of Nee om een andere destinatie te kiezen.</source>
        <translation>The destination drive has less free space (%1) than the size of the source (%2).
The recovered files may fill the destination drive.

Choose Yes to start anyway, or No to choose another destination.</translation>
    </message>
    <message>
        <source>Onleesbare plekken opzoeken: %1 gelezen, %2 onleesbaar, nog %3 · resterende tijd %4</source>
        <translation>Mapping the unreadable areas: %1 read, %2 unreadable, %3 left · time left %4</translation>
    </message>
</context>
</TS>
