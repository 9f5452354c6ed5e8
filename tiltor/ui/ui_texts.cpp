// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/ui_texts.h"

#include "tiltor/ui/translations.h"

#include <QTranslator>
#include <array>

namespace tiltor::ui {
namespace {

// A text as the program's source holds it (English) and what tells it apart from another
// text of the same words: the name of its entry. The translations (German, and English
// as written) come from tiltor_de.qm and tiltor_en.qm.
struct Source {
    // The English source text: it is the key the translator is asked with, and it is the fallback
    // when no translation is found.
    const char* text;
    // The entry's own name, passed as Qt's disambiguation. It keeps apart entries of the same
    // words, such as "Bicubic resampling" under ResamplingBicubic, PhaseBicubicResampling and
    // OutputBicubic, or "Progress" under Progress and Loading, so that each can be translated on
    // its own.
    const char* disambiguation;
};

// One row of kTexts. MenuText finds a row by its position, not by searching, so the id is kept
// only for TableInEnumOrder to check that every row stands at the position of its enum value.
struct Pair {
    Txt id;
    // QT_TRANSLATE_NOOP3 marks the text for Qt's translation tools and yields the text and its
    // disambiguation as a brace list, which fills this member.
    Source source;
};

// The menu texts carry their keyboard mnemonics, marked by "&" (each letter unique
// within its menu); Text gives them without the marks.
// clang-format off
constexpr Pair kTexts[] = {
    {Txt::MenuFile, QT_TRANSLATE_NOOP3("Tiltor", "&File", "MenuFile")},
    {Txt::MenuOpen, QT_TRANSLATE_NOOP3("Tiltor", "&Open", "MenuOpen")},
    {Txt::MenuSave, QT_TRANSLATE_NOOP3("Tiltor", "&Save results", "MenuSave")},
    {Txt::MenuSaveAs, QT_TRANSLATE_NOOP3("Tiltor", "Save &as...", "MenuSaveAs")},
    {Txt::MenuBatch, QT_TRANSLATE_NOOP3("Tiltor", "&Batch processing", "MenuBatch")},
    {Txt::MenuSaveAndExit, QT_TRANSLATE_NOOP3("Tiltor", "Save an&d exit", "MenuSaveAndExit")},
    {Txt::MenuExit, QT_TRANSLATE_NOOP3("Tiltor", "E&xit", "MenuExit")},
    {Txt::MenuEdit, QT_TRANSLATE_NOOP3("Tiltor", "&Edit", "MenuEdit")},
    {Txt::MenuCopy, QT_TRANSLATE_NOOP3("Tiltor", "&Copy", "MenuCopy")},
    {Txt::MenuPaste, QT_TRANSLATE_NOOP3("Tiltor", "&Paste", "MenuPaste")},
    {Txt::MenuView, QT_TRANSLATE_NOOP3("Tiltor", "&View", "MenuView")},
    {Txt::MenuButtons, QT_TRANSLATE_NOOP3("Tiltor", "&Buttons", "MenuButtons")},
    {Txt::MenuShowGrid, QT_TRANSLATE_NOOP3("Tiltor", "Show &grid", "MenuShowGrid")},
    {Txt::MenuStatusBar, QT_TRANSLATE_NOOP3("Tiltor", "&Status bar", "MenuStatusBar")},
    {Txt::MenuOptions, QT_TRANSLATE_NOOP3("Tiltor", "&Options", "MenuOptions")},
    {Txt::MenuParameter, QT_TRANSLATE_NOOP3("Tiltor", "&Parameter", "MenuParameter")},
    {Txt::MenuTypeOfOutput, QT_TRANSLATE_NOOP3("Tiltor", "&Type of output", "MenuTypeOfOutput")},
    {Txt::MenuSaveButton, QT_TRANSLATE_NOOP3("Tiltor", "B&utton \"Save\"", "MenuSaveButton")},
    {Txt::MenuLanguage, QT_TRANSLATE_NOOP3("Tiltor", "&Language (Sprache)", "MenuLanguage")},
    {Txt::MenuStart, QT_TRANSLATE_NOOP3("Tiltor", "&Start", "MenuStart")},
    {Txt::MenuAutomatic, QT_TRANSLATE_NOOP3("Tiltor", "&Automatic correction", "MenuAutomatic")},
    {Txt::MenuReOptimize, QT_TRANSLATE_NOOP3("Tiltor", "&Re-optimize", "MenuReOptimize")},
    {Txt::MenuAdjust, QT_TRANSLATE_NOOP3("Tiltor", "A&djust correction", "MenuAdjust")},
    {Txt::MenuHelp, QT_TRANSLATE_NOOP3("Tiltor", "&?", "MenuHelp")},
    {Txt::MenuInfo, QT_TRANSLATE_NOOP3("Tiltor", "Tiltor &Info", "MenuInfo")},
    {Txt::MenuAcknowledgments, QT_TRANSLATE_NOOP3("Tiltor", "&Acknowledgments", "MenuAcknowledgments")},
    {Txt::PromptOpen, QT_TRANSLATE_NOOP3("Tiltor", "Open", "PromptOpen")},
    {Txt::PromptSave, QT_TRANSLATE_NOOP3("Tiltor", "Save", "PromptSave")},
    {Txt::PromptSaveAs, QT_TRANSLATE_NOOP3("Tiltor", "Save as...", "PromptSaveAs")},
    {Txt::PromptBatch, QT_TRANSLATE_NOOP3("Tiltor", "Batch processing", "PromptBatch")},
    {Txt::PromptSaveAndExit, QT_TRANSLATE_NOOP3("Tiltor", "Save and exit", "PromptSaveAndExit")},
    {Txt::PromptExit, QT_TRANSLATE_NOOP3("Tiltor", "Exit", "PromptExit")},
    {Txt::PromptCopy, QT_TRANSLATE_NOOP3("Tiltor", "Copy", "PromptCopy")},
    {Txt::PromptPaste, QT_TRANSLATE_NOOP3("Tiltor", "Paste", "PromptPaste")},
    {Txt::PromptButtons, QT_TRANSLATE_NOOP3("Tiltor", "Buttons", "PromptButtons")},
    {Txt::PromptShowGrid, QT_TRANSLATE_NOOP3("Tiltor", "Show grid", "PromptShowGrid")},
    {Txt::PromptStatusBar, QT_TRANSLATE_NOOP3("Tiltor", "Status bar", "PromptStatusBar")},
    {Txt::PromptParameter, QT_TRANSLATE_NOOP3("Tiltor", "Parameter", "PromptParameter")},
    {Txt::PromptTypeOfOutput, QT_TRANSLATE_NOOP3("Tiltor", "Type of output", "PromptTypeOfOutput")},
    {Txt::PromptSaveButton, QT_TRANSLATE_NOOP3("Tiltor", "Configure button \"Save\"", "PromptSaveButton")},
    {Txt::PromptLanguage, QT_TRANSLATE_NOOP3("Tiltor", "Select language", "PromptLanguage")},
    {Txt::PromptAutomatic, QT_TRANSLATE_NOOP3("Tiltor", "Automatic correction", "PromptAutomatic")},
    {Txt::PromptReOptimize, QT_TRANSLATE_NOOP3("Tiltor", "Re-optimize", "PromptReOptimize")},
    {Txt::PromptAdjust, QT_TRANSLATE_NOOP3("Tiltor", "Adjust correction", "PromptAdjust")},
    {Txt::PromptInfo, QT_TRANSLATE_NOOP3("Tiltor", "Info", "PromptInfo")},
    {Txt::PromptAcknowledgments, QT_TRANSLATE_NOOP3("Tiltor", "Acknowledgments", "PromptAcknowledgments")},
    {Txt::StatusReady, QT_TRANSLATE_NOOP3("Tiltor", "Ready", "StatusReady")},
    {Txt::ButtonAutomatic, QT_TRANSLATE_NOOP3("Tiltor", "Automatic correction", "ButtonAutomatic")},
    {Txt::ButtonReOptimize, QT_TRANSLATE_NOOP3("Tiltor", "Re-optimize", "ButtonReOptimize")},
    {Txt::ButtonAdjust, QT_TRANSLATE_NOOP3("Tiltor", "Adjust correction", "ButtonAdjust")},
    {Txt::ButtonSaveAndExit, QT_TRANSLATE_NOOP3("Tiltor", "Save and exit", "ButtonSaveAndExit")},
    {Txt::ButtonSave, QT_TRANSLATE_NOOP3("Tiltor", "Save", "ButtonSave")},
    {Txt::NoFileLoaded, QT_TRANSLATE_NOOP3("Tiltor", "No file loaded", "NoFileLoaded")},
    {Txt::AnErrorOccurred, QT_TRANSLATE_NOOP3("Tiltor", "An error occurred", "AnErrorOccurred")},
    {Txt::Clipboard, QT_TRANSLATE_NOOP3("Tiltor", "Clipboard", "Clipboard")},
    {Txt::StartLine1, QT_TRANSLATE_NOOP3("Tiltor", "Automatic correction of converging lines.", "StartLine1")},
    {Txt::StartLine2, QT_TRANSLATE_NOOP3("Tiltor", "Please click \"Automatic correction\" to", "StartLine2")},
    {Txt::StartLine3, QT_TRANSLATE_NOOP3("Tiltor", "proceed.", "StartLine3")},
    {Txt::Signature, QT_TRANSLATE_NOOP3("Tiltor", "Harnwick Freeware - straight walls, upright towers", "Signature")},
    {Txt::OpenTitle, QT_TRANSLATE_NOOP3("Tiltor", "Open file", "OpenTitle")},
    {Txt::FilterSupported, QT_TRANSLATE_NOOP3("Tiltor", "Supported image formats", "FilterSupported")},
    {Txt::FilterAll, QT_TRANSLATE_NOOP3("Tiltor", "All files(*.*)", "FilterAll")},
    {Txt::SaveAsTitle, QT_TRANSLATE_NOOP3("Tiltor", "Save as...", "SaveAsTitle")},
    {Txt::FilterNone, QT_TRANSLATE_NOOP3("Tiltor", "(none)", "FilterNone")},
    {Txt::BatchTitle, QT_TRANSLATE_NOOP3("Tiltor", "Select files", "BatchTitle")},
    {Txt::DestinationTitle, QT_TRANSLATE_NOOP3("Tiltor", "Destination", "DestinationTitle")},
    {Txt::MessageTitle, QT_TRANSLATE_NOOP3("Tiltor", "Message", "MessageTitle")},
    {Txt::LoadError, QT_TRANSLATE_NOOP3("Tiltor", "An error occurred while trying to read the file.", "LoadError")},
    {Txt::NothingToSave, QT_TRANSLATE_NOOP3("Tiltor", "Nothing to save.", "NothingToSave")},
    {Txt::NoPicture, QT_TRANSLATE_NOOP3("Tiltor", "No file loaded.", "NoPicture")},
    {Txt::ResultSaved, QT_TRANSLATE_NOOP3("Tiltor", "The result has been saved.", "ResultSaved")},
    {Txt::Progress, QT_TRANSLATE_NOOP3("Tiltor", "Progress", "Progress")},
    {Txt::SaveFailed, QT_TRANSLATE_NOOP3("Tiltor", "The result could not be saved.", "SaveFailed")},
    {Txt::NoOutputType, QT_TRANSLATE_NOOP3("Tiltor", "No output type is selected (Options, Type of output), so nothing was written.", "NoOutputType")},
    {Txt::BatchProblems, QT_TRANSLATE_NOOP3("Tiltor", "These pictures could not be processed completely:", "BatchProblems")},
    {Txt::BatchLoadFailed, QT_TRANSLATE_NOOP3("Tiltor", "could not be read", "BatchLoadFailed")},
    {Txt::BatchTooFewLines, QT_TRANSLATE_NOOP3("Tiltor", "fewer than two usable lines found, nothing written", "BatchTooFewLines")},
    {Txt::BatchWriteFailed, QT_TRANSLATE_NOOP3("Tiltor", "could not be written", "BatchWriteFailed")},
    {Txt::CannotOpenDocument, QT_TRANSLATE_NOOP3("Tiltor", "Cannot open the picture", "CannotOpenDocument")},
    {Txt::ResamplingBicubic, QT_TRANSLATE_NOOP3("Tiltor", "Bicubic resampling", "ResamplingBicubic")},
    {Txt::ResamplingBilinear, QT_TRANSLATE_NOOP3("Tiltor", "Bilinear resampling", "ResamplingBilinear")},
    {Txt::Loading, QT_TRANSLATE_NOOP3("Tiltor", "Progress", "Loading")},
    {Txt::PhaseLabelling, QT_TRANSLATE_NOOP3("Tiltor", "Computation of gradients", "PhaseLabelling")},
    {Txt::PhaseLineDetection, QT_TRANSLATE_NOOP3("Tiltor", "Line detection", "PhaseLineDetection")},
    {Txt::PhaseEstimation, QT_TRANSLATE_NOOP3("Tiltor", "Homography estimation", "PhaseEstimation")},
    {Txt::PhaseBicubicResampling, QT_TRANSLATE_NOOP3("Tiltor", "Bicubic resampling", "PhaseBicubicResampling")},
    {Txt::PhaseBilinearResampling, QT_TRANSLATE_NOOP3("Tiltor", "Bilinear resampling", "PhaseBilinearResampling")},
    {Txt::Ok, QT_TRANSLATE_NOOP3("Tiltor", "OK", "Ok")},
    {Txt::Cancel, QT_TRANSLATE_NOOP3("Tiltor", "Cancel", "Cancel")},
    {Txt::ParamTitle, QT_TRANSLATE_NOOP3("Tiltor", "Parameter", "ParamTitle")},
    {Txt::ParamMinLineLength, QT_TRANSLATE_NOOP3("Tiltor", "Minimum line length (0: Automatic selection)", "ParamMinLineLength")},
    {Txt::ParamContrast, QT_TRANSLATE_NOOP3("Tiltor", "Minimum line contrast", "ParamContrast")},
    {Txt::ParamDeviation, QT_TRANSLATE_NOOP3("Tiltor", "Maximum tangential deviation [°]", "ParamDeviation")},
    {Txt::ParamAmount, QT_TRANSLATE_NOOP3("Tiltor", "Amount of correction [%]", "ParamAmount")},
    {Txt::ParamHorizontal, QT_TRANSLATE_NOOP3("Tiltor", "Parameter for horizontal resolution", "ParamHorizontal")},
    {Txt::ParamDistortion, QT_TRANSLATE_NOOP3("Tiltor", "Radial distortion", "ParamDistortion")},
    {Txt::ParamFocal, QT_TRANSLATE_NOOP3("Tiltor", "Focal length (35mm equivalent) [mm]", "ParamFocal")},
    {Txt::ParamRotations, QT_TRANSLATE_NOOP3("Tiltor", "Try to correct rotations automatically  ", "ParamRotations")},
    {Txt::ParamExifOrientation, QT_TRANSLATE_NOOP3("Tiltor", "Rely on EXIF orientation tag  ", "ParamExifOrientation")},
    {Txt::ParamRefine, QT_TRANSLATE_NOOP3("Tiltor", "Refine the correction on the lines  ", "ParamRefine")},
    {Txt::ParamLensDistortion, QT_TRANSLATE_NOOP3("Tiltor", "Lens distortion from the lens database  ", "ParamLensDistortion")},
    {Txt::ParamLensDistortionTip, QT_TRANSLATE_NOOP3("Tiltor", "When the picture names a lens the lens database describes, its distortion is used while the radial " "distortion above is 0.", "ParamLensDistortionTip")},
    {Txt::ParamReset, QT_TRANSLATE_NOOP3("Tiltor", "Reset", "ParamReset")},
    {Txt::RangeInteger, QT_TRANSLATE_NOOP3("Tiltor", "Please enter an integer between %1 and %2.", "RangeInteger")},
    {Txt::RangeReal, QT_TRANSLATE_NOOP3("Tiltor", "Please enter a number between %1 and %2.", "RangeReal")},
    {Txt::AdjustTitle, QT_TRANSLATE_NOOP3("Tiltor", "Adjust correction", "AdjustTitle")},
    {Txt::AdjustAutomaticGroup, QT_TRANSLATE_NOOP3("Tiltor", "Automatic", "AdjustAutomaticGroup")},
    {Txt::AdjustShift, QT_TRANSLATE_NOOP3("Tiltor", "Shift", "AdjustShift")},
    {Txt::AdjustRotation, QT_TRANSLATE_NOOP3("Tiltor", "Rotation [°]", "AdjustRotation")},
    {Txt::AdjustManualGroup, QT_TRANSLATE_NOOP3("Tiltor", "Non-automatic", "AdjustManualGroup")},
    {Txt::AdjustDistortion, QT_TRANSLATE_NOOP3("Tiltor", "Distortion", "AdjustDistortion")},
    {Txt::OutputTitle, QT_TRANSLATE_NOOP3("Tiltor", "Type of output", "OutputTitle")},
    {Txt::OutputJpeg, QT_TRANSLATE_NOOP3("Tiltor", "Save JPEG", "OutputJpeg")},
    {Txt::OutputQuality, QT_TRANSLATE_NOOP3("Tiltor", "Quality:", "OutputQuality")},
    {Txt::OutputBmp, QT_TRANSLATE_NOOP3("Tiltor", "Save BMP", "OutputBmp")},
    {Txt::OutputTiff, QT_TRANSLATE_NOOP3("Tiltor", "Save TIFF", "OutputTiff")},
    {Txt::OutputTrim, QT_TRANSLATE_NOOP3("Tiltor", "Trim pictures automatically", "OutputTrim")},
    {Txt::OutputBicubic, QT_TRANSLATE_NOOP3("Tiltor", "Bicubic resampling", "OutputBicubic")},
    {Txt::OutputExifDate, QT_TRANSLATE_NOOP3("Tiltor", "Use EXIF date/time", "OutputExifDate")},
    {Txt::OutputSharpen, QT_TRANSLATE_NOOP3("Tiltor", "Sharpen pictures", "OutputSharpen")},
    {Txt::OutputSharpenParameter, QT_TRANSLATE_NOOP3("Tiltor", "Parameter:", "OutputSharpenParameter")},
    {Txt::OutputSuffix, QT_TRANSLATE_NOOP3("Tiltor", "Suffix added to the filename.\nIf empty, the original file may be overwritten.", "OutputSuffix")},
    {Txt::SuffixTooLong, QT_TRANSLATE_NOOP3("Tiltor", "Enter no more than 16 characters.", "SuffixTooLong")},
    // The language dialog is written in the language that is not in force: the English
    // entry is what a user of the English interface sees, so it is German, and vice versa.
    {Txt::LanguageTitle, QT_TRANSLATE_NOOP3("Tiltor", "Sprache", "LanguageTitle")},
    {Txt::LanguageGerman, QT_TRANSLATE_NOOP3("Tiltor", "Deutsch", "LanguageGerman")},
    {Txt::LanguageEnglish, QT_TRANSLATE_NOOP3("Tiltor", "Englisch", "LanguageEnglish")},
    {Txt::RestartRequired, QT_TRANSLATE_NOOP3("Tiltor", "Neustart der Anwendung erforderlich", "RestartRequired")},
    {Txt::SaveButtonTitle, QT_TRANSLATE_NOOP3("Tiltor", "Button \"Save\"", "SaveButtonTitle")},
    {Txt::SaveButtonCheck, QT_TRANSLATE_NOOP3("Tiltor", "Button \"Save and exit\"", "SaveButtonCheck")},
    {Txt::AboutTitle, QT_TRANSLATE_NOOP3("Tiltor", "Tiltor Info", "AboutTitle")},
    {Txt::AboutVersion, QT_TRANSLATE_NOOP3("Tiltor", "Tiltor Version 2.6", "AboutVersion")},
    {Txt::AboutAuthor, QT_TRANSLATE_NOOP3("Tiltor", "Harnwick Freeware\nAuthor: the Tiltor developers\nContact: tiltor@harnwick.example", "AboutAuthor")},
    {Txt::AboutLicense, QT_TRANSLATE_NOOP3("Tiltor", "This program is free for private and commercial use. It comes without any warranty.", "AboutLicense")},
    {Txt::AboutCopyright, QT_TRANSLATE_NOOP3("Tiltor", "Copyright (C) 2026 The PhotoTools developers\nLicense: GNU GPL version 3 or later (GPL-3.0-or-later)", "AboutCopyright")},
    {Txt::AckTitle, QT_TRANSLATE_NOOP3("Tiltor", "Acknowledgments", "AckTitle")},
    {Txt::AckJpeg, QT_TRANSLATE_NOOP3("Tiltor", "This software is based in part on the work of the Independent JPEG Group.", "AckJpeg")},
    {Txt::AckTiff, QT_TRANSLATE_NOOP3("Tiltor", "TIFF pictures are read and written with the libtiff library, which uses the zlib library.", "AckTiff")},
    {Txt::AckPngHeif, QT_TRANSLATE_NOOP3("Tiltor", "PNG pictures are read with the libpng library, HEIF pictures with the libheif library and its " "HEVC decoder libde265.", "AckPngHeif")},
    {Txt::AckExif, QT_TRANSLATE_NOOP3("Tiltor", "Thanks to the authors of the public EXIF descriptions and routines on which the metadata reader builds.", "AckExif")},
    {Txt::AckLines, QT_TRANSLATE_NOOP3("Tiltor", "The line detection follows J. B. Burns, A. R. Hanson, E. M. Riseman: Extracting Straight Lines. " "IEEE Transactions on Pattern Analysis and Machine Intelligence, PAMI-8(4), pp. 425-455, 1986.", "AckLines")},
    {Txt::AckCameras, QT_TRANSLATE_NOOP3("Tiltor", "Sensor sizes of many cameras come from the lensfun camera database (CC BY-SA 3.0).", "AckCameras")},
    {Txt::UnsavedQuestion, QT_TRANSLATE_NOOP3("Tiltor", "The corrected picture has not been saved. Save it now?", "UnsavedQuestion")},
    {Txt::StatusTooFewLines, QT_TRANSLATE_NOOP3("Tiltor", "Fewer than two usable lines were found: the picture was not corrected.", "StatusTooFewLines")},
    {Txt::StatusDamaged, QT_TRANSLATE_NOOP3("Tiltor", "The picture is damaged: only part of it could be read.", "StatusDamaged")},
};
// clang-format on

constexpr bool TableInEnumOrder()
{
    // Walks the table and compares each row's id with its position. It fails at the first missing,
    // swapped or repeated row. Example: if MenuOpen stood first, position 0 would hold id 1 and
    // the result would be false.
    int index = 0;
    for (const Pair& pair : kTexts) {
        if (static_cast<int>(pair.id) != index) return false;
        ++index;
    }
    // Without this, a table that ends early with every row in place would pass. Requiring the
    // count to equal Txt::Count makes every enum value below Count have exactly one row.
    return index == static_cast<int>(Txt::Count);
}
// Checked while compiling, so a Txt value added without its row, or a row out of place, stops the
// build instead of letting MenuText return another entry's text or read past the table.
static_assert(TableInEnumOrder(), "every text needs one entry, in the order of Txt");

}  // namespace

// The text of `id` with its "&" mnemonic marks kept, as menus need them. The entry's row is found
// by the enum value, then its translation is asked for in the "Tiltor" context with the entry's
// disambiguation. The English source is used when no translator is loaded for the language or it
// has no translation for the entry.
QString MenuText(Txt id, int language)
{
    // The English window shows no prompt for this one command.
    if (id == Txt::PromptAcknowledgments && language != kGerman) return {};
    // `id` must be a real entry below Txt::Count, since its value is used directly as the table
    // index.
    const Source& source = kTexts[static_cast<int>(id)].source;
    const QTranslator* translator = TiltorTranslator(language);
    // QTranslator::translate returns an empty string when it has no entry. A missing translator
    // and a missing entry therefore end in the same fallback below, and a translation cannot make
    // a text empty.
    QString text =
        translator ? translator->translate(kTranslationContext, source.text, source.disambiguation) : QString();
    // The source texts are read as UTF-8 because some hold characters outside ASCII, such as the
    // degree sign of ParamDeviation.
    return text.isEmpty() ? QString::fromUtf8(source.text) : text;
}

// The text of `id` as plain words, for labels, titles and messages that show no mnemonic.
QString Text(Txt id, int language)
{
    QString text = MenuText(id, language);
    // The check rests on the enum order, which the static_assert ties to the table order: MenuFile
    // through MenuAcknowledgments are exactly the menu rows that carry marks. Every "&" is
    // removed, so "Save an&d exit" becomes "Save and exit" and "&?" becomes "?". Prompts and other
    // texts keep any "&" they hold.
    if (id >= Txt::MenuFile && id <= Txt::MenuAcknowledgments) text.remove(QLatin1Char('&'));
    return text;
}

// Maps a phase of the correction to the id of its progress label; callers turn the id into words
// with Text. The resampling phases have entries of their own, apart from the ResamplingBicubic and
// ResamplingBilinear entries of the same words.
Txt PhaseText(CorrectionPhase phase)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators reports a
    // phase added without its label.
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
    // Reached only with a value that is none of the listed phases, for example one cast from an
    // integer out of range; it is shown as the first phase.
    return Txt::PhaseLabelling;
}

}  // namespace tiltor::ui
