// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: menu, button bar, status bar and the view; the splash window.

#include "tiltor/ui/tiltor_view.h"
#include "tiltor/ui/ui_texts.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

class QAction;
class QLabel;
class QToolBar;

namespace tiltor::ui::test {
struct WidgetAccess;
}

namespace tiltor::ui {

// The menu commands by their ids, which stay fixed from one version to the next.
enum CommandId {
    kCmdOpen = 32772,
    kCmdSave = 32771,
    kCmdSaveAs = 32788,
    kCmdBatch = 32776,
    kCmdSaveAndExit = 32793,
    kCmdExit = 57665,
    kCmdCopy = 32798,
    kCmdPaste = 32799,
    kCmdButtons = 104,
    kCmdShowGrid = 32792,
    kCmdStatusBar = 59393,
    kCmdParameter = 32773,
    kCmdTypeOfOutput = 32781,
    kCmdSaveButton = 32797,
    kCmdLanguage = 32786,
    kCmdAutomatic = 32774,
    kCmdReOptimize = 32791,
    kCmdAdjust = 32787,
    kCmdInfo = 57664,
    kCmdAcknowledgments = 32795,
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Menus, the button bar and the status bar take the language in force at start and
    // keep it until the next start; `saveButtonMode` chooses the fourth button.
    CMainFrame(TiltorDocument& document, int language, int saveButtonMode);

    CTiltorView* View() const { return view_; }
    // The action of a menu command, by its command id.
    QAction* Action(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend struct test::WidgetAccess;
    struct MenuEntry;
    struct Menu;
    // The menu bar: every menu with its commands, in the order shown.
    static const std::vector<Menu>& MenuTable();

    QAction* MakeAction(int id, Txt text, Txt prompt, void (CTiltorView::*handler)() = nullptr);
    void BuildMenus(int language);
    void BuildButtonBar(int language, int saveButtonMode);
    void BuildStatusBar(int language);
    void StartAutomaticCorrection();
    void Exit();
    void ShowAbout();
    void ShowAcknowledgments();

    TiltorDocument& document_;
    int language_;
    CTiltorView* view_;
    QToolBar* buttonBar_ = nullptr;
    QLabel* messagePane_ = nullptr;  // the message pane of the status bar
    std::map<int, QAction*> actions_;
    bool placementApplied_ = false;
};

// Shows the splash picture centred for 2000 ms; a key press or mouse-button press
// anywhere in the program closes it at once and is swallowed.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    CSplashWnd(const QPixmap& picture, QWidget* repaintAfter);
    ~CSplashWnd() override;
    void Hide();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPixmap picture_;
    QPointer<QWidget> repaintAfter_;
};

}  // namespace tiltor::ui
