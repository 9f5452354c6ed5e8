// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/ui_texts.h"

#include <array>

namespace tiltor::ui {
namespace {

struct Pair {
    Txt id;
    const char* english;
    const char* german;
};

// The menu texts carry their keyboard mnemonics, marked by "&" (each letter unique
// within its menu); Text gives them without the marks.
// clang-format off
constexpr Pair kTexts[] = {
    {Txt::MenuFile, "&File", "&Datei"},
    {Txt::MenuOpen, "&Open", "Ö&ffnen"},
    {Txt::MenuSave, "&Save results", "Ergebnis &speichern"},
    {Txt::MenuSaveAs, "Save &as...", "Speichern &unter..."},
    {Txt::MenuBatch, "&Batch processing", "S&tapelverarbeitung"},
    {Txt::MenuSaveAndExit, "Save an&d exit", "Speichern und b&eenden"},
    {Txt::MenuExit, "E&xit", "&Beenden"},
    {Txt::MenuEdit, "&Edit", "&Bearbeiten"},
    {Txt::MenuCopy, "&Copy", "&Kopieren"},
    {Txt::MenuPaste, "&Paste", "&Einfügen"},
    {Txt::MenuView, "&View", "&Ansicht"},
    {Txt::MenuButtons, "&Buttons", "&Buttons anzeigen"},
    {Txt::MenuShowGrid, "Show &grid", "&Gitter anzeigen"},
    {Txt::MenuStatusBar, "&Status bar", "&Statuszeile"},
    {Txt::MenuOptions, "&Options", "&Einstellungen"},
    {Txt::MenuParameter, "&Parameter", "&Parameter"},
    {Txt::MenuTypeOfOutput, "&Type of output", "&Art der Ausgabe"},
    {Txt::MenuSaveButton, "B&utton \"Save\"", "Schalt&fläche \"Speichern\""},
    {Txt::MenuLanguage, "&Language (Sprache)", "&Sprache (Language)"},
    {Txt::MenuStart, "&Start", "An&wenden"},
    {Txt::MenuAutomatic, "&Automatic correction", "&Automatische Korrektur"},
    {Txt::MenuReOptimize, "&Re-optimize", "&Erneut optimieren"},
    {Txt::MenuAdjust, "A&djust correction", "&Korrektur anpassen"},
    {Txt::MenuHelp, "&?", "&?"},
    {Txt::MenuInfo, "Tiltor &Info", "Tiltor &Info"},
    {Txt::MenuAcknowledgments, "&Acknowledgments", "&Hinweise"},
    {Txt::PromptOpen, "Open", "Bild öffnen"},
    {Txt::PromptSave, "Save", "Ergebnis speichern"},
    {Txt::PromptSaveAs, "Save as...", "Speichern unter..."},
    {Txt::PromptBatch, "Batch processing", "Stapelverarbeitung"},
    {Txt::PromptSaveAndExit, "Save and exit", "Speichern und Programm beenden"},
    {Txt::PromptExit, "Exit", "Tiltor beenden"},
    {Txt::PromptCopy, "Copy", "Kopieren"},
    {Txt::PromptPaste, "Paste", "Einfügen"},
    {Txt::PromptButtons, "Buttons", "Buttons einblenden oder ausblenden"},
    {Txt::PromptShowGrid, "Show grid", "Gitter anzeigen"},
    {Txt::PromptStatusBar, "Status bar", "Ein-/Ausblenden der Statuszeile"},
    {Txt::PromptParameter, "Parameter", "Parameter eingeben"},
    {Txt::PromptTypeOfOutput, "Type of output", "Art der Ausgabe"},
    {Txt::PromptSaveButton, "Configure button \"Save\"", "Einstellung des Verhaltens der Schaltfläche \"Speichern\""},
    {Txt::PromptLanguage, "Select language", "Sprache einstellen"},
    {Txt::PromptAutomatic, "Automatic correction", "Tiltor anwenden"},
    {Txt::PromptReOptimize, "Re-optimize", "Nochmal optimieren"},
    {Txt::PromptAdjust, "Adjust correction", "Korrektur anpassen"},
    {Txt::PromptInfo, "Info", "Über Tiltor"},
    {Txt::PromptAcknowledgments, "", "Hinweise"},
    {Txt::StatusReady, "Ready", "Bereit"},
    {Txt::ButtonAutomatic, "Automatic correction", "Automatische Korrektur"},
    {Txt::ButtonReOptimize, "Re-optimize", "Erneut optimieren"},
    {Txt::ButtonAdjust, "Adjust correction", "Manuell anpassen"},
    {Txt::ButtonSaveAndExit, "Save and exit", "Speichern und beenden"},
    {Txt::ButtonSave, "Save", "Speichern"},
    {Txt::NoFileLoaded, "No file loaded", "Keine Datei geladen"},
    {Txt::AnErrorOccurred, "An error occurred", "Es ist ein Fehler aufgetreten"},
    {Txt::Clipboard, "Clipboard", "Zwischenablage"},
    {Txt::StartLine1, "Automatic correction of converging lines.", "Automatische Korrektur stürzender Linien."},
    {Txt::StartLine2, "Please click \"Automatic correction\" to", "Bitte klicken Sie \"Automatische Korrektur\""},
    {Txt::StartLine3, "proceed.", "um fortzufahren."},
    {Txt::Signature, "Harnwick Freeware - straight walls, upright towers", "Harnwick Freeware - gerade Wände, aufrechte Türme"},
    {Txt::OpenTitle, "Open file", "Bild laden"},
    {Txt::FilterSupported, "Supported image formats", "Unterstützte Bilddateitypen"},
    {Txt::FilterAll, "All files(*.*)", "Alle Dateien(*.*)"},
    {Txt::SaveAsTitle, "Save as...", "Speichern unter..."},
    {Txt::FilterNone, "(none)", "(kein)"},
    {Txt::BatchTitle, "Select files", "Dateien festlegen"},
    {Txt::DestinationTitle, "Destination", "Ausgabeverzeichnis"},
    {Txt::MessageTitle, "Message", "Hinweis"},
    {Txt::LoadError, "An error occurred while trying to read the file.", "Beim Einlesen der Datei ist ein Fehler aufgetreten."},
    {Txt::NothingToSave, "Nothing to save.", "Es befindet sich kein Ergebnis im Speicher."},
    {Txt::NoPicture, "No file loaded.", "Es befindet sich kein Bild im Speicher."},
    {Txt::ResultSaved, "The result has been saved.", "Ergebnis wurde gespeichert."},
    {Txt::Progress, "Progress", "Fortschritt"},
    {Txt::SaveFailed, "The result could not be saved.", "Das Ergebnis konnte nicht gespeichert werden."},
    {Txt::NoOutputType, "No output type is selected (Options, Type of output), so nothing was written.",
                        "Es ist keine Ausgabeart gewählt (Einstellungen, Art der Ausgabe); es wurde nichts geschrieben."},
    {Txt::BatchProblems, "These pictures could not be processed completely:", "Diese Bilder konnten nicht vollständig verarbeitet werden:"},
    {Txt::BatchLoadFailed, "could not be read", "konnte nicht gelesen werden"},
    {Txt::BatchTooFewLines, "fewer than two usable lines found, nothing written", "weniger als zwei brauchbare Linien gefunden, nichts geschrieben"},
    {Txt::BatchWriteFailed, "could not be written", "konnte nicht geschrieben werden"},
    {Txt::CannotOpenDocument, "Cannot open the picture", "Das Bild kann nicht geöffnet werden"},
    {Txt::ResamplingBicubic, "Bicubic resampling", "Bikubische Interpolation"},
    {Txt::ResamplingBilinear, "Bilinear resampling", "Bilineare Interpolation"},
    {Txt::Loading, "Progress", "Fortschritt"},
    {Txt::PhaseLabelling, "Computation of gradients", "Berechnung der Gradienten"},
    {Txt::PhaseLineDetection, "Line detection", "Liniendetektion"},
    {Txt::PhaseEstimation, "Homography estimation", "Homographieschätzung"},
    {Txt::PhaseBicubicResampling, "Bicubic resampling", "Bikubische Interpolation"},
    {Txt::PhaseBilinearResampling, "Bilinear resampling", "Bilineare Interpolation"},
    {Txt::Ok, "OK", "OK"},
    {Txt::Cancel, "Cancel", "Abbrechen"},
    {Txt::ParamTitle, "Parameter", "Parameter"},
    {Txt::ParamMinLineLength, "Minimum line length (0: Automatic selection)", "Minimale Länge der Linien (0: Automatik)"},
    {Txt::ParamContrast, "Minimum line contrast", "Minimaler Kontrast"},
    {Txt::ParamDeviation, "Maximum tangential deviation [°]", "Maximale Schräglage [°]"},
    {Txt::ParamAmount, "Amount of correction [%]", "Korrekturfaktor [%]"},
    {Txt::ParamHorizontal, "Parameter for horizontal resolution", "Parameter für horizontale Stauchung"},
    {Txt::ParamDistortion, "Radial distortion", "Radiale Verzeichnung"},
    {Txt::ParamFocal, "Focal length (35mm equivalent) [mm]", "Brennweite (Kleinbild-Äquivalent) [mm]"},
    {Txt::ParamRotations, "Try to correct rotations automatically  ", "Drehungen automatisch ausgleichen  "},
    {Txt::ParamExifOrientation, "Rely on EXIF orientation tag  ", "EXIF-Orientierungsangaben auswerten  "},
    {Txt::ParamRefine, "Refine the correction on the lines  ", "Korrektur an den Linien verfeinern  "},
    {Txt::ParamLensDistortion, "Lens distortion from the lens database  ",
     "Objektivverzeichnung aus der Datenbank  "},
    {Txt::ParamLensDistortionTip,
     "When the picture names a lens the lens database describes, its distortion is used while the radial "
     "distortion above is 0.",
     "Nennt das Bild ein Objektiv, das die Objektivdatenbank beschreibt, wird dessen Verzeichnung verwendet, "
     "solange die radiale Verzeichnung oben 0 ist."},
    {Txt::ParamReset, "Reset", "Standard"},
    {Txt::RangeInteger, "Please enter an integer between %1 and %2.", "Geben Sie eine ganze Zahl zwischen %1 und %2 ein."},
    {Txt::RangeReal, "Please enter a number between %1 and %2.", "Geben Sie eine Zahl zwischen %1 und %2 ein."},
    {Txt::AdjustTitle, "Adjust correction", "Korrektur anpassen"},
    {Txt::AdjustAutomaticGroup, "Automatic", "Automatik"},
    {Txt::AdjustShift, "Shift", "Shift"},
    {Txt::AdjustRotation, "Rotation [°]", "Drehung [°]"},
    {Txt::AdjustManualGroup, "Non-automatic", "Manuelle Einstellung"},
    {Txt::AdjustDistortion, "Distortion", "Verzeichnung"},
    {Txt::OutputTitle, "Type of output", "Ausgabe"},
    {Txt::OutputJpeg, "Save JPEG", "JPEG speichern"},
    {Txt::OutputQuality, "Quality:", "Qualität:"},
    {Txt::OutputBmp, "Save BMP", "BMP speichern"},
    {Txt::OutputTiff, "Save TIFF", "TIFF speichern"},
    {Txt::OutputTrim, "Trim pictures automatically", "Bilder automatisch beschneiden"},
    {Txt::OutputBicubic, "Bicubic resampling", "Bikubische Interpolation"},
    {Txt::OutputExifDate, "Use EXIF date/time", "EXIF-Datum verwenden"},
    {Txt::OutputSharpen, "Sharpen pictures", "Bilder schärfen"},
    {Txt::OutputSharpenParameter, "Parameter:", "Parameter:"},
    {Txt::OutputSuffix, "Suffix added to the filename.\nIf empty, the original file may be overwritten.",
                        "Angefügter Zusatz an Dateinamen.\nFalls keine Angabe wird Überschreiben ermöglicht."},
    {Txt::SuffixTooLong, "Enter no more than 16 characters.", "Geben Sie nicht mehr als 16 Zeichen ein."},
    // The language dialog is written in the language that is not in force: the English
    // entry is what a user of the English interface sees, so it is German, and vice versa.
    {Txt::LanguageTitle, "Sprache", "Language"},
    {Txt::LanguageGerman, "Deutsch", "German"},
    {Txt::LanguageEnglish, "Englisch", "English"},
    {Txt::RestartRequired, "Neustart der Anwendung erforderlich", "Restart required to apply changes"},
    {Txt::SaveButtonTitle, "Button \"Save\"", "Schaltfläche \"Speichern\""},
    {Txt::SaveButtonCheck, "Button \"Save and exit\"", "Schaltfläche \"Speichern und beenden\""},
    {Txt::AboutTitle, "Tiltor Info", "Tiltor Info"},
    {Txt::AboutVersion, "Tiltor Version 2.6", "Tiltor Version 2.6"},
    {Txt::AboutAuthor, "Harnwick Freeware\nAuthor: the Tiltor developers\nContact: tiltor@harnwick.example",
                       "Harnwick Freeware\nAutor: die Tiltor-Entwickler\nKontakt: tiltor@harnwick.example"},
    {Txt::AboutLicense, "This program is free for private and commercial use. It comes without any warranty.",
                        "Dieses Programm ist für private und kommerzielle Nutzung kostenlos. Es wird ohne jede Gewährleistung bereitgestellt."},
    {Txt::AboutCopyright, "Copyright (C) 2026 The PhotoTools developers\nLicense: GNU GPL version 3 or later (GPL-3.0-or-later)",
                          "Copyright (C) 2026 Die PhotoTools-Entwickler\nLizenz: GNU GPL Version 3 oder neuer (GPL-3.0-or-later)"},
    {Txt::AckTitle, "Acknowledgments", "Anmerkungen"},
    {Txt::AckJpeg, "This software is based in part on the work of the Independent JPEG Group.",
                   "Diese Software basiert teilweise auf der Arbeit der Independent JPEG Group."},
    {Txt::AckTiff, "TIFF pictures are read and written with the libtiff library, which uses the zlib library.",
                   "TIFF-Bilder werden mit der Bibliothek libtiff gelesen und geschrieben, die die Bibliothek zlib verwendet."},
    {Txt::AckPngHeif, "PNG pictures are read with the libpng library, HEIF pictures with the libheif library and its "
                      "HEVC decoder libde265.",
                      "PNG-Bilder werden mit der Bibliothek libpng gelesen, HEIF-Bilder mit der Bibliothek libheif und "
                      "ihrem HEVC-Decoder libde265."},
    {Txt::AckExif, "Thanks to the authors of the public EXIF descriptions and routines on which the metadata reader builds.",
                   "Dank an die Autoren der öffentlichen EXIF-Beschreibungen und -Routinen, auf denen das Lesen der Metadaten aufbaut."},
    {Txt::AckLines, "The line detection follows J. B. Burns, A. R. Hanson, E. M. Riseman: Extracting Straight Lines. "
                    "IEEE Transactions on Pattern Analysis and Machine Intelligence, PAMI-8(4), pp. 425-455, 1986.",
                    "Die Liniendetektion folgt J. B. Burns, A. R. Hanson, E. M. Riseman: Extracting Straight Lines. "
                    "IEEE Transactions on Pattern Analysis and Machine Intelligence, PAMI-8(4), S. 425-455, 1986."},
    {Txt::AckCameras, "Sensor sizes of many cameras come from the lensfun camera database (CC BY-SA 3.0).",
                      "Die Sensorgrößen vieler Kameras stammen aus der Kameradatenbank von lensfun (CC BY-SA 3.0)."},
    {Txt::UnsavedQuestion, "The corrected picture has not been saved. Save it now?",
                           "Das korrigierte Bild wurde noch nicht gespeichert. Jetzt speichern?"},
    {Txt::StatusTooFewLines, "Fewer than two usable lines were found: the picture was not corrected.",
                             "Weniger als zwei brauchbare Linien gefunden: das Bild wurde nicht korrigiert."},
    {Txt::StatusDamaged, "The picture is damaged: only part of it could be read.",
                         "Das Bild ist beschädigt: nur ein Teil konnte gelesen werden."},
};
// clang-format on

constexpr bool TableInEnumOrder()
{
    int index = 0;
    for (const Pair& pair : kTexts) {
        if (static_cast<int>(pair.id) != index) return false;
        ++index;
    }
    return index == static_cast<int>(Txt::Count);
}
static_assert(TableInEnumOrder(), "every text needs one entry, in the order of Txt");

}  // namespace

QString MenuText(Txt id, int language)
{
    const Pair& pair = kTexts[static_cast<int>(id)];
    return QString::fromUtf8(language == kGerman ? pair.german : pair.english);
}

QString Text(Txt id, int language)
{
    QString text = MenuText(id, language);
    if (id >= Txt::MenuFile && id <= Txt::MenuAcknowledgments) text.remove(QLatin1Char('&'));
    return text;
}

Txt PhaseText(CorrectionPhase phase)
{
    switch (phase) {
        case CorrectionPhase::Labelling:
            return Txt::PhaseLabelling;
        case CorrectionPhase::LineDetection:
            return Txt::PhaseLineDetection;
        case CorrectionPhase::Estimation:
            return Txt::PhaseEstimation;
        case CorrectionPhase::BicubicResampling:
            return Txt::PhaseBicubicResampling;
        case CorrectionPhase::BilinearResampling:
            return Txt::PhaseBilinearResampling;
    }
    return Txt::PhaseLabelling;
}

}  // namespace tiltor::ui
