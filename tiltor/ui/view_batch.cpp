// SPDX-License-Identifier: GPL-3.0-or-later
// The view's batch command: many pictures loaded, corrected and written one after the
// other into a chosen folder, with one summary of what could not be done.
#include "tiltor/imaging/write/output_names.h"
#include "tiltor/ui/batch.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/tiltor_view.h"
#include "tiltor/ui/ui_texts.h"

#include <QFile>
#include <memory>

namespace tiltor::ui {
namespace {

QString FromLocal(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

void CTiltorView::OnBatch()
{
    if (Busy()) return;
    AskBeforeDiscarding([this] { RunBatch(); });
}

void CTiltorView::RunBatch()
{
    const QStringList chosen = Prompts().OpenFiles(this, Text(Txt::BatchTitle, language()), OpenFilter());
    std::vector<std::string> list;
    for (const QString& path : chosen) list.push_back(LocalPath(path));
    SortBatchList(list);
    QString folder;
    if (!list.empty() && HaveOutputTypes()) folder = Prompts().Folder(this, Text(Txt::DestinationTitle, language()));
    if (folder.isEmpty()) {
        // Cancelled: the picture shown stays, with its correction.
        if (!document_.session.pictureLoaded) SetTitle(document_.NoFileTitle());
        update();
        return;
    }
    // The picture shown is released only now that the batch really starts.
    if (document_.session.pictureLoaded) {
        document_.Release();
        AfterEngineCommand();
    }

    auto problems = std::make_shared<std::vector<BatchProblem>>();
    TiltorDocument* document = &document_;
    const std::string destination = LocalPath(folder);
    const int lang = language();
    // x.jpg and x.tif of one folder would give the same output names: later ones of the
    // run are numbered, so that no result of the run replaces another.
    const std::vector<std::string> bases =
        imaging::PlanOutputBaseNames(list, destination, document_.settings().fileNameSuffix);
    jobs_->Run(
        {},
        [document, list, bases, problems, lang](Progress& progress) {
            const TiltorSession& session = document->session;
            // Cancel ends the run between pictures, or within one, which then writes
            // nothing more and is not listed as a problem.
            for (std::size_t index = 0; index < list.size() && !session.StopRequested(); ++index) {
                const std::string& entry = list[index];
                if (const Status loaded = document->Load(FromLocal(entry), progress); !loaded) {
                    problems->push_back({FromLocal(entry), Text(Txt::BatchLoadFailed, lang) + QStringLiteral(" (") +
                                                               QString::fromStdString(loaded.error()) +
                                                               QLatin1Char(')')});
                    continue;
                }
                const CorrectionOutcome corrected = document->Correct(progress, Preview::Skip);
                if (corrected == CorrectionOutcome::Stopped) {
                    document->Release();
                    break;
                }
                if (corrected != CorrectionOutcome::Corrected) {
                    problems->push_back({FromLocal(entry), Text(Txt::BatchTooFewLines, lang)});
                    document->Release();
                    continue;
                }
                const imaging::RenderOutcome outcome = document->Render(true, bases[index], {}, progress);
                for (const imaging::WrittenFile& file : outcome.files) {
                    if (file.ok) continue;
                    problems->push_back(
                        {FromLocal(file.path), Text(Txt::BatchWriteFailed, lang) + QStringLiteral(" (") +
                                                   QString::fromStdString(file.error) + QLatin1Char(')')});
                }
                document->Release();
            }
        },
        [this, problems] {
            document_.picturePath = document_.NoFileTitle();
            AfterEngineCommand();
            emit statusMessage(QString());
            const QString summary = BatchSummary(*problems, language());
            if (!summary.isEmpty()) Prompts().Message(this, summary, language(), true);
        },
        JobRunner::Stoppable::Yes);
}

}  // namespace tiltor::ui
