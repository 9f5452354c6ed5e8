// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language follows the desktop's (LANG): Dutch under a Dutch desktop, English
// under any other. Every text the main window, the windows it owns, the window of found
// pictures and the About window show, and every message text, is compared with the texts
// the window has always shown in that language (tests/rsq/data/window_texts_<nl|en>.txt,
// one a line, sorted, \n for a line break); Qt's standard buttons speak the same language.
// Run once per desktop language, the expected one in RSQ_EXPECTED_LANGUAGE (nl, en).
// With RSQ_WRITE_TEXTS=<file> the texts are written there instead of compared.
#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/gallery_window.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/ui_language.h"
#include "rsq_window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <set>

using namespace recovery::ui;

namespace {

void Add(std::set<QString>& texts, QString text)
{
    if (text.trimmed().isEmpty()) return;
    texts.insert(text.replace(QLatin1String("\n"), QLatin1String("\\n")));
}

// What every widget of the application shows: window titles, labels, buttons, group titles,
// list entries, menus, actions and tool tips. The picture types come from the format list,
// not from the window's texts, and are left out.
std::set<QString> ShownTexts(const QComboBox* pictureTypes)
{
    std::set<QString> texts;
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->isWindow()) Add(texts, w->windowTitle());
        Add(texts, w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) Add(texts, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) Add(texts, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w)) Add(texts, group->title());
        if (auto* menu = qobject_cast<QMenu*>(w)) Add(texts, menu->title());
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo != pictureTypes)
            for (int i = 0; i < combo->count(); ++i) Add(texts, combo->itemText(i));
        for (QAction* action : w->actions()) Add(texts, action->text());
    }
    return texts;
}

void AddMessages(std::set<QString>& texts)
{
    const InterfaceTexts t = RunTimeTexts();
    for (const std::string& text : t.driveTypes) Add(texts, QString::fromStdString(text));
    for (const std::string* text :
         {&t.driveReady,       &t.driveNotReady,       &t.saveDialogTitle, &t.folderMissing,
          &t.folderNotCreated, &t.noDestination,       &t.sameDrive,       &t.noConnection,
          &t.listMissing,      &t.unexpectedError,     &t.errorNumber,     &t.errorDescription,
          &t.errorSource,      &t.errorRepeats,        &t.errorContact,    &t.badFileSize,
          &t.noUpdate,         &t.updateDone,          &t.newVersion,      &t.tooDamaged,
          &t.noFilesFound,     &t.ntfsFastUnavailable, &t.formatOffer,     &t.endsSummary,
          &t.namesSummary,     &t.namesSummaryAlone,   &t.repairProgress,  &t.mappingProgress})
        Add(texts, QString::fromStdString(*text));
}

QString Shown(QString text)
{
    return text.remove(QLatin1Char('&'));
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void WindowTextsInTheDesktopLanguage()
    {
        const bool dutch = qgetenv("RSQ_EXPECTED_LANGUAGE") == "nl";
        const UiLanguage language = DesktopLanguage();
        QCOMPARE(language, dutch ? UiLanguage::Dutch : UiLanguage::English);
        QVERIFY2(InstallLanguage(language), "a translation file of the window or of Qt is missing");

        ScriptedDialogs dialogs;
        auto window = OpenRsqWindow(dialogs, QString());
        QVERIFY(window);
        fomGallery gallery;
        fomAbout about(QString::fromStdString(RunTimeTexts().TitleText), QStringLiteral("https://example.org"),
                       [](const QString&) {});
        std::set<QString> texts = ShownTexts(RsqWindowProbe(*window).cmbPicFormat());
        AddMessages(texts);
        texts.erase(QStringLiteral("https://example.org"));

        QStringList lines;
        for (const QString& text : texts) lines << text;
        const QString written = qEnvironmentVariable("RSQ_WRITE_TEXTS");
        if (!written.isEmpty()) {
            QFile out(written);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
            out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            return;
        }
        QFile expected(QStringLiteral(RSQ_SOURCE_DIR "/tests/rsq/data/window_texts_%1.txt")
                           .arg(dutch ? QStringLiteral("nl") : QStringLiteral("en")));
        QVERIFY(expected.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList expectedLines =
            QString::fromUtf8(expected.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, expectedLines);
    }

    void QtStandardButtonsInTheSameLanguage()
    {
        const bool dutch = qgetenv("RSQ_EXPECTED_LANGUAGE") == "nl";
        InstallLanguage(DesktopLanguage());
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QDialogButtonBox bar(QDialogButtonBox::Close);
        QCOMPARE(Shown(box.button(QMessageBox::Yes)->text()), dutch ? QStringLiteral("Ja") : QStringLiteral("Yes"));
        QCOMPARE(Shown(box.button(QMessageBox::No)->text()), dutch ? QStringLiteral("Nee") : QStringLiteral("No"));
        QCOMPARE(Shown(box.button(QMessageBox::Cancel)->text()),
                 dutch ? QStringLiteral("Annuleren") : QStringLiteral("Cancel"));
        QCOMPARE(Shown(bar.button(QDialogButtonBox::Close)->text()),
                 dutch ? QStringLiteral("Sluiten") : QStringLiteral("Close"));
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
