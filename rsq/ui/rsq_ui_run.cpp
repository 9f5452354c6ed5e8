// SPDX-License-Identifier: GPL-3.0-or-later
// Run control: the destination, the checks before a search in their order, the
// run on a worker thread with its figures shown as they come, the post-check
// afterwards, stopping, and closing the window during a run.

#include "rsq/engine/common/size_format.h"
#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/gallery_window.h"
#include "rsq/ui/options_window.h"
#include "rsq/ui/qt_text.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/run_worker.h"
#include "rsq/ui/time_left_text.h"
#include "rsq/ui/user_dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <exception>
#include <filesystem>
#include <memory>

namespace recovery::ui {

int MakeSureDirectoryPathExists(const QString& path, QString* reason)
{
    qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return 1;
    QString folders = path.left(slash + 1);
    if (folders == QLatin1String("/")) return 1;
    std::filesystem::path target(folders.toStdString());
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);  // without the trailing '/'
    if (!ec && std::filesystem::is_directory(target.parent_path(), ec)) return 1;
    // Something that is not a folder may stand at the last place without an error.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (reason) *reason = QString::fromLocal8Bit(ec.message());
    return 0;
}

QString DestinationFolderPart(const QString& destination)
{
    qsizetype slash = destination.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? destination : destination.left(slash + 1);
}

void RSQ_UI::cmdBrowse_Click()
{
    QString chosen = dialogs_->saveFileName(this, ToQString(texts.saveDialogTitle), QStringLiteral("VELMOR"));
    if (chosen == QLatin1String("VELMOR")) chosen.clear();
    txtPath->setText(chosen);
}

void RSQ_UI::cmdStart_Click()
{
    if (running()) return;
    try {
        if (pictureMode())
            startPictureSearch();
        else if (mediaMode())
            startMediaCheck();
        else
            afterRun(false);
    } catch (const std::exception& e) {
        showUnexpectedError(unexpected_error::kException, QString::fromLocal8Bit(e.what()),
                            QStringLiteral("cmdStart_Click"));
    }
}

QString RSQ_UI::freeSpaceQuestion()
{
    std::optional<std::uint64_t> room = recovery::FreeBytesAt(recovery::DestinationFolder(RSQ.settings.destination));
    QString free = room ? ToQString(recovery::FormatSize(*room)) : QCoreApplication::translate("RSQ", "onbekend");
    return QCoreApplication::translate("RSQ",
                                       "Op de doelschijf is minder vrije ruimte (%1) dan de bron groot is (%2).\n"
                                       "De teruggevonden bestanden kunnen de doelschijf vullen.\n\n"
                                       "Kies Ja om toch te beginnen, of Nee om een andere destinatie te kiezen.")
        .arg(free, ToQString(RSQ.DriveSpace()));
}

void RSQ_UI::startPictureSearch()
{
    const InterfaceTexts& t = texts;
    QString title = ToQString(t.TitleText);
    QString destination = txtPath->text();
    if (destination.trimmed().isEmpty()) {
        dialogs_->error(this, title, ToQString(t.noDestination));
        cmdBrowse_Click();
        return;
    }
    RSQ.settings.destination = destination.toStdString();
    if (recovery::Status safe = RSQ.CheckDestination(); !safe) {
        dialogs_->error(this, title, ToQString(t.sameDrive) + QStringLiteral("\n\n") + ToQString(safe.error()));
        return;
    }
    if (!RSQ.checkFreeDiskSpace() && !dialogs_->askYesNo(this, title, freeSpaceQuestion(), true)) return;
    QString folder = DestinationFolderPart(destination);
    if (!QFileInfo(folder).isDir()) {
        if (!dialogs_->askYesNo(this, title, ToQString(t.folderMissing), false)) return;
        QString reason;
        if (MakeSureDirectoryPathExists(folder, &reason) != 1) {
            dialogs_->error(this, title, ToQString(t.folderNotCreated) + QStringLiteral("\n\n") + reason);
            return;
        }
    }
    RSQ.settings.pictureChoice = cmbPicFormat->currentText().toStdString();
    RSQ.SelectPictureType(RSQ.settings.pictureChoice);
    RSQ.settings.thumbnails = thumbnailChoice();
    std::vector<std::string> candidates = RSQ.CandidateNames();
    ResetDisplay();
    LockUI();
    RSQ.PrepareRun();
    RSQ.settings.MaxFileSize = options_->maxFileSizeBytes();
    RSQ.settings.originalNames = options_->originalNames();
    startRun(options_->intensive() ? RunJob::SectorSearch : RunJob::ClusterSearch, std::move(candidates));
}

void RSQ_UI::startMediaCheck()
{
    ResetDisplay();
    LockUI();
    startRun(RunJob::MediaCheck, {});
}

void RSQ_UI::startRun(RunJob job, std::vector<std::string> candidates)
{
    // Only the newest search's files are shown: a new search ends the previews of
    // the last one. A media check writes nothing and leaves them offered.
    if (job != RunJob::MediaCheck) {
        mnuGallery->setEnabled(false);
        if (gallery_) {
            gallery_->stopPreviews();
            gallery_->close();
        }
        lastRunFiles_.clear();
        lastRunStates_.clear();
        galleryShowsLastRun_ = false;
    }
    // A stop asked for after the previous run had ended must not end this one.
    RSQ.StopReco = false;
    RSQ.StopMediaCheck = false;
    // The worker searches with a copy of the settings as they are now.
    worker_ = new RunWorker(RSQ, job, std::move(candidates), RSQ.settings, texts,
                            [this](bool okCancel, const QString& title, const QString& text) {
                                return askFromEngine(okCancel, title, text);
                            });
    connect(worker_, &RunWorker::totalSectorsChanged, this,
            [this](quint64 n) { lblSectors->setText(QString::number(n)); });
    connect(worker_, &RunWorker::progressed, this, [this](quint64 sector, int percent) {
        lblSectorCount->setText(QString::number(sector));
        lblDone->setText(QStringLiteral("%1 %").arg(percent));
        pgbStatus->setValue(percent);
    });
    connect(worker_, &RunWorker::picturesFoundChanged, this,
            [this](quint64 n) { lblFoundPics->setText(QString::number(n)); });
    // The stage after the pass: the line under the bar says how far it is, and
    // the bar starts again for it.
    connect(worker_, &RunWorker::repairProgressed, this, [this](quint64 done, quint64 total, int percent) {
        lblEnds->setText(ToQString(texts.repairProgress).arg(done).arg(total));
        pgbStatus->setValue(percent);
    });
    // A read failed: the source is mapped, its readable areas first, before the
    // pass goes on; the bar shows how much of the source is mapped.
    connect(worker_, &RunWorker::mappingProgressed, this,
            [this](quint64 read, quint64 unreadable, quint64 left, double secondsLeft) {
                lblEnds->setText(ToQString(texts.mappingProgress)
                                     .arg(ToQString(recovery::FormatSize(read)),
                                          ToQString(recovery::FormatSize(unreadable)),
                                          ToQString(recovery::FormatSize(left)), TimeLeftText(secondsLeft)));
                const quint64 total = read + unreadable + left;
                pgbStatus->setValue(total == 0 ? 100 : static_cast<int>((total - left) * 100 / total));
            });
    connect(worker_, &RunWorker::readErrorsChanged, this,
            [this](quint64 n) { lblReadErrors->setText(QString::number(n)); });
    connect(worker_, &RunWorker::mediaProgressed, this,
            [this](quint64 sector, int percent, quint64 empty, quint64 withData, const QString& used) {
                lblSectorCount->setText(QString::number(sector));
                lblDone->setText(QStringLiteral("%1 %").arg(percent));
                pgbStatus->setValue(percent);
                lblEqualSectors->setText(QString::number(empty));
                lblnEqualSectors->setText(QString::number(withData));
                lblData->setText(used);
            });
    connect(worker_, &RunWorker::recoCanceled, this, &RSQ_UI::RSQ_RecoCanceled);
    connect(worker_, &RunWorker::mediaCheckCanceled, this, &RSQ_UI::RSQ_MediaCheckCanceled);
    connect(worker_, &RunWorker::finished, this, &RSQ_UI::runEnded);
    worker_->start();
}

bool RSQ_UI::askFromEngine(bool okCancel, const QString& title, const QString& text)
{
    if (!okCancel) {
        dialogs_->inform(this, title, text);
        return true;
    }
    return dialogs_->askOkCancel(this, title, text);
}

void RSQ_UI::runEnded()
{
    RunResult result = worker_->result();
    worker_->deleteLater();
    worker_ = nullptr;
    if (result.failed) {
        // The files written whole before the failure keep their dates too.
        if (result.job != RunJob::MediaCheck) RSQ.SetRecoveredFileTimes();
        lblEnds->clear();
        showUnexpectedError(result.errorNumber, result.errorDescription, result.errorSource);
        return;
    }
    using recovery::SearchStatus;
    bool searched = result.job != RunJob::MediaCheck &&
                    (result.search.status == SearchStatus::Finished || result.search.status == SearchStatus::Stopped);
    if (searched) {
        lastRunFiles_ = result.search.files;
        lastRunStates_ = result.search.states;
        lastRunFolder_ = QString::fromStdString(recovery::DestinationFolder(RSQ.settings.destination));
        QStringList parts;
        if (!RSQ.settings.plainCarving)
            parts << ToQString(texts.endsSummary)
                         .arg(result.search.exactEnds)
                         .arg(result.search.reassembled)
                         .arg(result.search.incomplete)
                         .arg(result.search.endNotFound);
        if (RSQ.settings.originalNames)
            parts << ToQString(parts.isEmpty() ? texts.namesSummaryAlone : texts.namesSummary)
                         .arg(result.search.originalNames);
        lblEnds->setText(parts.join(QStringLiteral(" · ")));  // also ends the line of the mending
    }
    afterRun(searched);
}

// The post-check cuts only files of a search: after a media check there is
// nothing of this run in the destination folder.
void RSQ_UI::afterRun(bool postCheckWanted)
{
    if (postCheckWanted) {
        postCheckRunFiles();
        // Last, as the post-check rewrites the files it cuts.
        RSQ.SetRecoveredFileTimes();
    }
    // After the post-check, so that the previews show the files as they stay.
    mnuGallery->setEnabled(!lastRunFiles_.empty());
    UnlockUI();
    emit runFinished();
}

// When the picture type asks for it, cuts exactly the files the last search wrote
// (none of the folder's other files) in the preparation window.
void RSQ_UI::postCheckRunFiles()
{
    if (!RSQ.PostCheckDue()) return;
    auto check = std::make_shared<recovery::cPostCheck>();
    RSQ.PreparePostCheck(*check);
    conditioning_->runModal([check] { check->processFiles(); });
}

void RSQ_UI::mnuGallery_Click()
{
    if (lastRunFiles_.empty()) return;
    if (!gallery_) {
        gallery_ = new fomGallery(this);
        gallery_->openUrl = [this](const QString& url) { return openUrl(url); };
    }
    // Closing the window leaves the previews being made; opening it again shows them.
    if (!galleryShowsLastRun_) {
        QString folder = lastRunFolder_.isEmpty() ? QStringLiteral(".") : lastRunFolder_;
        gallery_->showRun(QFileInfo(folder).absoluteFilePath(), lastRunFiles_, lastRunStates_);
        galleryShowsLastRun_ = true;
    }
    gallery_->show();
    gallery_->raise();
    gallery_->activateWindow();
}

void RSQ_UI::showUnexpectedError(int number, const QString& description, const QString& source)
{
    const InterfaceTexts& t = texts;
    QStringList lines{ToQString(t.unexpectedError),
                      QString(),
                      ToQString(t.errorNumber) + QString::number(number),
                      ToQString(t.errorDescription) + description,
                      ToQString(t.errorSource) + source,
                      QString(),
                      ToQString(t.errorRepeats),
                      ToQString(t.errorContact)};
    dialogs_->error(this, ToQString(t.TitleText), lines.join(QLatin1Char('\n')));
    cmdCancel_Click();
    emit runFinished();
}

void RSQ_UI::cmdCancel_Click()
{
    if (mediaMode())
        RSQ.StopMediaCheck = true;
    else
        RSQ.StopReco = true;
    if (running()) {
        // The engine ends at its next chunk; the window unlocks when it has, so
        // that no second run can start on the volume while the first still reads it.
        cmdCancel->setEnabled(false);
        return;
    }
    UnlockUI();
}

void RSQ_UI::RSQ_RecoCanceled()
{
    RSQ.StopReco = false;
}
void RSQ_UI::RSQ_MediaCheckCanceled()
{
    RSQ.StopMediaCheck = false;
}

void RSQ_UI::closeEvent(QCloseEvent* event)
{
    if (!running()) {
        event->accept();
        return;
    }
    event->ignore();
    if (closeAfterRun_) return;  // already stopping in order to close
    // Closing now would leave the files of the run uncut: ask, and on Yes stop
    // and let the run end as after Stop (post-check included) before closing.
    if (!dialogs_->askYesNo(
            this, ToQString(texts.TitleText),
            QCoreApplication::translate("RSQ", "Het zoeken is nog bezig. Wilt u stoppen en het programma afsluiten?"),
            false))
        return;
    if (!running()) {  // the run ended, post-check and all, while the question was open
        event->accept();
        return;
    }
    RSQ.StopReco = true;
    RSQ.StopMediaCheck = true;
    cmdCancel->setEnabled(false);
    closeAfterRun_ = true;
}

}  // namespace recovery::ui
