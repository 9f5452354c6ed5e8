// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options window: the search method, the largest size of one recovered
// file and whether the pictures take their names from the card. The settings last while the program runs; nothing is
// stored.

#include <QDialog>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLocale;
class QPushButton;
class QRadioButton;

namespace recovery::ui {

class UserDialogs;

// A size entry in megabytes as the options window accepts it: a number in the
// locale's notation (a decimal comma is accepted in any locale), greater than 0
// and finite; nothing otherwise.
std::optional<double> ParseFileSizeMb(const QString& text, const QLocale& locale);

class fomOptions final : public QDialog {
    Q_OBJECT
public:
    fomOptions(UserDialogs& dialogs, QWidget* parent = nullptr);

    QLabel* lblDesign1;
    QLabel* lblDesign2;
    QLabel* lblDesign3;
    QGroupBox* frmSearchMethod;
    QRadioButton* optCluster;
    QRadioButton* optSector;
    QLabel* lbltDesc1;
    QLabel* lbltDesc2;
    QGroupBox* frmMaxFileSize;
    QLineEdit* txtMaxFileSize;
    QLabel* lblMaxFileSize;
    QLabel* lblMB;
    QCheckBox* chkOriginalNames;
    QPushButton* cmdSelect;

    QString titleText;        // title of the error box
    QString badFileSizeText;  // its text

    // The confirmed maximum file size in megabytes (the text box as last accepted).
    double maxFileSizeMb() const { return acceptedMb_; }
    // The same size in whole bytes (a megabyte being 1,048,576 bytes), rounded to
    // the nearest byte: the engine's MaxFileSize.
    std::uint64_t maxFileSizeBytes() const;
    bool intensive() const;
    // Recovered pictures take their name and date from the card where it still
    // lists them (the check box as last accepted; on at the start).
    bool originalNames() const { return acceptedNames_; }

    // Escape or the close button: the settings last confirmed stay.
    void reject() override;

public slots:
    void cmdSelect_Click();

private:
    // The size the window starts with, and falls back to for entries that are too large.
    static constexpr double kDefaultMaxFileSizeMb = 15;
    // A recovered file may not reach 2 GB.
    static constexpr double kLargestMaxFileSizeMb = 2047;

    UserDialogs& dialogs_;
    double acceptedMb_ = kDefaultMaxFileSizeMb;
    bool acceptedNames_ = true;
};

}  // namespace recovery::ui
