// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/progress_dlg.h"

#include "tiltor/ui/ui_texts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tiltor::ui {

CProgressDlg::CProgressDlg(int language, const QString& caption) : language_(language)
{
    // The window is modeless; Create keeps the user out of the owner by disabling it instead of
    // making this window modal.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    const QString text = caption.isEmpty() ? Text(Txt::Progress, language) : caption;
    setWindowTitle(text);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 16);
    caption_ = new QLabel(text, this);
    bar_ = new QProgressBar(this);
    // With the range 0 to 100 and step_ at 10, ten calls to Step fill the bar.
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(300);
    layout->addWidget(caption_);
    layout->addWidget(bar_);
}

void CProgressDlg::Create(QWidget* owner)
{
    // The owner is the main window, whatever widget of it started the work.
    if (owner) owner = owner->window();
    // owner_ is a QPointer, so Destroy finds it null if the owner is deleted in the meantime.
    owner_ = owner;
    // The owner is disabled only if it was enabled, and disabledOwner_ records that; Destroy then
    // leaves an owner alone that was already disabled.
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        disabledOwner_ = true;
    }
    if (owner) {
        // Centre over the owner; the window has no parent so that disabling the owner
        // does not disable it too.
        adjustSize();
        // The shift lines up the window's centre with the owner's centre. adjustSize runs first so
        // that rect() has the final size.
        move(owner->geometry().center() - rect().center());
    }
    show();
}

void CProgressDlg::Destroy()
{
    // The flag is cleared, so a second Destroy does not enable the owner again.
    if (disabledOwner_ && owner_) owner_->setEnabled(true);
    disabledOwner_ = false;
    // destroying_ is set before close() because closeEvent accepts the close only while it is
    // true.
    destroying_ = true;
    close();
}

void CProgressDlg::SetRange(int low, int high)
{
    bar_->setRange(low, high);
}

void CProgressDlg::SetPosition(int position)
{
    bar_->setValue(position);
}

void CProgressDlg::Step()
{
    // The bar stops at its maximum: at 95 with step 10 and maximum 100, Step sets 100.
    bar_->setValue(std::min(bar_->value() + step_, bar_->maximum()));
}

void CProgressDlg::AddCancel(std::function<void()> cancel)
{
    // A second call is ignored and keeps the first button and its callback.
    if (cancelButton_) return;
    cancelButton_ = new QPushButton(Text(Txt::Cancel, language_), this);
    // With autoDefault off, Enter does not press Cancel.
    cancelButton_->setAutoDefault(false);
    layout()->addWidget(cancelButton_);
    layout()->setAlignment(cancelButton_, Qt::AlignRight);
    connect(cancelButton_, &QPushButton::clicked, this, [this, cancel = std::move(cancel)] {
        // The button is disabled before the callback runs, so a second click cannot call it again.
        cancelButton_->setEnabled(false);
        if (cancel) cancel();
    });
}

void CProgressDlg::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
    caption_->setText(caption);
}

int CProgressDlg::Position() const
{
    return bar_->value();
}
int CProgressDlg::Maximum() const
{
    return bar_->maximum();
}
QString CProgressDlg::Caption() const
{
    return windowTitle();
}

void CProgressDlg::keyPressEvent(QKeyEvent* event)
{
    // These keys are swallowed so that QDialog's own handling of them cannot end the window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CProgressDlg::closeEvent(QCloseEvent* event)
{
    // Only Destroy closes the window; the title bar's close button does nothing.
    if (destroying_) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace tiltor::ui
