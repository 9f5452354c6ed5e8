// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/parameter_dialog.h"

#include "tiltor/ui/dialog_parts.h"
#include "tiltor/ui/ui_texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tiltor::ui {

ParamDlg::ParamDlg(const ParameterValues& values, int language, QWidget* parent)
    : QDialog(parent), language_(language), values_(values)
{
    setWindowTitle(Text(Txt::ParamTitle, language));
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(14);
    // The seven text fields are filled by Show at the end of the constructor; the check boxes
    // added below are filled the same way.
    minLength_ = NumberField(group);
    contrast_ = NumberField(group);
    deviation_ = NumberField(group);
    amount_ = NumberField(group);
    horizontal_ = NumberField(group);
    distortion_ = NumberField(group);
    focal_ = NumberField(group);
    form->addRow(Text(Txt::ParamMinLineLength, language), minLength_);
    form->addRow(Text(Txt::ParamContrast, language), contrast_);
    form->addRow(Text(Txt::ParamDeviation, language), deviation_);
    form->addRow(Text(Txt::ParamAmount, language), amount_);
    form->addRow(Text(Txt::ParamHorizontal, language), horizontal_);
    form->addRow(Text(Txt::ParamDistortion, language), distortion_);
    form->addRow(Text(Txt::ParamFocal, language), focal_);
    rotations_ = LeftTextCheck(Text(Txt::ParamRotations, language), group);
    exifOrientation_ = LeftTextCheck(Text(Txt::ParamExifOrientation, language), group);
    form->addRow(rotations_);
    form->addRow(exifOrientation_);
    refine_ = LeftTextCheck(Text(Txt::ParamRefine, language), group);
    form->addRow(refine_);
    lensDistortion_ = LeftTextCheck(Text(Txt::ParamLensDistortion, language), group);
    lensDistortion_->setToolTip(Text(Txt::ParamLensDistortionTip, language));
    form->addRow(lensDistortion_);

    auto* buttons = OkCancel(this, language);
    buttons->setOrientation(Qt::Vertical);
    auto* reset = new QPushButton(Text(Txt::ParamReset, language), this);
    // Reset only fills the fields with the defaults; values_ takes them only when OK then passes
    // every check.
    connect(reset, &QPushButton::clicked, this, [this] { Show(DefaultParameterValues()); });
    auto* side = new QVBoxLayout;
    side->addWidget(buttons);
    side->addStretch();
    side->addWidget(reset);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(side);
    // Show runs last because it writes into every field created above.
    Show(values);
}

// Show writes only to the widgets; integers go through QString::number and the two real values
// through FormatReal, and any nonzero flag checks its box.
void ParamDlg::Show(const ParameterValues& v)
{
    minLength_->setText(QString::number(v.minLineLength));
    contrast_->setText(QString::number(v.minLineContrast));
    deviation_->setText(QString::number(v.maxDeviationDegrees));
    amount_->setText(QString::number(v.correctionPercent));
    horizontal_->setText(FormatReal(v.horizontalParameter));
    distortion_->setText(FormatReal(v.distortion));
    focal_->setText(QString::number(v.focalLength));
    rotations_->setChecked(v.correctRotations != 0);
    exifOrientation_->setChecked(v.useExifOrientation != 0);
    refine_->setChecked(v.refineCorrection != 0);
    lensDistortion_->setChecked(v.useLensDistortion != 0);
}

void ParamDlg::accept()
{
    // Each field that passes writes into `entered`; an early return throws `entered` away and
    // leaves values_ as it was.
    ParameterValues entered;
    struct IntField {
        QLineEdit* field;
        int low, high;
        int* value;
    };
    // Each entry holds a field, its limits and the member it fills; these limits go both to
    // ReadIntField and to the refusal message, so a contrast of 0 is refused with 1 and 255 as the
    // range.
    const IntField ints[] = {{minLength_, 0, 32767, &entered.minLineLength},
                             {contrast_, 1, 255, &entered.minLineContrast},
                             {deviation_, 5, 45, &entered.maxDeviationDegrees},
                             {amount_, 0, 200, &entered.correctionPercent}};
    // The first failing field stops the loop, and no later field is read.
    for (const IntField& entry : ints) {
        if (!ReadIntField(entry.field->text(), entry.low, entry.high, *entry.value)) {
            RefuseField(this, entry.field, IntRangeMessage(entry.low, entry.high, language_), language_);
            return;
        }
    }
    // The two real fields come after the integer table: horizontal between -5 and 5, distortion
    // between -1 and 1. Focal length is checked last, between 8 and 200.
    if (!ReadRealField(horizontal_->text(), -5, 5, entered.horizontalParameter)) {
        RefuseField(this, horizontal_, RealRangeMessage(-5, 5, language_), language_);
        return;
    }
    if (!ReadRealField(distortion_->text(), -1, 1, entered.distortion)) {
        RefuseField(this, distortion_, RealRangeMessage(-1, 1, language_), language_);
        return;
    }
    if (!ReadIntField(focal_->text(), 8, 200, entered.focalLength)) {
        RefuseField(this, focal_, IntRangeMessage(8, 200, language_), language_);
        return;
    }
    // Check boxes cannot fail, so they are read only after every number has passed.
    entered.correctRotations = rotations_->isChecked() ? 1 : 0;
    entered.useExifOrientation = exifOrientation_->isChecked() ? 1 : 0;
    entered.refineCorrection = refine_->isChecked() ? 1 : 0;
    entered.useLensDistortion = lensDistortion_->isChecked() ? 1 : 0;
    // values_ is replaced only here, when every field has been accepted.
    values_ = entered;
    QDialog::accept();
}

}  // namespace tiltor::ui
