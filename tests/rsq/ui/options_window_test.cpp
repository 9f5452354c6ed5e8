// SPDX-License-Identifier: GPL-3.0-or-later
// The options window: which size entries it accepts, in which locale, and what
// they become in bytes.

#include "rsq/ui/options_window.h"

#include "scripted_dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

namespace recovery::ui {

// Each slot builds its own fomOptions on a fresh ScriptedDialogs, so no window state carries
// between tests; only the default QLocale set by earlier slots stays in effect.
class OptionsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void sizeEntry_data();
    void sizeEntry();
    void closingWithoutOkKeepsLastConfirmedSize();
    void originalNamesOnUntilConfirmedOff();
};

// Rows that are refused all expect the window's starting size of 15 MiB to stay in
// maxFileSizeBytes, and the entered text to stay in the field unchanged.
void OptionsWindowTest::sizeEntry_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<qulonglong>("bytes");
    // One MiB, 1048576 bytes; fractional entries are multiplied by it, so "0,5" gives 0.5 ×
    // 1048576 = 524288.
    const qulonglong mb = 1024 * 1024;
    QTest::newRow("zero is refused") << "de_DE"
                                     << "0" << false << "0" << 15 * mb;
    QTest::newRow("negative is refused") << "de_DE"
                                         << "-5" << false << "-5" << 15 * mb;
    QTest::newRow("text is refused") << "de_DE"
                                     << "abc" << false << "abc" << 15 * mb;
    QTest::newRow("empty is refused") << "de_DE"
                                      << "" << false << "" << 15 * mb;
    QTest::newRow("infinity is refused") << "en_US"
                                         << "inf" << false << "inf" << 15 * mb;
    QTest::newRow("2047 stays") << "de_DE"
                                << "2047" << true << "2047" << 2047 * mb;
    // 2048 is accepted and the window stays closed, but the field is reset to "15" and the size to
    // 15 MiB, while 2047 is kept as entered.
    QTest::newRow("2048 becomes 15") << "de_DE"
                                     << "2048" << true << "15" << 15 * mb;
    QTest::newRow("decimal comma") << "de_DE"
                                   << "0,5" << true << "0,5" << 524288ull;
    QTest::newRow("one and a half") << "nl_NL"
                                    << "1,5" << true << "1,5" << 1572864ull;
    // A comma is still taken as the decimal separator under en_US, so "0,5" is half a MiB rather
    // than 5 or refused.
    QTest::newRow("decimal comma where the point is usual") << "en_US"
                                                            << "0,5" << true << "0,5" << 524288ull;
    QTest::newRow("decimal point") << "en_US"
                                   << "2.5" << true << "2.5" << 2621440ull;
}

void OptionsWindowTest::sizeEntry()
{
    QFETCH(QString, locale);
    QFETCH(QString, entry);
    QFETCH(bool, accepted);
    QFETCH(QString, textAfter);
    QFETCH(qulonglong, bytes);
    // The locale must be set before the window is built, because parsing follows the default
    // locale.
    QLocale::setDefault(QLocale(locale));
    ScriptedDialogs dialogs;
    fomOptions options(dialogs);
    // A fixed error text lets the dialog log be compared word for word: a refused entry leaves
    // exactly one line, "error: bad size".
    options.badFileSizeText = QStringLiteral("bad size");
    options.show();
    options.txtMaxFileSize->setText(entry);
    // The button confirms with OK. The window hides only when the entry is accepted, so its
    // visibility shows the outcome.
    options.cmdSelect->click();
    QCOMPARE(options.isVisible(), !accepted);
    QCOMPARE(dialogs.log, accepted ? QStringList() : QStringList{QStringLiteral("error: bad size")});
    QCOMPARE(options.txtMaxFileSize->text(), textAfter);
    QCOMPARE(qulonglong(options.maxFileSizeBytes()), bytes);
}

void OptionsWindowTest::closingWithoutOkKeepsLastConfirmedSize()
{
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    ScriptedDialogs dialogs;
    fomOptions options(dialogs);
    options.show();
    options.txtMaxFileSize->setText(QStringLiteral("3"));
    options.cmdSelect->click();
    options.show();
    options.txtMaxFileSize->setText(QStringLiteral("abc"));
    // Closing without OK puts back the last confirmed entry. The field shows "3" again, and the
    // size stays 3 × 1048576 = 3145728 bytes.
    options.reject();
    QCOMPARE(options.txtMaxFileSize->text(), QStringLiteral("3"));
    QCOMPARE(qulonglong(options.maxFileSizeBytes()), 3ull * 1024 * 1024);
}

// The check box starts checked; a change counts only once confirmed with OK.
void OptionsWindowTest::originalNamesOnUntilConfirmedOff()
{
    ScriptedDialogs dialogs;
    fomOptions options(dialogs);
    QCOMPARE(options.chkOriginalNames->text(), QStringLiteral("Oorspronkelijke bestandsnamen herstellen"));
    QVERIFY(options.chkOriginalNames->isChecked());
    QVERIFY(options.originalNames());
    options.show();
    options.chkOriginalNames->setChecked(false);
    options.reject();
    // After reject the unchecked box is rechecked, and the confirmed value is still on.
    QVERIFY(options.originalNames());
    QVERIFY(options.chkOriginalNames->isChecked());
    options.show();
    options.chkOriginalNames->setChecked(false);
    options.cmdSelect->click();
    QVERIFY(!options.originalNames());
}

}  // namespace recovery::ui

QTEST_MAIN(recovery::ui::OptionsWindowTest)
#include "options_window_test.moc"
