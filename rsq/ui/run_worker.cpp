// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/run_worker.h"

#include <QThread>
#include <chrono>
#include <exception>

namespace recovery::ui {

RunWorker::RunWorker(recovery::rsq& engine, RunJob job, std::vector<std::string> candidates,
                     recovery::RunSettings settings, const InterfaceTexts& texts, Ask ask, QObject* parent)
    : QObject(parent),
      engine_(engine),
      texts_(texts),
      job_(job),
      candidates_(std::move(candidates)),
      settings_(std::move(settings)),
      ask_(std::move(ask))
{
    // The job is recorded at construction, so result() names it even for a run that throws before
    // any outcome is stored.
    result_.job = job;
}

RunWorker::~RunWorker()
{
    if (thread_) {
        // Only reached when the program ends during a run (the window itself waits
        // for the run before closing): stop the engine and wait for its next chunk.
        engine_.StopReco = true;
        engine_.StopMediaCheck = true;
        // wait blocks until run() has returned, once the engine has seen a stop flag; only then is
        // the thread deleted and the listeners taken back.
        thread_->wait();
        delete thread_;
        engine_.setListener(nullptr);
        engine_.setMediaCheckListener(nullptr);
    }
    // Otherwise the listeners were taken back when the run ended; the engine may
    // already be running the next run with another worker.
}

// The listeners are registered before the thread starts, so the engine's first report reaches this
// worker. The finished handler runs in this object's thread: it takes the listeners back,
// schedules the thread's deletion and clears thread_ so running() is false before finished() is
// emitted.
void RunWorker::start()
{
    engine_.setListener(this);
    engine_.setMediaCheckListener(this);
    thread_ = QThread::create([this] { run(); });
    connect(thread_, &QThread::finished, this, [this] {
        engine_.setListener(nullptr);
        engine_.setMediaCheckListener(nullptr);
        thread_->deleteLater();
        thread_ = nullptr;
        emit finished();
    });
    thread_->start();
}

// True from start() until the finished handler has run; a destructor that still finds thread_ set
// must stop and wait for the run.
bool RunWorker::running() const
{
    return thread_ != nullptr;
}

// Runs on the worker thread. An exception ends the run with kException and a source named by the
// job; otherwise the stored outcome decides whether the run failed.
void RunWorker::run()
{
    try {
        switch (job_) {
            case RunJob::ClusterSearch:
                result_.search = engine_.ClusterSearch(candidates_, settings_);
                break;
            case RunJob::SectorSearch:
                result_.search = engine_.SectorSearch(candidates_, settings_);
                break;
            case RunJob::MediaCheck:
                result_.media = engine_.MediaCheck();
                break;
        }
    } catch (const std::exception& e) {
        result_.failed = true;
        result_.errorNumber = unexpected_error::kException;
        result_.errorDescription = QString::fromLocal8Bit(e.what());
        result_.errorSource = job_ == RunJob::MediaCheck ? QStringLiteral("MediaCheck") : QStringLiteral("Search");
        return;
    }
    if (result_.search.status == recovery::SearchStatus::Failed) {
        result_.failed = true;
        result_.errorNumber = unexpected_error::kSearchFailed;
        result_.errorDescription = QString::fromStdString(result_.search.error);
        // A failed search names its source by the method the engine reports: Fast gives
        // "ClusterSearch", and any other method gives "SectorSearch".
        result_.errorSource = result_.search.method == recovery::SearchMethod::Fast ? QStringLiteral("ClusterSearch")
                                                                                    : QStringLiteral("SectorSearch");
    } else if (job_ == RunJob::MediaCheck && result_.media.status == recovery::MediaCheckStatus::Failed) {
        result_.failed = true;
        result_.errorNumber = unexpected_error::kMediaCheckFailed;
        result_.errorDescription = QString::fromStdString(result_.media.error);
        result_.errorSource = QStringLiteral("MediaCheck");
    }
}

bool RunWorker::askInWindow(bool okCancel, const std::string& title, const std::string& text)
{
    bool answer = false;
    // Without an ask function, a question counts as declined and a notice is dropped.
    if (!ask_) return answer;
    QString titleText = QString::fromStdString(title), messageText = QString::fromStdString(text);
    // This object lives in the window's thread: the call waits there for the user.
    QMetaObject::invokeMethod(
        this, [&] { answer = ask_ ? ask_(okCancel, titleText, messageText) : false; }, Qt::BlockingQueuedConnection);
    return answer;
}

// The listener calls come from the run's thread, while this object lives in the window's thread,
// so these signals reach window slots as queued calls.
void RunWorker::totalSectors(std::uint64_t sectors)
{
    emit totalSectorsChanged(sectors);
}
void RunWorker::progress(std::uint64_t sector, int percent)
{
    emit progressed(sector, percent);
}
void RunWorker::picturesFound(std::uint64_t count)
{
    emit picturesFoundChanged(count);
}
void RunWorker::repairProgress(std::uint64_t done, std::uint64_t total, int percent)
{
    emit repairProgressed(done, total, percent);
}
void RunWorker::readErrors(std::uint64_t sectors)
{
    emit readErrorsChanged(sectors);
}
void RunWorker::mappingSource(const recovery::RescueProgress& progress)
{
    // Several reports a second would flood the window's event queue.
    const auto now = std::chrono::steady_clock::now();
    // At most one report per 200 ms, except a report with no bytes left, which always passes so
    // the window sees the end. For example, reports at 0, 150 and 250 ms emit at 0 and 250.
    if (progress.leftBytes != 0 && now - lastMappingReport_ < std::chrono::milliseconds(200)) return;
    lastMappingReport_ = now;
    emit mappingProgressed(progress.goodBytes, progress.badBytes, progress.leftBytes, progress.secondsLeft);
}
bool RunWorker::confirm(recovery::SearchQuestion question)
{
    // NtfsFastUnavailable gets its own text, and every other question is worded as tooDamaged. The
    // user's OK or Cancel goes back to the engine as the answer.
    const std::string& text =
        question == recovery::SearchQuestion::NtfsFastUnavailable ? texts_.ntfsFastUnavailable : texts_.tooDamaged;
    return askInWindow(true, texts_.TitleText, text);
}

void RunWorker::inform(recovery::SearchNotice notice)
{
    switch (notice) {
        case recovery::SearchNotice::NoFilesFound:
            // A notice is an information box; its answer is ignored.
            askInWindow(false, texts_.TitleText, texts_.noFilesFound);
            return;
    }
}
void RunWorker::RecoCanceled()
{
    emit recoCanceled();
}
void RunWorker::MediaCheckCanceled()
{
    emit mediaCheckCanceled();
}

void RunWorker::mediaProgress(const recovery::MediaCheckFigures& figures)
{
    // Passes the figures field by field, converting usedShare from std::string because the queued
    // signal cannot carry the engine's struct.
    emit mediaProgressed(figures.sector, figures.percent, figures.emptySectors, figures.dataSectors,
                         QString::fromStdString(figures.usedShare));
}

}  // namespace recovery::ui
