// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/progress.h"

#include <QString>

namespace tiltor::ui {

// Interface languages, as the per-user value "Language" stores them.
inline constexpr int kGerman = 0;
inline constexpr int kEnglish = 1;

// Every text of the window in both languages. Menus, the button bar and the status bar
// take their texts once at start; dialogs and messages look them up when they open.
enum class Txt {
    // Menu bar and its status-bar prompts.
    MenuFile,
    MenuOpen,
    MenuSave,
    MenuSaveAs,
    MenuBatch,
    MenuSaveAndExit,
    MenuExit,
    MenuEdit,
    MenuCopy,
    MenuPaste,
    MenuView,
    MenuButtons,
    MenuShowGrid,
    MenuStatusBar,
    MenuOptions,
    MenuParameter,
    MenuTypeOfOutput,
    MenuSaveButton,
    MenuLanguage,
    MenuStart,
    MenuAutomatic,
    MenuReOptimize,
    MenuAdjust,
    MenuHelp,
    MenuInfo,
    MenuAcknowledgments,
    PromptOpen,
    PromptSave,
    PromptSaveAs,
    PromptBatch,
    PromptSaveAndExit,
    PromptExit,
    PromptCopy,
    PromptPaste,
    PromptButtons,
    PromptShowGrid,
    PromptStatusBar,
    PromptParameter,
    PromptTypeOfOutput,
    PromptSaveButton,
    PromptLanguage,
    PromptAutomatic,
    PromptReOptimize,
    PromptAdjust,
    PromptInfo,
    PromptAcknowledgments,
    StatusReady,
    // Button bar.
    ButtonAutomatic,
    ButtonReOptimize,
    ButtonAdjust,
    ButtonSaveAndExit,
    ButtonSave,
    // Titles and view texts.
    NoFileLoaded,
    AnErrorOccurred,
    Clipboard,
    StartLine1,
    StartLine2,
    StartLine3,
    Signature,
    // File dialogs.
    OpenTitle,
    FilterSupported,
    FilterAll,
    SaveAsTitle,
    FilterNone,
    BatchTitle,
    DestinationTitle,
    // Message boxes and progress.
    MessageTitle,
    LoadError,
    NothingToSave,
    NoPicture,
    ResultSaved,
    Progress,
    SaveFailed,
    NoOutputType,
    BatchProblems,
    BatchLoadFailed,
    BatchTooFewLines,
    BatchWriteFailed,
    CannotOpenDocument,
    ResamplingBicubic,
    ResamplingBilinear,
    Loading,
    // Captions of the stages of the automatic correction.
    PhaseLabelling,
    PhaseLineDetection,
    PhaseEstimation,
    PhaseBicubicResampling,
    PhaseBilinearResampling,
    // Buttons shared by dialogs.
    Ok,
    Cancel,
    // Parameter dialog.
    ParamTitle,
    ParamMinLineLength,
    ParamContrast,
    ParamDeviation,
    ParamAmount,
    ParamHorizontal,
    ParamDistortion,
    ParamFocal,
    ParamRotations,
    ParamExifOrientation,
    ParamRefine,
    ParamLensDistortion,
    ParamLensDistortionTip,
    ParamReset,
    RangeInteger,
    RangeReal,
    // Adjust correction dialog.
    AdjustTitle,
    AdjustAutomaticGroup,
    AdjustShift,
    AdjustRotation,
    AdjustManualGroup,
    AdjustDistortion,
    // Type of output.
    OutputTitle,
    OutputJpeg,
    OutputQuality,
    OutputBmp,
    OutputTiff,
    OutputTrim,
    OutputBicubic,
    OutputExifDate,
    OutputSharpen,
    OutputSharpenParameter,
    OutputSuffix,
    SuffixTooLong,
    // Language and button dialogs (the language dialog speaks the language not in force).
    LanguageTitle,
    LanguageGerman,
    LanguageEnglish,
    RestartRequired,
    SaveButtonTitle,
    SaveButtonCheck,
    // Information dialogs.
    AboutTitle,
    AboutVersion,
    AboutAuthor,
    AboutLicense,
    AboutCopyright,
    AckTitle,
    AckJpeg,
    AckTiff,
    AckPngHeif,
    AckExif,
    AckLines,
    AckCameras,
    // The question before a correction that was not saved is dropped, and the status-bar
    // notes after a correction without result and after a damaged picture.
    UnsavedQuestion,
    StatusTooFewLines,
    StatusDamaged,
    Count
};

// The text in the given language (0 German, otherwise English).
QString Text(Txt id, int language);
// A menu text with its keyboard mnemonic marked by "&"; any other text as Text gives it.
QString MenuText(Txt id, int language);

// The progress caption of a stage of the automatic correction.
Txt PhaseText(CorrectionPhase phase);

}  // namespace tiltor::ui
