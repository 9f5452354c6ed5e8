#include "tiltor/ui/job_runner.h"

#include "tiltor/ui/progress_dlg.h"
#include "tiltor/ui/ui_texts.h"

#include <QDateTime>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tiltor::ui {

namespace {

// The work and the helper threads the engine starts for it (which inherit the value) run
// a little below the window's priority: on a machine whose cores they all keep busy, the
// window still gets its turn to repaint and to move the progress bar.
constexpr int kWorkNiceness = 4;

void LowerThisThreadsPriority()
{
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0) return;
    static_cast<void>(::setpriority(PRIO_PROCESS, thread, std::min(current + kWorkNiceness, 19)));
}

}  // namespace

void SignalProgress::SetPhase(CorrectionPhase phase)
{
    emit captionChanged(Text(PhaseText(phase), language_));
}

void SignalProgress::Advance()
{
    ++pendingSteps_;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastEmit_ >= 15) Flush();
}

void SignalProgress::Flush()
{
    if (pendingSteps_ == 0) return;
    emit advanced(pendingSteps_);
    pendingSteps_ = 0;
    lastEmit_ = QDateTime::currentMSecsSinceEpoch();
}

JobRunner::JobRunner(QWidget* owner, int language) : QObject(owner), owner_(owner), language_(language) {}

JobRunner::~JobRunner()
{
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
    delete window_;
    delete progress_;
}

bool JobRunner::Run(const QString& caption, std::function<void(Progress&)> work, std::function<void()> done)
{
    if (busy_) return false;
    busy_ = true;

    window_ = new CProgressDlg(language_, caption);
    window_->SetStep(1);
    progress_ = new SignalProgress(language_);
    CProgressDlg* window = window_;
    connect(progress_, &SignalProgress::opened, window, [window](int maximum) {
        window->SetRange(0, maximum);
        window->SetPosition(0);
    });
    connect(progress_, &SignalProgress::captionChanged, window, &CProgressDlg::SetCaption);
    connect(progress_, &SignalProgress::advanced, window,
            [window](int steps) { window->SetPosition(std::min(window->Position() + steps, window->Maximum())); });
    window_->Create(owner_);

    SignalProgress* progress = progress_;
    thread_ = QThread::create([work = std::move(work), progress] {
        LowerThisThreadsPriority();
        work(*progress);
        progress->Flush();
    });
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
        busy_ = false;
        if (done) done();
        emit finished();
    });
    thread_->start();
    return true;
}

}  // namespace tiltor::ui
