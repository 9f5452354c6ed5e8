// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The update window: plays its animation while the format-list update runs on
// a worker thread, tells the user the result and closes itself.

#include "rsq/ui/format_list_update.h"

#include <QDialog>

class QLabel;
class QMovie;

namespace recovery::ui {

class UserDialogs;

// True when a network interface other than loopback is up and running.
bool IsConnected();

// The texts the update window shows, set from the interface texts.
struct UpdateTexts {
    QString title, noUpdate, updateDone, newVersion;
};

class fomUpdate final : public QDialog {
    Q_OBJECT
public:
    fomUpdate(const QString& programFolder, UserDialogs& dialogs, QWidget* parent = nullptr);

    QLabel* lblDesign1;
    QLabel* lblDesign2;
    QLabel* lblDesign3;
    QLabel* Gif1;
    QLabel* lbltUpdateMsg;

    UpdateTexts texts;
    UpdateSettings settings;  // filled by the main window before each showing

    // Shows the window modally until the update has run; returns its outcome.
    UpdateOutcome runModal();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override {}  // the update ends by itself, within its time limits

private:
    void report(const UpdateOutcome& outcome);

    UserDialogs& dialogs_;
    QMovie* movie_ = nullptr;
    UpdateOutcome outcome_;
    bool started_ = false;
};

}  // namespace recovery::ui
