<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Tiltor</name>
    <message>
        <source>&amp;File</source>
        <comment>MenuFile</comment>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <comment>MenuOpen</comment>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Save results</source>
        <comment>MenuSave</comment>
        <translation>Ergebnis &amp;speichern</translation>
    </message>
    <message>
        <source>Save &amp;as...</source>
        <comment>MenuSaveAs</comment>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Batch processing</source>
        <comment>MenuBatch</comment>
        <translation>S&amp;tapelverarbeitung</translation>
    </message>
    <message>
        <source>Save an&amp;d exit</source>
        <comment>MenuSaveAndExit</comment>
        <translation>Speichern und b&amp;eenden</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <comment>MenuExit</comment>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <comment>MenuEdit</comment>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <comment>MenuCopy</comment>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <comment>MenuPaste</comment>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <comment>MenuView</comment>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Buttons</source>
        <comment>MenuButtons</comment>
        <translation>&amp;Buttons anzeigen</translation>
    </message>
    <message>
        <source>Show &amp;grid</source>
        <comment>MenuShowGrid</comment>
        <translation>&amp;Gitter anzeigen</translation>
    </message>
    <message>
        <source>&amp;Status bar</source>
        <comment>MenuStatusBar</comment>
        <translation>&amp;Statuszeile</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <comment>MenuOptions</comment>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Parameter</source>
        <comment>MenuParameter</comment>
        <translation>&amp;Parameter</translation>
    </message>
    <message>
        <source>&amp;Type of output</source>
        <comment>MenuTypeOfOutput</comment>
        <translation>&amp;Art der Ausgabe</translation>
    </message>
    <message>
        <source>B&amp;utton &quot;Save&quot;</source>
        <comment>MenuSaveButton</comment>
        <translation>Schalt&amp;fläche &quot;Speichern&quot;</translation>
    </message>
    <message>
        <source>&amp;Language (Sprache)</source>
        <comment>MenuLanguage</comment>
        <translation>&amp;Sprache (Language)</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <comment>MenuStart</comment>
        <translation>An&amp;wenden</translation>
    </message>
    <message>
        <source>&amp;Automatic correction</source>
        <comment>MenuAutomatic</comment>
        <translation>&amp;Automatische Korrektur</translation>
    </message>
    <message>
        <source>&amp;Re-optimize</source>
        <comment>MenuReOptimize</comment>
        <translation>&amp;Erneut optimieren</translation>
    </message>
    <message>
        <source>A&amp;djust correction</source>
        <comment>MenuAdjust</comment>
        <translation>&amp;Korrektur anpassen</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <comment>MenuHelp</comment>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>Tiltor &amp;Info</source>
        <comment>MenuInfo</comment>
        <translation>Tiltor &amp;Info</translation>
    </message>
    <message>
        <source>&amp;Acknowledgments</source>
        <comment>MenuAcknowledgments</comment>
        <translation>&amp;Hinweise</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>PromptOpen</comment>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Save</source>
        <comment>PromptSave</comment>
        <translation>Ergebnis speichern</translation>
    </message>
    <message>
        <source>Save as...</source>
        <comment>PromptSaveAs</comment>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <comment>PromptBatch</comment>
        <translation>Stapelverarbeitung</translation>
    </message>
    <message>
        <source>Save and exit</source>
        <comment>PromptSaveAndExit</comment>
        <translation>Speichern und Programm beenden</translation>
    </message>
    <message>
        <source>Exit</source>
        <comment>PromptExit</comment>
        <translation>Tiltor beenden</translation>
    </message>
    <message>
        <source>Copy</source>
        <comment>PromptCopy</comment>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <comment>PromptPaste</comment>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Buttons</source>
        <comment>PromptButtons</comment>
        <translation>Buttons einblenden oder ausblenden</translation>
    </message>
    <message>
        <source>Show grid</source>
        <comment>PromptShowGrid</comment>
        <translation>Gitter anzeigen</translation>
    </message>
    <message>
        <source>Status bar</source>
        <comment>PromptStatusBar</comment>
        <translation>Ein-/Ausblenden der Statuszeile</translation>
    </message>
    <message>
        <source>Parameter</source>
        <comment>PromptParameter</comment>
        <translation>Parameter eingeben</translation>
    </message>
    <message>
        <source>Type of output</source>
        <comment>PromptTypeOfOutput</comment>
        <translation>Art der Ausgabe</translation>
    </message>
    <message>
        <source>Configure button &quot;Save&quot;</source>
        <comment>PromptSaveButton</comment>
        <translation>Einstellung des Verhaltens der Schaltfläche &quot;Speichern&quot;</translation>
    </message>
    <message>
        <source>Select language</source>
        <comment>PromptLanguage</comment>
        <translation>Sprache einstellen</translation>
    </message>
    <message>
        <source>Automatic correction</source>
        <comment>PromptAutomatic</comment>
        <translation>Tiltor anwenden</translation>
    </message>
    <message>
        <source>Re-optimize</source>
        <comment>PromptReOptimize</comment>
        <translation>Nochmal optimieren</translation>
    </message>
    <message>
        <source>Adjust correction</source>
        <comment>PromptAdjust</comment>
        <translation>Korrektur anpassen</translation>
    </message>
    <message>
        <source>Info</source>
        <comment>PromptInfo</comment>
        <translation>Über Tiltor</translation>
    </message>
    <message>
        <source>Ready</source>
        <comment>StatusReady</comment>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Automatic correction</source>
        <comment>ButtonAutomatic</comment>
        <translation>Automatische Korrektur</translation>
    </message>
    <message>
        <source>Re-optimize</source>
        <comment>ButtonReOptimize</comment>
        <translation>Erneut optimieren</translation>
    </message>
    <message>
        <source>Adjust correction</source>
        <comment>ButtonAdjust</comment>
        <translation>Manuell anpassen</translation>
    </message>
    <message>
        <source>Save and exit</source>
        <comment>ButtonSaveAndExit</comment>
        <translation>Speichern und beenden</translation>
    </message>
    <message>
        <source>Save</source>
        <comment>ButtonSave</comment>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>No file loaded</source>
        <comment>NoFileLoaded</comment>
        <translation>Keine Datei geladen</translation>
    </message>
    <message>
        <source>An error occurred</source>
        <comment>AnErrorOccurred</comment>
        <translation>Es ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>Clipboard</source>
        <comment>Clipboard</comment>
        <translation>Zwischenablage</translation>
    </message>
    <message>
        <source>Automatic correction of converging lines.</source>
        <comment>StartLine1</comment>
        <translation>Automatische Korrektur stürzender Linien.</translation>
    </message>
    <message>
        <source>Please click &quot;Automatic correction&quot; to</source>
        <comment>StartLine2</comment>
        <translation>Bitte klicken Sie &quot;Automatische Korrektur&quot;</translation>
    </message>
    <message>
        <source>proceed.</source>
        <comment>StartLine3</comment>
        <translation>um fortzufahren.</translation>
    </message>
    <message>
        <source>Harnwick Freeware - straight walls, upright towers</source>
        <comment>Signature</comment>
        <translation>Harnwick Freeware - gerade Wände, aufrechte Türme</translation>
    </message>
    <message>
        <source>Open file</source>
        <comment>OpenTitle</comment>
        <translation>Bild laden</translation>
    </message>
    <message>
        <source>Supported image formats</source>
        <comment>FilterSupported</comment>
        <translation>Unterstützte Bilddateitypen</translation>
    </message>
    <message>
        <source>All files(*.*)</source>
        <comment>FilterAll</comment>
        <translation>Alle Dateien(*.*)</translation>
    </message>
    <message>
        <source>Save as...</source>
        <comment>SaveAsTitle</comment>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>(none)</source>
        <comment>FilterNone</comment>
        <translation>(kein)</translation>
    </message>
    <message>
        <source>Select files</source>
        <comment>BatchTitle</comment>
        <translation>Dateien festlegen</translation>
    </message>
    <message>
        <source>Destination</source>
        <comment>DestinationTitle</comment>
        <translation>Ausgabeverzeichnis</translation>
    </message>
    <message>
        <source>Message</source>
        <comment>MessageTitle</comment>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>An error occurred while trying to read the file.</source>
        <comment>LoadError</comment>
        <translation>Beim Einlesen der Datei ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>Nothing to save.</source>
        <comment>NothingToSave</comment>
        <translation>Es befindet sich kein Ergebnis im Speicher.</translation>
    </message>
    <message>
        <source>No file loaded.</source>
        <comment>NoPicture</comment>
        <translation>Es befindet sich kein Bild im Speicher.</translation>
    </message>
    <message>
        <source>The result has been saved.</source>
        <comment>ResultSaved</comment>
        <translation>Ergebnis wurde gespeichert.</translation>
    </message>
    <message>
        <source>Progress</source>
        <comment>Progress</comment>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>The result could not be saved.</source>
        <comment>SaveFailed</comment>
        <translation>Das Ergebnis konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>No output type is selected (Options, Type of output), so nothing was written.</source>
        <comment>NoOutputType</comment>
        <translation>Es ist keine Ausgabeart gewählt (Einstellungen, Art der Ausgabe); es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>These pictures could not be processed completely:</source>
        <comment>BatchProblems</comment>
        <translation>Diese Bilder konnten nicht vollständig verarbeitet werden:</translation>
    </message>
    <message>
        <source>could not be read</source>
        <comment>BatchLoadFailed</comment>
        <translation>konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>fewer than two usable lines found, nothing written</source>
        <comment>BatchTooFewLines</comment>
        <translation>weniger als zwei brauchbare Linien gefunden, nichts geschrieben</translation>
    </message>
    <message>
        <source>could not be written</source>
        <comment>BatchWriteFailed</comment>
        <translation>konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Cannot open the picture</source>
        <comment>CannotOpenDocument</comment>
        <translation>Das Bild kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Bicubic resampling</source>
        <comment>ResamplingBicubic</comment>
        <translation>Bikubische Interpolation</translation>
    </message>
    <message>
        <source>Bilinear resampling</source>
        <comment>ResamplingBilinear</comment>
        <translation>Bilineare Interpolation</translation>
    </message>
    <message>
        <source>Progress</source>
        <comment>Loading</comment>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Computation of gradients</source>
        <comment>PhaseLabelling</comment>
        <translation>Berechnung der Gradienten</translation>
    </message>
    <message>
        <source>Line detection</source>
        <comment>PhaseLineDetection</comment>
        <translation>Liniendetektion</translation>
    </message>
    <message>
        <source>Homography estimation</source>
        <comment>PhaseEstimation</comment>
        <translation>Homographieschätzung</translation>
    </message>
    <message>
        <source>Bicubic resampling</source>
        <comment>PhaseBicubicResampling</comment>
        <translation>Bikubische Interpolation</translation>
    </message>
    <message>
        <source>Bilinear resampling</source>
        <comment>PhaseBilinearResampling</comment>
        <translation>Bilineare Interpolation</translation>
    </message>
    <message>
        <source>OK</source>
        <comment>Ok</comment>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>Cancel</comment>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Parameter</source>
        <comment>ParamTitle</comment>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Minimum line length (0: Automatic selection)</source>
        <comment>ParamMinLineLength</comment>
        <translation>Minimale Länge der Linien (0: Automatik)</translation>
    </message>
    <message>
        <source>Minimum line contrast</source>
        <comment>ParamContrast</comment>
        <translation>Minimaler Kontrast</translation>
    </message>
    <message>
        <source>Maximum tangential deviation [°]</source>
        <comment>ParamDeviation</comment>
        <translation>Maximale Schräglage [°]</translation>
    </message>
    <message>
        <source>Amount of correction [%]</source>
        <comment>ParamAmount</comment>
        <translation>Korrekturfaktor [%]</translation>
    </message>
    <message>
        <source>Parameter for horizontal resolution</source>
        <comment>ParamHorizontal</comment>
        <translation>Parameter für horizontale Stauchung</translation>
    </message>
    <message>
        <source>Radial distortion</source>
        <comment>ParamDistortion</comment>
        <translation>Radiale Verzeichnung</translation>
    </message>
    <message>
        <source>Focal length (35mm equivalent) [mm]</source>
        <comment>ParamFocal</comment>
        <translation>Brennweite (Kleinbild-Äquivalent) [mm]</translation>
    </message>
    <message>
        <source>Try to correct rotations automatically  </source>
        <comment>ParamRotations</comment>
        <translation>Drehungen automatisch ausgleichen  </translation>
    </message>
    <message>
        <source>Rely on EXIF orientation tag  </source>
        <comment>ParamExifOrientation</comment>
        <translation>EXIF-Orientierungsangaben auswerten  </translation>
    </message>
    <message>
        <source>Refine the correction on the lines  </source>
        <comment>ParamRefine</comment>
        <translation>Korrektur an den Linien verfeinern  </translation>
    </message>
    <message>
        <source>Lens distortion from the lens database  </source>
        <comment>ParamLensDistortion</comment>
        <translation>Objektivverzeichnung aus der Datenbank  </translation>
    </message>
    <message>
        <source>When the picture names a lens the lens database describes, its distortion is used while the radial distortion above is 0.</source>
        <comment>ParamLensDistortionTip</comment>
        <translation>Nennt das Bild ein Objektiv, das die Objektivdatenbank beschreibt, wird dessen Verzeichnung verwendet, solange die radiale Verzeichnung oben 0 ist.</translation>
    </message>
    <message>
        <source>Reset</source>
        <comment>ParamReset</comment>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <comment>RangeInteger</comment>
        <translation>Geben Sie eine ganze Zahl zwischen %1 und %2 ein.</translation>
    </message>
    <message>
        <source>Please enter a number between %1 and %2.</source>
        <comment>RangeReal</comment>
        <translation>Geben Sie eine Zahl zwischen %1 und %2 ein.</translation>
    </message>
    <message>
        <source>Adjust correction</source>
        <comment>AdjustTitle</comment>
        <translation>Korrektur anpassen</translation>
    </message>
    <message>
        <source>Automatic</source>
        <comment>AdjustAutomaticGroup</comment>
        <translation>Automatik</translation>
    </message>
    <message>
        <source>Shift</source>
        <comment>AdjustShift</comment>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Rotation [°]</source>
        <comment>AdjustRotation</comment>
        <translation>Drehung [°]</translation>
    </message>
    <message>
        <source>Non-automatic</source>
        <comment>AdjustManualGroup</comment>
        <translation>Manuelle Einstellung</translation>
    </message>
    <message>
        <source>Distortion</source>
        <comment>AdjustDistortion</comment>
        <translation>Verzeichnung</translation>
    </message>
    <message>
        <source>Type of output</source>
        <comment>OutputTitle</comment>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Save JPEG</source>
        <comment>OutputJpeg</comment>
        <translation>JPEG speichern</translation>
    </message>
    <message>
        <source>Quality:</source>
        <comment>OutputQuality</comment>
        <translation>Qualität:</translation>
    </message>
    <message>
        <source>Save BMP</source>
        <comment>OutputBmp</comment>
        <translation>BMP speichern</translation>
    </message>
    <message>
        <source>Save TIFF</source>
        <comment>OutputTiff</comment>
        <translation>TIFF speichern</translation>
    </message>
    <message>
        <source>Trim pictures automatically</source>
        <comment>OutputTrim</comment>
        <translation>Bilder automatisch beschneiden</translation>
    </message>
    <message>
        <source>Bicubic resampling</source>
        <comment>OutputBicubic</comment>
        <translation>Bikubische Interpolation</translation>
    </message>
    <message>
        <source>Use EXIF date/time</source>
        <comment>OutputExifDate</comment>
        <translation>EXIF-Datum verwenden</translation>
    </message>
    <message>
        <source>Sharpen pictures</source>
        <comment>OutputSharpen</comment>
        <translation>Bilder schärfen</translation>
    </message>
    <message>
        <source>Parameter:</source>
        <comment>OutputSharpenParameter</comment>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>Suffix added to the filename.
If empty, the original file may be overwritten.</source>
        <comment>OutputSuffix</comment>
        <translation>Angefügter Zusatz an Dateinamen.
Falls keine Angabe wird Überschreiben ermöglicht.</translation>
    </message>
    <message>
        <source>Enter no more than 16 characters.</source>
        <comment>SuffixTooLong</comment>
        <translation>Geben Sie nicht mehr als 16 Zeichen ein.</translation>
    </message>
    <message>
        <source>Sprache</source>
        <comment>LanguageTitle</comment>
        <translation>Language</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <comment>LanguageGerman</comment>
        <translation>German</translation>
    </message>
    <message>
        <source>Englisch</source>
        <comment>LanguageEnglish</comment>
        <translation>English</translation>
    </message>
    <message>
        <source>Neustart der Anwendung erforderlich</source>
        <comment>RestartRequired</comment>
        <translation>Restart required to apply changes</translation>
    </message>
    <message>
        <source>Button &quot;Save&quot;</source>
        <comment>SaveButtonTitle</comment>
        <translation>Schaltfläche &quot;Speichern&quot;</translation>
    </message>
    <message>
        <source>Button &quot;Save and exit&quot;</source>
        <comment>SaveButtonCheck</comment>
        <translation>Schaltfläche &quot;Speichern und beenden&quot;</translation>
    </message>
    <message>
        <source>Tiltor Info</source>
        <comment>AboutTitle</comment>
        <translation>Tiltor Info</translation>
    </message>
    <message>
        <source>Tiltor Version 2.6</source>
        <comment>AboutVersion</comment>
        <translation>Tiltor Version 2.6</translation>
    </message>
    <message>
        <source>Harnwick Freeware
Author: the Tiltor developers
Contact: tiltor@harnwick.example</source>
        <comment>AboutAuthor</comment>
        <translation>Harnwick Freeware
Autor: die Tiltor-Entwickler
Kontakt: tiltor@harnwick.example</translation>
    </message>
    <message>
        <source>This program is free for private and commercial use. It comes without any warranty.</source>
        <comment>AboutLicense</comment>
        <translation>Dieses Programm ist für private und kommerzielle Nutzung kostenlos. Es wird ohne jede Gewährleistung bereitgestellt.</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 The PhotoTools developers
License: GNU GPL version 3 or later (GPL-3.0-or-later)</source>
        <comment>AboutCopyright</comment>
        <translation>Copyright (C) 2026 Die PhotoTools-Entwickler
Lizenz: GNU GPL Version 3 oder neuer (GPL-3.0-or-later)</translation>
    </message>
    <message>
        <source>Acknowledgments</source>
        <comment>AckTitle</comment>
        <translation>Anmerkungen</translation>
    </message>
    <message>
        <source>This software is based in part on the work of the Independent JPEG Group.</source>
        <comment>AckJpeg</comment>
        <translation>Diese Software basiert teilweise auf der Arbeit der Independent JPEG Group.</translation>
    </message>
    <message>
        <source>TIFF pictures are read and written with the libtiff library, which uses the zlib library.</source>
        <comment>AckTiff</comment>
        <translation>TIFF-Bilder werden mit der Bibliothek libtiff gelesen und geschrieben, die die Bibliothek zlib verwendet.</translation>
    </message>
    <message>
        <source>PNG pictures are read with the libpng library, HEIF pictures with the libheif library and its HEVC decoder libde265.</source>
        <comment>AckPngHeif</comment>
        <translation>PNG-Bilder werden mit der Bibliothek libpng gelesen, HEIF-Bilder mit der Bibliothek libheif und ihrem HEVC-Decoder libde265.</translation>
    </message>
    <message>
        <source>Thanks to the authors of the public EXIF descriptions and routines on which the metadata reader builds.</source>
        <comment>AckExif</comment>
        <translation>Dank an die Autoren der öffentlichen EXIF-Beschreibungen und -Routinen, auf denen das Lesen der Metadaten aufbaut.</translation>
    </message>
    <message>
        <source>The line detection follows J. B. Burns, A. R. Hanson, E. M. Riseman: Extracting Straight Lines. IEEE Transactions on Pattern Analysis and Machine Intelligence, PAMI-8(4), pp. 425-455, 1986.</source>
        <comment>AckLines</comment>
        <translation>Die Liniendetektion folgt J. B. Burns, A. R. Hanson, E. M. Riseman: Extracting Straight Lines. IEEE Transactions on Pattern Analysis and Machine Intelligence, PAMI-8(4), S. 425-455, 1986.</translation>
    </message>
    <message>
        <source>Sensor sizes of many cameras come from the lensfun camera database (CC BY-SA 3.0).</source>
        <comment>AckCameras</comment>
        <translation>Die Sensorgrößen vieler Kameras stammen aus der Kameradatenbank von lensfun (CC BY-SA 3.0).</translation>
    </message>
    <message>
        <source>The corrected picture has not been saved. Save it now?</source>
        <comment>UnsavedQuestion</comment>
        <translation>Das korrigierte Bild wurde noch nicht gespeichert. Jetzt speichern?</translation>
    </message>
    <message>
        <source>Fewer than two usable lines were found: the picture was not corrected.</source>
        <comment>StatusTooFewLines</comment>
        <translation>Weniger als zwei brauchbare Linien gefunden: das Bild wurde nicht korrigiert.</translation>
    </message>
    <message>
        <source>The picture is damaged: only part of it could be read.</source>
        <comment>StatusDamaged</comment>
        <translation>Das Bild ist beschädigt: nur ein Teil konnte gelesen werden.</translation>
    </message>
    <message>
        <source>Acknowledgments</source>
        <comment>PromptAcknowledgments</comment>
        <translation>Hinweise</translation>
    </message>
</context>
</TS>
