// SPDX-License-Identifier: GPL-3.0-or-later
// Validation and conversions of the dialogs, and the progress window.
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/ui/adjust_dialog.h"
#include "tiltor/ui/job_runner.h"
#include "tiltor/ui/language_dialog.h"
#include "tiltor/ui/output_type_dialog.h"
#include "tiltor/ui/parameter_dialog.h"
#include "tiltor/ui/progress_dlg.h"
#include "tiltor/ui/ui_texts.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace tiltor;
using namespace tiltor::ui;
using test::WidgetAccess;

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and replaces the prompts with fakes, so the messages a dialog
    // would show are recorded and can be compared.
    void init() { prompts_ = &test::InstallFakePrompts(); }

    // Each row enters one field's value just outside its allowed range (or text that is not a
    // number) and gives the exact message expected.
    void ParameterRangesRefuseAndKeepDialogOpen_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("deviation 4") << 1014 << "4"
                                     << "Please enter an integer between 5 and 45.";
        QTest::newRow("contrast 0") << 1007 << "0"
                                    << "Please enter an integer between 1 and 255.";
        QTest::newRow("amount 201") << 1015 << "201"
                                    << "Please enter an integer between 0 and 200.";
        QTest::newRow("focal 7") << 1017 << "7"
                                 << "Please enter an integer between 8 and 200.";
        QTest::newRow("distortion 1.5") << 1016 << "1.5"
                                        << "Please enter a number between -1 and 1.";
        QTest::newRow("horizontal text") << 1018 << "abc"
                                         << "Please enter a number between -5 and 5.";
    }
    void ParameterRangesRefuseAndKeepDialogOpen()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ParamDlg dialog(DefaultParameterValues(), kEnglish);
        WidgetAccess::Field(dialog, field)->setText(text);
        // accept() runs the validation: a bad field produces exactly one message and the dialog
        // result is not Accepted, so it stays open.
        dialog.accept();
        QCOMPARE(prompts_->messages, QStringList{message});
        QVERIFY(dialog.result() != QDialog::Accepted);
    }

    void ParameterResetAndAccept()
    {
        ParameterValues start = DefaultParameterValues();
        start.maxDeviationDegrees = 12;
        start.correctRotations = 0;
        start.useExifOrientation = 0;
        // The German dialog is used; its reset button is found by its German caption below.
        ParamDlg dialog(start, kGerman);
        QVERIFY(!WidgetAccess::Check(dialog, 1001)->isChecked());
        QCOMPARE(WidgetAccess::Field(dialog, 1014)->text(), QStringLiteral("12"));
        // The button is found by its caption, because the test has no accessor for it.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Standard")) button->click();
        }
        // The reset restores deviation 30 and checks both boxes, including 1001, which the start
        // values had cleared.
        QCOMPARE(WidgetAccess::Field(dialog, 1014)->text(), QStringLiteral("30"));
        QVERIFY(WidgetAccess::Check(dialog, 1000)->isChecked());
        QVERIFY(WidgetAccess::Check(dialog, 1001)->isChecked());  // pictures are turned by their orientation tag
        WidgetAccess::Field(dialog, 1007)->setText(QStringLiteral("6"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(prompts_->messages.isEmpty());
        // Values() returns what was confirmed: the edited contrast and the reset deviation.
        QCOMPARE(dialog.Values().minLineContrast, 6);
        QCOMPARE(dialog.Values().maxDeviationDegrees, 30);
    }

    // Values pass through ApplyParameters into the session: a contrast of 6 becomes a gradient
    // threshold of 3.0, and the deviation reads back from the session unchanged.
    void ConfirmedContrastSetsGradientThreshold()
    {
        TiltorSession session;
        ParameterValues values = ParameterDialogValues(session);
        values.minLineContrast = 6;
        values.maxDeviationDegrees = 30;
        NullProgress progress;
        QVERIFY(ApplyParameters(session, values, progress).ok());
        QCOMPARE(session.settings.minGradientMagnitude, 3.0);
        QCOMPARE(ParameterDialogValues(session).maxDeviationDegrees, 30);
    }

    void AdjustSlidersAndFields()
    {
        // The positions are slider units. Shift 375 shows as 0.3, which is 1250 units per unit of
        // the field.
        AdjustDlg dialog({375, 716, 0}, kEnglish);
        QSlider* shiftSlider = WidgetAccess::Slider(dialog, AdjustDlg::kShift);
        QSlider* rotationSlider = WidgetAccess::Slider(dialog, AdjustDlg::kRotation);
        QSlider* distortionSlider = WidgetAccess::Slider(dialog, AdjustDlg::kDistortion);
        QLineEdit* shiftField = WidgetAccess::Field(dialog, AdjustDlg::kShift);
        QLineEdit* rotationField = WidgetAccess::Field(dialog, AdjustDlg::kRotation);
        QLineEdit* distortionField = WidgetAccess::Field(dialog, AdjustDlg::kDistortion);
        QCOMPARE(shiftSlider->value(), 375);
        QCOMPARE(shiftField->text(), QStringLiteral("0.3"));
        QCOMPARE(rotationSlider->minimum(), -2000);
        QCOMPARE(rotationSlider->maximum(), 2000);
        QCOMPARE(rotationSlider->tickInterval(), 250);

        // The rotation slider has 250 units per unit of the field: 500 shows as 2.
        rotationSlider->setValue(500);
        QCOMPARE(rotationField->text(), QStringLiteral("2"));

        shiftField->setText(QStringLiteral("1.6"));
        // setText does not emit editingFinished, so the signal is raised by hand; the dialog moves
        // the slider only on that signal. 1.6 times 1250 gives 2000.
        emit shiftField->editingFinished();
        QCOMPARE(shiftSlider->value(), 2000);

        distortionField->setText(QStringLiteral("-0.0009"));
        emit distortionField->editingFinished();
        // -0.0009 times 1250 is -1.125.
        QCOMPARE(distortionSlider->value(), -1);  // truncated toward zero from −1.125
        // Editing other fields leaves the rotation position at 500.
        QCOMPARE(dialog.Positions().rotation, 500);
    }

    void OutputTypeEnablingAndCopyBack()
    {
        Settings settings;
        // 5 selects JPEG and TIFF but not BMP, as the checks below show.
        settings.resultTypes = 5;
        DarstDlg dialog(settings, kEnglish);
        QVERIFY(WidgetAccess::JpegCheck(dialog)->isChecked());
        QVERIFY(!WidgetAccess::BmpCheck(dialog)->isChecked());
        QVERIFY(WidgetAccess::TiffCheck(dialog)->isChecked());
        // The quality field is enabled only while JPEG is checked.
        QVERIFY(WidgetAccess::QualityField(dialog)->isEnabled());
        WidgetAccess::JpegCheck(dialog)->setChecked(false);
        QVERIFY(!WidgetAccess::QualityField(dialog)->isEnabled());
        WidgetAccess::TiffCheck(dialog)->setChecked(false);
        WidgetAccess::SharpenField(dialog)->setText(QStringLiteral("2.5"));
        // An empty suffix is accepted and copied back as an empty string.
        WidgetAccess::SuffixField(dialog)->setText(QString());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Apply copies the accepted dialog values into the settings.
        dialog.Apply(settings);
        QCOMPARE(settings.resultTypes, 0);  // all unchecked is accepted
        QCOMPARE(settings.sharpenParameter, 2.5);
        QCOMPARE(settings.fileNameSuffix, std::string());
    }

    void OutputRefusesBadValues()
    {
        Settings settings;
        DarstDlg dialog(settings, kEnglish);
        // The suffix field limits input to 16 characters, so a longer suffix can never reach
        // validation.
        QCOMPARE(WidgetAccess::SuffixField(dialog)->maxLength(), 16);  // 17 characters cannot be entered
        // A quality of 1 lies below the allowed 2 to 100, so accept refuses it.
        WidgetAccess::QualityField(dialog)->setText(QStringLiteral("1"));
        dialog.accept();
        QCOMPARE(prompts_->messages, QStringList{"Please enter an integer between 2 and 100."});
        QVERIFY(dialog.result() != QDialog::Accepted);
    }

    void LanguageDialogSpeaksTheOtherLanguage()
    {
        // Each language button is captioned in the dialog's language: the English dialog says
        // Deutsch and Englisch, the German one says German.
        SprachDlg english(kEnglish);
        QCOMPARE(WidgetAccess::GermanButton(english)->text(), QStringLiteral("Deutsch"));
        QCOMPARE(WidgetAccess::EnglishButton(english)->text(), QStringLiteral("Englisch"));
        QVERIFY(WidgetAccess::EnglishButton(english)->isChecked());
        WidgetAccess::GermanButton(english)->setChecked(true);
        // Choice() follows the checked button at once, without an accept.
        QCOMPARE(english.Choice(), kGerman);
        SprachDlg german(kGerman);
        QCOMPARE(WidgetAccess::GermanButton(german)->text(), QStringLiteral("German"));
        QCOMPARE(german.Choice(), kGerman);
    }

    void ProgressWindowIgnoresEnterAndEscape()
    {
        QWidget owner;
        owner.show();
        CProgressDlg progress(kGerman);
        QCOMPARE(progress.Caption(), QStringLiteral("Fortschritt"));
        // Create disables the owner while the window is up.
        progress.Create(&owner);
        QVERIFY(!owner.isEnabled());
        // Neither key closes the window; it stays visible until Destroy.
        QTest::keyClick(&progress, Qt::Key_Escape);
        QTest::keyClick(&progress, Qt::Key_Return);
        QVERIFY(progress.isVisible());
        progress.Destroy();
        // Destroy enables the owner again because it was enabled before Create.
        QVERIFY(owner.isEnabled());

        // An owner that was already disabled stays disabled.
        owner.setEnabled(false);
        CProgressDlg second(kEnglish);
        QCOMPARE(second.Caption(), QStringLiteral("Progress"));
        second.Create(&owner);
        second.Destroy();
        QVERIFY(!owner.isEnabled());
    }

    // The engine reports phases; the progress window words them in the window's language.
    void PhasesAreCaptionedInTheWindowLanguage_data()
    {
        // The phase is stored as an int column so no metatype is needed for CorrectionPhase.
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("caption");
        const auto row = [](const char* name, CorrectionPhase phase, int language, const char* caption) {
            QTest::newRow(name) << static_cast<int>(phase) << language << QString::fromUtf8(caption);
        };
        row("gradients, German", CorrectionPhase::Labelling, kGerman, "Berechnung der Gradienten");
        row("gradients, English", CorrectionPhase::Labelling, kEnglish, "Computation of gradients");
        row("lines, German", CorrectionPhase::LineDetection, kGerman, "Liniendetektion");
        row("lines, English", CorrectionPhase::LineDetection, kEnglish, "Line detection");
        row("estimation, German", CorrectionPhase::Estimation, kGerman, "Homographiesch\u00e4tzung");
        row("estimation, English", CorrectionPhase::Estimation, kEnglish, "Homography estimation");
        row("bicubic, German", CorrectionPhase::BicubicResampling, kGerman, "Bikubische Interpolation");
        row("bilinear, English", CorrectionPhase::BilinearResampling, kEnglish, "Bilinear resampling");
    }

    void PhasesAreCaptionedInTheWindowLanguage()
    {
        QFETCH(int, phase);
        QFETCH(int, language);
        QFETCH(QString, caption);
        // SignalProgress emits captionChanged once for each SetPhase, with the caption in the
        // language it was built with.
        SignalProgress progress(language);
        QSignalSpy captions(&progress, &SignalProgress::captionChanged);
        progress.SetPhase(static_cast<CorrectionPhase>(phase));
        QCOMPARE(captions.size(), 1);
        QCOMPARE(captions.first().first().toString(), caption);
    }

    // Every text id below Count must be non-empty in both languages; the failing id is printed.
    void TextsExistInBothLanguages()
    {
        for (int id = 0; id < static_cast<int>(Txt::Count); ++id) {
            if (static_cast<Txt>(id) == Txt::PromptAcknowledgments) continue;  // no English prompt
            QVERIFY2(!Text(static_cast<Txt>(id), kEnglish).isEmpty(), qPrintable(QString::number(id)));
            QVERIFY2(!Text(static_cast<Txt>(id), kGerman).isEmpty(), qPrintable(QString::number(id)));
        }
    }

private:
    test::FakePrompts* prompts_ = nullptr;
};

// QTEST_MAIN creates the application object the dialogs and widgets need.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
