// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/main_window.h"

#include "tiltor/ui/about_dialog.h"
#include "tiltor/ui/acknowledgments_dialog.h"
#include "tiltor/ui/program_pictures.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace tiltor::ui {
namespace {

// The platform's keys for a standard command, or `fallback` where the platform has none.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const QKeySequence& fallback)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    // Where the platform defines no binding for the command, the entry's own key is used, so the
    // list always holds at least one sequence.
    if (keys.isEmpty()) keys << fallback;
    return keys;
}

}  // namespace

CMainFrame::CMainFrame(TiltorDocument& document, int language, int saveButtonMode)
    : document_(document), language_(language), view_(new CTiltorView(document, this))
{
    setWindowIcon(QIcon(ProgramIcon(64)));
    setCentralWidget(view_);
    // Menus come first, because the button bar, the grid connection and the status bar look up
    // their actions by id through Action, which is null for ids not yet built.
    BuildMenus(language);
    BuildButtonBar(language, saveButtonMode);
    BuildStatusBar(language);
    setDockOptions(QMainWindow::AnimatedDocks);
    resize(1100, 760);

    connect(view_, &CTiltorView::titleChanged, this,
            [this](const QString& title) { setWindowTitle(title + QStringLiteral(" - Tiltor")); });
    // Queued, so the window closes only after the view's handler that asked for it has returned.
    connect(view_, &CTiltorView::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
    // Keeps the menu's check mark in step when the view changes the grid itself.
    connect(view_, &CTiltorView::gridChanged, Action(kCmdShowGrid), &QAction::setChecked);
    // This is the title until the view sends its first titleChanged.
    const QString start = document.commandLine.picturePath.isEmpty() ? document.NoFileTitle() : document.picturePath;
    setWindowTitle(start + QStringLiteral(" - Tiltor"));
}

QAction* CMainFrame::Action(int id) const
{
    const auto found = actions_.find(id);
    // Null for an id no menu entry built. The callers in this file dereference the result, so they
    // pass only ids found in MenuTable.
    return found == actions_.end() ? nullptr : found->second;
}

QAction* CMainFrame::MakeAction(int id, Txt text, Txt prompt, void (CTiltorView::*handler)())
{
    auto* action = new QAction(MenuText(text, language_), this);
    action->setStatusTip(Text(prompt, language_));
    // View handlers connect with the view as receiver. An action made again under the same id
    // replaces the map entry.
    if (handler) connect(action, &QAction::triggered, view_, handler);
    actions_[id] = action;
    return action;
}

// One menu command, or a separator when `id` is 0. A command runs a handler of the view
// or of the frame; commands with neither are wired up by BuildMenus itself.
struct CMainFrame::MenuEntry {
    int id = 0;
    Txt text = Txt::Count;
    Txt prompt = Txt::Count;
    void (CTiltorView::*viewHandler)() = nullptr;
    void (CMainFrame::*frameHandler)() = nullptr;
    // The platform's keys for this standard command, with `key` where it has none; or,
    // with UnknownKey, just `key` (when it is set).
    QKeySequence::StandardKey standardKey = QKeySequence::UnknownKey;
    QKeyCombination key{};
    bool checkable = false;
    // The entry is shown in this language only (the Options menu orders its last two
    // entries differently in German and English); -1: in both.
    int onlyInLanguage = -1;
};

struct CMainFrame::Menu {
    Txt title;
    std::vector<MenuEntry> entries;
};

const std::vector<CMainFrame::Menu>& CMainFrame::MenuTable()
{
    using V = CTiltorView;
    // Built once, on the first call, and shared by every frame. The empty braces become
    // separators, because their id is 0.
    static const std::vector<Menu> menus = {
        {Txt::MenuFile,
         {{.id = kCmdOpen,
           .text = Txt::MenuOpen,
           .prompt = Txt::PromptOpen,
           .viewHandler = &V::OnOpenPicture,
           .standardKey = QKeySequence::Open,
           .key = Qt::CTRL | Qt::Key_O},
          {.id = kCmdSave,
           .text = Txt::MenuSave,
           .prompt = Txt::PromptSave,
           .viewHandler = &V::OnSaveResult,
           .standardKey = QKeySequence::Save,
           .key = Qt::CTRL | Qt::Key_S},
          {.id = kCmdSaveAs,
           .text = Txt::MenuSaveAs,
           .prompt = Txt::PromptSaveAs,
           .viewHandler = &V::OnSaveAs,
           .standardKey = QKeySequence::SaveAs,
           .key = Qt::CTRL | Qt::SHIFT | Qt::Key_S},
          {},
          {.id = kCmdBatch, .text = Txt::MenuBatch, .prompt = Txt::PromptBatch, .viewHandler = &V::OnBatch},
          {},
          {.id = kCmdSaveAndExit,
           .text = Txt::MenuSaveAndExit,
           .prompt = Txt::PromptSaveAndExit,
           .viewHandler = &V::OnSaveAndExit},
          {.id = kCmdExit,
           .text = Txt::MenuExit,
           .prompt = Txt::PromptExit,
           .frameHandler = &CMainFrame::Exit,
           .standardKey = QKeySequence::Quit,
           .key = Qt::CTRL | Qt::Key_Q}}},
        {Txt::MenuEdit,
         {{.id = kCmdCopy,
           .text = Txt::MenuCopy,
           .prompt = Txt::PromptCopy,
           .viewHandler = &V::OnCopy,
           .key = Qt::CTRL | Qt::Key_C},
          {.id = kCmdPaste,
           .text = Txt::MenuPaste,
           .prompt = Txt::PromptPaste,
           .viewHandler = &V::OnPaste,
           .key = Qt::CTRL | Qt::Key_V}}},
        {Txt::MenuView,
         {{.id = kCmdButtons, .text = Txt::MenuButtons, .prompt = Txt::PromptButtons, .checkable = true},
          {.id = kCmdShowGrid,
           .text = Txt::MenuShowGrid,
           .prompt = Txt::PromptShowGrid,
           .viewHandler = &V::OnShowGrid,
           .checkable = true},
          {.id = kCmdStatusBar, .text = Txt::MenuStatusBar, .prompt = Txt::PromptStatusBar, .checkable = true}}},
        {Txt::MenuOptions,
         {{.id = kCmdParameter,
           .text = Txt::MenuParameter,
           .prompt = Txt::PromptParameter,
           .viewHandler = &V::OnParameters},
          {.id = kCmdTypeOfOutput,
           .text = Txt::MenuTypeOfOutput,
           .prompt = Txt::PromptTypeOfOutput,
           .viewHandler = &V::OnTypeOfOutput},
          {.id = kCmdLanguage,
           .text = Txt::MenuLanguage,
           .prompt = Txt::PromptLanguage,
           .viewHandler = &V::OnLanguage,
           .onlyInLanguage = kEnglish},
          {.id = kCmdSaveButton,
           .text = Txt::MenuSaveButton,
           .prompt = Txt::PromptSaveButton,
           .viewHandler = &V::OnSaveButton},
          {.id = kCmdLanguage,
           .text = Txt::MenuLanguage,
           .prompt = Txt::PromptLanguage,
           .viewHandler = &V::OnLanguage,
           .onlyInLanguage = kGerman}}},
        {Txt::MenuStart,
         {{.id = kCmdAutomatic,
           .text = Txt::MenuAutomatic,
           .prompt = Txt::PromptAutomatic,
           .frameHandler = &CMainFrame::StartAutomaticCorrection,
           .key = QKeyCombination(Qt::Key_F5)},
          {.id = kCmdReOptimize,
           .text = Txt::MenuReOptimize,
           .prompt = Txt::PromptReOptimize,
           .viewHandler = &V::OnReOptimize},
          {.id = kCmdAdjust,
           .text = Txt::MenuAdjust,
           .prompt = Txt::PromptAdjust,
           .viewHandler = &V::OnAdjustCorrection}}},
        {Txt::MenuHelp,
         {{.id = kCmdInfo,
           .text = Txt::MenuInfo,
           .prompt = Txt::PromptInfo,
           .frameHandler = &CMainFrame::ShowAbout,
           .key = QKeyCombination(Qt::Key_F1)},
          {.id = kCmdAcknowledgments,
           .text = Txt::MenuAcknowledgments,
           .prompt = Txt::PromptAcknowledgments,
           .frameHandler = &CMainFrame::ShowAcknowledgments}}},
    };
    return menus;
}

void CMainFrame::BuildMenus(int language)
{
    for (const Menu& menu : MenuTable()) {
        QMenu* items = menuBar()->addMenu(MenuText(menu.title, language));
        for (const MenuEntry& entry : menu.entries) {
            // This filters the two kCmdLanguage entries. With kEnglish the one before the
            // save-button entry is built, with kGerman the one after it, so actions_ holds one
            // action for that id.
            if (entry.onlyInLanguage >= 0 && entry.onlyInLanguage != language) continue;
            if (entry.id == 0) {
                items->addSeparator();
                continue;
            }
            QAction* action = MakeAction(entry.id, entry.text, entry.prompt, entry.viewHandler);
            // Frame handlers connect here, since MakeAction takes only view handlers. Entries with
            // neither, such as the button-bar and status-bar toggles, are wired below and in
            // BuildButtonBar.
            if (entry.frameHandler) connect(action, &QAction::triggered, this, entry.frameHandler);
            // A standard command takes the platform's bindings, with its own key (for example
            // Ctrl+O for Open) only as the fallback. Other entries get their fixed key, or none.
            if (entry.standardKey != QKeySequence::UnknownKey) {
                action->setShortcuts(StandardKeys(entry.standardKey, QKeySequence(entry.key)));
            } else if (entry.key != QKeyCombination()) {
                action->setShortcut(QKeySequence(entry.key));
            }
            // The shortcuts work wherever the focus is in the window.
            if (!action->shortcuts().isEmpty()) addAction(action);
            if (entry.checkable) {
                // Checkable entries start checked, matching the button bar and status bar that are
                // shown at start. The grid entry is set from the settings just after.
                action->setCheckable(true);
                action->setChecked(true);
            }
            items->addAction(action);
        }
    }
    Action(kCmdShowGrid)->setChecked(document_.settings().showGrid != 0);
    // The status bar's visibility follows its check mark; the button bar's toggle is wired in
    // BuildButtonBar.
    connect(Action(kCmdStatusBar), &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    // F10 opens the first menu, for working the menus from the keyboard.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    connect(menuKey, &QAction::triggered, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        // Makes the first menu the menu bar's active one; with no menus nothing happens.
        if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
    });
    addAction(menuKey);
}

void CMainFrame::StartAutomaticCorrection()
{
    // The frame forwards F5 and the Start menu entry to the view.
    view_->OnAutomaticCorrection();
}

void CMainFrame::Exit()
{
    close();
}

void CMainFrame::BuildButtonBar(int language, int saveButtonMode)
{
    buttonBar_ = new QToolBar(this);
    buttonBar_->setObjectName(QStringLiteral("ButtonBar"));
    buttonBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    buttonBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttonBar_->setMovable(true);
    buttonBar_->setFloatable(false);
    buttonBar_->setStyleSheet(
        QStringLiteral("QToolBar { spacing: 8px; padding: 3px 7px; }"
                       "QToolButton { min-width: 150px; padding: 3px 10px; border: 1px solid #9a9a9a;"
                       " border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #fdfdfd, stop:1 #e4e4e4); }"
                       "QToolButton:hover { border-color: #3b7ad8; }"
                       "QToolButton:focus { border: 2px solid #3b7ad8; padding: 2px 9px; }"
                       "QToolButton:pressed { background: #d6d6d6; }"));
    // Any nonzero mode makes the fourth button save and exit instead of save.
    const bool saveAndExit = saveButtonMode != 0;
    struct Button {
        int id;
        Txt text;
    };
    const Button buttons[] = {
        {kCmdAutomatic, Txt::ButtonAutomatic},
        {kCmdReOptimize, Txt::ButtonReOptimize},
        {kCmdAdjust, Txt::ButtonAdjust},
        {saveAndExit ? kCmdSaveAndExit : kCmdSave, saveAndExit ? Txt::ButtonSaveAndExit : Txt::ButtonSave}};
    QWidget* previous = view_;
    for (const Button& button : buttons) {
        // The bar shows its own labels (the third reads differently from the menu) but
        // runs the menu's actions.
        QAction* menuAction = Action(button.id);
        auto* action = new QAction(Text(button.text, language), buttonBar_);
        action->setStatusTip(menuAction->statusTip());
        action->setToolTip(Text(button.text, language));
        // Pressing a bar button triggers the menu action, so the same handlers run as from the
        // menu.
        connect(action, &QAction::triggered, menuAction, &QAction::trigger);
        buttonBar_->addAction(action);
        // Tab goes from the view through the four buttons; Space presses the one in focus.
        QWidget* widget = buttonBar_->widgetForAction(action);
        // TabFocus lets Tab reach the buttons, while a mouse click does not take the focus from
        // the view.
        widget->setFocusPolicy(Qt::TabFocus);
        // Each button follows the previous widget in the tab chain, starting from the view, so the
        // order is the view and then the four buttons as listed.
        setTabOrder(previous, widget);
        previous = widget;
    }
    addToolBar(Qt::TopToolBarArea, buttonBar_);
    QAction* toggle = Action(kCmdButtons);
    // The link works both ways: the check mark shows or hides the bar, and a bar hidden another
    // way clears the check. setChecked with an unchanged value emits no toggled, so the pair does
    // not loop.
    connect(toggle, &QAction::toggled, buttonBar_, &QWidget::setVisible);
    connect(buttonBar_, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
}

void CMainFrame::BuildStatusBar(int language)
{
    QStatusBar* bar = statusBar();
    messagePane_ = new QLabel(Text(Txt::StatusReady, language), bar);
    bar->addWidget(messagePane_, 1);
    connect(view_, &CTiltorView::statusMessage, messagePane_, [this, language](const QString& text) {
        // An empty message puts back the ready text, so the view clears its message by sending an
        // empty string.
        messagePane_->setText(text.isEmpty() ? Text(Txt::StatusReady, language) : text);
    });
    // The indicator panes of caps lock, num lock and scroll lock.
    for (const char* text : {"KX", "NUM", "KX"}) {
        auto* pane = new QLabel(QString::fromLatin1(text), bar);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(40);
        pane->setEnabled(false);
        bar->addPermanentWidget(pane);
    }
}

void CMainFrame::ShowAbout()
{
    CAboutDlg dialog(document_.language(), this);
    dialog.exec();
}

void CMainFrame::ShowAcknowledgments()
{
    Hinweise dialog(document_.language(), this);
    dialog.exec();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    // The saved placement is applied on the first show only; later shows keep the window where it
    // is.
    if (!placementApplied_) {
        placementApplied_ = true;
        // QSettings without arguments uses the application's organization and name. With nothing
        // saved, the 1100 by 760 size from the constructor stays.
        const QByteArray placement = QSettings().value(QStringLiteral("MainFrameKX/WP")).toByteArray();
        if (!placement.isEmpty()) restoreGeometry(placement);
    }
    QMainWindow::showEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A running job owns the picture; the window closes once it is done.
    if (view_->Busy() || !view_->ReadyToClose()) {
        // Ignoring the event keeps the window open and skips saving the placement.
        event->ignore();
        return;
    }
    // The placement is stored only for a close that goes through.
    QSettings().setValue(QStringLiteral("MainFrameKX/WP"), saveGeometry());
    event->accept();
}

// ----- splash -----------------------------------------------------------------------------------

CSplashWnd::CSplashWnd(const QPixmap& picture, QWidget* repaintAfter)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(picture),
      repaintAfter_(repaintAfter)
{
    // The close in Hide then deletes the splash, and the destructor removes the event filter.
    setAttribute(Qt::WA_DeleteOnClose);
    // Sized in logical pixels: an 800 by 600 pixmap with device pixel ratio 2 gives a 400 by 300
    // window.
    setFixedSize(picture_.size() / picture_.devicePixelRatio());
    setCursor(Qt::ArrowCursor);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred on the primary screen; without one, the window stays at its default position.
        move(screen->geometry().center() - rect().center());
    }
    // Installed on the application, so presses in any window of the program reach eventFilter.
    qApp->installEventFilter(this);
    // The splash is the timer's context, so a splash already closed and deleted by a press gets no
    // second Hide.
    QTimer::singleShot(2000, this, &CSplashWnd::Hide);
    show();
}

CSplashWnd::~CSplashWnd()
{
    // Covers a splash destroyed without Hide; removing a filter that is no longer installed does
    // nothing.
    qApp->removeEventFilter(this);
}

void CSplashWnd::Hide()
{
    // Removed at once, so no further press is swallowed between here and the deletion.
    qApp->removeEventFilter(this);
    // The pointer is null once that widget has been deleted; otherwise it gets a repaint.
    if (repaintAfter_) repaintAfter_->update();
    close();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pixmap's device pixel ratio makes it fill the logical size set in the constructor.
    painter.drawPixmap(0, 0, picture_);
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        // A press on any object of the program ends the splash; every other event passes on
        // unchanged.
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            Hide();
            return true;  // the key or click goes no further
        default:
            return QWidget::eventFilter(watched, event);
    }
}

}  // namespace tiltor::ui
