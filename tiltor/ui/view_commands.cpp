// The commands of the view: file commands, clipboard, drag and drop, batch processing,
// the engine commands and the option dialogs.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>
#include <QTimer>

#include <iostream>
#include <memory>

#include "tiltor/imaging/output_names.h"
#include "tiltor/ui/batch.h"
#include "tiltor/ui/dialogs.h"
#include "tiltor/ui/dib.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/tiltor_view.h"
#include "tiltor/ui/ui_texts.h"

namespace tiltor::ui {
namespace {

// Turns a byte path back into a QString with Qt's file-name decoding; it is used for loading in
// the batch and for the names in its summary.
QString FromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

QString CTiltorView::OpenFilter() const
{
    // The first filter lists every supported extension in both cases, so one entry shows all
    // pictures; per-format entries follow, and the last shows any file. Entries are separated by
    // ";;" as Qt file dialogs expect.
    return QStringLiteral("%1 (*.jpg *.tif *.bmp *.png *.heic *.heif *.JPG *.TIF *.BMP *.PNG *.HEIC *.HEIF *.jpeg "
                          "*.tiff);;JPEG (*.jpg) (*.jpg *.JPG *.jpeg);;TIFF (*.tif) (*.tif *.TIF *.tiff);;"
                          "BMP (*.bmp) (*.bmp *.BMP);;PNG (*.png) (*.png *.PNG);;HEIF (*.heic) (*.heic *.heif *.HEIC *.HEIF);;"
                          "%2 (*)")
        .arg(Text(Txt::FilterSupported, language()), Text(Txt::FilterAll, language()));
}

imaging::SelectionInput CTiltorView::Selection() const
{
    // Packs the normalized rectangle with the selection state and the zoom in force, for Render
    // when copying and saving.
    const ViewRect r = Normalized(selectionRect_);
    imaging::SelectionInput selection;
    selection.state = selectionState_;
    selection.left = r.left;
    selection.top = r.top;
    selection.right = r.right;
    selection.bottom = r.bottom;
    selection.viewZoom = layout_.zoom;
    return selection;
}

// ----- loading ----------------------------------------------------------------------------------

void CTiltorView::LoadAndShow(const QString& path)
{
    // The path is set before the job so the failure line can name the file; on failure it is
    // replaced by the error title.
    document_.picturePath = path;
    // The work and finishing callbacks run at different times and both use these values, so they
    // are shared pointers that live until the last callback is gone.
    auto ok = std::make_shared<bool>(false);
    auto error = std::make_shared<std::string>();
    TiltorDocument* document = &document_;
    jobs_->Run(
        {}, [document, path, ok, error](Progress& progress) { *ok = document->Load(path, progress, *error); },
        [this, ok, error] {
            if (!*ok) {
                std::cerr << "Tiltor: " << LocalPath(document_.picturePath) << ": " << *error << '\n';
                document_.picturePath = Text(Txt::AnErrorOccurred, language());
                // Setting the mode back to None also lets Copy work again, since OnCopy refuses
                // while a mode is set.
                document_.commandLine.mode = CommandLineMode::None;
            }
            AfterEngineCommand();
            // The damaged note appears only after a successful load whose source is marked
            // damaged; every other case clears the status bar.
            emit statusMessage(*ok && document_.source.damaged ? Text(Txt::StatusDamaged, language()) : QString());
            if (!*ok) ShowMessage(this, MessageBoxId::Ladefehler_Dialog, language());
        });
}

void CTiltorView::AskBeforeDiscarding(std::function<void()> proceed)
{
    // With nothing unsaved, or no valid correction, no question is asked and proceed runs before
    // this call returns.
    if (!document_.correctionUnsaved || !document_.session.correctionValid) {
        proceed();
        return;
    }
    switch (Prompts().AskToSave(this, language())) {
    case SaveAnswer::Cancel: return;
    case SaveAnswer::Discard: proceed(); return;
    // With Save, proceed does not run here but later, from the save's finishing callback.
    case SaveAnswer::Save:
        // Goes on only when every file was written; otherwise the user has been told why
        // and keeps the picture.
        Save(document_.SaveBaseName(), false, [proceed = std::move(proceed)](bool written) {
            if (written) proceed();
        });
        return;
    }
}

// The answering flag tells the callback whether it runs inside this call. If proceed runs at once,
// answering is still true, closeNow is set and true is returned. If it runs after a save,
// answering is false by then; this call has already returned false, and closeRequested is emitted
// instead. closeNowFlag points to a local and is written only while answering is true, that is
// before the return.
bool CTiltorView::ReadyToClose()
{
    // Runs at once (no question, or "Discard") or after the save has written the files;
    // then the window is asked to close again, with nothing left to ask.
    auto answering = std::make_shared<bool>(true);
    bool closeNow = false;
    bool* closeNowFlag = &closeNow;
    AskBeforeDiscarding([this, answering, closeNowFlag] {
        if (*answering) {
            *closeNowFlag = true;
        } else {
            emit closeRequested();
        }
    });
    *answering = false;
    return closeNow;
}

void CTiltorView::OnOpenPicture()
{
    if (Busy()) return;
    const QString path = Prompts().OpenFile(this, Text(Txt::OpenTitle, language()), OpenFilter());
    // An empty path means the dialog was cancelled. The title is reset only when no picture is
    // shown; otherwise the picture and its correction stay.
    if (path.isEmpty()) {
        if (!document_.session.pictureLoaded) SetTitle(document_.NoFileTitle());
        update();
        return;
    }
    AskBeforeDiscarding([this, path] {
        if (document_.session.pictureLoaded) {
            document_.Release();
            AfterEngineCommand();
            // repaint paints at once, unlike update, so the emptied view is drawn before the load
            // job begins.
            repaint();
        }
        LoadAndShow(path);
    });
}

void CTiltorView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted, and none while a job runs; the link action tells
    // the source that nothing is copied or moved.
    if (!event->mimeData()->hasUrls() || Busy()) return;
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void CTiltorView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasUrls() || Busy()) return;
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void CTiltorView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // An empty URL list or a running job refuses the drop.
    if (urls.isEmpty() || Busy()) {
        event->ignore();
        return;
    }
    // Only the first file of the list is opened.
    const QString path = urls.first().toLocalFile();
    event->setDropAction(Qt::LinkAction);
    event->accept();
    // A URL that is not a local file gives an empty path; the drop is accepted but nothing is
    // loaded.
    if (path.isEmpty()) return;
    // Without an unsaved correction the file loads at once, with no question and no wait.
    if (!document_.correctionUnsaved) {
        LoadAndShow(path);
        return;
    }
    // The question waits until the drop is over, so the program the file came from is
    // not held up while the user answers.
    QTimer::singleShot(0, this, [this, path] {
        // Busy is checked again because a job may have started between the drop and the timer.
        if (!Busy()) AskBeforeDiscarding([this, path] { LoadAndShow(path); });
    });
}

// ----- saving -----------------------------------------------------------------------------------

bool CTiltorView::HaveOutputTypes()
{
    // True when any output-type bit is set in the effective result types; otherwise the user is
    // told and callers stop.
    if ((document_.EffectiveResultTypes() & imaging::kOutputAll) != 0) return true;
    Prompts().Message(this, Text(Txt::NoOutputType, language()), language(), true);
    return false;
}

void CTiltorView::Save(const std::string& baseName, bool withMessage, std::function<void(bool)> then)
{
    if (!HaveOutputTypes()) {
        // then gets false when nothing can be written, so waiting callers such as
        // AskBeforeDiscarding or OnSaveAndExit do not go on.
        if (then) then(false);
        return;
    }
    auto outcome = std::make_shared<imaging::RenderOutcome>();
    const imaging::SelectionInput selection = Selection();
    TiltorDocument* document = &document_;
    jobs_->Run(
        {},
        [document, baseName, selection, outcome](Progress& progress) {
            *outcome = document->Render(true, baseName, selection, progress);
        },
        [this, outcome, withMessage, then = std::move(then)] {
            update();
            // An empty text means every file was written, and this decides both the unsaved flag
            // and the value given to then. For example, if one of two files fails, the message is
            // shown, correctionUnsaved stays true and then gets false.
            const QString problems = DescribeWriteProblems(*outcome, language());
            if (!problems.isEmpty()) {
                Prompts().Message(this, problems, language(), true);
            } else {
                document_.correctionUnsaved = false;
                // withMessage is true only from OnSaveResult, so Save As and the save before
                // discarding end without a confirmation.
                if (withMessage) ShowMessage(this, MessageBoxId::abspDlg, language());
            }
            if (then) then(problems.isEmpty());
        });
}

void CTiltorView::OnSaveResult()
{
    if (Busy()) return;
    if (!document_.session.correctionValid) {
        ShowMessage(this, MessageBoxId::Keine_Ergebnisse, language());
        return;
    }
    Save(document_.SaveBaseName(), true, {});
}

void CTiltorView::OnSaveAndExit()
{
    if (Busy()) return;
    if (!document_.session.correctionValid) {
        ShowMessage(this, MessageBoxId::Keine_Ergebnisse, language());
        return;
    }
    // The window closes only after a successful write; on failure the user sees the problems and
    // the window stays.
    Save(document_.SaveBaseName(), false, [this](bool written) {
        if (written) emit closeRequested();
    });
}

void CTiltorView::OnSaveAs()
{
    if (Busy()) return;
    // The dialog takes the focus, which drops the rectangle; a complete one is put back.
    const int rememberedState = selectionState_ == 2 ? 2 : 0;
    if (!document_.session.correctionValid) {
        ShowMessage(this, MessageBoxId::Keine_Ergebnisse, language());
        return;
    }
    const QString chosen = Prompts().SaveFile(this, Text(Txt::SaveAsTitle, language()),
                                              QStringLiteral("%1 (*)").arg(Text(Txt::FilterNone, language())),
                                              document_.ProposedSaveAsName());
    if (chosen.isEmpty()) return;
    selectionState_ = rememberedState;
    // The chosen name becomes a base name with an empty suffix, unlike the batch, which adds the
    // settings' fileNameSuffix.
    Save(imaging::OutputBaseName(LocalPath(chosen), std::string()), false, {});
}

// ----- clipboard --------------------------------------------------------------------------------

void CTiltorView::OnCopy()
{
    // Same rules as the copy command: not while busy, without a valid correction, or in a
    // command-line mode.
    if (Busy() || !document_.session.correctionValid || document_.commandLine.mode != CommandLineMode::None) return;
    auto outcome = std::make_shared<imaging::RenderOutcome>();
    const imaging::SelectionInput selection = Selection();
    TiltorDocument* document = &document_;
    jobs_->Run(
        {},
        [document, selection, outcome](Progress& progress) {
            *outcome = document->Render(false, std::string(), selection, progress);
        },
        [this, outcome] {
            update();
            if (outcome->clipboardDib.empty()) return;
            auto* mime = new QMimeData;
            mime->setData(QStringLiteral("image/bmp"), BmpFileFromDib(outcome->clipboardDib));
            mime->setImageData(ImageFromDib(outcome->clipboardDib));
            QGuiApplication::clipboard()->setMimeData(mime);
        });
}

void CTiltorView::OnPaste()
{
    if (Busy()) return;
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    auto block = std::make_shared<std::vector<std::uint8_t>>();
    // BMP is preferred over a generic image; with neither on offer, only a redraw happens.
    if (offered && offered->hasFormat(QStringLiteral("image/bmp"))) {
        const QByteArray bytes = offered->data(QStringLiteral("image/bmp"));
        const std::span<const std::uint8_t> dib = DibFromBmpFile(bytes);
        block->assign(dib.begin(), dib.end());
    } else if (offered && offered->hasImage()) {
        // Another program offers another format: take it as a 24-bit bitmap.
        *block = DibFromImage(qvariant_cast<QImage>(offered->imageData()));
    } else {
        update();
        return;
    }
    AskBeforeDiscarding([this, block] { PasteBlock(block); });
}

void CTiltorView::PasteBlock(std::shared_ptr<std::vector<std::uint8_t>> block)
{
    auto status = std::make_shared<DibStatus>(DibStatus::FormatError);
    TiltorDocument* document = &document_;
    jobs_->Run(
        {},
        [document, block, status](Progress& progress) {
            std::string error;
            *status = ReadDib(*block, document->session, document->source, progress, error);
            if (*status != DibStatus::Loaded) std::cerr << "Tiltor: paste: " << error << '\n';
        },
        [this, status] {
            document_.picturePath =
                *status == DibStatus::Loaded ? Text(Txt::Clipboard, language()) : document_.NoFileTitle();
            // A freshly pasted picture has no unsaved correction, whether or not ReadDib
            // succeeded.
            document_.correctionUnsaved = false;
            AfterEngineCommand();
            emit statusMessage(QString());
        });
}

// ----- batch processing -------------------------------------------------------------------------

void CTiltorView::OnBatch()
{
    if (Busy()) return;
    AskBeforeDiscarding([this] { RunBatch(); });
}

void CTiltorView::RunBatch()
{
    // The shown picture is released before the file dialog opens. Cancelling afterwards therefore
    // leaves no picture, and the title goes back to the no-file one.
    if (document_.session.pictureLoaded) {
        document_.Release();
        AfterEngineCommand();
    }
    const QStringList chosen = Prompts().OpenFiles(this, Text(Txt::BatchTitle, language()), OpenFilter());
    std::vector<std::string> list;
    for (const QString& path : chosen) list.push_back(LocalPath(path));
    SortBatchList(list);
    QString folder;
    // The folder is asked for only when at least one file was chosen and an output type is set;
    // HaveOutputTypes itself reports the latter.
    if (!list.empty() && HaveOutputTypes()) folder = Prompts().Folder(this, Text(Txt::DestinationTitle, language()));
    if (folder.isEmpty()) {
        SetTitle(document_.NoFileTitle());
        update();
        return;
    }

    // The work fills this list and the finishing step reads it; the shared pointer keeps it alive
    // between the two.
    auto problems = std::make_shared<std::vector<BatchProblem>>();
    TiltorDocument* document = &document_;
    const std::string destination = LocalPath(folder);
    // The language is copied in, so the problem texts built during the work use the language in
    // force at the start.
    const int lang = language();
    jobs_->Run(
        {},
        [document, list, destination, problems, lang](Progress& progress) {
            // Each file goes through Load, Correct, Render and Release. A failure at any step
            // records one problem and moves on to the next file, so one bad picture does not stop
            // the run.
            for (const std::string& entry : list) {
                std::string error;
                if (!document->Load(FromLocal(entry), progress, error)) {
                    problems->push_back({FromLocal(entry), Text(Txt::BatchLoadFailed, lang) + QStringLiteral(" (") +
                                                               QString::fromStdString(error) + QLatin1Char(')')});
                    continue;
                }
                if (document->Correct(progress) != CorrectionOutcome::Corrected) {
                    problems->push_back({FromLocal(entry), Text(Txt::BatchTooFewLines, lang)});
                    document->Release();
                    continue;
                }
                // The output base name is built from the input path, the destination folder and
                // the settings' file-name suffix.
                const std::string base =
                    imaging::BatchOutputBaseName(entry, destination, document->settings().fileNameSuffix);
                const imaging::RenderOutcome outcome = document->Render(true, base, {}, progress);
                // Only failed files are listed, each under its own output path rather than the
                // input name.
                for (const imaging::WrittenFile& file : outcome.files) {
                    if (file.ok) continue;
                    problems->push_back({FromLocal(file.path), Text(Txt::BatchWriteFailed, lang) + QStringLiteral(" (") +
                                                                   QString::fromStdString(file.error) + QLatin1Char(')')});
                }
                document->Release();
            }
        },
        [this, problems] {
            // No picture is loaded after the run, so the title goes back to the no-file one. An
            // empty summary, meaning no problems, shows no message.
            document_.picturePath = document_.NoFileTitle();
            AfterEngineCommand();
            emit statusMessage(QString());
            const QString summary = BatchSummary(*problems, language());
            if (!summary.isEmpty()) Prompts().Message(this, summary, language(), true);
        });
}

// ----- engine commands --------------------------------------------------------------------------

void CTiltorView::OnAutomaticCorrection(std::function<void()> then)
{
    if (Busy()) return;
    TiltorSession& session = document_.session;
    // Both display flags are cleared before the picture check, so they are reset even when the
    // command then stops with a message.
    session.showCorrected = 0;
    session.showLines = 0;
    if (!session.pictureLoaded) {
        ShowMessage(this, MessageBoxId::Kein_Bild, language());
        return;
    }
    TiltorDocument* document = &document_;
    // NoPicture holds until Correct assigns the real outcome in the job.
    auto outcome = std::make_shared<CorrectionOutcome>(CorrectionOutcome::NoPicture);
    jobs_->Run(
        {}, [document, outcome](Progress& progress) { *outcome = document->Correct(progress); },
        [this, outcome, then = std::move(then)] {
            AfterCorrection(*outcome);
            // then runs after AfterCorrection, whatever the outcome was.
            if (then) then();
        });
}

void CTiltorView::AfterCorrectionChanged()
{
    // Unsaved exactly when the correction is valid after the command, so a failed correction
    // leaves nothing to ask about before discarding.
    document_.correctionUnsaved = document_.session.correctionValid != 0;
    AfterEngineCommand();
}

void CTiltorView::AfterCorrection(CorrectionOutcome outcome)
{
    AfterCorrectionChanged();
    // NoLines and TooFewLines both give the too-few-lines note; any other outcome clears the
    // status bar.
    const bool tooFew = outcome == CorrectionOutcome::NoLines || outcome == CorrectionOutcome::TooFewLines;
    emit statusMessage(tooFew ? Text(Txt::StatusTooFewLines, language()) : QString());
}

void CTiltorView::OnReOptimize()
{
    if (Busy()) return;
    // With an empty line list there is nothing to re-optimize, so the full automatic correction
    // runs instead, with no follow-up.
    if (document_.session.image.lineListLength == 0) {
        OnAutomaticCorrection();
        return;
    }
    TiltorDocument* document = &document_;
    document_.session.showCorrected = 0;
    document_.session.showLines = 0;
    auto outcome = std::make_shared<CorrectionOutcome>(CorrectionOutcome::NoPicture);
    jobs_->Run({}, [document, outcome](Progress& progress) { *outcome = tiltor::OnReOptimize(document->session, progress); },
               [this, outcome] { AfterCorrection(*outcome); });
}

void CTiltorView::OnAdjustCorrection()
{
    if (Busy()) return;
    TiltorSession& session = document_.session;
    if (!session.pictureLoaded) {
        ShowMessage(this, MessageBoxId::Kein_Bild, language());
        return;
    }
    // The dialog starts from positions derived from the current correction; cancelling changes
    // nothing.
    AdjustDlg dialog(AdjustStartPositions(session.correction), language(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const AdjustPositions positions = dialog.Positions();
    TiltorDocument* document = &document_;
    session.showCorrected = 0;
    session.showLines = 0;
    // The adjustment is applied to the session in the job, and AfterCorrectionChanged then sets
    // the unsaved flag from the new validity.
    jobs_->Run({}, [document, positions](Progress& progress) { ApplyAdjustment(document->session, positions, progress); },
               [this] { AfterCorrectionChanged(); });
}

void CTiltorView::OnParameters()
{
    if (Busy()) return;
    ParamDlg dialog(ParameterDialogValues(document_.session), language(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const ParameterValues values = dialog.Values();
    // Without a valid correction, the values are applied at once on this thread with a
    // NullProgress, with no job and no refresh. With one, they are applied in a job followed by
    // AfterCorrectionChanged.
    if (!document_.session.correctionValid) {
        NullProgress progress;
        std::string error;
        ApplyParameters(document_.session, values, progress, error);
        return;
    }
    TiltorDocument* document = &document_;
    jobs_->Run(
        {},
        [document, values](Progress& progress) {
            std::string error;
            ApplyParameters(document->session, values, progress, error);
        },
        [this] { AfterCorrectionChanged(); });
}

// ----- options ----------------------------------------------------------------------------------

void CTiltorView::OnShowGrid()
{
    int& grid = document_.settings().showGrid;
    // Toggles between 0 and 1; any nonzero stored value counts as shown.
    grid = grid ? 0 : 1;
    emit gridChanged(grid != 0);
    update();
}

void CTiltorView::OnTypeOfOutput()
{
    DarstDlg dialog(document_.settings(), language(), this);
    // The settings change only when the dialog is closed with OK.
    if (dialog.exec() == QDialog::Accepted) dialog.Apply(document_.settings());
}

void CTiltorView::OnLanguage()
{
    SprachDlg dialog(language(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    document_.settings().language = dialog.Choice();
    // The choice goes to the settings, to the stored value "Language/SPRACH", to the job runner
    // and, by signal, to the window; the title and view are then redrawn in the new language.
    QSettings().setValue(QStringLiteral("Language/SPRACH"), dialog.Choice());
    jobs_->SetLanguage(dialog.Choice());
    emit languageChanged(dialog.Choice());
    UpdateTitle();
    update();
}

void CTiltorView::OnSaveButton()
{
    SchaltflDlg dialog(document_.settings().saveButtonMode, language(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    document_.settings().saveButtonMode = dialog.Mode();
    // The mode is stored under "SaveExit/SAVE" and signalled, so the button bar can follow it
    // without a restart.
    QSettings().setValue(QStringLiteral("SaveExit/SAVE"), dialog.Mode());
    emit saveButtonModeChanged(dialog.Mode());
}

}  // namespace tiltor::ui
