// SPDX-License-Identifier: GPL-3.0-or-later
// The view's correction commands: automatic correction, re-optimisation, the manual
// adjustment and new parameters, each run as a job while the progress window shows.
#include "tiltor/ui/adjust_dialog.h"
#include "tiltor/ui/application.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/parameter_dialog.h"
#include "tiltor/ui/tiltor_view.h"
#include "tiltor/ui/ui_texts.h"

#include <memory>

namespace tiltor::ui {

void CTiltorView::OnAutomaticCorrection(std::function<void()> then)
{
    if (Busy()) return;
    TiltorSession& session = document_.session;
    // The corrected view and the line overlay are switched off before the picture check, so they
    // end up off even when no picture is loaded and nothing runs.
    document_.showCorrected = false;
    document_.showLines = false;
    if (!session.pictureLoaded) {
        ShowMessage(this, MessageBoxId::Kein_Bild, language());
        return;
    }
    TiltorDocument* document = &document_;
    // The worker and the finishing callback both run after this method has returned, so they share
    // the result through this pointer; it holds NoPicture until the job stores the real outcome.
    auto outcome = std::make_shared<CorrectionOutcome>(CorrectionOutcome::NoPicture);
    jobs_->Run(
        {}, [document, outcome](Progress& progress) { *outcome = document->Correct(progress, Preview::Render); },
        [this, outcome, then = std::move(then)] {
            // The status and the unsaved flag are updated for every outcome, including a stopped
            // run; only the follow-up `then` depends on the outcome.
            AfterCorrection(*outcome);
            // A cancelled correction leaves nothing to go on with.
            if (then && *outcome != CorrectionOutcome::Stopped) then();
        },
        JobRunner::Stoppable::Yes);
}

void CTiltorView::AfterCorrectionChanged()
{
    // The unsaved flag follows validity: a valid new correction counts as unsaved, and an invalid
    // one leaves nothing to save.
    document_.correctionUnsaved = document_.session.correctionValid;
    AfterEngineCommand();
}

void CTiltorView::AfterCorrection(CorrectionOutcome outcome)
{
    AfterCorrectionChanged();
    // NoLines and TooFewLines both put the too-few-lines text in the status bar; every other
    // outcome clears the status bar with an empty string.
    const bool tooFew = outcome == CorrectionOutcome::NoLines || outcome == CorrectionOutcome::TooFewLines;
    emit statusMessage(tooFew ? Text(Txt::StatusTooFewLines, language()) : QString());
}

void CTiltorView::OnReOptimize()
{
    if (Busy()) return;
    // With no detected lines there is nothing to re-optimise from, so the full automatic
    // correction runs instead, with no follow-up.
    if (document_.session.image.lineList.empty()) {
        OnAutomaticCorrection();
        return;
    }
    TiltorDocument* document = &document_;
    document_.showCorrected = false;
    document_.showLines = false;
    auto outcome = std::make_shared<CorrectionOutcome>(CorrectionOutcome::NoPicture);
    jobs_->Run(
        {},
        [document, outcome](Progress& progress) {
            *outcome = tiltor::OnReOptimize(document->session, progress, Preview::Render);
        },
        [this, outcome] { AfterCorrection(*outcome); }, JobRunner::Stoppable::Yes);
}

void CTiltorView::OnAdjustCorrection()
{
    if (Busy()) return;
    TiltorSession& session = document_.session;
    if (!session.pictureLoaded) {
        ShowMessage(this, MessageBoxId::Kein_Bild, language());
        return;
    }
    // The dialog starts from positions derived from the current correction; a rejected dialog
    // leaves the session and both views untouched.
    AdjustDlg dialog(AdjustStartPositions(session.correction), language(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const AdjustPositions positions = dialog.Positions();
    TiltorDocument* document = &document_;
    document_.showCorrected = false;
    document_.showLines = false;
    // Unlike the two corrections, this job is run without Stoppable::Yes.
    jobs_->Run(
        {}, [document, positions](Progress& progress) { ApplyAdjustment(document->session, positions, progress); },
        [this] { AfterCorrectionChanged(); });
}

void CTiltorView::OnParameters()
{
    if (Busy()) return;
    ParamDlg dialog(ParameterDialogValues(document_.session), language(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const ParameterValues values = dialog.Values();
    // The refinement and lens-distortion choices are stored before the values are applied, on both
    // paths below.
    StoreRefinement(values.refineCorrection != 0);
    StoreLensDistortion(values.useLensDistortion != 0);
    // Without a valid correction the values are applied at once on this thread: no job, a
    // NullProgress, no Preview::Render, and no call to AfterCorrectionChanged.
    if (!document_.session.correctionValid) {
        NullProgress progress;
        // The dialog accepts only values in range.
        static_cast<void>(ApplyParameters(document_.session, values, progress));
        return;
    }
    TiltorDocument* document = &document_;
    jobs_->Run(
        {},
        [document, values](Progress& progress) {
            static_cast<void>(ApplyParameters(document->session, values, progress, Preview::Render));
        },
        [this] { AfterCorrectionChanged(); });
}

}  // namespace tiltor::ui
