// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/tiltor_view.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace tiltor::ui {

CTiltorView::CTiltorView(TiltorDocument& document, QWidget* parent)
    : QWidget(parent),
      document_(document),
      jobs_(new JobRunner(this, document.language())),
      textScroll_(new QScrollBar(Qt::Vertical, this))
{
    // The progress window's Cancel reaches the engine through the session.
    document_.session.stop = jobs_->StopFlag();
    textScroll_->hide();
    connect(textScroll_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &CTiltorView::ApplicationStateChanged);
}

CTiltorView::~CTiltorView()
{
    document_.session.stop = nullptr;
}

void CTiltorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (Busy()) {
        // The worker owns the picture now: show what was last drawn.
        painter.fillRect(rect(), kBackgroundColour);
        painter.drawImage(0, 0, scene_);
        return;
    }
    Compose();
    painter.drawImage(0, 0, scene_);
    CheckDeferredWork();
}

// ----- window events ----------------------------------------------------------------------------

void CTiltorView::resizeEvent(QResizeEvent* event)
{
    selectionState_ = kNoSelection;
    QWidget::resizeEvent(event);
}

void CTiltorView::wheelEvent(QWheelEvent* event)
{
    if (!textScroll_->isVisible()) {
        QWidget::wheelEvent(event);
        return;
    }
    // Three rows per notch of the wheel, as text views scroll.
    constexpr int kRowsPerNotch = 3;
    constexpr int kAnglePerNotch = 120;
    const int notches = event->angleDelta().y() / kAnglePerNotch;
    textScroll_->setValue(textScroll_->value() - notches * kRowsPerNotch);
    event->accept();
}

void CTiltorView::ApplicationStateChanged(Qt::ApplicationState state)
{
    // Menus, dialogs, the button bar and the progress window move the focus inside the
    // program and keep the rectangle, so that saving and copying use what the user sees.
    // Only coming back from another program drops it.
    if (state != Qt::ApplicationActive) {
        // A file dialog of the desktop counts as another program to Qt; while one of our
        // own dialogs is open the user is still working in Tiltor.
        if (!QApplication::activeModalWidget()) leftForOtherProgram_ = true;
        return;
    }
    if (!leftForOtherProgram_) return;
    leftForOtherProgram_ = false;
    if (selectionState_ != kNoSelection) {
        selectionState_ = kNoSelection;
        update();
    }
}

// ----- title and deferred work ------------------------------------------------------------------

void CTiltorView::SetTitle(const QString& path)
{
    document_.picturePath = path;
    UpdateTitle();
}

void CTiltorView::UpdateTitle()
{
    emit titleChanged(document_.session.pictureLoaded ? document_.picturePath : document_.NoFileTitle());
}

void CTiltorView::AfterEngineCommand()
{
    TiltorSession& session = document_.session;
    document_.UpdateDisplayFlags();
    if (session.pictureFrameChanges != seenFrameChanges_) {
        selectionState_ = kNoSelection;
        seenFrameChanges_ = session.pictureFrameChanges;
    }
    ++pictureGeneration_;
    UpdateTitle();
    update();
}

void CTiltorView::CheckDeferredWork()
{
    CommandLine& line = document_.commandLine;
    if (line.pendingLoad) {
        if (!deferredLoadQueued_) {
            deferredLoadQueued_ = true;
            QTimer::singleShot(0, this, &CTiltorView::StartDeferredLoad);
        }
        return;
    }
    if (line.mode == CommandLineMode::Automatic) {
        line.mode = CommandLineMode::Destination;
        QTimer::singleShot(0, this, &CTiltorView::RunCommandLineCorrection);
    } else if (line.mode == CommandLineMode::Manual) {
        line.mode = CommandLineMode::Destination;
    }
}

void CTiltorView::StartDeferredLoad()
{
    deferredLoadQueued_ = false;
    if (!document_.commandLine.pendingLoad || Busy()) return;
    document_.commandLine.pendingLoad = false;
    LoadAndShow(document_.commandLine.picturePath);
}

void CTiltorView::RunCommandLineCorrection()
{
    // The unattended run saves and exits by itself; it never asks about unsaved work.
    OnAutomaticCorrection([this] {
        document_.correctionUnsaved = false;
        OnSaveAndExit();
    });
}

}  // namespace tiltor::ui
