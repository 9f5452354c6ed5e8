// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small modeless window that shows the progress of a long operation. While it exists
// its owner is disabled (when it was enabled); Enter and Escape do not close it.

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tiltor::ui {

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    // The caption defaults to "Progress" / "Fortschritt". The bar starts empty, runs up to
    // 100 and moves on by 10 at each Step until SetRange and SetStep say otherwise.
    explicit CProgressDlg(int language, const QString& caption = {});

    // Shows the window and disables the owner if it is enabled.
    void Create(QWidget* owner);
    // Re-enables the owner if this window disabled it, then closes.
    void Destroy();

    void SetRange(int low, int high);
    void SetStep(int step) { step_ = step; }
    void SetPosition(int position);
    void Step();
    void SetCaption(const QString& caption);
    // Adds a Cancel button under the bar for work that can be stopped: pressing it calls
    // `cancel` once and disables the button; the window stays until the work has ended.
    void AddCancel(std::function<void()> cancel);
    // The Cancel button, or null when the work cannot be stopped.
    QPushButton* CancelButton() const { return cancelButton_; }

    int Position() const;
    int Maximum() const;
    QString Caption() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* caption_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    int language_;
    QPointer<QWidget> owner_;
    bool disabledOwner_ = false;
    bool destroying_ = false;
    int step_ = 10;
};

}  // namespace tiltor::ui
