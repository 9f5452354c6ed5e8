// SPDX-License-Identifier: GPL-3.0-or-later
// "Schijfbeeld maken…" in step 1: the drive copied into the chosen file with its
// map and the copy chosen as the source, a stopped copy gone on with, and a
// target on the source refused before anything is written.

#include "rsq/engine/source/rescue_map_file.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq_window_fixture.h"
#include "rsq_window_probe.h"
#include "scripted_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace recovery::ui {

namespace {

// A "card" of a few large reads and an odd tail, every byte telling where it is.
QByteArray CardBytes()
{
    QByteArray bytes(3 * 1024 * 1024 + 4096, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i / 512 * 7 + i) & 0xFF);
    return bytes;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class ImageCopyTest : public QObject {
    Q_OBJECT
private slots:
    void copiesTheDriveAndChoosesTheCopy();
    void goesOnWhereTheMapStopped();
    void targetOnTheSourceIsRefused();
};

void ImageCopyTest::copiesTheDriveAndChoosesTheCopy()
{
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.img")), image = dir.filePath(QStringLiteral("copy.img"));
    const QByteArray bytes = CardBytes();
    QVERIFY(WriteAll(card, bytes));
    ScriptedDialogs dialogs;
    auto w = OpenRsqWindow(dialogs, card);
    QVERIFY(w);
    RsqWindowProbe probe(*w);
    QCOMPARE(probe.cmdMakeImage()->text(), QStringLiteral("Schijfbeeld maken…"));
    QCOMPARE(probe.mnuMakeImage()->text(), QStringLiteral("Schijfbeeld maken…"));
    QVERIFY(probe.cmdMakeImage()->isEnabled());

    dialogs.fileNames.enqueue(image);
    probe.cmdMakeImage()->click();  // returns when the progress window has closed

    QCOMPARE(dialogs.log, QStringList{QStringLiteral("save")});
    QVERIFY(ReadAll(image) == bytes);
    QVERIFY(ReadAll(image + QStringLiteral(".map")).contains("+"));
    QVERIFY(probe.dlbDevice()->currentText().startsWith(image));
    QCOMPARE(QString::fromStdString(w->RSQ.volume.path()), image);
    QVERIFY(ReadAll(card) == bytes);
}

void ImageCopyTest::goesOnWhereTheMapStopped()
{
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.img")), image = dir.filePath(QStringLiteral("copy.img"));
    const QByteArray bytes = CardBytes();
    QVERIFY(WriteAll(card, bytes));
    // The first MiB counts as copied; its bytes differ from the card's, so that
    // reading it again would show.
    constexpr int kDone = 1024 * 1024;
    QVERIFY(WriteAll(image, QByteArray(kDone, 'X')));
    recovery::RescueMap map(static_cast<std::uint64_t>(bytes.size()));
    map.mark(0, kDone, recovery::AreaState::Finished);
    map.position = kDone;
    QVERIFY(recovery::WriteRescueMap((image + QStringLiteral(".map")).toStdString(), map));
    ScriptedDialogs dialogs;
    auto w = OpenRsqWindow(dialogs, card);
    QVERIFY(w);

    dialogs.fileNames.enqueue(image);
    RsqWindowProbe(*w).cmdMakeImage()->click();

    QCOMPARE(dialogs.log, QStringList{QStringLiteral("save")});
    const QByteArray copied = ReadAll(image);
    QCOMPARE(copied.size(), bytes.size());
    QVERIFY(copied.left(kDone) == QByteArray(kDone, 'X'));
    QVERIFY(copied.mid(kDone) == bytes.mid(kDone));
    QVERIFY(RsqWindowProbe(*w).dlbDevice()->currentText().startsWith(image));
}

void ImageCopyTest::targetOnTheSourceIsRefused()
{
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.img"));
    const QByteArray bytes = CardBytes();
    QVERIFY(WriteAll(card, bytes));
    ScriptedDialogs dialogs;
    auto w = OpenRsqWindow(dialogs, card);
    QVERIFY(w);

    dialogs.fileNames.enqueue(card);
    w->mnuMakeImage_Click();

    QCOMPARE(dialogs.log.size(), 2);
    QVERIFY(dialogs.log[1].startsWith(QStringLiteral("error: Het schijfbeeld kan daar niet worden opgeslagen")));
    QVERIFY(ReadAll(card) == bytes);
    QVERIFY(!QFile::exists(card + QStringLiteral(".map")));
    QVERIFY(RsqWindowProbe(*w).dlbDevice()->currentText().startsWith(card));
}

}  // namespace recovery::ui

QTEST_MAIN(recovery::ui::ImageCopyTest)
#include "image_copy_test.moc"
