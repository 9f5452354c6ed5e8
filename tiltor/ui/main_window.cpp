#include "tiltor/ui/main_window.h"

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

#include "tiltor/ui/dialogs.h"
#include "tiltor/ui/program_pictures.h"

namespace tiltor::ui {
namespace {

struct MarkedText {
    Txt id;
    const char* english;
    const char* german;
};

// The menu texts with their mnemonics; each letter is unique within its menu.
// clang-format off
constexpr MarkedText kMarkedMenuTexts[] = {
    {Txt::MenuFile, "&File", "&Datei"},
    {Txt::MenuOpen, "&Open", "Ö&ffnen"},
    {Txt::MenuSave, "&Save results", "Ergebnis &speichern"},
    {Txt::MenuSaveAs, "Save &as...", "Speichern &unter..."},
    {Txt::MenuBatch, "&Batch processing", "S&tapelverarbeitung"},
    {Txt::MenuSaveAndExit, "Save an&d exit", "Speichern und b&eenden"},
    {Txt::MenuExit, "E&xit", "&Beenden"},
    {Txt::MenuEdit, "&Edit", "&Bearbeiten"},
    {Txt::MenuCopy, "&Copy", "&Kopieren"},
    {Txt::MenuPaste, "&Paste", "&Einfügen"},
    {Txt::MenuView, "&View", "&Ansicht"},
    {Txt::MenuButtons, "&Buttons", "&Buttons anzeigen"},
    {Txt::MenuShowGrid, "Show &grid", "&Gitter anzeigen"},
    {Txt::MenuStatusBar, "&Status bar", "&Statuszeile"},
    {Txt::MenuOptions, "&Options", "&Einstellungen"},
    {Txt::MenuParameter, "&Parameter", "&Parameter"},
    {Txt::MenuTypeOfOutput, "&Type of output", "&Art der Ausgabe"},
    {Txt::MenuSaveButton, "B&utton \"Save\"", "Schalt&fläche \"Speichern\""},
    {Txt::MenuLanguage, "&Language (Sprache)", "&Sprache (Language)"},
    {Txt::MenuStart, "&Start", "An&wenden"},
    {Txt::MenuAutomatic, "&Automatic correction", "&Automatische Korrektur"},
    {Txt::MenuReOptimize, "&Re-optimize", "&Erneut optimieren"},
    {Txt::MenuAdjust, "A&djust correction", "&Korrektur anpassen"},
    {Txt::MenuHelp, "&?", "&?"},
    {Txt::MenuInfo, "Tiltor &Info", "Tiltor &Info"},
    {Txt::MenuAcknowledgments, "&Acknowledgments", "&Hinweise"},
};
// clang-format on

// The platform's keys for a standard command, or `fallback` where the platform has none.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const QKeySequence& fallback)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty()) keys << fallback;
    return keys;
}

}  // namespace

QString MenuText(Txt id, int language)
{
    for (const MarkedText& marked : kMarkedMenuTexts) {
        if (marked.id == id) return QString::fromUtf8(language == kGerman ? marked.german : marked.english);
    }
    return Text(id, language);
}

CMainFrame::CMainFrame(TiltorDocument& document, int language, int saveButtonMode)
    : document_(document), language_(language), view_(new CTiltorView(document, this))
{
    setWindowIcon(QIcon(ProgramIcon(64)));
    setCentralWidget(view_);
    BuildMenus(language);
    BuildButtonBar(language, saveButtonMode);
    BuildStatusBar(language);
    setDockOptions(QMainWindow::AnimatedDocks);
    resize(1100, 760);

    connect(view_, &CTiltorView::titleChanged, this,
            [this](const QString& title) { setWindowTitle(title + QStringLiteral(" - Tiltor")); });
    connect(view_, &CTiltorView::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
    connect(view_, &CTiltorView::gridChanged, Action(kCmdShowGrid), &QAction::setChecked);
    const QString start = document.commandLine.picturePath.isEmpty() ? document.NoFileTitle() : document.picturePath;
    setWindowTitle(start + QStringLiteral(" - Tiltor"));
}

QAction* CMainFrame::Action(int id) const
{
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

QAction* CMainFrame::MakeAction(int id, Txt text, Txt prompt, void (CTiltorView::*handler)())
{
    auto* action = new QAction(MenuText(text, language_), this);
    action->setStatusTip(Text(prompt, language_));
    if (handler) connect(action, &QAction::triggered, view_, handler);
    actions_[id] = action;
    return action;
}

void CMainFrame::BuildMenus(int language)
{
    QMenu* file = menuBar()->addMenu(MenuText(Txt::MenuFile, language));
    file->addAction(MakeAction(kCmdOpen, Txt::MenuOpen, Txt::PromptOpen, &CTiltorView::OnOpenPicture));
    file->addAction(MakeAction(kCmdSave, Txt::MenuSave, Txt::PromptSave, &CTiltorView::OnSaveResult));
    file->addAction(MakeAction(kCmdSaveAs, Txt::MenuSaveAs, Txt::PromptSaveAs, &CTiltorView::OnSaveAs));
    file->addSeparator();
    file->addAction(MakeAction(kCmdBatch, Txt::MenuBatch, Txt::PromptBatch, &CTiltorView::OnBatch));
    file->addSeparator();
    file->addAction(MakeAction(kCmdSaveAndExit, Txt::MenuSaveAndExit, Txt::PromptSaveAndExit, &CTiltorView::OnSaveAndExit));
    QAction* exit = MakeAction(kCmdExit, Txt::MenuExit, Txt::PromptExit);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    file->addAction(exit);
    Action(kCmdOpen)->setShortcuts(StandardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    Action(kCmdSave)->setShortcuts(StandardKeys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
    Action(kCmdSaveAs)->setShortcuts(StandardKeys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    exit->setShortcuts(StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

    QMenu* edit = menuBar()->addMenu(MenuText(Txt::MenuEdit, language));
    QAction* copy = MakeAction(kCmdCopy, Txt::MenuCopy, Txt::PromptCopy, &CTiltorView::OnCopy);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction* paste = MakeAction(kCmdPaste, Txt::MenuPaste, Txt::PromptPaste, &CTiltorView::OnPaste);
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    edit->addAction(copy);
    edit->addAction(paste);

    QMenu* view = menuBar()->addMenu(MenuText(Txt::MenuView, language));
    QAction* buttons = MakeAction(kCmdButtons, Txt::MenuButtons, Txt::PromptButtons);
    buttons->setCheckable(true);
    buttons->setChecked(true);
    QAction* grid = MakeAction(kCmdShowGrid, Txt::MenuShowGrid, Txt::PromptShowGrid, &CTiltorView::OnShowGrid);
    grid->setCheckable(true);
    grid->setChecked(document_.settings().showGrid != 0);
    QAction* status = MakeAction(kCmdStatusBar, Txt::MenuStatusBar, Txt::PromptStatusBar);
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    view->addAction(buttons);
    view->addAction(grid);
    view->addAction(status);

    QMenu* options = menuBar()->addMenu(MenuText(Txt::MenuOptions, language));
    options->addAction(MakeAction(kCmdParameter, Txt::MenuParameter, Txt::PromptParameter, &CTiltorView::OnParameters));
    options->addAction(
        MakeAction(kCmdTypeOfOutput, Txt::MenuTypeOfOutput, Txt::PromptTypeOfOutput, &CTiltorView::OnTypeOfOutput));
    QAction* saveButton = MakeAction(kCmdSaveButton, Txt::MenuSaveButton, Txt::PromptSaveButton, &CTiltorView::OnSaveButton);
    QAction* languageItem = MakeAction(kCmdLanguage, Txt::MenuLanguage, Txt::PromptLanguage, &CTiltorView::OnLanguage);
    if (language == kGerman) {
        options->addAction(saveButton);
        options->addAction(languageItem);
    } else {
        options->addAction(languageItem);
        options->addAction(saveButton);
    }

    QMenu* start = menuBar()->addMenu(MenuText(Txt::MenuStart, language));
    QAction* automatic = MakeAction(kCmdAutomatic, Txt::MenuAutomatic, Txt::PromptAutomatic);
    connect(automatic, &QAction::triggered, view_, [this] { view_->OnAutomaticCorrection(); });
    automatic->setShortcut(QKeySequence(Qt::Key_F5));
    start->addAction(automatic);
    start->addAction(MakeAction(kCmdReOptimize, Txt::MenuReOptimize, Txt::PromptReOptimize, &CTiltorView::OnReOptimize));
    start->addAction(MakeAction(kCmdAdjust, Txt::MenuAdjust, Txt::PromptAdjust, &CTiltorView::OnAdjustCorrection));

    QMenu* help = menuBar()->addMenu(MenuText(Txt::MenuHelp, language));
    QAction* info = MakeAction(kCmdInfo, Txt::MenuInfo, Txt::PromptInfo);
    info->setShortcut(QKeySequence(Qt::Key_F1));
    connect(info, &QAction::triggered, this, &CMainFrame::ShowAbout);
    QAction* acknowledgments = MakeAction(kCmdAcknowledgments, Txt::MenuAcknowledgments, Txt::PromptAcknowledgments);
    connect(acknowledgments, &QAction::triggered, this, &CMainFrame::ShowAcknowledgments);
    help->addAction(info);
    help->addAction(acknowledgments);

    // F10 opens the first menu, for working the menus from the keyboard.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    connect(menuKey, &QAction::triggered, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
    });

    // The shortcuts work wherever the focus is in the window.
    addActions({copy, paste, info, Action(kCmdOpen), Action(kCmdSave), Action(kCmdSaveAs), exit, automatic, menuKey});
}

void CMainFrame::BuildButtonBar(int language, int saveButtonMode)
{
    buttonBar_ = new QToolBar(this);
    buttonBar_->setObjectName(QStringLiteral("ButtonBar"));
    buttonBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    buttonBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttonBar_->setMovable(true);
    buttonBar_->setFloatable(false);
    buttonBar_->setStyleSheet(QStringLiteral("QToolBar { spacing: 8px; padding: 3px 7px; }"
                                             "QToolButton { min-width: 150px; padding: 3px 10px; border: 1px solid #9a9a9a;"
                                             " border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                             " stop:0 #fdfdfd, stop:1 #e4e4e4); }"
                                             "QToolButton:hover { border-color: #3b7ad8; }"
                                             "QToolButton:focus { border: 2px solid #3b7ad8; padding: 2px 9px; }"
                                             "QToolButton:pressed { background: #d6d6d6; }"));
    const bool saveAndExit = saveButtonMode != 0;
    struct Button {
        int id;
        Txt text;
    };
    const Button buttons[] = {{kCmdAutomatic, Txt::ButtonAutomatic},
                              {kCmdReOptimize, Txt::ButtonReOptimize},
                              {kCmdAdjust, Txt::ButtonAdjust},
                              {saveAndExit ? kCmdSaveAndExit : kCmdSave,
                               saveAndExit ? Txt::ButtonSaveAndExit : Txt::ButtonSave}};
    QWidget* previous = view_;
    for (const Button& button : buttons) {
        // The bar shows its own labels (the third reads differently from the menu) but
        // runs the menu's actions.
        QAction* menuAction = Action(button.id);
        auto* action = new QAction(Text(button.text, language), buttonBar_);
        action->setStatusTip(menuAction->statusTip());
        action->setToolTip(Text(button.text, language));
        connect(action, &QAction::triggered, menuAction, &QAction::trigger);
        buttonBar_->addAction(action);
        // Tab goes from the view through the four buttons; Space presses the one in focus.
        QWidget* widget = buttonBar_->widgetForAction(action);
        widget->setFocusPolicy(Qt::TabFocus);
        setTabOrder(previous, widget);
        previous = widget;
    }
    addToolBar(Qt::TopToolBarArea, buttonBar_);
    QAction* toggle = Action(kCmdButtons);
    connect(toggle, &QAction::toggled, buttonBar_, &QWidget::setVisible);
    connect(buttonBar_, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
}

void CMainFrame::BuildStatusBar(int language)
{
    QStatusBar* bar = statusBar();
    messagePane_ = new QLabel(Text(Txt::StatusReady, language), bar);
    bar->addWidget(messagePane_, 1);
    connect(view_, &CTiltorView::statusMessage, messagePane_, [this, language](const QString& text) {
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
    if (!placementApplied_) {
        placementApplied_ = true;
        const QByteArray placement = QSettings().value(QStringLiteral("MainFrameKX/WP")).toByteArray();
        if (!placement.isEmpty()) restoreGeometry(placement);
    }
    QMainWindow::showEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A running job owns the picture; the window closes once it is done.
    if (view_->Busy() || !view_->ReadyToClose()) {
        event->ignore();
        return;
    }
    QSettings().setValue(QStringLiteral("MainFrameKX/WP"), saveGeometry());
    event->accept();
}

// ----- splash -----------------------------------------------------------------------------------

CSplashWnd::CSplashWnd(const QPixmap& picture, QWidget* repaintAfter)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(picture),
      repaintAfter_(repaintAfter)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(picture_.size() / picture_.devicePixelRatio());
    setCursor(Qt::ArrowCursor);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    qApp->installEventFilter(this);
    QTimer::singleShot(2000, this, &CSplashWnd::Hide);
    show();
}

CSplashWnd::~CSplashWnd() { qApp->removeEventFilter(this); }

void CSplashWnd::Hide()
{
    qApp->removeEventFilter(this);
    if (repaintAfter_) repaintAfter_->update();
    close();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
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
