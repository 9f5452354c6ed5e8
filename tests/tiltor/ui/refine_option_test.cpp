// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user check boxes of the Parameter dialog (refinement, lens distortion) and their
// place in the user's profile.
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/ui/application.h"
#include "tiltor/ui/parameter_dialog.h"
#include "tiltor/ui/ui_texts.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace tiltor;
using namespace tiltor::ui;

namespace {

// One per-user switch: its profile key, its check box text, its dialog value and its
// place in the session.
struct Switch {
    // Key in "section/name" form, read back directly through QSettings to check what was written.
    const char* key;
    Txt text;
    // Pointers to members let one test body read and write either switch, e.g. start.*s.value; the
    // dialog holds 0 or 1 as int, while the session holds a bool.
    int ParameterValues::*value;
    bool TiltorSession::*inSession;
    // Profile getter and setter for this switch.
    bool (*stored)();
    void (*store)(bool);
};

// Each test loops over both rows, so both switches go through the same checks.
const Switch kSwitches[] = {
    {"Refine/REFINE", Txt::ParamRefine, &ParameterValues::refineCorrection, &TiltorSession::refineCorrection,
     StoredRefinement, StoreRefinement},
    {"Lens/LENS", Txt::ParamLensDistortion, &ParameterValues::useLensDistortion, &TiltorSession::useLensDistortion,
     StoredLensDistortion, StoreLensDistortion},
};

// Finds the box by its shown text in the dialog's language; returns nullptr if none matches, which
// QVERIFY(box) then catches.
QCheckBox* CheckBox(const ParamDlg& dialog, const QString& text)
{
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == text) return box;
    }
    return nullptr;
}

// Clicks every push button with this text, which is "Reset" in English and "Standard" in German.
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
    // Both run before every test function and every data row.
    void init()
    {
        test::InstallFakePrompts();
        test::UseTestProfile();
    }

    void ProfileKeepsTheChoiceAndDefaultsToOn()
    {
        for (const Switch& s : kSwitches) {
            // With no value stored in the profile, the switch reads as on.
            QVERIFY(s.stored());
            s.store(false);
            QVERIFY(!s.stored());
            // Off is written to the profile as the integer 0.
            QCOMPARE(QSettings().value(QString::fromLatin1(s.key)).toInt(), 0);
            s.store(true);
            QVERIFY(s.stored());
            // A value that is not a number reads as on again, the same as an absent key.
            QSettings().setValue(QString::fromLatin1(s.key), QStringLiteral("garbage"));
            QVERIFY(s.stored());
        }
    }

    // One row per language, each with that language's text for the reset button.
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
        for (const Switch& s : kSwitches) {
            ParameterValues start = DefaultParameterValues();
            // Both switches are on by default, so starting at 0 makes the reset visible.
            QCOMPARE(start.*s.value, 1);
            start.*s.value = 0;
            ParamDlg dialog(start, language);
            QCheckBox* box = CheckBox(dialog, Text(s.text, language));
            QVERIFY(box);
            QVERIFY(!box->isChecked());
            // Reset returns the box to its default, checked.
            ClickReset(dialog, reset);
            QVERIFY(box->isChecked());
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.Values().*s.value, 1);

            // A second dialog starts from the defaults and shows that unchecking the box reaches
            // Values as 0.
            ParamDlg off(DefaultParameterValues(), language);
            CheckBox(off, Text(s.text, language))->setChecked(false);
            off.accept();
            QCOMPARE(off.Values().*s.value, 0);
        }
    }

    void ConfirmedChoiceReachesTheSessionButNotTheSettingsFile()
    {
        for (const Switch& s : kSwitches) {
            TiltorSession on, off;
            // A new session yields dialog values with the switch on.
            ParameterValues values = ParameterDialogValues(on);
            QCOMPARE(values.*s.value, 1);
            NullProgress progress;
            QVERIFY(ApplyParameters(on, values, progress).ok());
            values.*s.value = 0;
            QVERIFY(ApplyParameters(off, values, progress).ok());
            QVERIFY(on.*s.inSession);
            QVERIFY(!(off.*s.inSession));
            QCOMPARE(ParameterDialogValues(off).*s.value, 0);
            // Both sessions format their settings the same way, so the switch is not part of those
            // settings.
            QCOMPARE(FormatSettings(off.settings), FormatSettings(on.settings));
        }
    }

    // The lens's distortion takes effect at once when the dialog turns it on or off, and a
    // distortion typed into the dialog wins over it.
    void LensDistortionFollowsTheDialog()
    {
        TiltorSession session;
        // With the switch on, this lens value becomes the current distortion.
        session.lensDistortion = 0.3;
        ParameterValues values = ParameterDialogValues(session);
        NullProgress progress;
        QVERIFY(ApplyParameters(session, values, progress).ok());
        QCOMPARE(session.correction.currentDistortion, 0.3);
        values.useLensDistortion = 0;
        QVERIFY(ApplyParameters(session, values, progress).ok());
        // Turning the switch off sets the current distortion to 0.
        QCOMPARE(session.correction.currentDistortion, 0.0);
        values.useLensDistortion = 1;
        // With the switch on and -0.05 typed in, the typed value replaces the lens's 0.3.
        values.distortion = -0.05;
        QVERIFY(ApplyParameters(session, values, progress).ok());
        QCOMPARE(session.correction.currentDistortion, -0.05);
    }
};

QTEST_MAIN(RefineOptionTest)
#include "refine_option_test.moc"
