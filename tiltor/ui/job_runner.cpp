// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/job_runner.h"

#include "tiltor/engine/common/parallel.h"
#include "tiltor/ui/progress_dlg.h"
#include "tiltor/ui/ui_texts.h"

#include <QDateTime>
#include <QThread>
#include <QWidget>

namespace tiltor::ui {

// Each phase is announced at once through its caption, in the language given at construction.
void SignalProgress::SetPhase(CorrectionPhase phase)
{
    emit captionChanged(Text(PhaseText(phase), language_));
}

void SignalProgress::Advance()
{
    // Each step is counted at once but sent only when at least 15 ms have passed since the last
    // signal. Because lastEmit_ starts at 0, the first step goes out straight away; 300 steps
    // within 10 ms then leave as one signal of 299 on a later call.
    ++pendingSteps_;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastEmit_ >= 15) Flush();
}

void SignalProgress::Flush()
{
    // With nothing pending, no empty signal is sent and the 15 ms window is not restarted.
    if (pendingSteps_ == 0) return;
    emit advanced(pendingSteps_);
    pendingSteps_ = 0;
    lastEmit_ = QDateTime::currentMSecsSinceEpoch();
}

// The helper threads the engine starts for the work run a little below the window's
// priority: on a machine whose cores they keep busy, the window still gets its turn to
// repaint and to move the progress bar, and the work's own thread keeps its share.
constexpr int kHelperNiceness = 4;

JobRunner::JobRunner(QWidget* owner, int language) : QObject(owner), owner_(owner), language_(language)
{
    SetHelperThreadNiceness(kHelperNiceness);
}

JobRunner::~JobRunner()
{
    if (thread_) {
        // The worker must have returned before its QThread is deleted, since Qt aborts when a
        // running thread object is destroyed.
        thread_->wait();
        delete thread_;
    }
    delete window_;
    delete progress_;
}

bool JobRunner::Run(const QString& caption, std::function<void(Progress&)> work, std::function<void()> done,
                    Stoppable stoppable)
{
    if (busy_) return false;
    busy_ = true;
    stop_ = false;

    window_ = new CProgressDlg(language_, caption);
    window_->SetStep(1);
    progress_ = new SignalProgress(language_);
    // The connections below use the plain window pointer as their context, so they are dropped
    // when the window is deleted.
    CProgressDlg* window = window_;
    connect(progress_, &SignalProgress::opened, window, [window](int maximum) {
        window->SetRange(0, maximum);
        window->SetPosition(0);
    });
    connect(progress_, &SignalProgress::captionChanged, window, &CProgressDlg::SetCaption);
    connect(progress_, &SignalProgress::advanced, window,
            [window](int steps) { window->SetPosition(std::min(window->Position() + steps, window->Maximum())); });
    if (stoppable == Stoppable::Yes) window_->AddCancel([this] { RequestStop(); });
    window_->Create(owner_);

    SignalProgress* progress = progress_;
    thread_ = QThread::create([work = std::move(work), progress] {
        work(*progress);
        // Sends the steps still held back by the batching, so the bar reaches the work's last
        // step.
        progress->Flush();
    });
    // finished comes from the worker thread; with this runner as context, the handler runs queued
    // on the runner's thread.
    connect(thread_, &QThread::finished, this, [this, done = std::move(done)] {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
        delete progress_;
        progress_ = nullptr;
        if (window_) {
            window_->Destroy();
            window_->deleteLater();
        }
        // busy_ is cleared before done runs, so done may start the next job. stop_ is cleared only
        // afterwards, so done can still read StopFlag to see whether Cancel was pressed.
        busy_ = false;
        if (done) done();
        stop_ = false;
        emit finished();
    });
    thread_->start();
    return true;
}

}  // namespace tiltor::ui
