// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: menus in both languages, the button bar variants, the per-user values,
// the splash window and dropping files.
#include "tiltor/ui/main_window.h"

#include "tiltor/ui/application.h"
#include "tiltor/ui/program_pictures.h"
#include "tiltor/ui/translations.h"
#include "ui_test_support.h"

#include <QAction>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QUrl>

using namespace tiltor;
using namespace tiltor::ui;
using test::WidgetAccess;

namespace {

// The texts as the menu shows them, without the mnemonic marks.
QString Shown(const QAction* action)
{
    // Removes every ampersand, so the mnemonic marks vanish and the expected strings can be
    // written as plain words.
    return action->text().remove(QLatin1Char('&'));
}

// Separators become "-", so an expected list also fixes where the groups break, e.g. File gives
// "Open", "Save results", "Save as...", "-", "Batch processing", ...
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : Shown(action));
    return texts;
}

// Unlike MenuTexts, this keeps the raw action text and adds no separator marks, so the expected
// button lists must match the texts exactly.
QStringList BarTexts(const QToolBar* bar)
{
    QStringList texts;
    for (const QAction* action : bar->actions()) texts << action->text();
    return texts;
}

// Counts the key presses that reach the window, which shows whether the splash let a key through.
struct KeyCounter : QWidget {
    int keys = 0;
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

}  // namespace

// init runs before every test and points prompts_ at the fake prompts; the tests read their
// messages to see what a command reported.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::UseTestProfile(); }
    void init() { prompts_ = &test::InstallFakePrompts(); }

    void EnglishMenusAndSaveAndExitButton()
    {
        TiltorDocument document;
        CMainFrame frame(document, kEnglish, 1);
        const QList<QAction*> menus = frame.menuBar()->actions();
        // Six top-level menus; only the first and the fourth are checked entry by entry.
        QCOMPARE(menus.size(), 6);
        QCOMPARE(MenuTexts(menus[0]->menu()), (QStringList{"Open", "Save results", "Save as...", "-",
                                                           "Batch processing", "-", "Save and exit", "Exit"}));
        // The English fourth menu lists the language entry before the save-button entry, while the
        // German one at 150 lists them the other way round.
        QCOMPARE(MenuTexts(menus[3]->menu()),
                 (QStringList{"Parameter", "Type of output", "Language (Sprache)", "Button \"Save\""}));
        // The third constructor argument is 1 here and 0 in the German test; the last button reads
        // "Save and exit" here but plain "Speichern" there.
        QCOMPARE(BarTexts(WidgetAccess::ButtonBar(frame)),
                 (QStringList{"Automatic correction", "Re-optimize", "Adjust correction", "Save and exit"}));
        QCOMPARE(frame.Action(kCmdAutomatic)->statusTip(), QStringLiteral("Automatic correction"));
        QCOMPARE(frame.Action(kCmdCopy)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
        QCOMPARE(frame.Action(kCmdInfo)->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void GermanMenusAndSaveButton()
    {
        TiltorDocument document;
        document.setLanguage(kGerman);
        CMainFrame frame(document, kGerman, 0);
        const QList<QAction*> menus = frame.menuBar()->actions();
        QCOMPARE(Shown(menus[0]), QStringLiteral("Datei"));
        QCOMPARE(MenuTexts(menus[3]->menu()),
                 (QStringList{"Parameter", "Art der Ausgabe", "Schaltfläche \"Speichern\"", "Sprache (Language)"}));
        QCOMPARE(BarTexts(WidgetAccess::ButtonBar(frame)),
                 (QStringList{"Automatische Korrektur", "Erneut optimieren", "Manuell anpassen", "Speichern"}));
        // The German status tip does not repeat the button's text, unlike the English one.
        QCOMPARE(frame.Action(kCmdAutomatic)->statusTip(), QStringLiteral("Tiltor anwenden"));
        QCOMPARE(frame.windowTitle(), QStringLiteral("Keine Datei geladen - Tiltor"));
    }

    void ButtonBarRunsTheMenuCommands()
    {
        TiltorDocument document;
        CMainFrame frame(document, kEnglish, 1);
        // The first button runs the automatic correction; with no picture loaded, it only reports
        // through the prompts.
        WidgetAccess::ButtonBar(frame)->actions()[0]->trigger();  // Automatic correction without a picture
        QCOMPARE(prompts_->messages, QStringList{"No file loaded."});
    }

    void ProfileValuesAndDefaults()
    {
        QSettings().clear();
        // With the profile cleared, the language falls back to the desktop's and the save-button
        // mode defaults to 1.
        QCOMPARE(StoredLanguage(), DesktopLanguage());  // absent: the desktop's language
        QCOMPARE(StoredSaveButtonMode(), 1);
        QSettings().setValue(QStringLiteral("Language/SPRACH"), 0);
        QSettings().setValue(QStringLiteral("SaveExit/SAVE"), 0);
        QCOMPARE(StoredLanguage(), kGerman);
        QCOMPARE(StoredSaveButtonMode(), 0);
        // An unknown stored value such as 7 reads as English, not as the desktop's language.
        QSettings().setValue(QStringLiteral("Language/SPRACH"), 7);
        QCOMPARE(StoredLanguage(), kEnglish);
        // Cleared again so the values set here don't carry over into the other tests that use the
        // test profile.
        QSettings().clear();
    }

    void SplashSwallowsTheKeyThatClosesIt()
    {
        KeyCounter window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QPointer becomes null if the splash deletes itself, so the check at 189 passes whether
        // it was hidden or deleted.
        QPointer<CSplashWnd> splash = new CSplashWnd(SplashPicture(), &window);
        QVERIFY(splash->isVisible());
        // The key is sent to the window, yet the count stays 0: the splash takes this first key
        // and closes on it.
        QTest::keyClick(&window, Qt::Key_A);
        QCOMPARE(window.keys, 0);
        // Retries until the splash is gone, since closing may finish only after the event loop has
        // run.
        QTRY_VERIFY(splash.isNull() || !splash->isVisible());
        QTest::keyClick(&window, Qt::Key_A);
        QCOMPARE(window.keys, 1);
    }

    void DroppingFilesOpensOnlyTheFirst()
    {
        TiltorDocument document;
        CTiltorView view(document);
        view.resize(600, 400);
        view.show();
        QMimeData data;
        // Only the first URL names a real picture; opening either of the others would fail and
        // leave a message in the prompts.
        data.setUrls({QUrl::fromLocalFile(QStringLiteral(TILTOR_SAMPLE_PICTURE)),
                      QUrl::fromLocalFile(QStringLiteral("/nowhere/second.jpg")),
                      QUrl::fromLocalFile(QStringLiteral("/nowhere/third.jpg"))});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        QVERIFY(enter.isAccepted());
        // The view answers a drag that offers both copy and link with a link action.
        QCOMPARE(enter.dropAction(), Qt::LinkAction);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &drop);
        QVERIFY(drop.isAccepted());
        // Loading runs while the view reports Busy; the test waits up to 60 seconds for it to
        // clear before checking the document.
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), 60000);
        QVERIFY(document.session.pictureLoaded);
        QCOMPARE(document.picturePath, QStringLiteral(TILTOR_SAMPLE_PICTURE));
        // No message means the second and third files were never tried.
        QVERIFY(prompts_->messages.isEmpty());
    }

private:
    test::FakePrompts* prompts_ = nullptr;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
