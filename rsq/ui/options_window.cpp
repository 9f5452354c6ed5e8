// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/options_window.h"

#include "rsq/ui/panel_style.h"
#include "rsq/ui/user_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace recovery::ui {

// Tries the user's locale first, then a plain number with a single comma or point as decimal mark.
// In a locale that writes "0.5", the text "0,5" fails the first try, matches the pattern and
// becomes 0.5.
std::optional<double> ParseFileSizeMb(const QString& input, const QLocale& locale)
{
    QString text = input.trimmed();
    bool ok = false;
    double value = locale.toDouble(text, &ok);
    if (!ok) {
        // One decimal mark, comma or point, and digits: "0,5" also where the locale writes "0.5".
        static const QRegularExpression plain(QStringLiteral("^[+-]?\\d*[.,]?\\d+$"));
        // The pattern needs a digit after any mark, so "5." is accepted only if the locale reads
        // it.
        if (plain.match(text).hasMatch())
            value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    }
    // NaN also fails value > 0, so zero, negative, infinite and NaN input all give no value; "-2"
    // parses but is still refused.
    if (!ok || !std::isfinite(value) || !(value > 0)) return std::nullopt;
    return value;
}

fomOptions::fomOptions(UserDialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("fomOptions"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    TitleBar bar = MakeTitleBar(this, 1);
    lblDesign1 = bar.body;
    lblDesign2 = bar.title;
    lblDesign3 = bar.accent;
    layout->addWidget(bar.body);

    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(12, 4, 12, 0);
    inner->setSpacing(10);
    frmSearchMethod = new QGroupBox(QStringLiteral("Suchmethode"));
    auto* methods = new QVBoxLayout(frmSearchMethod);
    optCluster = new QRadioButton(QStringLiteral("Standart Suche"));
    optCluster->setChecked(true);
    lbltDesc1 = new QLabel(QStringLiteral("Bei dieser Methode wird das Medium Clusterweise durchsucht."));
    optSector = new QRadioButton(QStringLiteral("Intensive Suche"));
    lbltDesc2 = new QLabel(QStringLiteral("Bei dieser Methode wird das Medium Sektorweise durchsucht."));
    for (QLabel* d : {lbltDesc1, lbltDesc2}) {
        d->setWordWrap(true);
        d->setIndent(22);
    }
    methods->addWidget(optCluster);
    methods->addWidget(lbltDesc1);
    methods->addWidget(optSector);
    methods->addWidget(lbltDesc2);
    inner->addWidget(frmSearchMethod);

    frmMaxFileSize = new QGroupBox(QStringLiteral("Dateigröße"));
    auto* size = new QVBoxLayout(frmMaxFileSize);
    lblMaxFileSize =
        new QLabel(QStringLiteral("Tragen Sie die Maximale Größe einer Wiederhergestellten Datei  hier ein"));
    lblMaxFileSize->setWordWrap(true);
    auto* row = new QHBoxLayout;
    // The default is written in the C locale with a point; the fallback in ParseFileSizeMb reads
    // it back in any locale.
    txtMaxFileSize = new QLineEdit(QLocale::c().toString(kDefaultMaxFileSizeMb));
    txtMaxFileSize->setMaximumWidth(90);
    lblMB = new QLabel(QStringLiteral("MB"));
    row->addWidget(txtMaxFileSize);
    row->addWidget(lblMB);
    row->addStretch();
    size->addWidget(lblMaxFileSize);
    size->addLayout(row);
    inner->addWidget(frmMaxFileSize);

    chkOriginalNames = new QCheckBox(QCoreApplication::translate("RSQ", "Oorspronkelijke bestandsnamen herstellen"));
    chkOriginalNames->setChecked(acceptedNames_);
    inner->addWidget(chkOriginalNames);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdSelect = new QPushButton(QCoreApplication::translate("RSQ", "OK"));
    cmdSelect->setDefault(true);
    cmdSelect->setMinimumWidth(90);
    buttons->addWidget(cmdSelect);
    inner->addLayout(buttons);
    layout->addLayout(inner);
    setFixedWidth(440);
    connect(cmdSelect, &QPushButton::clicked, this, &fomOptions::cmdSelect_Click);
}

void fomOptions::cmdSelect_Click()
{
    std::optional<double> mb = ParseFileSizeMb(txtMaxFileSize->text(), QLocale());
    if (!mb) {
        dialogs_.error(this, titleText, badFileSizeText);
        return;
    }
    // A size above the largest allowed is not treated as an error: both the field and the value
    // fall back to the default.
    if (*mb > kLargestMaxFileSizeMb) {
        txtMaxFileSize->setText(QLocale::c().toString(kDefaultMaxFileSizeMb));
        *mb = kDefaultMaxFileSizeMb;
    }
    acceptedMb_ = *mb;
    acceptedNames_ = chkOriginalNames->isChecked();
    // The window is hidden, not accepted; the caller reads the confirmed values through the
    // getters.
    hide();
}

// Closing the window with Escape or its close button keeps the settings last
// confirmed, and shows them again next time.
void fomOptions::reject()
{
    // Writes the confirmed size in the user's locale, which the first try in ParseFileSizeMb reads
    // back.
    txtMaxFileSize->setText(QLocale().toString(acceptedMb_));
    chkOriginalNames->setChecked(acceptedNames_);
    QDialog::reject();
}

std::uint64_t fomOptions::maxFileSizeBytes() const
{
    // MB here means 1024*1024 bytes, rounded to the nearest byte, so 0.5 gives 524288.
    return static_cast<std::uint64_t>(std::llround(acceptedMb_ * 1024.0 * 1024.0));
}

bool fomOptions::intensive() const
{
    // Read from the radio button itself. Because reject restores only the size and the names box,
    // this follows the last choice even after the window is cancelled.
    return optSector->isChecked();
}

}  // namespace recovery::ui
