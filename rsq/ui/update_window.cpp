// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/update_window.h"

#include "rsq/ui/panel_style.h"
#include "rsq/ui/user_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QNetworkInterface>
#include <QTimer>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>
#include <openssl/crypto.h>

namespace recovery::ui {

// True when any non-loopback interface is both up and running; this says nothing about whether the
// update server can be reached.
bool IsConnected()
{
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        auto flags = networkInterface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

fomUpdate::fomUpdate(const QString& programFolder, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("fomUpdate"));
    // The message given here shows only until SetLanguage overwrites lbltUpdateMsg.
    AnimatedMessage parts = MakeAnimatedMessage(this, QDir(programFolder).filePath(QStringLiteral("update.gif")),
                                                QStringLiteral("Update wird ausgeführt..."));
    lblDesign1 = parts.bar.body;
    lblDesign2 = parts.bar.title;
    lblDesign3 = parts.bar.accent;
    Gif1 = parts.picture;
    movie_ = parts.movie;
    lbltUpdateMsg = parts.message;
    setFixedSize(380, 130);
}

UpdateOutcome fomUpdate::runModal()
{
    // Both are reset so that each call runs exactly one update. exec blocks until the finished
    // handler calls accept, and only then is outcome_ filled.
    started_ = false;
    outcome_ = {};
    exec();
    return outcome_;
}

void fomUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing the dialog again during the same exec must not start a second update.
    if (started_) return;
    started_ = true;
    if (movie_) movie_->start();
    // The watcher is parented to the dialog, and its finished handler runs in the dialog's thread:
    // it stores the result, stops the animation, reports, and only then accepts.
    auto* watcher = new QFutureWatcher<UpdateOutcome>(this);
    connect(watcher, &QFutureWatcher<UpdateOutcome>::finished, this, [this, watcher] {
        watcher->deleteLater();
        outcome_ = watcher->result();
        if (movie_) movie_->stop();
        report(outcome_);
        accept();
    });
    // The pool job captures a copy of the settings, so it never reads the dialog's member while
    // the window thread may change it.
    UpdateSettings s = settings;
    watcher->setFuture(QtConcurrent::run([s] {
        UpdateOutcome outcome = RunFormatListUpdate(s);
        // The pool thread outlives this job, possibly past the library's own clean-up at exit;
        // its per-thread crypto state is released now rather than left to the thread's end.
        OPENSSL_thread_stop();
        return outcome;
    }));
}

// Maps each result to one message box, and the three failure boxes add the error detail in
// parentheses through %1. VersionFileInvalid shows nothing.
void fomUpdate::report(const UpdateOutcome& outcome)
{
    QString detail = QString::fromStdString(outcome.error);
    switch (outcome.result) {
        case UpdateResult::NewAppVersion:
            dialogs_.inform(this, texts.title, texts.newVersion);
            break;
        case UpdateResult::ListInstalled:
            dialogs_.inform(this, texts.title, texts.updateDone);
            break;
        case UpdateResult::NoUpdate:
            dialogs_.inform(this, texts.title, texts.noUpdate);
            break;
        case UpdateResult::VersionFileInvalid:
            break;  // closes without a word; the list in use stays
        case UpdateResult::DownloadFailed:
            dialogs_.error(this, texts.title,
                           QCoreApplication::translate(
                               "RSQ",
                               "De update server kon niet bereikt worden.\nDe huidige formatlist blijft in "
                               "gebruik.\n\n(%1)")
                               .arg(detail));
            break;
        case UpdateResult::ListRejected:
            dialogs_.error(this, texts.title,
                           QCoreApplication::translate(
                               "RSQ",
                               "De gedownloade formatlist is ongeldig en werd niet geïnstalleerd.\nDe huidige "
                               "formatlist blijft in gebruik.\n\n(%1)")
                               .arg(detail));
            break;
        case UpdateResult::SaveFailed:
            dialogs_.error(this, texts.title,
                           QCoreApplication::translate(
                               "RSQ",
                               "De nieuwe formatlist kon niet bewaard worden.\nDe huidige formatlist blijft "
                               "in gebruik.\n\n(%1)")
                               .arg(detail));
            break;
    }
}

}  // namespace recovery::ui
