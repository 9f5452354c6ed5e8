// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user works it: the rectangle through the real menus, the question
// before a correction that was not saved is dropped, the status-bar notes, and the
// keyboard (mnemonics, standard keys, Tab through the buttons).
#include "tiltor/ui/application.h"
#include "tiltor/ui/main_window.h"
#include "tiltor/ui/ui_texts.h"
#include "ui_test_support.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <functional>
#include <memory>

using namespace tiltor;
using namespace tiltor::ui;
using test::WidgetAccess;

namespace {

using test::Colourful;
using test::kJobTimeout;

// A uniform mid-gray with no edges, so the line detection finds nothing.
void Flat(int, int, std::uint8_t bgr[3])
{
    bgr[0] = bgr[1] = bgr[2] = 128;
}

// A window with a 400 × 300 picture corrected by the identity; Save writes BMP files
// named after `picturePath`.
struct Window {
    // Declared before the frame, so the frame, built on this document, is destroyed first.
    TiltorDocument document;
    std::unique_ptr<CMainFrame> frame;

    // Results are written as BMP without trimming or sharpening; a corrected window also counts
    // its correction as unsaved, so commands that would drop it ask the save question.
    Window(const QString& picturePath, int language = kEnglish, bool corrected = true)
    {
        document.setLanguage(language);
        document.settings().resultTypes = 2;
        document.settings().trimPictures = 0;
        document.settings().sharpen = 0;
        test::LoadSyntheticPicture(document.session, 400, 300, Colourful);
        if (corrected) {
            test::SetIdentityCorrection(document);
            document.correctionUnsaved = true;
        }
        // Set after loading, so result names such as house_Tiltor.bmp derive from this path even
        // though no such file exists.
        document.picturePath = picturePath;
        frame = std::make_unique<CMainFrame>(document, language, 1);
        frame->resize(1000, 700);
        frame->show();
    }
    CTiltorView& view() const { return *frame->View(); }
    bool Active()
    {
        // Activation is awaited first; the view is then focused and composed, so its layout is
        // known to the test, and the result says whether the focus took.
        if (!QTest::qWaitForWindowActive(frame.get())) return false;
        view().setFocus();
        WidgetAccess::Compose(view());
        return view().hasFocus();
    }
    void WaitForJobs() const { QTRY_VERIFY_WITH_TIMEOUT(!view().Busy(), kJobTimeout); }
    // The progress window of a job took the activation; the test platform does not hand
    // it back by itself.
    bool WaitAndActivate()
    {
        WaitForJobs();
        // The frame is activated by hand after the progress window of a finished job has taken the
        // activation.
        frame->activateWindow();
        return Active();
    }
};

QMenu* MenuOf(CMainFrame& frame, int index)
{
    // The menu of the index-th title of the menu bar; index 0 is the menu holding Save and Save
    // as.
    return frame.menuBar()->actions()[index]->menu();
}

// Opens menu `index` of the menu bar and clicks its item `id`, both with the mouse.
void ChooseFromMenu(CMainFrame& frame, int index, int id)
{
    QMenuBar* bar = frame.menuBar();
    QAction* title = bar->actions()[index];
    // A click on the title opens its menu; it appears asynchronously, hence QTRY_VERIFY.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    QTRY_VERIFY(menu->isVisible());
    // The item is found by command id and must belong to the menu just opened, or its geometry is
    // empty.
    QAction* item = frame.Action(id);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

// Picture pixels covered by view pixels `from` … `to` at the given zoom (panel at 13).
int Covered(int from, int to, double zoom)
{
    // Both ends are counted after truncation; at zoom 0.5 the view pixels 13 … 113 give 200 − 0 +
    // 1 = 201 picture pixels.
    return static_cast<int>((to - 13) / zoom) - static_cast<int>((from - 13) / zoom) + 1;
}

QString Stripped(const QString& text)
{
    // Removes the & marks of mnemonics so texts compare with the plain ones.
    return QString(text).remove(QLatin1Char('&'));
}

}  // namespace

class WindowWalkthroughTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests, so no test reads or leaves the user's own settings.
    void initTestCase() { test::UseTestProfile(); }
    void init()
    {
        // Each test gets new prompts; the pointer stays with the instance the registry now owns.
        prompts_ = &test::InstallFakePrompts();
        QVERIFY(dir_.isValid());
        // The Qt dialog texts go back to English, since the German rows switch them.
        ApplyQtTranslation(kEnglish);
    }

    // ----- the rectangle limits every output ---------------------------------------------

    void RectangleLimitsEveryOutput_data()
    {
        // 0 Save as, 1 Save, 2 Ctrl+C, 3 the fourth toolbar button.
        QTest::addColumn<int>("path");
        QTest::newRow("Save as from the menu") << 0;
        QTest::newRow("Save results from the menu") << 1;
        QTest::newRow("Ctrl+C") << 2;
        QTest::newRow("Save and exit button") << 3;
    }
    void RectangleLimitsEveryOutput()
    {
        QFETCH(int, path);
        Window window(dir_.filePath(QStringLiteral("house.jpg")));
        QVERIFY(window.Active());
        CTiltorView& view = window.view();
        const PanelLayout layout = WidgetAccess::Layout(view);
        QVERIFY(layout.visible);

        // Drag from the top left of the first panel to the middle, with the mouse.
        const QPoint from(13 + layout.panelWidth / 8, 13 + layout.panelHeight / 6);
        const QPoint to(13 + layout.panelWidth / 2, 13 + layout.panelHeight / 2);
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
        QCOMPARE(WidgetAccess::SelectionState(view), 2);
        const QSize expected(Covered(from.x(), to.x(), layout.zoom), Covered(from.y(), to.y(), layout.zoom));
        QVERIFY(expected.width() < 300 && expected.height() < 200);

        QSize written;
        if (path == 0) {
            // Save as is given part.jpg, but the file written is part.bmp since the result type is
            // BMP.
            prompts_->saveFile = dir_.filePath(QStringLiteral("part.jpg"));
            ChooseFromMenu(*window.frame, 0, kCmdSaveAs);
            window.WaitForJobs();
            written = QImage(dir_.filePath(QStringLiteral("part.bmp"))).size();
        } else if (path == 1) {
            ChooseFromMenu(*window.frame, 0, kCmdSave);
            window.WaitForJobs();
            written = QImage(dir_.filePath(QStringLiteral("house_Tiltor.bmp"))).size();
        } else if (path == 2) {
            // Cleared first, so an image left on the clipboard by another row cannot pass for the
            // result.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
            window.WaitForJobs();
            written = QGuiApplication::clipboard()->image().size();
        } else {
            const QToolBar* bar = WidgetAccess::ButtonBar(*window.frame);
            // The fourth action of the button bar, which the row names Save and exit.
            QWidget* button = bar->widgetForAction(bar->actions()[3]);
            QTest::mouseClick(button, Qt::LeftButton);
            window.WaitForJobs();
            written = QImage(dir_.filePath(QStringLiteral("house_Tiltor.bmp"))).size();
        }
        QCOMPARE(written, expected);
        // The rectangle is checked afterwards for the first three routes only.
        if (path != 3) QCOMPARE(WidgetAccess::SelectionState(view), 2);  // still shown, still in force
    }

    void OnlyComingBackFromAnotherProgramDropsTheRectangle()
    {
        Window window(dir_.filePath(QStringLiteral("house.jpg")));
        QVERIFY(window.Active());
        CTiltorView& view = window.view();
        // A right drag also leaves a shown rectangle, state 2.
        QTest::mousePress(&view, Qt::RightButton, {}, QPoint(40, 40));
        QTest::mouseMove(&view, QPoint(200, 150));
        QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(200, 150));
        QCOMPARE(WidgetAccess::SelectionState(view), 2);

        // A menu opened and closed again moves the focus inside the program only.
        QMenuBar* bar = window.frame->menuBar();
        // The third menu is opened with the mouse; the first Escape closes the popup, the second
        // leaves the menu bar.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[2]).center());
        QTRY_VERIFY(MenuOf(*window.frame, 2)->isVisible());
        QTest::keyClick(MenuOf(*window.frame, 2), Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
        QTRY_VERIFY(!MenuOf(*window.frame, 2)->isVisible());
        view.setFocus();
        QCOMPARE(WidgetAccess::SelectionState(view), 2);

        // A desktop file dialog, to Qt another program, opened from one of our dialogs.
        {
            QDialog dialog(window.frame.get());
            dialog.setModal(true);
            dialog.show();
            // Our own modal dialog holds the activation while the application reports itself
            // inactive, as when a desktop file dialog opens from it.
            QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
            emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
            dialog.hide();
        }
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(WidgetAccess::SelectionState(view), 2);

        // Another program had the focus: the rectangle goes.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(WidgetAccess::SelectionState(view), 0);
    }

    // ----- the question before unsaved work is dropped -----------------------------------

    void UnsavedCorrectionIsAskedFor_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("answer");
        // Six commands by three answers give 18 rows; the answer index is cast to SaveAnswer
        // below, so the names assume the order Save, Discard, Cancel.
        const char* actions[] = {"Open", "drop", "Paste", "Batch processing", "close button", "File > Exit"};
        const char* answers[] = {"Save", "Discard", "Cancel"};
        for (int a = 0; a < 6; ++a) {
            for (int b = 0; b < 3; ++b) {
                QTest::addRow("%s, %s", actions[a], answers[b]) << a << b;
            }
        }
    }
    void UnsavedCorrectionIsAskedFor()
    {
        QFETCH(int, action);
        QFETCH(int, answer);
        const SaveAnswer given = static_cast<SaveAnswer>(answer);
        const QString house = dir_.filePath(QStringLiteral("house.jpg"));
        const QString saved = dir_.filePath(QStringLiteral("house_Tiltor.bmp"));
        // The folder lives as long as the test object, so a result from an earlier row is removed
        // first and its existence below belongs to this row.
        QFile::remove(saved);
        Window window(house);
        QVERIFY(window.Active());
        CTiltorView& view = window.view();
        prompts_->saveAnswer = given;
        const QString sample = QStringLiteral(TILTOR_SAMPLE_PICTURE);
        // Tells whether the command went through; it is polled after the answer.
        std::function<bool()> done;  // the command went through

        // Declared before the switch so it outlives the drop case's block.
        QMimeData dropped;
        switch (action) {
            case 0:
                prompts_->openFile = sample;
                window.frame->Action(kCmdOpen)->trigger();
                done = [&] { return window.document.picturePath == sample && window.document.session.pictureLoaded; };
                break;
            case 1: {
                dropped.setUrls({QUrl::fromLocalFile(sample)});
                // The drag-enter comes first, as in a real drag, before the drop is sent.
                QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction | Qt::LinkAction, &dropped, Qt::LeftButton,
                                      Qt::NoModifier);
                QCoreApplication::sendEvent(&view, &enter);
                QDropEvent drop(QPointF(100, 100), Qt::CopyAction | Qt::LinkAction, &dropped, Qt::LeftButton,
                                Qt::NoModifier);
                QCoreApplication::sendEvent(&view, &drop);
                QVERIFY(drop.isAccepted());
                done = [&] { return window.document.picturePath == sample && window.document.session.pictureLoaded; };
                break;
            }
            case 2: {
                QImage picture(8, 6, QImage::Format_RGB32);
                picture.fill(Qt::darkCyan);
                QGuiApplication::clipboard()->setImage(picture);
                window.frame->Action(kCmdPaste)->trigger();
                // A pasted picture gets "Clipboard" as its path.
                done = [&] { return window.document.picturePath == QStringLiteral("Clipboard"); };
                break;
            }
            case 3:
                // The file dialog comes, and is cancelled: the picture stays loaded.
                prompts_->openFiles = {};
                prompts_->openFilter.clear();
                window.frame->Action(kCmdBatch)->trigger();
                done = [&] { return !prompts_->openFilter.isEmpty() && window.document.session.pictureLoaded; };
                break;
            case 4:
                window.frame->close();
                done = [&] { return !window.frame->isVisible(); };
                break;
            default:
                window.frame->Action(kCmdExit)->trigger();
                done = [&] { return !window.frame->isVisible(); };
                break;
        }
        // The question may come only after the command has started, so its count is polled.
        QTRY_COMPARE(prompts_->saveQuestions, 1);

        if (given == SaveAnswer::Cancel) {
            // Everything stays as it was: nothing is waited for but a moment in
            // which the command would have gone on.
            QTest::qWait(50);
            window.WaitForJobs();
            QVERIFY(!done());
            QVERIFY(window.frame->isVisible());
            QVERIFY(window.document.session.correctionValid);
            QCOMPARE(window.document.picturePath, house);
            QVERIFY(window.document.correctionUnsaved);
            QVERIFY(!QFile::exists(saved));
        } else {
            // With Save or Discard the command goes through; only Save leaves the result file
            // behind.
            QTRY_VERIFY_WITH_TIMEOUT(done(), kJobTimeout);
            window.WaitForJobs();
            QCOMPARE(QFile::exists(saved), given == SaveAnswer::Save);
        }
        QCOMPARE(prompts_->saveQuestions, 1);
        // No message box came in any row; only the save question was asked.
        QVERIFY(prompts_->messages.isEmpty());
    }

    void OnlyUnsavedCorrectionsAreAskedFor()
    {
        Window window(dir_.filePath(QStringLiteral("plain.jpg")), kEnglish, false);
        CTiltorView& view = window.view();
        // A picture without correction closes without a question.
        prompts_->saveAnswer = SaveAnswer::Cancel;
        // The prompt would answer Cancel, yet a picture without correction is ready to close at
        // once.
        QVERIFY(view.ReadyToClose());

        // The automatic correction makes one; saving it ends the question.
        view.LoadAndShow(QStringLiteral(TILTOR_SAMPLE_PICTURE));
        window.WaitForJobs();
        QVERIFY(view.ReadyToClose());
        // The new correction is unsaved, so ReadyToClose asks, gets Cancel and says no; that is
        // the first question.
        view.OnAutomaticCorrection();
        window.WaitForJobs();
        QVERIFY(window.document.session.correctionValid);
        QVERIFY(!view.ReadyToClose());
        QCOMPARE(prompts_->saveQuestions, 1);
        // The result is named after this path, so Save writes into the temporary folder and not
        // beside the sample.
        window.document.picturePath = dir_.filePath(QStringLiteral("facade.jpg"));
        view.OnSaveResult();
        window.WaitForJobs();
        QVERIFY(view.ReadyToClose());

        // Re-optimising changes the correction again; "Save and exit" writes and closes
        // without a question.
        view.OnReOptimize();
        window.WaitForJobs();
        QVERIFY(!view.ReadyToClose());
        QCOMPARE(prompts_->saveQuestions, 2);
        // Save and exit writes first, so the close finds nothing unsaved and the count stays at 2.
        window.frame->Action(kCmdSaveAndExit)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window.frame->isVisible(), kJobTimeout);
        QCOMPARE(prompts_->saveQuestions, 2);
    }

    void UnattendedCommandLineRunNeverAsks()
    {
        TiltorDocument document;
        const QString destination = dir_.filePath(QStringLiteral("unattended.jpg"));
        // A source and a destination on the command line make the frame load, correct, write and
        // close by itself; the Cancel answer must never be asked for.
        document.commandLine = ParseCommandLine({QStringLiteral(TILTOR_SAMPLE_PICTURE), destination});
        prompts_->saveAnswer = SaveAnswer::Cancel;
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), kJobTimeout);
        QVERIFY(QFile::exists(destination));
        QCOMPARE(prompts_->saveQuestions, 0);
    }

    void QuestionTextsAndTranslatedButtons_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("English") << kEnglish << QStringLiteral("The corrected picture has not been saved. Save it now?")
                                 << QStringList{"Save", "Discard", "Cancel"};
        QTest::newRow("German") << kGerman
                                << QStringLiteral("Das korrigierte Bild wurde noch nicht gespeichert. Jetzt speichern?")
                                << QStringList{"Speichern", "Verwerfen", "Abbrechen"};
    }
    void QuestionTextsAndTranslatedButtons()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        ApplyQtTranslation(language);
        QMessageBox box;
        // Fills the box with the question text and buttons in the given language.
        PrepareSaveQuestion(box, language);
        QCOMPARE(box.text(), text);
        QCOMPARE(Stripped(box.button(QMessageBox::Save)->text()), buttons[0]);
        QCOMPARE(Stripped(box.button(QMessageBox::Discard)->text()), buttons[1]);
        QCOMPARE(Stripped(box.button(QMessageBox::Cancel)->text()), buttons[2]);
        // Escape in the box answers Cancel.
        QCOMPARE(box.escapeButton(), box.button(QMessageBox::Cancel));
        ApplyQtTranslation(kEnglish);
    }

    // ----- status-bar notes ----------------------------------------------------------------

    void StatusBarSaysWhatWentWrong_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("tooFew");
        QTest::addColumn<QString>("damaged");
        QTest::newRow("English") << kEnglish
                                 << QStringLiteral(
                                        "Fewer than two usable lines were found: the picture was not corrected.")
                                 << QStringLiteral("The picture is damaged: only part of it could be read.");
        QTest::newRow("German") << kGerman
                                << QStringLiteral(
                                       "Weniger als zwei brauchbare Linien gefunden: das Bild wurde nicht korrigiert.")
                                << QStringLiteral("Das Bild ist beschädigt: nur ein Teil konnte gelesen werden.");
    }
    void StatusBarSaysWhatWentWrong()
    {
        QFETCH(int, language);
        QFETCH(QString, tooFew);
        QFETCH(QString, damaged);
        // The ready text is the status pane's message when no note is shown.
        const QString ready = Text(Txt::StatusReady, language);

        // A flat picture has no lines at all.
        Window window(QStringLiteral("flat"), language, false);
        // Replaces the colourful picture with a flat one that has no lines.
        test::LoadSyntheticPicture(window.document.session, 120, 90, Flat);
        CTiltorView& view = window.view();
        QCOMPARE(WidgetAccess::MessagePane(*window.frame)->text(), ready);
        view.OnAutomaticCorrection();
        window.WaitForJobs();
        QVERIFY(!window.document.session.correctionValid);
        QCOMPARE(WidgetAccess::MessagePane(*window.frame)->text(), tooFew);

        // The sample whole or without its end marker loads without a note; cut short in
        // its picture data, it loads with one.
        QFile sample(QStringLiteral(TILTOR_SAMPLE_PICTURE));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray whole = sample.readAll();
        // For a 10000-byte sample the copies are 10000 and 9998 bytes, loading without a note, and
        // 6000 and 9800 bytes, loading with the damage note; the size in each name keeps the files
        // apart.
        const struct {
            qsizetype size;
            bool damaged;
        } copies[] = {
            {whole.size(), false}, {whole.size() - 2, false}, {whole.size() * 3 / 5, true}, {whole.size() - 200, true}};
        for (const auto& copy : copies) {
            const QString path = dir_.filePath(QStringLiteral("copy-%1.jpg").arg(copy.size));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(whole.left(copy.size));
            file.close();
            view.LoadAndShow(path);
            window.WaitForJobs();
            QVERIFY(window.document.session.pictureLoaded);
            QCOMPARE(WidgetAccess::MessagePane(*window.frame)->text(), copy.damaged ? damaged : ready);
        }
        QVERIFY(prompts_->messages.isEmpty());

        // The automatic correction of the sample works and clears the note.
        view.LoadAndShow(QStringLiteral(TILTOR_SAMPLE_PICTURE));
        window.WaitForJobs();
        view.OnAutomaticCorrection();
        window.WaitForJobs();
        QVERIFY(window.document.session.correctionValid);
        QCOMPARE(WidgetAccess::MessagePane(*window.frame)->text(), ready);
    }

    // ----- keyboard ------------------------------------------------------------------------

    void MenusCarryUniqueMnemonics_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << kEnglish;
        QTest::newRow("German") << kGerman;
    }
    void MenusCarryUniqueMnemonics()
    {
        QFETCH(int, language);
        TiltorDocument document;
        document.setLanguage(language);
        CMainFrame frame(document, language, 1);
        // Returns the first text in the list without exactly one & followed by a letter, or whose
        // letter, in lower case, is already taken in the list; an empty string means the list is
        // fine.
        auto checkMenu = [](const QList<QAction*>& actions) {
            QSet<QChar> letters;
            for (const QAction* action : actions) {
                if (action->isSeparator()) continue;
                const QString text = action->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                if (at < 0 || at + 1 >= text.size() || text.count(QLatin1Char('&')) != 1) return text;
                const QChar letter = text[at + 1].toLower();
                if (letters.contains(letter)) return text;
                letters.insert(letter);
            }
            return QString();
        };
        QCOMPARE(checkMenu(frame.menuBar()->actions()), QString());
        for (QAction* title : frame.menuBar()->actions()) QCOMPARE(checkMenu(title->menu()->actions()), QString());
        // Without the marks every menu text is the plain one.
        for (int id = int(Txt::MenuFile); id <= int(Txt::MenuAcknowledgments); ++id) {
            QCOMPARE(Stripped(MenuText(Txt(id), language)), Text(Txt(id), language));
        }
    }

    void KeysReachTheMenusAndCommands_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("menuKey");
        QTest::addColumn<int>("itemKey");
        QTest::newRow("English: Alt+F, A") << kEnglish << int(Qt::Key_F) << int(Qt::Key_A);
        QTest::newRow("German: Alt+D, U") << kGerman << int(Qt::Key_D) << int(Qt::Key_U);
    }
    void KeysReachTheMenusAndCommands()
    {
        QFETCH(int, language);
        QFETCH(int, menuKey);
        QFETCH(int, itemKey);
        Window window(dir_.filePath(QStringLiteral("house.jpg")), language);
        QVERIFY(window.Active());
        CMainFrame& frame = *window.frame;

        // Alt and the menu's letter open it; the item's letter chooses Save as.
        QTest::keyClick(&window.view(), Qt::Key(menuKey), Qt::AltModifier);
        QMenu* file = MenuOf(frame, 0);
        QTRY_VERIFY(file->isVisible());
        QTest::keyClick(file, Qt::Key(itemKey));
        QTRY_VERIFY(!file->isVisible());
        // The Save as proposal is the picture path without extension plus _Tiltor; saveFile is
        // empty, so nothing is written.
        QCOMPARE(prompts_->proposedSaveName, dir_.filePath(QStringLiteral("house_Tiltor")));

        // F10 opens the first menu.
        window.view().setFocus();
        QTest::keyClick(&window.view(), Qt::Key_F10);
        QTRY_VERIFY(file->isVisible());
        QTest::keyClick(file, Qt::Key_Escape);
        // One Escape closes the popup, the second leaves the menu bar.
        QTest::keyClick(frame.menuBar(), Qt::Key_Escape);
        QTRY_VERIFY(!file->isVisible());
        window.view().setFocus();

        // The platform's standard keys and F5.
        prompts_->proposedSaveName.clear();
        QTest::keyClick(&window.view(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(prompts_->proposedSaveName, dir_.filePath(QStringLiteral("house_Tiltor")));
        // Ctrl+S saves at once; its progress window takes the activation, so the test waits and
        // activates the frame again.
        QTest::keyClick(&window.view(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(window.WaitAndActivate());
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("house_Tiltor.bmp"))));
        QCOMPARE(prompts_->messages.size(), 1);  // "The result has been saved."
        prompts_->openFile = QStringLiteral(TILTOR_SAMPLE_PICTURE);
        // The correction was just saved, so opening the sample asks no question.
        QTest::keyClick(&window.view(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(window.WaitAndActivate());
        QCOMPARE(window.document.picturePath, QStringLiteral(TILTOR_SAMPLE_PICTURE));
        QVERIFY(!window.document.session.correctionValid);
        QTest::keyClick(&window.view(), Qt::Key_F5);
        // Busy right after the key shows the correction runs as a job of its own.
        QVERIFY(window.view().Busy());
        QVERIFY(window.WaitAndActivate());
        QVERIFY(window.document.session.correctionValid);
        prompts_->saveAnswer = SaveAnswer::Discard;
        // The F5 correction is unsaved, so Ctrl+Q asks once, gets Discard and closes.
        QTest::keyClick(&window.view(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!frame.isVisible());
        QCOMPARE(prompts_->saveQuestions, 1);
    }

    void TabGoesThroughTheFourButtons()
    {
        // An empty document: no picture is loaded.
        TiltorDocument document;
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.View()->setFocus();
        QVERIFY(frame.View()->hasFocus());
        QList<QWidget*> buttons;
        const QToolBar* bar = WidgetAccess::ButtonBar(frame);
        // The buttons in the order of the bar's actions, which is the order Tab must follow.
        for (QAction* action : bar->actions()) buttons << bar->widgetForAction(action);
        for (QWidget* button : buttons) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), button);
        }
        // Shift+Backtab moves back one button.
        QTest::keyClick(buttons[3], Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), buttons[2]);
        // Space presses the button in focus: the first one runs the automatic correction,
        // which finds no picture.
        QTest::keyClick(buttons[2], Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(buttons[1], Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), buttons[0]);
        // With no picture the automatic correction answers with a single message.
        QTest::keyClick(buttons[0], Qt::Key_Space);
        QTRY_COMPARE(prompts_->messages, QStringList{"No file loaded."});
    }

private:
    test::FakePrompts* prompts_ = nullptr;
    // One temporary folder serves every test of this object, so files written in one test are
    // still there in the next.
    QTemporaryDir dir_;
};

QTEST_MAIN(WindowWalkthroughTest)
#include "window_walkthrough_test.moc"
