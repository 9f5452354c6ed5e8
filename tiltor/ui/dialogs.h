#pragma once
// The modal dialogs: Parameter, Adjust correction, Type of output, Language, Button
// "Save", About and Acknowledgments. Each edits a copy of its values; the caller takes
// them back only when the dialog was confirmed.

#include "tiltor/engine/common/settings.h"
#include "tiltor/engine/session/correction_commands.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace tiltor::ui::test {
struct WidgetAccess;
}

namespace tiltor::ui {

// Field validation as the dialogs do it: the text must be a number in the range.
bool ReadIntField(const QString& text, int low, int high, int& value);
bool ReadRealField(const QString& text, double low, double high, double& value);
// How the dialogs show reals: shortest form, at most six significant digits.
QString FormatReal(double value);

class ParamDlg : public QDialog {
    Q_OBJECT
public:
    ParamDlg(const ParameterValues& values, int language, QWidget* parent = nullptr);
    ParameterValues Values() const { return values_; }

    void accept() override;

private:
    friend struct test::WidgetAccess;
    void Show(const ParameterValues& values);
    int language_;
    ParameterValues values_;
    QLineEdit* minLength_;
    QLineEdit* contrast_;
    QLineEdit* deviation_;
    QLineEdit* amount_;
    QLineEdit* horizontal_;
    QLineEdit* distortion_;
    QLineEdit* focal_;
    QCheckBox* rotations_;
    QCheckBox* exifOrientation_;
    QCheckBox* refine_;
    QCheckBox* lensDistortion_;
};

class AdjustDlg : public QDialog {
    Q_OBJECT
public:
    // The three settings of the dialog, each a slider with a field showing its value.
    enum Adjustment { kShift = 0, kRotation = 1, kDistortion = 2 };

    AdjustDlg(const AdjustPositions& start, int language, QWidget* parent = nullptr);
    AdjustPositions Positions() const;

private:
    friend struct test::WidgetAccess;
    void ShowPosition(Adjustment which);
    void TakeField(Adjustment which);
    QSlider* sliders_[3];
    QLineEdit* fields_[3];
};

class DarstDlg : public QDialog {
    Q_OBJECT
public:
    DarstDlg(const Settings& settings, int language, QWidget* parent = nullptr);
    // Copies the dialog's values into the settings (after it was confirmed).
    void Apply(Settings& settings) const;

    void accept() override;

private:
    friend struct test::WidgetAccess;
    void UpdateEnabling();
    int language_;
    QCheckBox* jpeg_;
    QLineEdit* quality_;
    QCheckBox* bmp_;
    QCheckBox* tiff_;
    QCheckBox* trim_;
    QCheckBox* bicubic_;
    QCheckBox* exifDate_;
    QCheckBox* sharpen_;
    QLineEdit* sharpenParameter_;
    QLineEdit* suffix_;
    int jpegQuality_ = 100;
    double sharpenValue_ = 1.3;
};

// Written in the language not in force, so a user who cannot read it can still switch.
class SprachDlg : public QDialog {
    Q_OBJECT
public:
    SprachDlg(int language, QWidget* parent = nullptr);
    int Choice() const;

private:
    friend struct test::WidgetAccess;
    QRadioButton* german_;
    QRadioButton* english_;
};

class SchaltflDlg : public QDialog {
    Q_OBJECT
public:
    SchaltflDlg(int saveButtonMode, int language, QWidget* parent = nullptr);
    int Mode() const;

private:
    QCheckBox* check_;
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(int language, QWidget* parent = nullptr);
};

class Hinweise : public QDialog {
    Q_OBJECT
public:
    explicit Hinweise(int language, QWidget* parent = nullptr);
};

}  // namespace tiltor::ui
