// SPDX-License-Identifier: GPL-3.0-or-later
// The view's file commands: open, drop, save, save as, save and exit, and the question
// before an unsaved correction is dropped.
#include "tiltor/imaging/write/output_names.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/tiltor_view.h"
#include "tiltor/ui/ui_texts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <iostream>
#include <memory>

namespace tiltor::ui {

QString CTiltorView::OpenFilter() const
{
    // Entries are separated by ";;" as Qt file dialogs expect: first one entry with every
    // supported extension, then one entry per format, then all files; both letter cases are
    // listed.
    return QStringLiteral(
               "%1 (*.jpg *.tif *.bmp *.png *.heic *.heif *.JPG *.TIF *.BMP *.PNG *.HEIC *.HEIF *.jpeg "
               "*.tiff);;JPEG (*.jpg) (*.jpg *.JPG *.jpeg);;TIFF (*.tif) (*.tif *.TIF *.tiff);;"
               "BMP (*.bmp) (*.bmp *.BMP);;PNG (*.png) (*.png *.PNG);;HEIF (*.heic) (*.heic *.heif *.HEIC *.HEIF);;"
               "%2 (*)")
        .arg(Text(Txt::FilterSupported, language()), Text(Txt::FilterAll, language()));
}

// ----- loading ----------------------------------------------------------------------------------

void CTiltorView::LoadAndShow(const QString& path)
{
    // The path is stored before loading so the failure report can name it; on failure it is
    // replaced by the localized error text.
    document_.picturePath = path;
    auto loaded = std::make_shared<Status>();
    TiltorDocument* document = &document_;
    jobs_->Run(
        {}, [document, path, loaded](Progress& progress) { *loaded = document->Load(path, progress); },
        [this, loaded] {
            const bool ok = loaded->ok();
            if (!ok) {
                // A failed load is reported on standard error, any command-line mode is cleared,
                // and the message box comes only after the view and status bar have been updated.
                std::cerr << "Tiltor: " << LocalPath(document_.picturePath) << ": " << loaded->error() << '\n';
                document_.picturePath = Text(Txt::AnErrorOccurred, language());
                document_.commandLine.mode = CommandLineMode::None;
            }
            AfterEngineCommand();
            // The damaged-file notice appears only after a successful load of a damaged source;
            // otherwise the status bar is cleared.
            emit statusMessage(ok && document_.source.damaged ? Text(Txt::StatusDamaged, language()) : QString());
            if (!ok) ShowMessage(this, MessageBoxId::Ladefehler_Dialog, language());
        });
}

void CTiltorView::AskBeforeDiscarding(std::function<void()> proceed)
{
    // The user is asked only when a valid correction is still unsaved; otherwise `proceed` runs at
    // once, before this method returns.
    if (!document_.correctionUnsaved || !document_.session.correctionValid) {
        proceed();
        return;
    }
    switch (Prompts().AskToSave(this, language())) {
        case SaveAnswer::Cancel:
            return;
        case SaveAnswer::Discard:
            proceed();
            return;
        case SaveAnswer::Save:
            // Goes on only when every file was written; otherwise the user has been told why
            // and keeps the picture.
            Save(document_.SaveBaseName(), false, [proceed = std::move(proceed)](bool written) {
                if (written) proceed();
            });
            return;
    }
}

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
    if (path.isEmpty()) {
        // A cancelled open dialog changes nothing but the no-file title, and only when no picture
        // is loaded.
        if (!document_.session.pictureLoaded) SetTitle(document_.NoFileTitle());
        update();
        return;
    }
    AskBeforeDiscarding([this, path] {
        // The old picture is released and repainted at once, unlike update, so it is not shown
        // while the new one loads.
        if (document_.session.pictureLoaded) {
            document_.Release();
            AfterEngineCommand();
            repaint();
        }
        LoadAndShow(path);
    });
}

void CTiltorView::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags are accepted only while no job runs and only when they carry URLs, offered as a link
    // action.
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
    if (urls.isEmpty() || Busy()) {
        event->ignore();
        return;
    }
    // Only the first file of the list is opened.
    const QString path = urls.first().toLocalFile();
    event->setDropAction(Qt::LinkAction);
    event->accept();
    // A URL that is not a local file gives an empty path: the drop is accepted, but nothing is
    // opened.
    if (path.isEmpty()) return;
    // This only checks the unsaved flag; AskBeforeDiscarding also checks validity before it asks.
    if (!document_.correctionUnsaved) {
        LoadAndShow(path);
        return;
    }
    // The question waits until the drop is over, so the program the file came from is
    // not held up while the user answers.
    QTimer::singleShot(0, this, [this, path] {
        // Busy is checked again because a job may have started before this deferred call runs.
        if (!Busy()) AskBeforeDiscarding([this, path] { LoadAndShow(path); });
    });
}

// ----- saving -----------------------------------------------------------------------------------

bool CTiltorView::HaveOutputTypes()
{
    // At least one output type within kOutputAll must be enabled; otherwise the user is told and
    // nothing is rendered.
    if ((document_.EffectiveResultTypes() & imaging::kOutputAll) != 0) return true;
    Prompts().Message(this, Text(Txt::NoOutputType, language()), language(), true);
    return false;
}

// `then` gets true only when the render reported no write problems, and gets false at once when no
// output type is enabled. Only a problem-free save clears the unsaved flag.
void CTiltorView::Save(const std::string& baseName, bool withMessage, std::function<void(bool)> then)
{
    if (!HaveOutputTypes()) {
        if (then) then(false);
        return;
    }
    auto outcome = std::make_shared<imaging::RenderOutcome>();
    // The selection is captured on this thread before the job, and the job works from that copy.
    const imaging::SelectionInput selection = Selection();
    TiltorDocument* document = &document_;
    jobs_->Run(
        {},
        [document, baseName, selection, outcome](Progress& progress) {
            *outcome = document->Render(true, baseName, selection, progress);
        },
        [this, outcome, withMessage, then = std::move(then)] {
            update();
            const QString problems = DescribeWriteProblems(*outcome, language());
            if (!problems.isEmpty()) {
                Prompts().Message(this, problems, language(), true);
            } else {
                document_.correctionUnsaved = false;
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
    // The window is asked to close only after every file has been written.
    Save(document_.SaveBaseName(), false, [this](bool written) {
        if (written) emit closeRequested();
    });
}

void CTiltorView::OnSaveAs()
{
    if (Busy()) return;
    // The dialog takes the focus, which drops the rectangle; a complete one is put back.
    const int rememberedState = selectionState_ == kSelectionShown ? kSelectionShown : kNoSelection;
    if (!document_.session.correctionValid) {
        ShowMessage(this, MessageBoxId::Keine_Ergebnisse, language());
        return;
    }
    const QString chosen = Prompts().SaveFile(this, Text(Txt::SaveAsTitle, language()),
                                              QStringLiteral("%1 (*)").arg(Text(Txt::FilterNone, language())),
                                              document_.ProposedSaveAsName());
    if (chosen.isEmpty()) return;
    selectionState_ = rememberedState;
    // The output base name is built from the chosen path, converted to a local path, with an empty
    // second argument.
    Save(imaging::OutputBaseName(LocalPath(chosen), std::string()), false, {});
}

}  // namespace tiltor::ui
