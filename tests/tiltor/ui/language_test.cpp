// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language on a first start follows the desktop's (LANG): German under a
// German desktop, English otherwise; its menus and Qt's standard buttons speak it.
// Run once per desktop language, the expected one in TILTOR_EXPECTED_LANGUAGE (de, en).
#include "tiltor/ui/application.h"
#include "tiltor/ui/main_window.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/translations.h"
#include "tiltor/ui/ui_texts.h"
#include "ui_test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

using namespace tiltor;
using namespace tiltor::ui;

namespace {

QString Shown(QString text)
{
    return text.remove(QLatin1Char('&'));
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::UseTestProfile(); }

    void FirstStartFollowsTheDesktop()
    {
        const bool german = qgetenv("TILTOR_EXPECTED_LANGUAGE") == "de";
        QSettings().clear();
        const int language = StoredLanguage();
        QCOMPARE(language, german ? kGerman : kEnglish);
        ApplyQtTranslation(language);

        TiltorDocument document;
        document.setLanguage(language);
        CMainFrame frame(document, language, 1);
        frame.show();
        const QList<QAction*> menus = frame.menuBar()->actions();
        QCOMPARE(Shown(menus[0]->text()), german ? QStringLiteral("Datei") : QStringLiteral("File"));
        QCOMPARE(Shown(menus[1]->text()), german ? QStringLiteral("Bearbeiten") : QStringLiteral("Edit"));
        QCOMPARE(frame.windowTitle(),
                 german ? QStringLiteral("Keine Datei geladen - Tiltor") : QStringLiteral("No file loaded - Tiltor"));

        QMessageBox box;
        PrepareSaveQuestion(box, language);
        QCOMPARE(Shown(box.button(QMessageBox::Save)->text()),
                 german ? QStringLiteral("Speichern") : QStringLiteral("Save"));
        QCOMPARE(Shown(box.button(QMessageBox::Cancel)->text()),
                 german ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
        QCOMPARE(box.text(), Text(Txt::UnsavedQuestion, language));
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
