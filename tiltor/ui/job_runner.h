// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs long work (loading, correcting, rendering and writing) on a worker thread while a
// progress window shows how far it got and the owner window stays disabled. The work
// reports through the engine's Progress interface; its calls reach the progress window
// as queued signals, so the window keeps painting and moving without any message loop
// inside the work.

#include "tiltor/engine/common/progress.h"
#include "tiltor/ui/progress_dlg.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <string_view>

class QThread;
class QWidget;

namespace tiltor::ui {

// A Progress whose calls become signals; made on the GUI thread, called from the worker.
class SignalProgress : public QObject, public Progress {
    Q_OBJECT
public:
    // Phases are captioned in `language`, as the window's other texts.
    explicit SignalProgress(int language) : language_(language) {}

    void Open(int maximum) override { emit opened(maximum); }
    void SetPhase(CorrectionPhase phase) override;
    void Advance() override;
    void Close() override {}

    // Steps are batched: one signal per this many milliseconds at most, so a picture of
    // many thousand columns does not flood the window with events.
    void Flush();

signals:
    void opened(int maximum);
    void captionChanged(const QString& caption);
    void advanced(int steps);

private:
    int language_;
    int pendingSteps_ = 0;
    qint64 lastEmit_ = 0;
};

class JobRunner : public QObject {
    Q_OBJECT
public:
    JobRunner(QWidget* owner, int language);
    ~JobRunner() override;

    bool Busy() const { return busy_; }

    // Whether the progress window offers Cancel, which sets the stop flag (StopFlag).
    enum class Stoppable { No, Yes };

    // Starts `work` on a worker thread; `done` runs on this thread once the work returned.
    // Refused (false) while another job runs.
    bool Run(const QString& caption, std::function<void(Progress&)> work, std::function<void()> done,
             Stoppable stoppable = Stoppable::No);

    // The flag the progress window's Cancel sets for the running job; work that can be
    // stopped hands it to the engine (TiltorSession::stop). Cleared when a job starts and
    // when it has ended.
    const std::atomic<bool>* StopFlag() const { return &stop_; }
    // What Cancel does.
    void RequestStop() { stop_ = true; }

    void SetLanguage(int language) { language_ = language; }

    // The progress window of the running job (tests and tools look at it), or null.
    CProgressDlg* Window() const { return window_; }

signals:
    void finished();

private:
    QWidget* owner_;
    int language_;
    bool busy_ = false;
    std::atomic<bool> stop_{false};
    QThread* thread_ = nullptr;
    QPointer<CProgressDlg> window_;
    SignalProgress* progress_ = nullptr;
};

}  // namespace tiltor::ui
