// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small windows around the main window: splash, About, the preparation
// window that runs the post-check with a waiting animation, and the help page.

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <functional>

class QMovie;
class QTextBrowser;
class QTimer;

namespace recovery::ui {

// A picture that reacts to clicks and shows the program's hand cursor.
class ClickableLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class fomSplash final : public QDialog {
    Q_OBJECT
public:
    explicit fomSplash(QWidget* parent = nullptr);
    QLabel* imgSplash;
};

class fomAbout final : public QDialog {
    Q_OBJECT
public:
    // openSite opens the web address in the desktop's browser.
    fomAbout(const QString& title, const QString& site, std::function<void(const QString&)> openSite,
             QWidget* parent = nullptr);
    QLabel* imgAbout;
    ClickableLabel* imgUrlClick;
};

// Shown modally after a search of a type whose files are cut after their end
// marker. 500 ms after it appears it runs the post-check on a worker thread,
// with the animation playing, and closes itself when the post-check is done.
class fomConditioning final : public QDialog {
    Q_OBJECT
public:
    explicit fomConditioning(const QString& programFolder, QWidget* parent = nullptr);

    QLabel* lblDesign1;
    QLabel* lblDesign2;
    QLabel* lblDesign3;
    QLabel* Label1;
    QLabel* gifAnim;
    QTimer* tmrTriggerCheck;

    // Shows the window until postCheck, run on a worker thread, has returned.
    void runModal(std::function<void()> postCheck);

    // For tests: how long the window was shown the last time, in milliseconds.
    qint64 lastShownMs() const { return lastShownMs_; }
    int timesShown() const { return timesShown_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override {}  // closes only when the post-check is done

private:
    void RunPostCheck();

    QMovie* movie_ = nullptr;
    std::function<void()> postCheck_;
    QElapsedTimer shown_;
    qint64 lastShownMs_ = 0;
    int timesShown_ = 0;
};

// The help page in a window of the program, for desktops where no browser can
// be started. Links to other pages go to the browser when there is one.
class fomHelp final : public QDialog {
    Q_OBJECT
public:
    explicit fomHelp(QWidget* parent = nullptr);
    QTextBrowser* txtHelp;
    // Shows the page of the file at path and brings the window to the front.
    void showPage(const QString& path);
};

}  // namespace recovery::ui
