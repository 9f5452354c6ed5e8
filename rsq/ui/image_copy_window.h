// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small modal window that copies the chosen drive into an image file: the
// copy runs on a thread of its own, the window shows how much is copied,
// unreadable and left and how long it will still take, and its Stop button ends
// the copy at the next read, leaving an image and map that a later copy goes on with.

#include "rsq/engine/source/rescue_copy.h"

#include <QDialog>
#include <QString>
#include <atomic>
#include <mutex>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace recovery::ui {

class ImageCopyWindow final : public QDialog, private recovery::RescueListener {
    Q_OBJECT
public:
    // source must outlive the window; resuming says that map holds an earlier copy.
    ImageCopyWindow(recovery::RawSource& source, const QString& sourceName, QString imagePath, QString mapPath,
                    recovery::RescueMap map, bool resuming, QWidget* parent = nullptr);
    ~ImageCopyWindow() override;

    // Starts the copy; the window closes itself when the copy has ended.
    void start();
    bool running() const { return thread_ != nullptr; }
    const recovery::RescueOutcome& outcome() const { return outcome_; }
    // Shows these figures (the copy's own, or a screenshot's).
    void showProgress(const recovery::RescueProgress& progress);

signals:
    void copyEnded();

protected:
    // Closing the window or Escape stops the copy; the window closes when it has stopped.
    void reject() override;

private:
    void rescueProgress(const recovery::RescueProgress& progress) override;
    void stopCopy();
    void showLatest();
    void copyThreadEnded();

    recovery::RawSource& source_;
    QString imagePath_, mapPath_;
    recovery::RescueMap map_;
    std::atomic<bool> stop_{false};
    QThread* thread_ = nullptr;
    QTimer* refresh_;
    recovery::RescueOutcome outcome_;
    std::mutex latestLock_;
    recovery::RescueProgress latest_;
    bool fresh_ = false;

    QLabel *lblPhase_, *lblCopied_, *lblUnreadable_, *lblLeft_, *lblTimeLeft_;
    QProgressBar* pgbCopy_;
    QPushButton* cmdStop_;
};

}  // namespace recovery::ui
