// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a search or the media check of the engine on a thread of its own and
// hands its counters to the window as queued signals. The engine's questions
// block the search until the user has answered them in the window's thread.

#include "rsq/engine/search/rsq.h"
#include "rsq/ui/interface_texts.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QThread;

namespace recovery::ui {

enum class RunJob { ClusterSearch, SectorSearch, MediaCheck };

// The number the unexpected-error box shows, telling support what kind of failure it was.
namespace unexpected_error {
inline constexpr int kSearchFailed = 1;      // the engine reported a failed search
inline constexpr int kMediaCheckFailed = 2;  // the engine reported a failed media check
inline constexpr int kException = 3;         // an exception left the engine or the checks before a run
}  // namespace unexpected_error

// What a run ended with. failed is set for an error the window reports as unexpected.
struct RunResult {
    RunJob job = RunJob::ClusterSearch;
    recovery::SearchOutcome search;
    recovery::MediaCheckOutcome media;
    bool failed = false;
    int errorNumber = 0;
    QString errorDescription;
    QString errorSource;
};

class RunWorker final : public QObject, public recovery::SearchListener, public recovery::MediaCheckListener {
    Q_OBJECT
public:
    // Asks the user in the window's thread; okCancel false means an information message.
    using Ask = std::function<bool(bool okCancel, const QString& title, const QString& text)>;

    // settings is the worker's own copy of the run's choices, taken when the run
    // is started. texts words the engine's questions and notices; it must
    // outlive the worker.
    RunWorker(recovery::rsq& engine, RunJob job, std::vector<std::string> candidates, recovery::RunSettings settings,
              const InterfaceTexts& texts, Ask ask, QObject* parent = nullptr);
    ~RunWorker() override;

    void start();
    bool running() const;
    const RunResult& result() const { return result_; }

    // SearchListener and MediaCheckListener, called on the run's thread.
    void totalSectors(std::uint64_t sectors) override;
    void progress(std::uint64_t sector, int percent) override;
    void picturesFound(std::uint64_t count) override;
    void repairProgress(std::uint64_t done, std::uint64_t total, int percent) override;
    void readErrors(std::uint64_t sectors) override;
    void mappingSource(const recovery::RescueProgress& progress) override;
    bool confirm(recovery::SearchQuestion question) override;
    void inform(recovery::SearchNotice notice) override;
    void RecoCanceled() override;
    void mediaProgress(const recovery::MediaCheckFigures& figures) override;
    void MediaCheckCanceled() override;

signals:
    void totalSectorsChanged(quint64 sectors);
    void progressed(quint64 sector, int percent);
    void picturesFoundChanged(quint64 count);
    void repairProgressed(quint64 done, quint64 total, int percent);
    void readErrorsChanged(quint64 sectors);
    // The source is being mapped after a failed read: bytes read, unreadable, left, and the time left.
    void mappingProgressed(quint64 read, quint64 unreadable, quint64 left, double secondsLeft);
    void mediaProgressed(quint64 sector, int percent, quint64 emptySectors, quint64 dataSectors, QString usedShare);
    void recoCanceled();
    void mediaCheckCanceled();
    void finished();

private:
    void run();
    bool askInWindow(bool okCancel, const std::string& title, const std::string& text);

    recovery::rsq& engine_;
    const InterfaceTexts& texts_;
    RunJob job_;
    std::vector<std::string> candidates_;
    recovery::RunSettings settings_;
    Ask ask_;
    QThread* thread_ = nullptr;
    RunResult result_;
    std::chrono::steady_clock::time_point lastMappingReport_{};
};

}  // namespace recovery::ui
