// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/dialog_parts.h"

#include "tiltor/ui/messages.h"
#include "tiltor/ui/program_pictures.h"
#include "tiltor/ui/ui_texts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace tiltor::ui {

// Surrounding spaces are trimmed, so " 12 " reads as 12. Both bounds are inclusive. The value is
// written only on success, so a failed read leaves the caller's old value in place.
bool ReadIntField(const QString& text, int low, int high, int& value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    if (!ok || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// A comma is turned into a point, so "1,5" reads as 1.5. The isfinite test is needed because a NaN
// makes both range comparisons false and would otherwise pass.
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

// With six significant digits, 1.3 shows as "1.3" and 1234567 shows as "1.23457e+06".
QString FormatReal(double value)
{
    return QString::number(value, 'g', 6);
}

// OK is the default button, so Enter accepts. It is wired to QDialog::accept, which is virtual, so
// a dialog that overrides accept still runs its checks first.
QDialogButtonBox* OkCancel(QDialog* dialog, int language, bool withCancel)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(Text(Txt::Ok, language), QDialogButtonBox::AcceptRole)->setDefault(true);
    if (withCancel) buttons->addButton(Text(Txt::Cancel, language), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLineEdit* NumberField(QWidget* parent, int width)
{
    auto* field = new QLineEdit(parent);
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignRight);
    return field;
}

QCheckBox* LeftTextCheck(const QString& text, QWidget* parent)
{
    auto* check = new QCheckBox(text, parent);
    // Right-to-left direction mirrors the widget, which is what puts the text left of the box.
    check->setLayoutDirection(Qt::RightToLeft);
    return check;
}

void RefuseField(QDialog* dialog, QLineEdit* field, const QString& message, int language)
{
    Prompts().Message(dialog, message, language, true);
    field->setFocus();
    field->selectAll();
}

QString IntRangeMessage(int low, int high, int language)
{
    return Text(Txt::RangeInteger, language).arg(low).arg(high);
}

QString RealRangeMessage(double low, double high, int language)
{
    return Text(Txt::RangeReal, language).arg(FormatReal(low), FormatReal(high));
}

QLabel* PictureLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(ProgramIcon(64));
    label->setAlignment(Qt::AlignTop);
    return label;
}

// This installs a new top-level layout on the dialog, so the dialog must not have one yet. The
// group takes the spare width, and only OK is offered.
void PlaceBesideOk(QDialog* dialog, QGroupBox* group, int language)
{
    auto* layout = new QHBoxLayout(dialog);
    layout->addWidget(group, 1);
    auto* buttons = OkCancel(dialog, language, false);
    buttons->setOrientation(Qt::Vertical);
    layout->addWidget(buttons, 0, Qt::AlignTop);
}

void FinishRestartChoice(QDialog* dialog, QGroupBox* group, QVBoxLayout* box, int language)
{
    auto* note = new QLabel(Text(Txt::RestartRequired, language), group);
    // The note is disabled so it shows greyed, as a remark rather than a choice.
    note->setEnabled(false);
    box->addWidget(note);
    PlaceBesideOk(dialog, group, language);
}

}  // namespace tiltor::ui
