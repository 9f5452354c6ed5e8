<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl" sourcelanguage="nl">
<context>
    <name>RSQ</name>
    <message>
        <source>Projectpagina</source>
        <translation>Projectpagina</translation>
    </message>
    <message>
        <source>Haalt foto&apos;s terug van geheugenkaarten, USB-sticks en schijven waarvan de bestanden gewist of beschadigd zijn.&lt;br&gt;&lt;br&gt;Het programma leest de kaart alleen; de teruggevonden beelden worden als genummerde bestanden bewaard in de map die u kiest.&lt;br&gt;&lt;br&gt;Snelle en intensieve zoekmethode, controle van de media en een bij te werken formatlist.</source>
        <translation>Haalt foto&apos;s terug van geheugenkaarten, USB-sticks en schijven waarvan de bestanden gewist of beschadigd zijn.&lt;br&gt;&lt;br&gt;Het programma leest de kaart alleen; de teruggevonden beelden worden als genummerde bestanden bewaard in de map die u kiest.&lt;br&gt;&lt;br&gt;Snelle en intensieve zoekmethode, controle van de media en een bij te werken formatlist.</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 de PhotoTools-ontwikkelaars
Licentie: GNU GPL versie 3 of later (GPL-3.0-or-later)</source>
        <translation>Copyright (C) 2026 de PhotoTools-ontwikkelaars
Licentie: GNU GPL versie 3 of later (GPL-3.0-or-later)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Bitte haben Sie einen Moment Geduld, während die Daten aufbereite werden.</source>
        <translation>Bitte haben Sie einen Moment Geduld, während die Daten aufbereite werden.</translation>
    </message>
    <message>
        <source>Hulp</source>
        <translation>Hulp</translation>
    </message>
    <message>
        <source>beschadigd</source>
        <translation>beschadigd</translation>
    </message>
    <message>
        <source>geen voorbeeld</source>
        <translation>geen voorbeeld</translation>
    </message>
    <message>
        <source>volledig</source>
        <translation>volledig</translation>
    </message>
    <message>
        <source>volledig, beeld beschadigd</source>
        <translation>volledig, beeld beschadigd</translation>
    </message>
    <message>
        <source>weer samengevoegd</source>
        <translation>weer samengevoegd</translation>
    </message>
    <message>
        <source>onvolledig</source>
        <translation>onvolledig</translation>
    </message>
    <message>
        <source>einde niet gevonden</source>
        <translation>einde niet gevonden</translation>
    </message>
    <message>
        <source>einde niet gecontroleerd</source>
        <translation>einde niet gecontroleerd</translation>
    </message>
    <message>
        <source>ontbreekt</source>
        <translation>ontbreekt</translation>
    </message>
    <message>
        <source>Gevonden foto&apos;s</source>
        <translation>Gevonden foto&apos;s</translation>
    </message>
    <message>
        <source>Map openen</source>
        <translation>Map openen</translation>
    </message>
    <message>
        <source>Sluiten</source>
        <translation>Sluiten</translation>
    </message>
    <message>
        <source>1 bestand teruggevonden in %1.</source>
        <translation>1 bestand teruggevonden in %1.</translation>
    </message>
    <message>
        <source>%1 bestanden teruggevonden in %2.</source>
        <translation>%1 bestanden teruggevonden in %2.</translation>
    </message>
    <message>
        <source> Dubbelklik op een foto om ze te openen.</source>
        <translation> Dubbelklik op een foto om ze te openen.</translation>
    </message>
    <message>
        <source>Onleesbare plekken worden nog eens gelezen...</source>
        <translation>Onleesbare plekken worden nog eens gelezen...</translation>
    </message>
    <message>
        <source>Klaar.</source>
        <translation>Klaar.</translation>
    </message>
    <message>
        <source>Het leesbare deel wordt gekopieerd...</source>
        <translation>Het leesbare deel wordt gekopieerd...</translation>
    </message>
    <message>
        <source>onbekend</source>
        <translation>onbekend</translation>
    </message>
    <message>
        <source>Schijfbeeld maken</source>
        <translation>Schijfbeeld maken</translation>
    </message>
    <message>
        <source>%1 wordt gekopieerd naar %2.</source>
        <translation>%1 wordt gekopieerd naar %2.</translation>
    </message>
    <message>
        <source>Dit schijfbeeld is al eerder begonnen: de kopie gaat verder waar ze gestopt is.</source>
        <translation>Dit schijfbeeld is al eerder begonnen: de kopie gaat verder waar ze gestopt is.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Het kopiëren wordt gestopt...</source>
        <translation>Het kopiëren wordt gestopt...</translation>
    </message>
    <message>
        <source>Onbekend</source>
        <translation>Onbekend</translation>
    </message>
    <message>
        <source>Afwezig</source>
        <translation>Afwezig</translation>
    </message>
    <message>
        <source>verwisselbaar</source>
        <translation>verwisselbaar</translation>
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
        <translation>Bereid</translation>
    </message>
    <message>
        <source>Bezig</source>
        <translation>Bezig</translation>
    </message>
    <message>
        <source>Gelieve een Path en Bestandnaam om de beelden te bewaren.</source>
        <translation>Gelieve een Path en Bestandnaam om de beelden te bewaren.</translation>
    </message>
    <message>
        <source>eze map besttat niet.
Wilt u het maken ?</source>
        <translation>eze map besttat niet.
Wilt u het maken ?</translation>
    </message>
    <message>
        <source>Deze map kan niet worden gemaakt, gelieve path te verifieren.</source>
        <translation>Deze map kan niet worden gemaakt, gelieve path te verifieren.</translation>
    </message>
    <message>
        <source>Gelieve een patth en een bestandnaam in te voeren,
Om uw beelden te bewaren !</source>
        <translation>Gelieve een patth en een bestandnaam in te voeren,
Om uw beelden te bewaren !</translation>
    </message>
    <message>
        <source>Brin en doel schijven zijn identiek.
Gelieve een andere doel schijf kiezen !</source>
        <translation>Brin en doel schijven zijn identiek.
Gelieve een andere doel schijf kiezen !</translation>
    </message>
    <message>
        <source>Geen internet verbinding gevonden.
Om de formatlist bij te werken moet u een internet verbinding hebben</source>
        <translation>Geen internet verbinding gevonden.
Om de formatlist bij te werken moet u een internet verbinding hebben</translation>
    </message>
    <message>
        <source>Kan formatlist niet laden.
Applicatie aan het sluiten !</source>
        <translation>Kan formatlist niet laden.
Applicatie aan het sluiten !</translation>
    </message>
    <message>
        <source> Een onverwachte fout is voorgekomen. Dit programma zal beëindigd worden.</source>
        <translation> Een onverwachte fout is voorgekomen. Dit programma zal beëindigd worden.</translation>
    </message>
    <message>
        <source>Fout Nummer: </source>
        <translation>Fout Nummer: </translation>
    </message>
    <message>
        <source>Fout Beschrijving: </source>
        <translation>Fout Beschrijving: </translation>
    </message>
    <message>
        <source>Fout Bron: </source>
        <translation>Fout Bron: </translation>
    </message>
    <message>
        <source>Zou deze fout opnieuw komen,</source>
        <translation>Zou deze fout opnieuw komen,</translation>
    </message>
    <message>
        <source>Gelieve dan contact met onze Support Team op te nemen.</source>
        <translation>Gelieve dan contact met onze Support Team op te nemen.</translation>
    </message>
    <message>
        <source>Vult u een numerische waarde groter dan nul in het veld &apos;bestandsgrootte&apos; in.</source>
        <translation>Vult u een numerische waarde groter dan nul in het veld &apos;bestandsgrootte&apos; in.</translation>
    </message>
    <message>
        <source>Geen update beschikbaar.</source>
        <translation>Geen update beschikbaar.</translation>
    </message>
    <message>
        <source>Update voldaan.</source>
        <translation>Update voldaan.</translation>
    </message>
    <message>
        <source>Een nieuwe Versie is beschikbaar,
gelieve u op %1 te begeven om te downloaden.</source>
        <translation>Een nieuwe Versie is beschikbaar,
gelieve u op %1 te begeven om te downloaden.</translation>
    </message>
    <message>
        <source>De media is te beschadigd voor de snelle wijze,
Wenst u in intensieve wijze voort te gaan of te stoppen ?</source>
        <translation>De media is te beschadigd voor de snelle wijze,
Wenst u in intensieve wijze voort te gaan of te stoppen ?</translation>
    </message>
    <message>
        <source>Geen bestanden gevonden op de medium,
Rescamo zal naar intensieve modus schakelen en opnieuw uw medium analyseren</source>
        <translation>Geen bestanden gevonden op de medium,
Rescamo zal naar intensieve modus schakelen en opnieuw uw medium analyseren</translation>
    </message>
    <message>
        <source>De snelle modus is niet beschikbaar voor NTFS.
Quillstone Rescamo zal naar intensieve modeus overschakelen.</source>
        <translation>De snelle modus is niet beschikbaar voor NTFS.
Quillstone Rescamo zal naar intensieve modeus overschakelen.</translation>
    </message>
    <message>
        <source>De grootte van de media kan niet bepaald worden.
Om een beter resultaat bij het reconstrueren te krijgen,
zou u de media formateren.

Wilt u die nu formateren?</source>
        <translation>De grootte van de media kan niet bepaald worden.
Om een beter resultaat bij het reconstrueren te krijgen,
zou u de media formateren.

Wilt u die nu formateren?</translation>
    </message>
    <message>
        <source>Volledig: %1 · weer samengevoegd: %2 · onvolledig: %3 · einde niet gevonden: %4</source>
        <translation>Volledig: %1 · weer samengevoegd: %2 · onvolledig: %3 · einde niet gevonden: %4</translation>
    </message>
    <message>
        <source>met oorspronkelijke naam en datum: %1</source>
        <translation>met oorspronkelijke naam en datum: %1</translation>
    </message>
    <message>
        <source>Met oorspronkelijke naam en datum: %1</source>
        <translation>Met oorspronkelijke naam en datum: %1</translation>
    </message>
    <message>
        <source>Beschadigde beelden herstellen: %1 van %2</source>
        <translation>Beschadigde beelden herstellen: %1 van %2</translation>
    </message>
    <message>
        <source>Oorspronkelijke bestandsnamen herstellen</source>
        <translation>Oorspronkelijke bestandsnamen herstellen</translation>
    </message>
    <message>
        <source>Schijfbeeld kiezen...</source>
        <translation>Schijfbeeld kiezen...</translation>
    </message>
    <message>
        <source>schijfbeeld</source>
        <translation>schijfbeeld</translation>
    </message>
    <message>
        <source>Schijfbeeld kiezen</source>
        <translation>Schijfbeeld kiezen</translation>
    </message>
    <message>
        <source>Kies een schijfbeeld of sluit een kaartlezer aan.</source>
        <translation>Kies een schijfbeeld of sluit een kaartlezer aan.</translation>
    </message>
    <message>
        <source>Kies het apparaat in de lijst om het te openen.</source>
        <translation>Kies het apparaat in de lijst om het te openen.</translation>
    </message>
    <message>
        <source>Toestemming wordt gevraagd om %1 te lezen...</source>
        <translation>Toestemming wordt gevraagd om %1 te lezen...</translation>
    </message>
    <message>
        <source>Alleen-lezen geopend via het systeem.</source>
        <translation>Alleen-lezen geopend via het systeem.</translation>
    </message>
    <message>
        <source>Kan %1 niet openen: %2</source>
        <translation>Kan %1 niet openen: %2</translation>
    </message>
    <message>
        <source>Geen toegang tot %1. Zonder UDisks2 kan een apparaat alleen gelezen worden met rsq-cli en sudo (bv. sudo rsq-cli scan %1 ...).</source>
        <translation>Geen toegang tot %1. Zonder UDisks2 kan een apparaat alleen gelezen worden met rsq-cli en sudo (bv. sudo rsq-cli scan %1 ...).</translation>
    </message>
    <message>
        <source>%1 bestaat al en heeft geen kaartbestand %2; kopiëren zou het overschrijven. Kies een andere naam.</source>
        <translation>%1 bestaat al en heeft geen kaartbestand %2; kopiëren zou het overschrijven. Kies een andere naam.</translation>
    </message>
    <message>
        <source>Het kaartbestand %1 bestaat, maar het schijfbeeld %2 niet. Verwijder het kaartbestand om opnieuw te beginnen.</source>
        <translation>Het kaartbestand %1 bestaat, maar het schijfbeeld %2 niet. Verwijder het kaartbestand om opnieuw te beginnen.</translation>
    </message>
    <message>
        <source>Het kaartbestand %1 kan niet gelezen worden: %2</source>
        <translation>Het kaartbestand %1 kan niet gelezen worden: %2</translation>
    </message>
    <message>
        <source>Kies eerst in stap 1 een apparaat dat gelezen kan worden.</source>
        <translation>Kies eerst in stap 1 een apparaat dat gelezen kan worden.</translation>
    </message>
    <message>
        <source>Schijfbeeld opslaan als</source>
        <translation>Schijfbeeld opslaan als</translation>
    </message>
    <message>
        <source>Het schijfbeeld kan daar niet worden opgeslagen, want de kaart zelf zou beschreven worden of het doel is geen gewoon bestand.

%1</source>
        <translation>Het schijfbeeld kan daar niet worden opgeslagen, want de kaart zelf zou beschreven worden of het doel is geen gewoon bestand.

%1</translation>
    </message>
    <message>
        <source>Het kopiëren is mislukt: %1</source>
        <translation>Het kopiëren is mislukt: %1</translation>
    </message>
    <message>
        <source>Het kopiëren is gestopt. Het schijfbeeld %1 en het kaartbestand %2 zijn bewaard; kies hetzelfde schijfbeeld opnieuw om verder te kopiëren.

Wilt u nu in het onvolledige schijfbeeld zoeken?</source>
        <translation>Het kopiëren is gestopt. Het schijfbeeld %1 en het kaartbestand %2 zijn bewaard; kies hetzelfde schijfbeeld opnieuw om verder te kopiëren.

Wilt u nu in het onvolledige schijfbeeld zoeken?</translation>
    </message>
    <message>
        <source>Schijfbeeld maken…</source>
        <translation>Schijfbeeld maken…</translation>
    </message>
    <message>
        <source>Kopieert het apparaat naar een bestand en zoekt daarna in de kopie</source>
        <translation>Kopieert het apparaat naar een bestand en zoekt daarna in de kopie</translation>
    </message>
    <message>
        <source> Sponsored by</source>
        <translation> Sponsored by</translation>
    </message>
    <message>
        <source>Het zoeken is nog bezig. Wilt u stoppen en het programma afsluiten?</source>
        <translation>Het zoeken is nog bezig. Wilt u stoppen en het programma afsluiten?</translation>
    </message>
    <message>
        <source>Bestand</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>Instellingen</source>
        <translation>Instellingen</translation>
    </message>
    <message>
        <source>Uitgang</source>
        <translation>Uitgang</translation>
    </message>
    <message>
        <source>Functie</source>
        <translation>Functie</translation>
    </message>
    <message>
        <source>Search Bestand</source>
        <translation>Search Bestand</translation>
    </message>
    <message>
        <source>Media Verificatie</source>
        <translation>Media Verificatie</translation>
    </message>
    <message>
        <source>Gevonden foto&apos;s bekijken</source>
        <translation>Gevonden foto&apos;s bekijken</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Update Formatlist</source>
        <translation>Update Formatlist</translation>
    </message>
    <message>
        <source>Over</source>
        <translation>Over</translation>
    </message>
    <message>
        <source> 1. Selecteer Apparaat</source>
        <translation> 1. Selecteer Apparaat</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>Maat</source>
        <translation>Maat</translation>
    </message>
    <message>
        <source>Disk Status</source>
        <translation>Disk Status</translation>
    </message>
    <message>
        <source> 2. Selecteer Bestand Type</source>
        <translation> 2. Selecteer Bestand Type</translation>
    </message>
    <message>
        <source>Geadvanceerd Opties (JPG)</source>
        <translation>Geadvanceerd Opties (JPG)</translation>
    </message>
    <message>
        <source>Automatisch</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>zonder Thumbnails</source>
        <translation>zonder Thumbnails</translation>
    </message>
    <message>
        <source>Met Thumbnails</source>
        <translation>Met Thumbnails</translation>
    </message>
    <message>
        <source> 3. Selecteer Destinatie</source>
        <translation> 3. Selecteer Destinatie</translation>
    </message>
    <message>
        <source>U moet geen extensie naam (zoals .jpg of .tif) invoeren. Rescamo zal het automatisch doen.</source>
        <translation>U moet geen extensie naam (zoals .jpg of .tif) invoeren. Rescamo zal het automatisch doen.</translation>
    </message>
    <message>
        <source> Vooruitgang</source>
        <translation> Vooruitgang</translation>
    </message>
    <message>
        <source>Gevonden Data´s:</source>
        <translation>Gevonden Data´s:</translation>
    </message>
    <message>
        <source>Sektoren:</source>
        <translation>Sektoren:</translation>
    </message>
    <message>
        <source>Aantal Sektoren:</source>
        <translation>Aantal Sektoren:</translation>
    </message>
    <message>
        <source>Lezen fouten:</source>
        <translation>Lezen fouten:</translation>
    </message>
    <message>
        <source>Voldaan:</source>
        <translation>Voldaan:</translation>
    </message>
    <message>
        <source> Verificatie Media</source>
        <translation> Verificatie Media</translation>
    </message>
    <message>
        <source>Lege sektoren:</source>
        <translation>Lege sektoren:</translation>
    </message>
    <message>
        <source>Sektoren met Bestanden:</source>
        <translation>Sektoren met Bestanden:</translation>
    </message>
    <message>
        <source>Disk gebruik:</source>
        <translation>Disk gebruik:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source> Formatlist bijwerken</source>
        <translation> Formatlist bijwerken</translation>
    </message>
    <message>
        <source>Bezig met bijwerken...</source>
        <translation>Bezig met bijwerken...</translation>
    </message>
    <message>
        <source> De bestanden worden klaargemaakt</source>
        <translation> De bestanden worden klaargemaakt</translation>
    </message>
    <message>
        <source> Instellingen</source>
        <translation> Instellingen</translation>
    </message>
    <message>
        <source>Zoekmethode</source>
        <translation>Zoekmethode</translation>
    </message>
    <message>
        <source>Snelle Wijze</source>
        <translation>Snelle Wijze</translation>
    </message>
    <message>
        <source>Intensieve Wijze</source>
        <translation>Intensieve Wijze</translation>
    </message>
    <message>
        <source>Die Wijze is sneller, Omdat Uw media met een optimiseerde zoekmethode geanalyseerd wordt.</source>
        <translation>Die Wijze is sneller, Omdat Uw media met een optimiseerde zoekmethode geanalyseerd wordt.</translation>
    </message>
    <message>
        <source>In intensieve wijze wordt uw media grondiger geanalyseerd, Gelieve dit te gebruiken als u niet over de resultaten van de snelle wijze tevreden bent.</source>
        <translation>In intensieve wijze wordt uw media grondiger geanalyseerd, Gelieve dit te gebruiken als u niet over de resultaten van de snelle wijze tevreden bent.</translation>
    </message>
    <message>
        <source>Bestandsgrootte</source>
        <translation>Bestandsgrootte</translation>
    </message>
    <message>
        <source>Geef u de maximale capaciteit van het reconstrueerde bestand.</source>
        <translation>Geef u de maximale capaciteit van het reconstrueerde bestand.</translation>
    </message>
    <message>
        <source>De update server kon niet bereikt worden.
De huidige formatlist blijft in gebruik.

(%1)</source>
        <translation>De update server kon niet bereikt worden.
De huidige formatlist blijft in gebruik.

(%1)</translation>
    </message>
    <message>
        <source>De gedownloade formatlist is ongeldig en werd niet geïnstalleerd.
De huidige formatlist blijft in gebruik.

(%1)</source>
        <translation>De gedownloade formatlist is ongeldig en werd niet geïnstalleerd.
De huidige formatlist blijft in gebruik.

(%1)</translation>
    </message>
    <message>
        <source>De nieuwe formatlist kon niet bewaard worden.
De huidige formatlist blijft in gebruik.

(%1)</source>
        <translation>De nieuwe formatlist kon niet bewaard worden.
De huidige formatlist blijft in gebruik.

(%1)</translation>
    </message>
    <message>
        <source>Schijfbeelden (*.img *.dd *.raw *.bin *.iso);;Alle bestanden (*)</source>
        <translation>Schijfbeelden (*.img *.dd *.raw *.bin *.iso);;Alle bestanden (*)</translation>
    </message>
    <message>
        <source>Gekopieerd</source>
        <translation>Gekopieerd</translation>
    </message>
    <message>
        <source>Onleesbaar</source>
        <translation>Onleesbaar</translation>
    </message>
    <message>
        <source>Nog te lezen</source>
        <translation>Nog te lezen</translation>
    </message>
    <message>
        <source>Resterende tijd</source>
        <translation>Resterende tijd</translation>
    </message>
    <message>
        <source>Op de doelschijf is minder vrije ruimte (%1) dan de bron groot is (%2).
De teruggevonden bestanden kunnen de doelschijf vullen.

Kies Ja om toch te beginnen, of Nee om een andere destinatie te kiezen.</source>
        <translation>Op de doelschijf is minder vrije ruimte (%1) dan de bron groot is (%2).
De teruggevonden bestanden kunnen de doelschijf vullen.

Kies Ja om toch te beginnen, of Nee om een andere destinatie te kiezen.</translation>
    </message>
    <message>
        <source>Onleesbare plekken opzoeken: %1 gelezen, %2 onleesbaar, nog %3 · resterende tijd %4</source>
        <translation>Onleesbare plekken opzoeken: %1 gelezen, %2 onleesbaar, nog %3 · resterende tijd %4</translation>
    </message>
</context>
</TS>
