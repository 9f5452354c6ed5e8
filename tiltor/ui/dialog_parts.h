// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the modal dialogs share: the number fields and their checks, the OK and Cancel
// buttons, and the layout pieces several dialogs are built from.

#include <QString>

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace tiltor::ui {

// Field validation as the dialogs do it: the text must be a number in the range.
bool ReadIntField(const QString& text, int low, int high, int& value);
bool ReadRealField(const QString& text, double low, double high, double& value);
// How the dialogs show reals: shortest form, at most six significant digits.
QString FormatReal(double value);

QDialogButtonBox* OkCancel(QDialog* dialog, int language, bool withCancel = true);
QLineEdit* NumberField(QWidget* parent, int width = 80);
// A check box whose text stands left of the box.
QCheckBox* LeftTextCheck(const QString& text, QWidget* parent);
// Shows the range message and puts the cursor into the field; the dialog stays open.
void RefuseField(QDialog* dialog, QLineEdit* field, const QString& message, int language);
QString IntRangeMessage(int low, int high, int language);
QString RealRangeMessage(double low, double high, int language);
// The program's picture, for the top left of a dialog.
QLabel* PictureLabel(QWidget* parent);
// The group filling the dialog, its OK button beside it at the top.
void PlaceBesideOk(QDialog* dialog, QGroupBox* group, int language);
// The common end of the dialogs whose choice takes effect after a restart: the note
// saying so under the choices, and the OK button beside the group.
void FinishRestartChoice(QDialog* dialog, QGroupBox* group, QVBoxLayout* box, int language);

}  // namespace tiltor::ui
