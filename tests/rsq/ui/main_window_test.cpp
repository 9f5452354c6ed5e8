// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up, the colours and enabled states of its panels, the
// checks before a run in their order, whole runs on a card image, stopping,
// closing during a run, the post-check afterwards, the media check, Qt's own
// Dutch texts, the help page and the keyboard.

#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/options_window.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/ui_language.h"
#include "rsq/ui/user_dialogs.h"
#include "rsq_window_fixture.h"
#include "rsq_window_probe.h"
#include "scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace recovery::ui {

namespace {

// Panel colours the tests expect, compared by exact RGB value: the title and body colours of an
// active panel and of an inactive one.
const QColor kActiveTitle(10, 36, 104), kInactiveTitle(41, 41, 41);
const QColor kActiveBody(208, 229, 246), kInactiveBody(226, 226, 226);

// Reads the colour the widget's palette holds for the role, by default its window background;
// tests compare it with the constants above.
QColor Bg(const QWidget* w, QPalette::ColorRole role = QPalette::Window)
{
    return w->palette().color(role);
}

// Writes the bytes and, when a size is given, resizes the file to it; growing pads it with zeros,
// so a small picture can head a large image. Returns false when opening or resizing fails.
bool WriteFile(const QString& path, const QByteArray& bytes, qint64 size = -1)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    if (size >= 0 && !f.resize(size)) return false;
    return true;
}

// A picture the way the searches see it: JPEG start, a header segment, a scan
// with some data, end marker.
QByteArray SmallJpeg()
{
    // The picture is 20 + 10 + 1000 + 2 = 1032 bytes; tests compare recovered file sizes with
    // SmallJpeg().size(), so a file of that size ends exactly at the end marker.
    return QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
           QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + QByteArray(1000, '\x11') +
           QByteArray("\xFF\xD9", 2);
}

}  // namespace

// Each test opens its own window, with dialogs_ recording every message the window shows in its
// log and supplying yes/no answers and file names from its queues. The card image is made once in
// initTestCase and shared; each test writes into a folder of its own under dir_.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots; the test slots then run in the order declared here.
    void initTestCase();
    void startUpShowsDutchTextsAndTheDrive();
    void lockAndUnlockStates();
    void modesAndPictureTypes();
    void unreadableSourceDisablesStartAndStop();
    void emptyDestinationOpensTheSaveDialog();
    void destinationOnTheSourceIsRefused();
    void freeSpaceQuestionComesBeforeTheFolder();
    void missingFoldersAreCreated();
    void folderThatCannotBeCreated();
    void enterInDestinationStartsTheRun();
    void destinationWithoutFolder();
    void wholeRunOnCardImage();
    void endOfRunLineIsWholeWithLargeCounts();
    void stopMidRunThenPostCheck();
    void closingDuringRunAsksThenPostChecks();
    void filesAlreadyInTheDestinationAreKept();
    void mediaCheckNeverAsksForDestination();
    void engineQuestionIsAnsweredInTheWindow();
    void helpAndWebSite();
    void standardButtonsAndFileDialogsAreDutch();
    void messageBoxesAreWideEnoughForTheirTitle();

private:
    std::unique_ptr<RSQ_UI> window(const QString& source, const QString& programFolder = QStringLiteral(RSQ_BIN_DIR));
    bool runToEnd(RSQ_UI& w);

    // Holds the card image, the originals it was made from and every test's destination folders,
    // and lasts for the whole test case, so files from earlier slots stay there.
    QTemporaryDir dir_;
    QString card_;
    ScriptedDialogs dialogs_;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // XDG_DATA_HOME is pointed into the temporary folder, so whatever is written to the user's
    // data folder lands there and not in the real home.
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toLocal8Bit());
    card_ = dir_.filePath(QStringLiteral("card.img"));
    QProcess make;
    // The script gets the image path, a folder for the original pictures, the build folder and 3;
    // later tests expect three pictures on the card, the same as originals/IMG_0001.JPG to
    // IMG_0003.JPG.
    make.start(QStringLiteral("bash"),
               {QStringLiteral(RSQ_SOURCE_DIR "/scripts/make-card-image.sh"), card_,
                dir_.filePath(QStringLiteral("originals")), QStringLiteral(RSQ_BIN_DIR), QStringLiteral("3")});
    QVERIFY(make.waitForFinished(120000));
    // A QSKIP in initTestCase skips every test of the class, so a missing card image skips them
    // all instead of failing them.
    if (make.exitCode() != 0) QSKIP(qPrintable("cannot make the card image: " + make.readAllStandardError()));
}

// Numbered names, for the tests about numbering and folders: the card's own
// names are switched off in the options window.
static void NumberedNames(RSQ_UI& w)
{
    // Clicking cmdSelect after unchecking makes the window take the setting; tests using this
    // expect files named destination plus a number plus ".jpg", e.g. kaart1.jpg.
    w.options()->chkOriginalNames->setChecked(false);
    w.options()->cmdSelect->click();
}

// Clears the log and the queued answers and file names first, so one test's leftovers never feed
// the next window. The default program folder is the build folder, which holds the format list and
// the configuration.
std::unique_ptr<RSQ_UI> MainWindowTest::window(const QString& source, const QString& programFolder)
{
    dialogs_.log.clear();
    dialogs_.answers.clear();
    dialogs_.fileNames.clear();
    return OpenRsqWindow(dialogs_, source, programFolder);
}

// The tests take true as a run that has ended.
bool MainWindowTest::runToEnd(RSQ_UI& w)
{
    return RunRsqWindowToEnd(w);
}

void MainWindowTest::startUpShowsDutchTextsAndTheDrive()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Quillstone Rescamo 4.5"));
    QCOMPARE(ui.cmbPicFormat()->currentText(), QStringLiteral("JPG"));
    QCOMPARE(w->RSQ.CurrentFormat().name, std::string("JPG"));
    QCOMPARE(ui.lblStatus()->text(), QStringLiteral("Bereid"));
    // The card image appears as a fixed drive with its capacity in MByte.
    QCOMPARE(ui.lblMedia()->text(), QStringLiteral("Fixed"));
    QCOMPARE(ui.lblCapacity()->text().endsWith(QStringLiteral("MByte")), true);
    QVERIFY(ui.cmdStart()->isEnabled());
    QVERIFY(!ui.cmdCancel()->isEnabled());
    QVERIFY(ui.mnuPicSearch()->isChecked());
    // In picture-search mode the media-check panel's title, design label 14, is inactive;
    // modesAndPictureTypes sees it turn active in media-check mode.
    QCOMPARE(Bg(ui.lblDesign(14)), kInactiveTitle);
    QVERIFY(!ui.lblEqualSectors()->isEnabled());
    // German design texts are all replaced, except the sponsor caption.
    QCOMPARE(ui.mnuFile()->title(), QStringLiteral("Bestand"));
    QCOMPARE(ui.lblDesign(2)->text(), QStringLiteral(" 1. Selecteer Apparaat"));
    QCOMPARE(ui.lbltFoundPics()->text(), QStringLiteral("Gevonden Data´s:"));
    QCOMPARE(ui.cmdCancel()->text(), QStringLiteral("Stop"));
    QCOMPARE(ui.lblDesign(17)->text(), QStringLiteral(" Sponsored by"));
    QCOMPARE(w->options()->optCluster->text(), QStringLiteral("Snelle Wijze"));
    // The conditioning window's label is expected to keep its German text.
    QCOMPARE(w->conditioning()->Label1->text(),
             QStringLiteral("Bitte haben Sie einen Moment Geduld, während die Daten aufbereite werden."));
    QCOMPARE(w->options()->lblMB->text(), QStringLiteral("MB"));
    // The fixed pictures come from the program's compiled-in resources.
    QCOMPARE(ui.imgTopBanner()->pixmap().size(), QSize(860, 92));
    QVERIFY(!w->windowIcon().isNull());
    QCOMPARE(ui.imgSponsorPic()->cursor().pixmap().size(), QSize(32, 32));
}

void MainWindowTest::lockAndUnlockStates()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    // Locked, the window leaves only Stop usable and disables the four menus, so nothing can be
    // chosen or started during a run.
    w->LockUI();
    for (QWidget* c : std::initializer_list<QWidget*>{ui.dlbDevice(), ui.cmbPicFormat(), ui.optAuto(), ui.txtPath(),
                                                      ui.cmdBrowse(), ui.cmdStart()})
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(ui.cmdCancel()->isEnabled());
    for (QMenu* m : {ui.mnuFile(), ui.mnuFunction(), ui.mnuUpdate(), ui.mnuInfo()})
        QVERIFY(!m->menuAction()->isEnabled());

    w->UnlockUI();
    for (QWidget* c : std::initializer_list<QWidget*>{ui.dlbDevice(), ui.cmbPicFormat(), ui.optAuto(), ui.txtPath(),
                                                      ui.cmdBrowse(), ui.cmdStart()})
        QVERIFY(c->isEnabled());
    QVERIFY(!ui.cmdCancel()->isEnabled());
    QCOMPARE(Bg(ui.cmdBrowse(), QPalette::Button), kActiveBody);
    for (QMenu* m : {ui.mnuFile(), ui.mnuFunction(), ui.mnuUpdate(), ui.mnuInfo()})
        QVERIFY(m->menuAction()->isEnabled());

    // Locking picture search greys its panels: bodies 4 and 7, titles 5 and 8, and 6 and 9 in a
    // third grey that turns orange (251, 102, 0) when unlocked.
    w->LockPicSearch();
    for (int i : {4, 7}) QCOMPARE(Bg(ui.lblDesign(i)), kInactiveBody);
    for (int i : {5, 8}) QCOMPARE(Bg(ui.lblDesign(i)), kInactiveTitle);
    for (int i : {6, 9}) QCOMPARE(Bg(ui.lblDesign(i)), QColor(151, 151, 151));
    QCOMPARE(Bg(ui.txtPath(), QPalette::Base), kInactiveBody);
    QCOMPARE(Bg(ui.frmThumbOpt()), kInactiveBody);
    QVERIFY(!ui.lbltMsg1()->isEnabled() && !ui.frmThumbOpt()->isEnabled());

    w->UnlockPicSearch();
    for (int i : {5, 8}) QCOMPARE(Bg(ui.lblDesign(i)), kActiveTitle);
    for (int i : {6, 9}) QCOMPARE(Bg(ui.lblDesign(i)), QColor(251, 102, 0));
    QCOMPARE(Bg(ui.txtPath(), QPalette::Base), QColor(Qt::white));
    QCOMPARE(Bg(ui.optWThumbs()), kActiveBody);
    QVERIFY(ui.lbltMsg2()->isEnabled() && ui.frmThumbOpt()->isEnabled());

    w->UnlockMediaCheck();
    QCOMPARE(Bg(ui.lblDesign(13)), kActiveBody);
    QVERIFY(ui.lblData()->isEnabled());
}

void MainWindowTest::modesAndPictureTypes()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    // A nonzero found count shows whether a mode switch clears it: moving to media check resets it
    // to 0, and choosing the mode already checked leaves the 7 in place.
    ui.lblFoundPics()->setText(QStringLiteral("7"));
    ui.mnuCheckMedia()->trigger();
    QVERIFY(ui.mnuCheckMedia()->isChecked() && !ui.mnuPicSearch()->isChecked());
    QCOMPARE(Bg(ui.lblDesign(5)), kInactiveTitle);
    QCOMPARE(Bg(ui.lblDesign(14)), kActiveTitle);
    QCOMPARE(ui.lblFoundPics()->text(), QStringLiteral("0"));
    ui.lblFoundPics()->setText(QStringLiteral("7"));
    ui.mnuCheckMedia()->trigger();  // the checked mode again: nothing changes
    QVERIFY(ui.mnuCheckMedia()->isChecked() && !ui.mnuPicSearch()->isChecked());
    QCOMPARE(ui.lblFoundPics()->text(), QStringLiteral("7"));
    ui.mnuPicSearch()->trigger();
    QVERIFY(ui.mnuPicSearch()->isChecked() && !ui.mnuCheckMedia()->isChecked());
    QCOMPARE(Bg(ui.lblDesign(5)), kActiveTitle);

    // TIFF disables the thumbnail options. Back on JPG they return with the earlier choice of no
    // thumbnails kept. The handler is called directly after each change.
    ui.optWOThumbs()->setChecked(true);
    ui.cmbPicFormat()->setCurrentText(QStringLiteral("TIFF"));
    w->cmbPicFormat_Click();
    QVERIFY(!ui.frmThumbOpt()->isEnabled() && !ui.optAuto()->isEnabled());
    ui.cmbPicFormat()->setCurrentText(QStringLiteral("JPG"));
    w->cmbPicFormat_Click();
    QVERIFY(ui.frmThumbOpt()->isEnabled() && ui.optWOThumbs()->isEnabled());
    QVERIFY(ui.optWOThumbs()->isChecked());
    // The last entry checks that the engine's format follows the list for any entry, not only the
    // first.
    ui.cmbPicFormat()->setCurrentIndex(ui.cmbPicFormat()->count() - 1);
    w->cmbPicFormat_Click();
    QCOMPARE(QString::fromStdString(w->RSQ.CurrentFormat().name), ui.cmbPicFormat()->currentText());
}

void MainWindowTest::unreadableSourceDisablesStartAndStop()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    // A missing file as the source shows "Bezig", a note under the drive, and disables both Start
    // and Stop; choosing the card again restores "Bereid" and Start.
    w->chooseSource(dir_.filePath(QStringLiteral("no-such.img")));
    QCOMPARE(ui.lblStatus()->text(), QStringLiteral("Bezig"));
    QVERIFY(!ui.cmdStart()->isEnabled());
    QVERIFY(!ui.cmdCancel()->isEnabled());
    QVERIFY(!ui.lblDriveNote()->text().isEmpty());
    w->chooseSource(card_);
    QCOMPARE(ui.lblStatus()->text(), QStringLiteral("Bereid"));
    QVERIFY(ui.cmdStart()->isEnabled());
}

void MainWindowTest::emptyDestinationOpensTheSaveDialog()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    // Start with an empty field shows the error, then the save dialog. Its answer, a name with no
    // folder, is not taken, so the field stays empty and no run starts.
    dialogs_.fileNames.enqueue(QStringLiteral("VELMOR"));  // dialog left without a place
    ui.cmdStart()->click();
    QCOMPARE(dialogs_.log, (QStringList{QStringLiteral("error: ") + QString::fromStdString(w->texts.noDestination),
                                        QStringLiteral("save")}));
    QCOMPARE(ui.txtPath()->text(), QString());
    QVERIFY(!w->running());
    dialogs_.fileNames.enqueue(dir_.filePath(QStringLiteral("chosen/VELMOR")));
    // Browse with a full path fills the field with exactly that path.
    ui.cmdBrowse()->click();
    QCOMPARE(ui.txtPath()->text(), dir_.filePath(QStringLiteral("chosen/VELMOR")));
}

void MainWindowTest::destinationOnTheSourceIsRefused()
{
    QDir(dir_.path()).mkpath(QStringLiteral("same"));
    QString image = dir_.filePath(QStringLiteral("same/kaart7.img"));
    // The image is 1 MiB (1 << 20) and lies in the folder the destination points into, so source
    // and destination share a drive.
    QVERIFY(WriteFile(image, SmallJpeg(), 1 << 20));
    auto w = window(image);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    ui.txtPath()->setText(dir_.filePath(QStringLiteral("same/kaart")));
    ui.cmdStart()->click();
    // Exactly one dialog, the error, appears; the run does not start and Start stays usable.
    QCOMPARE(dialogs_.log.size(), 1);
    QVERIFY(dialogs_.log[0].startsWith(QStringLiteral("error: Brin en doel schijven zijn identiek.\n")));
    QVERIFY(!w->running());
    QVERIFY(ui.cmdStart()->isEnabled());
}

void MainWindowTest::freeSpaceQuestionComesBeforeTheFolder()
{
    struct statvfs fs {};
    QVERIFY(::statvfs(qPrintable(dir_.path()), &fs) == 0);
    // Free bytes are free blocks times the fragment size; the image is made 4 GiB (1 << 32) larger
    // than that, so it cannot fit in the destination.
    qint64 free = qint64(fs.f_bfree) * qint64(fs.f_frsize);
    QString huge = dir_.filePath(QStringLiteral("huge.img"));
    if (!WriteFile(huge, SmallJpeg(), free + (qint64(1) << 32))) QSKIP("this file system cannot hold the sparse image");
    auto w = window(huge);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    QString dest = dir_.filePath(QStringLiteral("roomless/kaart"));
    ui.txtPath()->setText(dest);
    // With no answer queued the question gets No, so the folder question never follows and
    // roomless is not created.
    ui.cmdStart()->click();  // No to the free-space question
    QCOMPARE(dialogs_.log.size(), 1);
    QVERIFY(dialogs_.log[0].startsWith(QStringLiteral("yesno: Op de doelschijf is minder vrije ruimte")));
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("roomless"))));

    dialogs_.log.clear();
    dialogs_.answers << true << false;  // Yes to the space, No to the folder
    ui.cmdStart()->click();
    QCOMPARE(dialogs_.log.size(), 2);
    // After Yes to the space question, the second dialog is the folder question; its No leaves the
    // folder absent and the run unstarted.
    QCOMPARE(dialogs_.log[1], QStringLiteral("yesno: ") + QString::fromStdString(w->texts.folderMissing));
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("roomless"))));
    QVERIFY(!w->running());
    QFile::remove(huge);
}

void MainWindowTest::missingFoldersAreCreated()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    NumberedNames(*w);
    ui.txtPath()->setText(dir_.filePath(QStringLiteral("new/sub/kaart")));
    // One Yes to the folder question creates both missing levels, new and new/sub.
    dialogs_.answers.enqueue(true);
    QVERIFY(runToEnd(*w));
    QCOMPARE(dialogs_.log, QStringList{QStringLiteral("yesno: ") + QString::fromStdString(w->texts.folderMissing)});
    QVERIFY(QFileInfo(dir_.filePath(QStringLiteral("new/sub"))).isDir());
    QVERIFY(QFileInfo::exists(dir_.filePath(QStringLiteral("new/sub/kaart1.jpg"))));
}

// The refusal says why the system would not create the folder.
void MainWindowTest::folderThatCannotBeCreated()
{
    // A file where a folder should be: no folder can be made under it.
    QVERIFY(WriteFile(dir_.filePath(QStringLiteral("afile")), "x"));
    // A folder without write permission (the administrator may write anyway).
    QDir(dir_.path()).mkpath(QStringLiteral("locked"));
    // Mode 0555 allows reading and entering but no new entries, so creating sub fails with EACCES.
    QVERIFY(::chmod(qPrintable(dir_.filePath(QStringLiteral("locked"))), 0555) == 0);
    struct Case {
        const char* destination;
        int error;
    } cases[] = {{"afile/sub/kaart", ENOTDIR}, {"locked/sub/kaart", EACCES}};
    for (const Case& c : cases) {
        // The EACCES case is skipped when running as root, who can write into the locked folder
        // anyway.
        if (c.error == EACCES && ::geteuid() == 0) continue;
        auto w = window(card_);
        QVERIFY(w);
        RsqWindowProbe ui(*w);
        ui.txtPath()->setText(dir_.filePath(QLatin1String(c.destination)));
        dialogs_.answers.enqueue(true);
        ui.cmdStart()->click();
        // The error message is the folderNotCreated text, a blank line, then the system's text for
        // that error number.
        QCOMPARE(dialogs_.log.last(), QStringLiteral("error: ") + QString::fromStdString(w->texts.folderNotCreated) +
                                          QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(c.error)));
        QVERIFY(!w->running());
    }
    ::chmod(qPrintable(dir_.filePath(QStringLiteral("locked"))), 0755);
}

// Enter in the destination field starts the run once a readable drive, a type
// and a destination are chosen; otherwise it does nothing, not even a message.
void MainWindowTest::enterInDestinationStartsTheRun()
{
    struct Case {
        const char* name;
        bool readableSource;
        const char* destination;  // under the test folder; empty: none typed
        Qt::Key key;
        bool starts;
    } cases[] = {
        {"Return", true, "enter1/kaart", Qt::Key_Return, true},
        {"keypad Enter", true, "enter2/kaart", Qt::Key_Enter, true},
        {"no destination", true, "", Qt::Key_Return, false},
        {"unreadable drive", false, "enter3/kaart", Qt::Key_Return, false},
    };
    for (const Case& c : cases) {
        auto w = window(card_);
        QVERIFY(w);
        RsqWindowProbe ui(*w);
        NumberedNames(*w);
        if (!c.readableSource) w->chooseSource(dir_.filePath(QStringLiteral("no-such.img")));
        // An empty destination stays an empty path, so nothing is typed into the field.
        QString dest = *c.destination ? dir_.filePath(QLatin1String(c.destination)) : QString();
        // The parent folder is made beforehand, so no folder question appears and the empty-log
        // check below can hold.
        if (!dest.isEmpty()) QDir().mkpath(QFileInfo(dest).path());
        ui.txtPath()->setText(dest);
        // The spy exists before the key press, so a runFinished emitted while the key is handled
        // is counted and need not be waited for.
        QSignalSpy ended(w.get(), &RSQ_UI::runFinished);
        QTest::keyClick(ui.txtPath(), c.key);
        if (c.starts)
            QVERIFY2(ended.count() == 1 || ended.wait(120000), c.name);
        else
            QVERIFY2(!w->running() && ended.isEmpty(), c.name);
        // The first numbered file exists only when a run started; with no destination the check
        // looks for "1.jpg" in the working folder, which no run writes.
        QCOMPARE(QFileInfo::exists(dest + QStringLiteral("1.jpg")), c.starts);
        QVERIFY2(dialogs_.log.isEmpty(),
                 qPrintable(QLatin1String(c.name) + QLatin1String(": ") + dialogs_.log.join(QLatin1Char('|'))));
    }
}

// A destination without a folder names files relative to the working folder;
// creating "its folder" creates nothing and succeeds.
void MainWindowTest::destinationWithoutFolder()
{
    QDir(dir_.path()).mkpath(QStringLiteral("cwd"));
    QString before = QDir::currentPath();
    // A bare name is resolved against the working folder, so it is switched to cwd for the run and
    // restored afterwards.
    QDir::setCurrent(dir_.filePath(QStringLiteral("cwd")));
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    NumberedNames(*w);
    ui.txtPath()->setText(QStringLiteral("VELMOR"));
    dialogs_.answers.enqueue(true);
    QVERIFY(runToEnd(*w));
    QCOMPARE(dialogs_.log.first(), QStringLiteral("yesno: ") + QString::fromStdString(w->texts.folderMissing));
    // Yes to the folder question creates no folder named VELMOR; the file VELMOR1.jpg lands in the
    // working folder.
    QVERIFY(!QFileInfo(QStringLiteral("VELMOR")).isDir());
    QVERIFY(QFileInfo::exists(QStringLiteral("VELMOR1.jpg")));
    QDir::setCurrent(before);
}

void MainWindowTest::wholeRunOnCardImage()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    QString dest = dir_.filePath(QStringLiteral("run/kaart"));
    QDir(dir_.path()).mkpath(QStringLiteral("run"));
    ui.txtPath()->setText(dest);
    // The conditioning window's count is taken before the run so the check after it sees exactly
    // one more showing.
    int shown = w->conditioning()->timesShown();
    QVERIFY(runToEnd(*w));
    QCOMPARE(dialogs_.log, QStringList());
    QCOMPARE(ui.lblFoundPics()->text(), QStringLiteral("3"));
    QVERIFY(ui.lblSectors()->text().toULongLong() > 0);
    // When a run completes, the sectors counted equal the drive's total sectors.
    QCOMPARE(ui.lblSectorCount()->text(), ui.lblSectors()->text());
    QCOMPARE(ui.lblDone()->text(), QStringLiteral("100 %"));
    QCOMPARE(ui.pgbStatus()->value(), 100);
    QCOMPARE(ui.lblReadErrors()->text(), QStringLiteral("0"));
    QCOMPARE(ui.lblEnds()->text(),
             QStringLiteral("Volledig: 3 · weer samengevoegd: 0 · onvolledig: 0 · einde niet gevonden: 0 · "
                            "met oorspronkelijke naam en datum: 3"));
    QCOMPARE(w->conditioning()->timesShown(), shown + 1);
    // The conditioning window was shown for at least 500 ms and is hidden again when the run
    // returns.
    QVERIFY(w->conditioning()->lastShownMs() >= 500);
    QVERIFY(!w->conditioning()->isVisible());
    // Each recovered file is the original picture, closed where its structure
    // ends, under the name the card kept (its first character lost to the deletion).
    for (int k = 1; k <= 3; ++k) {
        // arg(k, 4, 10, '0') pads the number to four digits, so k = 1 gives dest +
        // "__MG_0001.JPG", i.e. kaart__MG_0001.JPG.
        QFile rec(dest + QStringLiteral("__MG_%1.JPG").arg(k, 4, 10, QLatin1Char('0')));
        QFile orig(dir_.filePath(QStringLiteral("originals/IMG_%1.JPG").arg(k, 4, 10, QLatin1Char('0'))));
        QVERIFY(rec.open(QIODevice::ReadOnly) && orig.open(QIODevice::ReadOnly));
        QCOMPARE(rec.readAll(), orig.readAll());
    }
    // After the run, the window is unlocked again: Start and the path field usable, Stop not.
    QVERIFY(ui.cmdStart()->isEnabled() && !ui.cmdCancel()->isEnabled() && ui.txtPath()->isEnabled());
}

// The line under the progress bar holds its text whole at the window's own
// size, with five-digit counts: no line is cut at the top or the bottom of the
// panel, and the window does not have to change its size for it.
void MainWindowTest::endOfRunLineIsWholeWithLargeCounts()
{
    auto w = window(card_);
    QVERIFY(w);
    // The window must be shown so its layout has real sizes to measure.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    RsqWindowProbe ui(*w);
    QDir(dir_.path()).mkpath(QStringLiteral("large"));
    ui.txtPath()->setText(dir_.filePath(QStringLiteral("large/kaart")));
    QVERIFY(runToEnd(*w));
    QCoreApplication::processEvents();
    // The size after the run is the reference; the larger counts below must not change it.
    const QSize settled = w->size();
    QLabel* line = ui.lblEnds();
    QVERIFY(line->text().contains(QLatin1String("Volledig")) && line->text().contains(QLatin1String("datum")));
    // Every number becomes 88888, e.g. "Volledig: 3 · weer samengevoegd: 0" becomes "Volledig:
    // 88888 · weer samengevoegd: 88888".
    line->setText(line->text().replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("88888")));
    QCoreApplication::processEvents();
    QCOMPARE(w->size(), settled);
    // The label's height must be at least what its text needs at its current width, so no wrapped
    // line is cut off.
    QVERIFY2(
        line->height() >= line->heightForWidth(line->width()),
        qPrintable(
            QStringLiteral("%1 px for %2 px of text").arg(line->height()).arg(line->heightForWidth(line->width()))));
    QWidget* panel = ui.lblDesign(10);
    const QRect inPanel(line->mapTo(panel, QPoint(0, 0)), line->size());
    // The label lies wholly inside panel 10, starts at or below the progress bar's bottom, and the
    // panel lies inside the window.
    QVERIFY(panel->contentsRect().contains(inPanel));
    QVERIFY(inPanel.top() >= QRect(ui.pgbStatus()->mapTo(panel, QPoint(0, 0)), ui.pgbStatus()->size()).bottom());
    QVERIFY(w->rect().contains(QRect(panel->mapTo(w.get(), QPoint(0, 0)), panel->size())));
}

void MainWindowTest::stopMidRunThenPostCheck()
{
    QString image = dir_.filePath(QStringLiteral("long.img"));
    // An 8 GiB (8 << 30) image with one picture at its start and zeros after it runs long enough
    // to be stopped midway.
    QVERIFY(WriteFile(image, SmallJpeg(), qint64(8) << 30));
    auto w = window(image);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    QDir(dir_.path()).mkpath(QStringLiteral("stop"));
    QString dest = dir_.filePath(QStringLiteral("stop/kaart"));
    ui.txtPath()->setText(dest);
    w->options()->optSector->setChecked(true);
    QSignalSpy ended(w.get(), &RSQ_UI::runFinished);
    int shown = w->conditioning()->timesShown();
    ui.cmdStart()->click();
    QVERIFY(w->running());
    QVERIFY(!ui.cmdStart()->isEnabled() && ui.cmdCancel()->isEnabled() && !ui.dlbDevice()->isEnabled());
    // Waits until sectors have been counted, so Stop comes after the run has really started
    // reading.
    QTRY_VERIFY_WITH_TIMEOUT(ui.lblSectorCount()->text() != QStringLiteral("0"), 60000);
    ui.cmdCancel()->click();
    QVERIFY(ended.wait(60000));
    QVERIFY(ui.lblDone()->text() != QStringLiteral("100 %"));
    // StopReco is expected to be cleared again once the stopped run has ended.
    QVERIFY(!w->RSQ.StopReco);
    QCOMPARE(w->conditioning()->timesShown(), shown + 1);
    // Though stopped, the run's file is cut by the post-check to the picture's 1032 bytes.
    QCOMPARE(QFileInfo(dest + QStringLiteral("1.jpg")).size(), qint64(SmallJpeg().size()));
    QVERIFY(ui.cmdStart()->isEnabled() && !ui.cmdCancel()->isEnabled());
    QFile::remove(image);
}

// Closing the window during a run asks first. No lets the run go on; Yes stops
// it and the window closes only after the run has ended as after Stop, with the
// recovered files cut by the post-check.
void MainWindowTest::closingDuringRunAsksThenPostChecks()
{
    const QString question =
        QStringLiteral("yesno: Het zoeken is nog bezig. Wilt u stoppen en het programma afsluiten?");
    QString image = dir_.filePath(QStringLiteral("close.img"));
    QVERIFY(WriteFile(image, SmallJpeg(), qint64(8) << 30));
    // Keeps the test application from quitting when the window closes; it is switched back on
    // after the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // Runs once in picture search and once in media check, which shows no conditioning window and
    // writes no file.
    for (bool media : {false, true}) {
        auto w = window(image);
        QVERIFY(w);
        RsqWindowProbe ui(*w);
        QString folder = QStringLiteral("close%1").arg(int(media));
        QDir(dir_.path()).mkpath(folder);
        QString dest = dir_.filePath(folder + QStringLiteral("/kaart"));
        ui.txtPath()->setText(dest);
        w->options()->optSector->setChecked(true);
        if (media) ui.mnuCheckMedia()->trigger();
        int shown = w->conditioning()->timesShown();
        ui.cmdStart()->click();
        QVERIFY(w->running());
        QTRY_VERIFY_WITH_TIMEOUT(ui.lblSectorCount()->text() != QStringLiteral("0"), 60000);

        // With no answer queued, the question gets No: close() returns false and the run goes on.
        QVERIFY(!w->close());  // No
        QCOMPARE(dialogs_.log, QStringList{question});
        QVERIFY(w->isVisible() && w->running() && ui.cmdCancel()->isEnabled());

        dialogs_.answers.enqueue(true);
        // Even after Yes, close() returns false; the window hides only once the stopped run has
        // ended, which QTRY waits for.
        QVERIFY(!w->close());  // Yes: the run stops first
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 60000);
        QVERIFY(!w->running());
        QCOMPARE(dialogs_.log, (QStringList{question, question}));
        QVERIFY(ui.lblDone()->text() != QStringLiteral("100 %"));
        QCOMPARE(w->conditioning()->timesShown(), shown + (media ? 0 : 1));
        // Only the search writes a file, and the post-check cuts it to the picture's size.
        if (!media) QCOMPARE(QFileInfo(dest + QStringLiteral("1.jpg")).size(), qint64(SmallJpeg().size()));
    }
    QApplication::setQuitOnLastWindowClosed(true);
    QFile::remove(image);
}

// The user's own files and an earlier run's stay as they are: new files are
// numbered on after them, and the post-check cuts only the files of this run.
void MainWindowTest::filesAlreadyInTheDestinationAreKept()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    NumberedNames(*w);
    QDir(dir_.path()).mkpath(QStringLiteral("keep"));
    QString dest = dir_.filePath(QStringLiteral("keep/kaart"));
    // The user's files are a picture with extra bytes after its end, so a post-check cut would
    // shorten them; they must stay byte for byte.
    const QByteArray mine = SmallJpeg() + QByteArray("after the end of my own picture");
    // Names differing only in the case of their extension both count as taken, so new files are
    // numbered from 3 on.
    for (const char* name : {"kaart1.jpg", "kaart2.JPG"})
        QVERIFY(WriteFile(dir_.filePath(QStringLiteral("keep/")) + QLatin1String(name), mine));
    ui.txtPath()->setText(dest);
    QVERIFY(runToEnd(*w));
    QCOMPARE(ui.lblFoundPics()->text(), QStringLiteral("3"));
    for (const char* name : {"kaart1.jpg", "kaart2.JPG"}) {
        QFile f(dir_.filePath(QStringLiteral("keep/")) + QLatin1String(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), mine);
    }
    for (int k = 1; k <= 3; ++k) {
        // k + 2 maps the card's first picture to kaart3.jpg, the second to kaart4.jpg, and so on.
        QFile rec(dest + QString::number(k + 2) + QStringLiteral(".jpg"));
        QFile orig(dir_.filePath(QStringLiteral("originals/IMG_%1.JPG").arg(k, 4, 10, QLatin1Char('0'))));
        QVERIFY(rec.open(QIODevice::ReadOnly) && orig.open(QIODevice::ReadOnly));
        QCOMPARE(rec.readAll(), orig.readAll());
    }
}

void MainWindowTest::mediaCheckNeverAsksForDestination()
{
    auto w = window(card_);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    ui.mnuCheckMedia()->trigger();
    // Media check runs with an empty destination and still shows no dialog and no conditioning
    // window.
    ui.txtPath()->clear();
    int shown = w->conditioning()->timesShown();
    QVERIFY(runToEnd(*w));
    QCOMPARE(dialogs_.log, QStringList());
    QCOMPARE(w->conditioning()->timesShown(), shown);
    // Every sector but the first is compared with the one before it.
    quint64 total = quint64(QFileInfo(card_).size() / 512);
    QCOMPARE(ui.lblEqualSectors()->text().toULongLong() + ui.lblnEqualSectors()->text().toULongLong(), total - 1);
    QVERIFY(ui.lblData()->text().endsWith(QStringLiteral(" %")));
    QCOMPARE(ui.lblDone()->text(), QStringLiteral("100 %"));
    // After media check the path field stays disabled, since that mode needs no destination.
    QVERIFY(ui.cmdStart()->isEnabled() && !ui.txtPath()->isEnabled());
}

// A source without a FAT file system: the fast search asks whether to go on
// intensively; the question appears in the window while the search waits.
void MainWindowTest::engineQuestionIsAnsweredInTheWindow()
{
    QString image = dir_.filePath(QStringLiteral("raw.img"));
    // 4096 zero bytes then the picture, padded to 1 MiB, give a source with no FAT file system and
    // one picture at offset 4096.
    QVERIFY(WriteFile(image, QByteArray(4096, '\0') + SmallJpeg(), 1 << 20));
    auto w = window(image);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    QDir(dir_.path()).mkpath(QStringLiteral("raw"));
    ui.txtPath()->setText(dir_.filePath(QStringLiteral("raw/kaart")));
    // With no answer queued the question gets Cancel, so the run ends without searching and writes
    // no file.
    QVERIFY(runToEnd(*w));  // Cancel: nothing searched
    QCOMPARE(dialogs_.log.size(), 1);
    QVERIFY(dialogs_.log[0].startsWith(QStringLiteral("okcancel: De media is te beschadigd")));
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("raw/kaart1.jpg"))));

    // OK makes the search go on intensively and find the one picture, written whole at 1032 bytes.
    dialogs_.answers.enqueue(true);
    QVERIFY(runToEnd(*w));
    QCOMPARE(ui.lblFoundPics()->text(), QStringLiteral("1"));
    QCOMPARE(QFileInfo(dir_.filePath(QStringLiteral("raw/kaart1.jpg"))).size(), qint64(SmallJpeg().size()));
}

void MainWindowTest::helpAndWebSite()
{
    // A program folder holding only the format list and the configuration, so at first no help
    // page exists.
    QString folder = dir_.filePath(QStringLiteral("program"));
    QDir().mkpath(folder);
    for (const char* name : {"formatlist.xml", "rsq.conf"})
        QVERIFY(QFile::copy(QStringLiteral(RSQ_BIN_DIR "/") + name, folder + QLatin1Char('/') + name));
    auto w = window(card_, folder);
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    QStringList opened;
    bool browser = true;
    // openUrl is replaced so the test records each URL and decides, through browser, whether
    // opening succeeds.
    w->openUrl = [&](const QString& url) {
        opened << url;
        return browser;
    };
    ui.mnuHelp()->trigger();
    QCOMPARE(opened, QStringList());  // no help page: nothing happens
    QVERIFY(QFile::copy(QStringLiteral(RSQ_BIN_DIR "/rescamo_nl.html"), folder + QStringLiteral("/rescamo_nl.html")));
    ui.mnuHelp()->trigger();
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].endsWith(QStringLiteral("/rescamo_nl.html")));
    // When the browser accepts the page, no help window is made.
    QVERIFY(!w->helpWindow());
    // No browser can be started: the program shows the page in a window of its own.
    browser = false;
    ui.mnuHelp()->trigger();
    QCOMPARE(opened.size(), 2);
    QVERIFY(w->helpWindow() && w->helpWindow()->isVisible());
    QCOMPARE(w->helpWindow()->windowTitle(), QStringLiteral("Hulp"));
    QVERIFY(w->helpWindow()->txtHelp->toPlainText().contains(QStringLiteral("Selecteer Apparaat")));
    w->helpWindow()->close();
    // Opening help again records a third URL and shows the same window; only one fomHelp child
    // ever exists.
    ui.mnuHelp()->trigger();  // again: the same window comes back
    QVERIFY(w->helpWindow()->isVisible());
    QCOMPARE(w->findChildren<fomHelp*>().size(), 1);
    browser = true;
    QPointF centre = QRectF(ui.imgSponsorPic()->rect()).center();
    // A press followed by a release is sent to the sponsor picture, as a real click would be.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, centre, ui.imgSponsorPic()->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(ui.imgSponsorPic(), &click);
    }
    // Three help requests recorded three URLs; the sponsor click adds the fourth, a web address.
    QCOMPARE(opened.size(), 4);
    QVERIFY(opened[3].startsWith(QStringLiteral("http")));
}

// Qt's own texts follow the window's language: standard buttons of the message
// boxes and the labels of the file and folder dialogs.
void MainWindowTest::standardButtonsAndFileDialogsAreDutch()
{
    // Installs the Dutch translations of both the window and Qt; without them Qt's buttons would
    // stay English.
    QVERIFY2(InstallLanguage(UiLanguage::Dutch),
             "rsq_nl.qm or qtbase_nl.qm (package qt6-translations-l10n) is missing");
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QDialogButtonBox bar(QDialogButtonBox::Close);
    QFileDialog files;
    // A non-native dialog takes its labels from Qt's own widgets and so from the installed
    // translation.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    // The expected texts keep their & markers, since the labels are read as Qt stores them.
    struct Case {
        QString shown, dutch;
    } cases[] = {
        {box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja")},
        {box.button(QMessageBox::No)->text(), QStringLiteral("&Nee")},
        {box.button(QMessageBox::Cancel)->text(), QStringLiteral("Annuleren")},
        {bar.button(QDialogButtonBox::Close)->text(), QStringLiteral("Sluiten")},
        {files.labelText(QFileDialog::LookIn), QStringLiteral("Zoeken in:")},
        {files.labelText(QFileDialog::FileName), QStringLiteral("Bestands&naam:")},
        {files.labelText(QFileDialog::Accept), QStringLiteral("Op&slaan")},
    };
    for (const Case& c : cases) QCOMPARE(c.shown, c.dutch);
}

// A box with a short message is still wide enough for its title, which the
// window manager draws in bold beside the window's icon and three buttons
// (each about a square of the title bar's height).
void MainWindowTest::messageBoxesAreWideEnoughForTheirTitle()
{
    const QString title = QString::fromStdString(RunTimeTexts().TitleText);
    const QString shortText = QStringLiteral("Update voldaan.");
    WidgetDialogs boxes;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"error", [&] { boxes.error(nullptr, title, shortText); }},
        {"inform", [&] { boxes.inform(nullptr, title, shortText); }},
        {"askYesNo", [&] { boxes.askYesNo(nullptr, title, shortText, false); }},
        {"askOkCancel", [&] { boxes.askOkCancel(nullptr, title, shortText); }},
        {"long title", [&] { boxes.inform(nullptr, title + QStringLiteral(" — Verificatie Media"), shortText); }},
    };
    for (const auto& [name, show] : cases) {
        QString shownTitle;
        int width = 0;
        // A zero-time timer fires once the modal box's event loop runs; it reads the title and
        // width, then clicks the first button so show() returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without an active modal box the title stays empty and the width 0, and the checks
            // below fail with the case's name.
            if (!box) return;
            QCoreApplication::processEvents();
            shownTitle = box->windowTitle();
            width = box->width();
            box->buttons().first()->click();
        });
        show();
        // Bold title-bar font, used to estimate the width the window manager needs for the title.
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // Needed width is the title's advance plus four squares of height + 6: with an advance of
        // 200 and a height of 14, 200 + 4 × 20 = 280 px.
        const int needed = metrics.horizontalAdvance(shownTitle) + 4 * (metrics.height() + 6);
        QVERIFY2(!shownTitle.isEmpty(), name);
        QVERIFY2(width >= needed,
                 qPrintable(QStringLiteral("%1: %2 px for %3 px").arg(QLatin1String(name)).arg(width).arg(needed)));
    }
}

}  // namespace recovery::ui

// Creates the QApplication the widgets need and runs the slots above in their declared order.
QTEST_MAIN(recovery::ui::MainWindowTest)
#include "main_window_test.moc"
