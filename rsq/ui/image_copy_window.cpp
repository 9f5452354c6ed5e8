// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/image_copy_window.h"

#include "rsq/engine/common/size_format.h"
#include "rsq/ui/qt_text.h"
#include "rsq/ui/time_left_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace recovery::ui {

namespace {

// Trimming, scraping and retrying share one message about rereading unreadable spots. Every phase
// other than Finished falls to the copying message.
QString phaseText(recovery::CopyPhase phase)
{
    switch (phase) {
        case recovery::CopyPhase::Trimming:
        case recovery::CopyPhase::Scraping:
        case recovery::CopyPhase::Retrying:
            return QCoreApplication::translate("RSQ", "Onleesbare plekken worden nog eens gelezen...");
        case recovery::CopyPhase::Finished:
            return QCoreApplication::translate("RSQ", "Klaar.");
        default:
            return QCoreApplication::translate("RSQ", "Het leesbare deel wordt gekopieerd...");
    }
}

// Value cell of the figures grid, bold and right-aligned so that the sizes line up.
QLabel* figure()
{
    auto* l = new QLabel;
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

ImageCopyWindow::ImageCopyWindow(recovery::RawSource& source, const QString& sourceName, QString imagePath,
                                 QString mapPath, recovery::RescueMap map, bool resuming, QWidget* parent)
    : QDialog(parent),
      source_(source),
      imagePath_(std::move(imagePath)),
      mapPath_(std::move(mapPath)),
      map_(std::move(map)),
      refresh_(new QTimer(this))
{
    setWindowTitle(QCoreApplication::translate("RSQ", "Schijfbeeld maken"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* what = new QLabel(QCoreApplication::translate("RSQ", "%1 wordt gekopieerd naar %2.")
                                .arg(sourceName, QFileInfo(imagePath_).fileName()));
    what->setWordWrap(true);
    column->addWidget(what);
    if (resuming) {
        auto* resume =
            new QLabel(QCoreApplication::translate("RSQ",
                                                   "Dit schijfbeeld is al eerder begonnen: de kopie gaat verder waar "
                                                   "ze gestopt is."));
        resume->setWordWrap(true);
        column->addWidget(resume);
    }
    lblPhase_ = new QLabel(phaseText(map_.phase));
    column->addWidget(lblPhase_);
    pgbCopy_ = new QProgressBar;
    pgbCopy_->setRange(0, 1000);
    pgbCopy_->setTextVisible(false);
    column->addWidget(pgbCopy_);

    auto* grid = new QGridLayout;
    lblCopied_ = figure();
    lblUnreadable_ = figure();
    lblLeft_ = figure();
    lblTimeLeft_ = figure();
    // The captions are only marked for extraction here; the loop translates them under the same
    // RSQ context.
    const std::pair<const char*, QLabel*> rows[] = {{QT_TRANSLATE_NOOP("RSQ", "Gekopieerd"), lblCopied_},
                                                    {QT_TRANSLATE_NOOP("RSQ", "Onleesbaar"), lblUnreadable_},
                                                    {QT_TRANSLATE_NOOP("RSQ", "Nog te lezen"), lblLeft_},
                                                    {QT_TRANSLATE_NOOP("RSQ", "Resterende tijd"), lblTimeLeft_}};
    int row = 0;
    for (auto [caption, value] : rows) {
        grid->addWidget(new QLabel(QCoreApplication::translate("RSQ", caption)), row, 0);
        grid->addWidget(value, row++, 1);
    }
    column->addLayout(grid);

    auto* buttons = new QDialogButtonBox;
    cmdStop_ = buttons->addButton(QCoreApplication::translate("RSQ", "Stop"), QDialogButtonBox::RejectRole);
    connect(cmdStop_, &QPushButton::clicked, this, &ImageCopyWindow::stopCopy);
    column->addWidget(buttons);
    setMinimumWidth(420);

    // The figures shown before the copy starts come from the map, so a resumed copy opens at its
    // old state. A map of 1000 bytes with 600 finished and 10 bad shows 390 left.
    recovery::RescueProgress start;
    start.goodBytes = map_.bytesIn(recovery::AreaState::Finished);
    start.badBytes = map_.bytesIn(recovery::AreaState::BadSector);
    start.leftBytes = map_.size() - start.goodBytes - start.badBytes;
    start.phase = map_.phase;
    showProgress(start);

    // The copy thread only stores its reports; this timer shows the newest one five times a second
    // on the window's thread.
    refresh_->setInterval(200);
    connect(refresh_, &QTimer::timeout, this, &ImageCopyWindow::showLatest);
}

ImageCopyWindow::~ImageCopyWindow()
{
    // The thread's lambda uses this window, so the copy is told to stop and waited for before the
    // members go away.
    if (thread_) {
        stop_ = true;
        thread_->wait();
        delete thread_;
    }
}

void ImageCopyWindow::start()
{
    // map_ is moved into the copy, so after start it no longer holds the map. The window itself is
    // passed as the listener, which means rescueProgress runs on the copy thread.
    thread_ = QThread::create([this] {
        outcome_ = recovery::CopyForRescue(source_, imagePath_.toStdString(), mapPath_.toStdString(), std::move(map_),
                                           recovery::RescueSettings{}, &stop_, this);
    });
    connect(thread_, &QThread::finished, this, &ImageCopyWindow::copyThreadEnded);
    refresh_->start();
    thread_->start();
}

// Runs on the copy thread. It keeps only the newest report under the lock and marks it fresh for
// showLatest.
void ImageCopyWindow::rescueProgress(const recovery::RescueProgress& progress)
{
    std::lock_guard<std::mutex> lock(latestLock_);
    latest_ = progress;
    fresh_ = true;
}

void ImageCopyWindow::showLatest()
{
    recovery::RescueProgress progress;
    {
        std::lock_guard<std::mutex> lock(latestLock_);
        // Nothing new has arrived since the last tick, so the labels keep their text.
        if (!fresh_) return;
        progress = latest_;
        fresh_ = false;
    }
    showProgress(progress);
}

void ImageCopyWindow::showProgress(const recovery::RescueProgress& p)
{
    const std::uint64_t total = p.goodBytes + p.badBytes + p.leftBytes;
    lblCopied_->setText(ToQString(recovery::FormatSize(p.goodBytes)));
    lblUnreadable_->setText(ToQString(recovery::FormatSize(p.badBytes)));
    lblLeft_->setText(ToQString(recovery::FormatSize(p.leftBytes)));
    lblTimeLeft_->setText(TimeLeftText(p.leftBytes == 0 ? 0 : p.secondsLeft));
    // The bar counts in thousandths: a total of 1000 with 390 left gives 610. An empty total shows
    // a full bar.
    pgbCopy_->setValue(total == 0 ? 1000 : static_cast<int>((total - p.leftBytes) * 1000 / total));
    // Once a stop has been asked for, the stopping message stays in place of the phase.
    if (!stop_) lblPhase_->setText(phaseText(p.phase));
}

void ImageCopyWindow::stopCopy()
{
    if (!thread_) return;
    // This only asks the copy to end; copyThreadEnded closes the window once the thread has
    // finished.
    stop_ = true;
    cmdStop_->setEnabled(false);
    lblPhase_->setText(QCoreApplication::translate("RSQ", "Het kopiëren wordt gestopt..."));
}

void ImageCopyWindow::reject()
{
    // While the copy runs, Escape and the close button only stop it, so the window stays open
    // until the thread has ended.
    if (thread_) {
        stopCopy();
        return;
    }
    QDialog::reject();
}

void ImageCopyWindow::copyThreadEnded()
{
    refresh_->stop();
    // This runs from the thread's own finished signal, so the thread is deleted later rather than
    // here. Clearing thread_ makes running() false and lets reject close the window.
    thread_->deleteLater();
    thread_ = nullptr;
    // Picks up any report stored just before the thread ended.
    showLatest();
    emit copyEnded();
    // The base reject is called directly. Only a copy that ended as Done accepts the dialog.
    outcome_.end == recovery::RescueEnd::Done ? accept() : QDialog::reject();
}

}  // namespace recovery::ui
