// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/output_type_dialog.h"

#include "tiltor/ui/dialog_parts.h"
#include "tiltor/ui/ui_texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tiltor::ui {

DarstDlg::DarstDlg(const Settings& settings, int language, QWidget* parent)
    : QDialog(parent), language_(language), jpegQuality_(settings.jpegQuality), sharpenValue_(settings.sharpenParameter)
{
    // The title, the labels and the check boxes take their texts from `language`, so the dialog
    // has to be built again to change language.
    setWindowTitle(Text(Txt::OutputTitle, language));
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(12);
    // The JPEG check box and the quality field share row 0; UpdateEnabling enables the quality
    // field only while this box is checked.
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
    // setMaxLength counts characters, while accept also limits the UTF-8 bytes to 16, so 16
    // characters can still be refused.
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

    // resultTypes is a bit mask of 1 for JPEG, 2 for BMP and 4 for TIFF; a value of 5 checks JPEG
    // and TIFF and leaves BMP clear.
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
    // Toggling JPEG or Sharpen switches its number field on or off, and the call below sets the
    // first state from the settings.
    connect(jpeg_, &QCheckBox::toggled, this, &DarstDlg::UpdateEnabling);
    connect(sharpen_, &QCheckBox::toggled, this, &DarstDlg::UpdateEnabling);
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

// Whether a field is enabled also tells accept whether to check and read it.
void DarstDlg::UpdateEnabling()
{
    quality_->setEnabled(jpeg_->isChecked());
    sharpenParameter_->setEnabled(sharpen_->isChecked());
}

void DarstDlg::accept()
{
    // When a field is disabled its member keeps the value from the settings, so Apply writes that
    // value back unchanged.
    if (quality_->isEnabled() && !ReadIntField(quality_->text(), 2, 100, jpegQuality_)) {
        RefuseField(this, quality_, IntRangeMessage(2, 100, language_), language_);
        return;
    }
    // The checks run in order (quality, sharpen value, suffix); the first failure refuses that
    // field and the dialog stays open.
    if (sharpenParameter_->isEnabled() && !ReadRealField(sharpenParameter_->text(), 0, 5, sharpenValue_)) {
        RefuseField(this, sharpenParameter_, RealRangeMessage(0, 5, language_), language_);
        return;
    }
    // Non-ASCII text takes more bytes than characters: 9 characters of "ü" already make 18 bytes
    // and are refused.
    if (suffix_->text().toUtf8().size() > 16) {
        RefuseField(this, suffix_, Text(Txt::SuffixTooLong, language_), language_);
        return;
    }
    QDialog::accept();
}

void DarstDlg::Apply(Settings& settings) const
{
    // The check boxes are folded back into the mask; JPEG and BMP checked give 1 + 2 = 3.
    settings.resultTypes = (jpeg_->isChecked() ? 1 : 0) + (bmp_->isChecked() ? 2 : 0) + (tiff_->isChecked() ? 4 : 0);
    // Both numbers come from the members that accept filled, not from the text fields.
    settings.jpegQuality = jpegQuality_;
    settings.trimPictures = trim_->isChecked() ? 1 : 0;
    settings.bicubicResampling = bicubic_->isChecked() ? 1 : 0;
    settings.useExifDate = exifDate_->isChecked() ? 1 : 0;
    settings.sharpen = sharpen_->isChecked() ? 1 : 0;
    settings.sharpenParameter = sharpenValue_;
    settings.fileNameSuffix = suffix_->text().toStdString();
}

}  // namespace tiltor::ui
