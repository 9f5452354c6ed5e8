// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/adjust_dialog.h"

#include "tiltor/ui/dialog_parts.h"
#include "tiltor/ui/ui_texts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace tiltor::ui {

AdjustDlg::AdjustDlg(const AdjustPositions& start, int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::AdjustTitle, language));
    const Txt names[3] = {Txt::AdjustShift, Txt::AdjustRotation, Txt::AdjustDistortion};
    // These are only the text marks at the left end, middle and right end of each slider. They are
    // not computed from the slider range.
    const char* scales[3][3] = {{"-1.6", "0", "1.6"}, {"-8", "0", "8"}, {"-1.6", "0", "1.6"}};
    const int starts[3] = {start.shift, start.rotation, start.distortion};

    auto* automatic = new QGroupBox(Text(Txt::AdjustAutomaticGroup, language), this);
    auto* manual = new QGroupBox(Text(Txt::AdjustManualGroup, language), this);
    auto* automaticGrid = new QGridLayout(automatic);
    auto* manualGrid = new QGridLayout(manual);
    for (const Adjustment i : {kShift, kRotation, kDistortion}) {
        // Shift and rotation come from the automatic correction; the distortion is set by hand.
        QGroupBox* box = i != kDistortion ? automatic : manual;
        QGridLayout* grid = i != kDistortion ? automaticGrid : manualGrid;
        // Each setting takes two grid rows, the slider row and the scale row under it. Shift goes
        // to row 0 and rotation to row 2 of the automatic grid, and distortion to row 0 of its own
        // grid.
        const int row = (i % 2) * 2;
        grid->addWidget(new QLabel(Text(names[i], language), box), row, 0);
        auto* slider = new QSlider(Qt::Horizontal, box);
        slider->setRange(-kAdjustSliderLimit, kAdjustSliderLimit);
        slider->setTickInterval(250);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setMinimumWidth(360);
        // The value is set before the connect below, so no signal fires yet. The explicit
        // ShowPosition at the end of the loop fills the field.
        slider->setValue(starts[i]);
        grid->addWidget(slider, row, 1);
        auto* field = NumberField(box, 70);
        grid->addWidget(field, row, 2);
        auto* scale = new QHBoxLayout;
        for (int mark = 0; mark < 3; ++mark) {
            auto* label = new QLabel(QString::fromLatin1(scales[i][mark]), box);
            QFont smaller = label->font();
            smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
            label->setFont(smaller);
            scale->addWidget(label);
            if (mark < 2) scale->addStretch();
        }
        grid->addLayout(scale, row + 1, 1);
        sliders_[i] = slider;
        fields_[i] = field;
        // `i` is captured by value, so each slider and field stays tied to its own setting.
        connect(slider, &QSlider::valueChanged, this, [this, i] { ShowPosition(i); });
        connect(field, &QLineEdit::editingFinished, this, [this, i] { TakeField(i); });
        ShowPosition(i);
    }
    auto* ok = new QPushButton(Text(Txt::Ok, language), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(automatic);
    layout->addWidget(manual);
    layout->addWidget(ok);
}

void AdjustDlg::ShowPosition(Adjustment which)
{
    const int position = sliders_[which]->value();
    // Distortion shares the shift conversion, which matches their identical -1.6 to 1.6 scale
    // marks.
    const double value = which == kRotation ? RotationDegreesFromPosition(position) : ShiftFromPosition(position);
    fields_[which]->setText(FormatReal(value));
}

void AdjustDlg::TakeField(Adjustment which)
{
    bool ok = false;
    QString text = fields_[which]->text().trimmed();
    // A comma is accepted as the decimal separator, so "0,25" is read as 0.25.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = text.toDouble(&ok);
    // Text that does not parse, or parses to infinity or NaN, is discarded: the field is rewritten
    // from the slider.
    if (!ok || !std::isfinite(value)) {
        ShowPosition(which);
        return;
    }
    sliders_[which]->setValue(which == kRotation ? PositionFromRotationDegrees(value) : PositionFromShiftValue(value));
    // setValue emits valueChanged only when the position changes, so this call is needed to
    // reformat the field when the typed value maps to the current position.
    ShowPosition(which);
}

AdjustPositions AdjustDlg::Positions() const
{
    // Returns raw slider positions in the order shift, rotation, distortion, not the converted
    // values.
    return {sliders_[kShift]->value(), sliders_[kRotation]->value(), sliders_[kDistortion]->value()};
}

}  // namespace tiltor::ui
