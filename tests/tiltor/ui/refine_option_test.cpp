// The refinement check box of the Parameter dialog and its place in the user's profile.
#include "tiltor/engine/correction_commands.h"
#include "tiltor/ui/application.h"
#include "tiltor/ui/dialogs.h"
#include "tiltor/ui/ui_texts.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace tiltor;
using namespace tiltor::ui;

namespace {

QCheckBox* RefineCheck(const ParamDlg& dialog, const QString& text)
{
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == text) return box;
    }
    return nullptr;
}

void ClickReset(ParamDlg& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text) button->click();
    }
}

}  // namespace

class RefineOptionTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        test::InstallFakePrompts();
        test::UseTestProfile();
    }

    void ProfileKeepsTheChoiceAndDefaultsToOn()
    {
        QVERIFY(StoredRefinement());
        StoreRefinement(false);
        QVERIFY(!StoredRefinement());
        QCOMPARE(QSettings().value(QStringLiteral("Refine/REFINE")).toInt(), 0);
        StoreRefinement(true);
        QVERIFY(StoredRefinement());
        QSettings().setValue(QStringLiteral("Refine/REFINE"), QStringLiteral("garbage"));
        QVERIFY(StoredRefinement());
    }

    void CheckBoxShowsResetsAndReturnsTheChoice_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("reset");
        QTest::newRow("English") << kEnglish << "Reset";
        QTest::newRow("German") << kGerman << "Standard";
    }
    void CheckBoxShowsResetsAndReturnsTheChoice()
    {
        QFETCH(int, language);
        QFETCH(QString, reset);
        ParameterValues start = DefaultParameterValues();
        QCOMPARE(start.refineCorrection, 1);
        start.refineCorrection = 0;
        ParamDlg dialog(start, language);
        QCheckBox* refine = RefineCheck(dialog, Text(Txt::ParamRefine, language));
        QVERIFY(refine);
        QVERIFY(!refine->isChecked());
        ClickReset(dialog, reset);
        QVERIFY(refine->isChecked());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Values().refineCorrection, 1);

        ParamDlg off(DefaultParameterValues(), language);
        RefineCheck(off, Text(Txt::ParamRefine, language))->setChecked(false);
        off.accept();
        QCOMPARE(off.Values().refineCorrection, 0);
    }

    void ConfirmedChoiceReachesTheSessionButNotTheSettingsFile()
    {
        TiltorSession on, off;
        ParameterValues values = ParameterDialogValues(on);
        QCOMPARE(values.refineCorrection, 1);
        NullProgress progress;
        std::string error;
        QVERIFY(ApplyParameters(on, values, progress, error));
        values.refineCorrection = 0;
        QVERIFY(ApplyParameters(off, values, progress, error));
        QVERIFY(on.refineCorrection);
        QVERIFY(!off.refineCorrection);
        QCOMPARE(ParameterDialogValues(off).refineCorrection, 0);
        QCOMPARE(FormatSettings(off.settings), FormatSettings(on.settings));
    }
};

QTEST_MAIN(RefineOptionTest)
#include "refine_option_test.moc"
