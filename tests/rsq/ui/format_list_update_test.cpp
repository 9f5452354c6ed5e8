// SPDX-License-Identifier: GPL-3.0-or-later
// The format-list update against a server on 127.0.0.1: which versions lead to
// which result, and that nothing but a good list ever replaces the one in use.

#include "rsq/ui/format_list_update.h"

#include "local_http_server.h"
#include "rsq/engine/formats/configuration.h"
#include "rsq/engine/formats/format_cipher.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/update_window.h"
#include "rsq_window_probe.h"
#include "scripted_dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace recovery::ui {

namespace {

// The plain format list. It always holds JPG, with three start bytes and two end bytes. When
// extraType is non-empty it adds a second type under that name with four start bytes. The app
// version is always 45.
std::string ListXml(int listVersion, const std::string& extraType)
{
    std::string x = "<?xml version=\"1.0\"?><formatlist><formatlistversion>" + std::to_string(listVersion) +
                    "</formatlistversion><appversion>45</appversion><formats>"
                    "<format><name>JPG</name><dummy>false</dummy><ext>jpg</ext><arrlength>3</arrlength>"
                    "<strlength>3</strlength><selectable>1</selectable><postCheck>true</postCheck><string>"
                    "<val pos=\"0\">FF</val><val pos=\"1\">D8</val><val pos=\"2\">FF</val></string>"
                    "<endStringLength>1</endStringLength><endString><val pos=\"0\">FF</val><val pos=\"1\">D9</val>"
                    "</endString></format>";
    if (!extraType.empty())
        x += "<format><name>" + extraType +
             "</name><dummy>false</dummy><ext>png</ext><arrlength>4</arrlength><strlength>4</strlength>"
             "<selectable>1</selectable><postCheck>false</postCheck><string><val pos=\"0\">89</val>"
             "<val pos=\"1\">50</val><val pos=\"2\">4E</val><val pos=\"3\">47</val></string></format>";
    return x + "</formats></formatlist>";
}

// Inserts the strings unchecked, so rows can serve a version that is not a number.
std::string VersionXml(const std::string& list, const std::string& app)
{
    return "<?xml version=\"1.0\"?><update><formatlistversion>" + list + "</formatlistversion><appversion>" + app +
           "</appversion></update>";
}

// The pass phrase from the configuration in the build folder, which the update also uses to
// decipher.
std::string PassPhrase()
{
    return recovery::LoadConfiguration(RSQ_BIN_DIR).passPhrase;
}

// value() throws when enciphering yields nothing, which ends the test.
std::string Enciphered(const std::string& xml)
{
    return recovery::EncipherFormatList(xml, PassPhrase()).value();
}

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class FormatListUpdateTest : public QObject {
    Q_OBJECT
private slots:
    void versions_data();
    void versions();
    void slowServerEndsWithFailure();
    void windowInstallsListAndRebuildsPictureTypes();
    void versionNumbers();
};

// Each row is checked against an installed list version of 11 and an app version of 45, as set in
// versions().
void FormatListUpdateTest::versions_data()
{
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<int>("listStatus");  // HTTP status of formatlist.xml
    QTest::addColumn<bool>("tampered");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("listReplaced");
    QTest::addColumn<bool>("listRequested");
    using R = UpdateResult;
    // A newer app version wins over a newer list: the list is never requested, though version 12
    // is above 11.
    QTest::newRow("newer program only") << QByteArray(VersionXml("12", "46").c_str()) << 200 << false
                                        << int(R::NewAppVersion) << false << false;
    QTest::newRow("newer list") << QByteArray(VersionXml("12", "45").c_str()) << 200 << false << int(R::ListInstalled)
                                << true << true;
    QTest::newRow("nothing newer") << QByteArray(VersionXml("11", "45").c_str()) << 200 << false << int(R::NoUpdate)
                                   << false << false;
    // Cut-off XML and a non-numeric version both give VersionFileInvalid before any list download.
    QTest::newRow("version file not XML")
        << QByteArray("<update><appversion>46") << 200 << false << int(R::VersionFileInvalid) << false << false;
    QTest::newRow("version not a number") << QByteArray(VersionXml("twelve", "45").c_str()) << 200 << false
                                          << int(R::VersionFileInvalid) << false << false;
    // A tampered or missing list is requested but must leave the old file untouched.
    QTest::newRow("tampered list") << QByteArray(VersionXml("12", "45").c_str()) << 200 << true << int(R::ListRejected)
                                   << false << true;
    QTest::newRow("list missing on the server")
        << QByteArray(VersionXml("12", "45").c_str()) << 404 << false << int(R::DownloadFailed) << false << true;
}

void FormatListUpdateTest::versions()
{
    QFETCH(QByteArray, versionFile);
    QFETCH(int, listStatus);
    QFETCH(bool, tampered);
    QFETCH(int, result);
    QFETCH(bool, listReplaced);
    QFETCH(bool, listRequested);

    // The target already holds known bytes, so any replacement, even a wrong one, shows up in the
    // comparison.
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("formatlist.xml"));
    QByteArray old("the list in use");
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(old);
    f.close();

    std::string stored = Enciphered(ListXml(12, "PNG"));
    // Swaps the middle character between 'A' and 'B' or turns it into 'A'. Either way the
    // character always changes, so the ciphertext no longer matches.
    if (tampered) stored[stored.size() / 2] = stored[stored.size() / 2] == 'A' ? 'B' : 'A';
    LocalHttpServer server;
    server.routes["/update/update.xml"] = {200, versionFile.toStdString()};
    server.routes["/update/formatlist.xml"] = {listStatus, stored};

    UpdateSettings s;
    // Unlike the slow-server case, this one passes a server URL ending in a slash.
    s.server = server.url().toStdString() + "/";
    s.passPhrase = PassPhrase();
    s.installedListVersion = "11";
    s.installedAppVersion = "45";
    s.targetPath = target.toStdString();
    UpdateOutcome out = RunFormatListUpdate(s);

    QCOMPARE(int(out.result), result);
    QCOMPARE(server.requested().find("/update/formatlist.xml") != std::string::npos, listRequested);
    QByteArray now = ReadAll(target);
    // An installed list is the downloaded text with CRLF appended.
    if (listReplaced)
        QCOMPARE(now, QByteArray::fromStdString(stored + "\r\n"));
    else
        QCOMPARE(now, old);
    // No half-written file is left beside the list.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("formatlist.xml")});
}

// The server answers only after 5 s while the timeout is 1 s. The update must give up with
// DownloadFailed and a non-empty error text.
void FormatListUpdateTest::slowServerEndsWithFailure()
{
    LocalHttpServer server;
    server.delayMs = 5000;
    server.routes["/update/update.xml"] = {200, VersionXml("12", "45")};
    UpdateSettings s;
    s.server = server.url().toStdString();
    s.timeoutSeconds = 1;
    QElapsedTimer t;
    t.start();
    UpdateOutcome out = RunFormatListUpdate(s);
    QCOMPARE(int(out.result), int(UpdateResult::DownloadFailed));
    QVERIFY(!out.error.empty());
}

// Through the window: the new list lands in the user's data folder of an installed
// program, next to a program in its build tree, and the picture-type list offers its
// new type. The program's own folder of an installed program stays as it was.
void FormatListUpdateTest::windowInstallsListAndRebuildsPictureTypes()
{
    // Runs once for an installed program and once for a program in its build tree, which is
    // recognised by the marker file.
    for (bool buildTree : {false, true}) {
        QTemporaryDir program;
        for (const char* name : {"formatlist.xml", "rsq.conf"})
            QVERIFY(QFile::copy(QStringLiteral(RSQ_BIN_DIR "/") + QLatin1String(name),
                                program.filePath(QLatin1String(name))));
        // Opening the file for writing creates the empty marker. The temporary QFile closes it at
        // the end of the statement.
        if (buildTree) QFile(program.filePath(QLatin1String(recovery::kBuildTreeMarker))).open(QIODevice::WriteOnly);
        // The shipped list is captured before the update, so that later bytes can be compared with
        // it.
        const QByteArray shipped = [&] {
            QFile f(program.filePath(QStringLiteral("formatlist.xml")));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QTemporaryDir data;
        // Redirects the user's data folder into a temporary folder. RSQ_UPDATE_SERVER then points
        // the window at the local server.
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        LocalHttpServer server;
        server.routes["/update/update.xml"] = {200, VersionXml("99", "45")};
        server.routes["/update/formatlist.xml"] = {200, Enciphered(ListXml(99, "XRAW"))};
        qputenv("RSQ_UPDATE_SERVER", server.url().toLocal8Bit());

        ScriptedDialogs dialogs;
        RsqUiSetup setup;
        setup.programFolder = program.path();
        setup.splashMs = 0;
        setup.listDevices = false;
        setup.dialogs = &dialogs;
        RSQ_UI w(setup);
        RsqWindowProbe ui(w);
        QVERIFY(w.Form_Load());
        QCOMPARE(ui.cmbPicFormat()->findText(QStringLiteral("XRAW")), -1);

        // With no connection, the window must show the noConnection error and send no request at
        // all.
        w.connectionTest = [] { return false; };
        w.mnuUpdateFormatlist_Click();
        QCOMPARE(dialogs.log, QStringList{QStringLiteral("error: ") + QString::fromStdString(w.texts.noConnection)});
        QVERIFY(!server.requested().size());

        dialogs.log.clear();
        w.connectionTest = [] { return true; };
        w.mnuUpdateFormatlist_Click();
        QCOMPARE(dialogs.log, QStringList{QStringLiteral("inform: Update voldaan.")});
        QVERIFY(ui.cmbPicFormat()->findText(QStringLiteral("XRAW")) >= 0);
        // Rebuilding the picture types keeps JPG selected.
        QCOMPARE(ui.cmbPicFormat()->currentText(), QStringLiteral("JPG"));
        // An installed program writes the list to data/rsq and leaves its own copy as shipped. A
        // build-tree program replaces its own copy and writes nothing to data.
        QCOMPARE(QFile::exists(data.filePath(QStringLiteral("rsq/formatlist.xml"))), !buildTree);
        QFile own(program.filePath(QStringLiteral("formatlist.xml")));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll() == shipped, !buildTree);
        // Clears both variables so that the next pass and any later test start clean.
        qunsetenv("RSQ_UPDATE_SERVER");
        qunsetenv("XDG_DATA_HOME");
    }
}

void FormatListUpdateTest::versionNumbers()
{
    // Surrounding spaces and a minus sign are accepted. A value outside the 16-bit range, a
    // decimal and an empty string all give no value.
    QCOMPARE(VersionNumber(" 12 ").value_or(-1), std::int16_t(12));
    QCOMPARE(VersionNumber("-3").value_or(0), std::int16_t(-3));
    QVERIFY(!VersionNumber("40000"));
    QVERIFY(!VersionNumber("1.5"));
    QVERIFY(!VersionNumber(""));
}

}  // namespace recovery::ui

QTEST_MAIN(recovery::ui::FormatListUpdateTest)
#include "format_list_update_test.moc"
