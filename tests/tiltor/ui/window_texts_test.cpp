// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the window, in German and in English, as the translation files give it,
// against the texts the window has always shown (tests/data/tiltor/window_texts.tsv:
// language, entry of Txt, text with \n for a line break).
#include "tiltor/ui/translations.h"
#include "tiltor/ui/ui_texts.h"

#include <QFile>
#include <QTest>

using namespace tiltor::ui;

class WindowTextsTest : public QObject {
    Q_OBJECT
private slots:
    void TranslationFilesAreFound()
    {
        QVERIFY(TiltorTranslator(kGerman) != nullptr);
        QVERIFY(TiltorTranslator(kEnglish) != nullptr);
    }

    void EveryTextInBothLanguages()
    {
        QFile file(QStringLiteral(TILTOR_WINDOW_TEXTS));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int compared = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).chopped(1);
            const QStringList fields = line.split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 3);
            const int language = fields[0] == QLatin1String("de") ? kGerman : kEnglish;
            const auto id = static_cast<Txt>(fields[1].toInt());
            QString expected = fields[2];
            expected.replace(QLatin1String("\\n"), QLatin1String("\n"));
            QCOMPARE(MenuText(id, language), expected);
            ++compared;
        }
        QCOMPARE(compared, 2 * static_cast<int>(Txt::Count));
    }
};

QTEST_MAIN(WindowTextsTest)
#include "window_texts_test.moc"
