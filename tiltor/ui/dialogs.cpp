/*
 * Builds the program's modal dialogs from Qt widgets and the small helpers at the top of the file.
 * Each constructor fills its widgets from the values it is handed. Dialogs that override accept
 * check their number fields in a fixed order, keep the dialog open at the first refusal, and store
 * results in members only when all fields pass. The caller reads the results through getters or
 * Apply after exec. The adjust dialog instead keeps each slider and its text field in step in both
 * directions, and the slider position is the value it reports.
 */
#include "tiltor/ui/dialogs.h"

#include "tiltor/ui/messages.h"
#include "tiltor/ui/program_pictures.h"
#include "tiltor/ui/ui_texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace tiltor::ui {
namespace {

// OK is the default button, and the accepted signal reaches the virtual accept, so the overrides
// below run their checks before the dialog closes.
QDialogButtonBox* OkCancel(QDialog* dialog, int language, bool withCancel = true)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(Text(Txt::Ok, language), QDialogButtonBox::AcceptRole)->setDefault(true);
    if (withCancel) buttons->addButton(Text(Txt::Cancel, language), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLineEdit* NumberField(QWidget* parent, int width = 80)
{
    auto* field = new QLineEdit(parent);
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignRight);
    return field;
}

// A check box whose text stands left of the box.
QCheckBox* LeftTextCheck(const QString& text, QWidget* parent)
{
    auto* check = new QCheckBox(text, parent);
    // Mirroring the layout direction is what moves the text to the left of the box.
    check->setLayoutDirection(Qt::RightToLeft);
    return check;
}

// Shows the range message and puts the cursor into the field; the dialog stays open.
void RefuseField(QDialog* dialog, QLineEdit* field, const QString& message, int language)
{
    Prompts().Message(dialog, message, language, true);
    field->setFocus();
    field->selectAll();
}

QString IntRangeMessage(int low, int high, int language)
{
    // The two lowest place markers of the text are filled with the bounds in order, for example 8
    // and 200 for the focal length.
    return Text(Txt::RangeInteger, language).arg(low).arg(high);
}

QString RealRangeMessage(double low, double high, int language)
{
    return Text(Txt::RangeReal, language).arg(FormatReal(low), FormatReal(high));
}

QLabel* PictureLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // A 64-pixel program icon, aligned to the top so it stays there when the texts beside it wrap.
    label->setPixmap(ProgramIcon(64));
    label->setAlignment(Qt::AlignTop);
    return label;
}

// The group filling the dialog, its OK button beside it at the top.
void PlaceBesideOk(QDialog* dialog, QGroupBox* group, int language)
{
    auto* layout = new QHBoxLayout(dialog);
    layout->addWidget(group, 1);
    // Only OK is added. Such dialogs are rejected only by Escape or the close box.
    auto* buttons = OkCancel(dialog, language, false);
    buttons->setOrientation(Qt::Vertical);
    layout->addWidget(buttons, 0, Qt::AlignTop);
}

// The common end of the dialogs whose choice takes effect after a restart: the note
// saying so under the choices, and the OK button beside the group.
void FinishRestartChoice(QDialog* dialog, QGroupBox* group, QVBoxLayout* box, int language)
{
    auto* note = new QLabel(Text(Txt::RestartRequired, language), group);
    // Greyed out to mark the note as information rather than a control.
    note->setEnabled(false);
    box->addWidget(note);
    PlaceBesideOk(dialog, group, language);
}

}  // namespace

// Bounds are inclusive, and value changes only on success. The accept methods rely on this: a
// refused field leaves the stored member untouched.
bool ReadIntField(const QString& text, int low, int high, int& value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    if (!ok || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// The comma becomes a point, so "0,5" reads as 0.5. The isfinite test keeps out NaN, which would
// pass both range comparisons.
bool ReadRealField(const QString& text, double low, double high, double& value)
{
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double parsed = t.toDouble(&ok);
    if (!ok || !std::isfinite(parsed) || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

QString FormatReal(double value)
{
    // The 'g' format drops trailing zeros: 1.30 shows as "1.3", and 0.000012345 shows as
    // "1.2345e-05".
    return QString::number(value, 'g', 6);
}

// ----- Parameter --------------------------------------------------------------------------

ParamDlg::ParamDlg(const ParameterValues& values, int language, QWidget* parent)
    : QDialog(parent), language_(language), values_(values)
{
    setWindowTitle(Text(Txt::ParamTitle, language));
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(14);
    // Every field is created with the group as parent, and the group owns it.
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
    // Reset only refills the fields with the defaults. values_ changes only if OK then passes, so
    // Cancel after Reset keeps the old values.
    connect(reset, &QPushButton::clicked, this, [this] { Show(DefaultParameterValues()); });
    auto* side = new QVBoxLayout;
    side->addWidget(buttons);
    side->addStretch();
    side->addWidget(reset);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(side);
    // The fields are filled last, once every widget that Show touches exists.
    Show(values);
}

void ParamDlg::Show(const ParameterValues& v)
{
    // Integers are shown plainly and the two reals through FormatReal. Each flag counts as set
    // when non-zero.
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
    // Input is read into a fresh struct, so values_ changes only when every field passes. Each
    // refusal returns before QDialog::accept, which leaves the dialog open with the bad field
    // selected.
    ParameterValues entered;
    struct IntField {
        QLineEdit* field;
        int low, high;
        int* value;
    };
    // Table of the integer fields, checked in this order; the first one out of range takes the
    // focus. For example, a contrast of 0 is refused with the message for 1 to 255.
    const IntField ints[] = {{minLength_, 0, 32767, &entered.minLineLength},
                             {contrast_, 1, 255, &entered.minLineContrast},
                             {deviation_, 5, 45, &entered.maxDeviationDegrees},
                             {amount_, 0, 200, &entered.correctionPercent}};
    for (const IntField& entry : ints) {
        if (!ReadIntField(entry.field->text(), entry.low, entry.high, *entry.value)) {
            RefuseField(this, entry.field, IntRangeMessage(entry.low, entry.high, language_), language_);
            return;
        }
    }
    // The reals accept a comma as the decimal sign, for example "-2,5" for the horizontal
    // parameter.
    if (!ReadRealField(horizontal_->text(), -5, 5, entered.horizontalParameter)) {
        RefuseField(this, horizontal_, RealRangeMessage(-5, 5, language_), language_);
        return;
    }
    if (!ReadRealField(distortion_->text(), -1, 1, entered.distortion)) {
        RefuseField(this, distortion_, RealRangeMessage(-1, 1, language_), language_);
        return;
    }
    // The focal length is checked last, after the two reals, so a bad real is reported before a
    // bad focal length.
    if (!ReadIntField(focal_->text(), 8, 200, entered.focalLength)) {
        RefuseField(this, focal_, IntRangeMessage(8, 200, language_), language_);
        return;
    }
    // Check boxes are stored as 1 or 0.
    entered.correctRotations = rotations_->isChecked() ? 1 : 0;
    entered.useExifOrientation = exifOrientation_->isChecked() ? 1 : 0;
    entered.refineCorrection = refine_->isChecked() ? 1 : 0;
    entered.useLensDistortion = lensDistortion_->isChecked() ? 1 : 0;
    values_ = entered;
    QDialog::accept();
}

// ----- Adjust correction ------------------------------------------------------------------

AdjustDlg::AdjustDlg(const AdjustPositions& start, int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::AdjustTitle, language));
    const Txt names[3] = {Txt::AdjustShift, Txt::AdjustRotation, Txt::AdjustDistortion};
    // Scale texts for the left end, middle and right end under each slider, indexed by Adjustment
    // like names.
    const char* scales[3][3] = {{"-1.6", "0", "1.6"}, {"-8", "0", "8"}, {"-1.6", "0", "1.6"}};
    // Start slider positions, in the same order as the Adjustment values.
    const int starts[3] = {start.shift, start.rotation, start.distortion};

    auto* automatic = new QGroupBox(Text(Txt::AdjustAutomaticGroup, language), this);
    auto* manual = new QGroupBox(Text(Txt::AdjustManualGroup, language), this);
    auto* automaticGrid = new QGridLayout(automatic);
    auto* manualGrid = new QGridLayout(manual);
    for (const Adjustment i : {kShift, kRotation, kDistortion}) {
        // Shift and rotation come from the automatic correction; the distortion is set by hand.
        QGroupBox* box = i != kDistortion ? automatic : manual;
        QGridLayout* grid = i != kDistortion ? automaticGrid : manualGrid;
        // Each setting takes two grid rows: the slider row and the scale row below it. Shift uses
        // rows 0 and 1, rotation uses rows 2 and 3, and distortion (value 2) falls back to rows 0
        // and 1 of the manual group's own grid.
        const int row = (i % 2) * 2;
        grid->addWidget(new QLabel(Text(names[i], language), box), row, 0);
        auto* slider = new QSlider(Qt::Horizontal, box);
        slider->setRange(-kAdjustSliderLimit, kAdjustSliderLimit);
        slider->setTickInterval(250);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setMinimumWidth(360);
        // The value is set before the signal is connected, so no ShowPosition fires yet; the
        // explicit call at the end of the loop fills the field.
        slider->setValue(starts[i]);
        grid->addWidget(slider, row, 1);
        auto* field = NumberField(box, 70);
        grid->addWidget(field, row, 2);
        auto* scale = new QHBoxLayout;
        for (int mark = 0; mark < 3; ++mark) {
            auto* label = new QLabel(QString::fromLatin1(scales[i][mark]), box);
            QFont smaller = label->font();
            // Scale marks are drawn at 85 % of the label's font size.
            smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
            label->setFont(smaller);
            scale->addWidget(label);
            // Stretches between the three marks spread them to the left end, middle and right end
            // under the slider.
            if (mark < 2) scale->addStretch();
        }
        grid->addLayout(scale, row + 1, 1);
        sliders_[i] = slider;
        fields_[i] = field;
        // Capturing i by value ties each slider and field to its own adjustment. The field is read
        // back on Enter or when it loses focus.
        connect(slider, &QSlider::valueChanged, this, [this, i] { ShowPosition(i); });
        connect(field, &QLineEdit::editingFinished, this, [this, i] { TakeField(i); });
        ShowPosition(i);
    }
    // A single OK with no Cancel. Positions always reports the sliders as they stand.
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
    // Shift and distortion share the same position-to-value mapping. Only rotation uses the degree
    // mapping, matching the -1.6 to 1.6 and -8 to 8 scales.
    const double value = which == kRotation ? RotationDegreesFromPosition(position) : ShiftFromPosition(position);
    fields_[which]->setText(FormatReal(value));
}

void AdjustDlg::TakeField(Adjustment which)
{
    bool ok = false;
    // A comma is accepted as the decimal sign. Unreadable text, including infinities and NaN, is
    // thrown away by rewriting the field from the slider.
    QString text = fields_[which]->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        ShowPosition(which);
        return;
    }
    // QSlider clamps the position to its range, so a typed value beyond the scale leaves the
    // slider at its end.
    sliders_[which]->setValue(which == kRotation ? PositionFromRotationDegrees(value) : PositionFromShiftValue(value));
    // This call is needed even though setValue emits valueChanged. When the position does not
    // change, no signal comes and the field would keep the typed text, for example a value between
    // two positions.
    ShowPosition(which);
}

AdjustPositions AdjustDlg::Positions() const
{
    // These are the raw slider positions, not the converted numbers shown in the fields, in shift,
    // rotation, distortion order.
    return {sliders_[kShift]->value(), sliders_[kRotation]->value(), sliders_[kDistortion]->value()};
}

// ----- Type of output ---------------------------------------------------------------------

DarstDlg::DarstDlg(const Settings& settings, int language, QWidget* parent)
    : QDialog(parent), language_(language), jpegQuality_(settings.jpegQuality), sharpenValue_(settings.sharpenParameter)
{
    setWindowTitle(Text(Txt::OutputTitle, language));
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(12);
    jpeg_ = new QCheckBox(Text(Txt::OutputJpeg, language), group);
    quality_ = NumberField(group, 60);
    bmp_ = new QCheckBox(Text(Txt::OutputBmp, language), group);
    tiff_ = new QCheckBox(Text(Txt::OutputTiff, language), group);
    trim_ = new QCheckBox(Text(Txt::OutputTrim, language), group);
    bicubic_ = new QCheckBox(Text(Txt::OutputBicubic, language), group);
    exifDate_ = new QCheckBox(Text(Txt::OutputExifDate, language), group);
    sharpen_ = new QCheckBox(Text(Txt::OutputSharpen, language), group);
    sharpenParameter_ = NumberField(group, 60);
    suffix_ = new QLineEdit(group);
    // Limits the suffix to 16 characters as typed; accept also limits its UTF-8 length.
    suffix_->setMaxLength(16);
    suffix_->setFixedWidth(140);

    grid->addWidget(jpeg_, 0, 0);
    grid->addWidget(new QLabel(Text(Txt::OutputQuality, language), group), 0, 1, Qt::AlignRight);
    grid->addWidget(quality_, 0, 2);
    grid->addWidget(bmp_, 1, 0);
    grid->addWidget(tiff_, 2, 0);
    grid->addWidget(trim_, 3, 0, 1, 3);
    grid->addWidget(bicubic_, 4, 0, 1, 3);
    grid->addWidget(exifDate_, 5, 0, 1, 3);
    grid->addWidget(sharpen_, 6, 0);
    grid->addWidget(new QLabel(Text(Txt::OutputSharpenParameter, language), group), 6, 1, Qt::AlignRight);
    grid->addWidget(sharpenParameter_, 6, 2);
    grid->addWidget(suffix_, 7, 0, Qt::AlignTop);
    grid->addWidget(new QLabel(Text(Txt::OutputSuffix, language), group), 7, 1, 1, 2);

    // resultTypes is a bit set: 1 is JPEG, 2 is BMP and 4 is TIFF. So 5 checks JPEG and TIFF.
    jpeg_->setChecked((settings.resultTypes & 1) != 0);
    bmp_->setChecked((settings.resultTypes & 2) != 0);
    tiff_->setChecked((settings.resultTypes & 4) != 0);
    trim_->setChecked(settings.trimPictures != 0);
    bicubic_->setChecked(settings.bicubicResampling != 0);
    exifDate_->setChecked(settings.useExifDate != 0);
    sharpen_->setChecked(settings.sharpen != 0);
    quality_->setText(QString::number(settings.jpegQuality));
    sharpenParameter_->setText(FormatReal(settings.sharpenParameter));
    suffix_->setText(QString::fromStdString(settings.fileNameSuffix));
    connect(jpeg_, &QCheckBox::toggled, this, &DarstDlg::UpdateEnabling);
    connect(sharpen_, &QCheckBox::toggled, this, &DarstDlg::UpdateEnabling);
    // Called once by hand, because the setChecked calls above ran before the toggled connections
    // existed.
    UpdateEnabling();

    auto* buttons = OkCancel(this, language);
    buttons->setOrientation(Qt::Vertical);
    auto* side = new QVBoxLayout;
    side->addWidget(buttons);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(side);
}

void DarstDlg::UpdateEnabling()
{
    // Each number field is editable only while its check box is set.
    quality_->setEnabled(jpeg_->isChecked());
    sharpenParameter_->setEnabled(sharpen_->isChecked());
}

void DarstDlg::accept()
{
    // A disabled field is not read at all, and its member keeps the value taken from the settings.
    // ReadIntField writes only on success, so a refused value never reaches the member either.
    if (quality_->isEnabled() && !ReadIntField(quality_->text(), 2, 100, jpegQuality_)) {
        RefuseField(this, quality_, IntRangeMessage(2, 100, language_), language_);
        return;
    }
    if (sharpenParameter_->isEnabled() && !ReadRealField(sharpenParameter_->text(), 0, 5, sharpenValue_)) {
        RefuseField(this, sharpenParameter_, RealRangeMessage(0, 5, language_), language_);
        return;
    }
    // This counts UTF-8 bytes, not characters. Sixteen umlauts fit the 16-character field but make
    // 32 bytes and are refused.
    if (suffix_->text().toUtf8().size() > 16) {
        RefuseField(this, suffix_, Text(Txt::SuffixTooLong, language_), language_);
        return;
    }
    QDialog::accept();
}

void DarstDlg::Apply(Settings& settings) const
{
    // Rebuilds the bit set: JPEG and BMP checked give 1 + 2 = 3, and all unchecked gives 0.
    settings.resultTypes = (jpeg_->isChecked() ? 1 : 0) + (bmp_->isChecked() ? 2 : 0) + (tiff_->isChecked() ? 4 : 0);
    settings.jpegQuality = jpegQuality_;
    settings.trimPictures = trim_->isChecked() ? 1 : 0;
    settings.bicubicResampling = bicubic_->isChecked() ? 1 : 0;
    settings.useExifDate = exifDate_->isChecked() ? 1 : 0;
    settings.sharpen = sharpen_->isChecked() ? 1 : 0;
    // The two numbers come from the members filled by accept, not from the fields' current text.
    settings.sharpenParameter = sharpenValue_;
    settings.fileNameSuffix = suffix_->text().toStdString();
}

// ----- Language and button "Save" ----------------------------------------------------------

SprachDlg::SprachDlg(int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::LanguageTitle, language));
    auto* group = new QGroupBox(this);
    auto* box = new QVBoxLayout(group);
    german_ = new QRadioButton(Text(Txt::LanguageGerman, language), group);
    english_ = new QRadioButton(Text(Txt::LanguageEnglish, language), group);
    (language == kGerman ? german_ : english_)->setChecked(true);
    box->addWidget(german_);
    box->addWidget(english_);
    FinishRestartChoice(this, group, box, language);
}

int SprachDlg::Choice() const
{
    // Both radio buttons have the group as parent, so Qt keeps only one of them checked.
    return german_->isChecked() ? kGerman : kEnglish;
}

SchaltflDlg::SchaltflDlg(int saveButtonMode, int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::SaveButtonTitle, language));
    auto* group = new QGroupBox(this);
    auto* box = new QVBoxLayout(group);
    check_ = new QCheckBox(Text(Txt::SaveButtonCheck, language), group);
    // Any non-zero mode checks the box, and Mode gives back only 0 or 1.
    check_->setChecked(saveButtonMode != 0);
    box->addWidget(check_);
    FinishRestartChoice(this, group, box, language);
}

int SchaltflDlg::Mode() const
{
    return check_->isChecked() ? 1 : 0;
}

// ----- About and Acknowledgments -----------------------------------------------------------

CAboutDlg::CAboutDlg(int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::AboutTitle, language));
    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(PictureLabel(group));
    auto* texts = new QVBoxLayout;
    auto* version = new QLabel(Text(Txt::AboutVersion, language), group);
    QFont bold = version->font();
    bold.setBold(true);
    // The version line is bold and 1.2 times the normal size.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    version->setFont(bold);
    texts->addWidget(version);
    texts->addWidget(new QLabel(Text(Txt::AboutAuthor, language), group));
    auto* license = new QLabel(Text(Txt::AboutLicense, language), group);
    license->setWordWrap(true);
    texts->addWidget(license);
    row->addLayout(texts, 1);
    PlaceBesideOk(this, group, language);
    // The minimum width keeps the word-wrapped licence text from being squeezed into a narrow
    // column.
    group->setMinimumWidth(420);
}

Hinweise::Hinweise(int language, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(Txt::AckTitle, language));
    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(PictureLabel(group));
    auto* texts = new QVBoxLayout;
    // One word-wrapped label per acknowledgment text, stacked in this order beside the picture.
    for (Txt id : {Txt::AckJpeg, Txt::AckTiff, Txt::AckPngHeif, Txt::AckExif, Txt::AckLines, Txt::AckCameras}) {
        auto* label = new QLabel(Text(id, language), group);
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    PlaceBesideOk(this, group, language);
    // Wider than the About dialog, for the longer acknowledgment texts.
    group->setMinimumWidth(480);
}

}  // namespace tiltor::ui
