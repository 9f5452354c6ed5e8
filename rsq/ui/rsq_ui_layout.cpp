// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout: the menus, the banner, the three steps on the
// left, the run's figures, the sponsor and the run buttons on the right. The
// texts set here are the design texts; SetLanguage replaces them at start-up.

#include "rsq/ui/artwork.h"
#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/panel_style.h"
#include "rsq/ui/qt_text.h"
#include "rsq/ui/rsq_ui.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace recovery::ui {

namespace {

// The caption of a figure, or of a drive property.
QLabel* CaptionLabel(const QString& text)
{
    auto* l = new QLabel(text);
    l->setMinimumWidth(10);
    return l;
}

// A figure of the run: bold and right-aligned beside its caption.
QLabel* FigureLabel(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A word-wrapped label that keeps, from its first layout on, the height that the
// longest text it will hold needs at its width. A window grows by itself for a
// label's minimum height but not for the extra lines of a wrapped one, so a
// longer text would be squeezed into the room of a shorter one, its first and
// last lines cut.
class ReservingLabel final : public QLabel {
public:
    explicit ReservingLabel(QString longest) : longest_(std::move(longest))
    {
        setWordWrap(true);
        setMinimumHeight(2 * fontMetrics().lineSpacing());  // until the width is known
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        if (event->size().width() == event->oldSize().width()) return;
        QLabel sample(longest_);
        sample.setFont(font());
        sample.setWordWrap(true);
        setMinimumHeight(std::max(sample.heightForWidth(width()), heightForWidth(width())));
    }

private:
    QString longest_;
};

// Puts each caption and its figure on a row of their own; returns the next free row.
int AddFigureRows(QGridLayout* grid, std::initializer_list<std::pair<QLabel*, QLabel*>> rows)
{
    int row = 0;
    for (auto [caption, value] : rows) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row++, 1);
    }
    return row;
}

}  // namespace

void RSQ_UI::buildMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("Datei"));
    mnuOptions = mnuFile->addAction(QStringLiteral("Einstellungen"));
    mnuSpacer2 = mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("Beenden"));
    mnuFunction = menuBar()->addMenu(QStringLiteral("Funktion"));
    mnuPicSearch = mnuFunction->addAction(QStringLiteral("Bilder suchen"));
    mnuCheckMedia = mnuFunction->addAction(QStringLiteral("Medium überprüfen"));
    mnuPicSearch->setCheckable(true);
    mnuCheckMedia->setCheckable(true);
    mnuPicSearch->setChecked(true);
    mnuSpacer3 = mnuFunction->addSeparator();
    mnuGallery = mnuFunction->addAction(QStringLiteral("Gefundene Bilder anzeigen"));
    mnuGallery->setEnabled(false);
    mnuMakeImage = mnuFunction->addAction(QCoreApplication::translate("RSQ", "Schijfbeeld maken…"));
    mnuUpdate = menuBar()->addMenu(QStringLiteral("Update"));
    mnuUpdateFormatlist = mnuUpdate->addAction(QStringLiteral("Formatliste updaten"));
    mnuInfo = menuBar()->addMenu(QStringLiteral("?"));
    mnuHelp = mnuInfo->addAction(QStringLiteral("Hilfe"));
    mnuHelp->setShortcut(QKeySequence::HelpContents);
    mnuSpacer1 = mnuInfo->addSeparator();
    mnuAbout = mnuInfo->addAction(QStringLiteral("Über"));

    connect(mnuOptions, &QAction::triggered, this, &RSQ_UI::mnuOptions_Click);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    // The checked state is the mode; a click only switches when the other mode was on.
    connect(mnuPicSearch, &QAction::triggered, this, [this] {
        mnuPicSearch->setChecked(!mnuCheckMedia->isChecked() || mnuPicSearch->isChecked());
        mnuPicSearch_Click();
    });
    connect(mnuCheckMedia, &QAction::triggered, this, [this] {
        mnuCheckMedia->setChecked(!mnuPicSearch->isChecked() || mnuCheckMedia->isChecked());
        mnuCheckMedia_Click();
    });
    connect(mnuGallery, &QAction::triggered, this, &RSQ_UI::mnuGallery_Click);
    connect(mnuMakeImage, &QAction::triggered, this, &RSQ_UI::mnuMakeImage_Click);
    connect(mnuUpdateFormatlist, &QAction::triggered, this, &RSQ_UI::mnuUpdateFormatlist_Click);
    connect(mnuHelp, &QAction::triggered, this, &RSQ_UI::mnuHelp_Click);
    connect(mnuAbout, &QAction::triggered, this, &RSQ_UI::mnuAbout_Click);
}

// A panel is a body label holding content under a title bar; its three design
// labels take the numbers from panel on.
QWidget* RSQ_UI::makePanel(PanelDesignLabel panel, QLayout* content)
{
    TitleBar bar = MakeTitleBar(this, panel);
    lblDesign[panel] = bar.body;
    lblDesign[panel + 1] = bar.title;
    lblDesign[panel + 2] = bar.accent;
    content->setContentsMargins(12, 8, 12, 10);
    static_cast<QVBoxLayout*>(bar.body->layout())->addLayout(content);
    return bar.body;
}

void RSQ_UI::buildWindow()
{
    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->setSpacing(10);
    imgTopBanner = new QLabel;
    imgTopBanner->setPixmap(BannerPicture());
    outer->addWidget(imgTopBanner);

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(10, 0, 10, 0);
    columns->setSpacing(10);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->setSpacing(10);
    right->setSpacing(10);
    left->addWidget(buildDrivePanel());
    left->addWidget(buildPictureTypePanel());
    left->addWidget(buildDestinationPanel());
    left->addStretch();
    right->addWidget(buildProgressPanel());
    right->addWidget(buildMediaCheckPanel());
    right->addWidget(buildSponsorPanel());
    QLayout* buttons = buildRunButtons();
    right->addStretch();
    right->addLayout(buttons);

    // The columns join the window last, so that the controls' tab order follows
    // the panels: the steps first, then the run's side.
    columns->addLayout(left, 11);
    columns->addLayout(right, 9);
    outer->addLayout(columns);
    setCentralWidget(central);
    setFixedWidth(860);
    connectControls();
}

// Step 1: the drive, what it is, how large and whether it can be read.
QWidget* RSQ_UI::buildDrivePanel()
{
    auto* grid = new QGridLayout;
    dlbDevice = new QComboBox;
    dlbDevice->setMinimumWidth(360);
    lbltMedia = CaptionLabel(QStringLiteral("Medium"));
    lblMedia = FigureLabel(QString());
    lbltCapacity = CaptionLabel(QStringLiteral("Kapazität"));
    lblCapacity = FigureLabel(QString());
    lbltStatus = CaptionLabel(QStringLiteral("Status"));
    lblStatus = FigureLabel(QString());
    lblDriveNote = new QLabel;
    lblDriveNote->setWordWrap(true);
    lblDriveNote->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));
    grid->addWidget(dlbDevice, 0, 0, 1, 2);
    grid->addWidget(lbltMedia, 1, 0);
    grid->addWidget(lblMedia, 1, 1);
    grid->addWidget(lbltCapacity, 2, 0);
    grid->addWidget(lblCapacity, 2, 1);
    grid->addWidget(lbltStatus, 3, 0);
    grid->addWidget(lblStatus, 3, 1);
    grid->addWidget(lblDriveNote, 4, 0, 1, 2);
    cmdMakeImage = new QPushButton(QCoreApplication::translate("RSQ", "Schijfbeeld maken…"));
    cmdMakeImage->setToolTip(
        QCoreApplication::translate("RSQ", "Kopieert het apparaat naar een bestand en zoekt daarna in de kopie"));
    cmdMakeImage->setEnabled(false);
    grid->addWidget(cmdMakeImage, 5, 0, 1, 2, Qt::AlignLeft);
    return makePanel(kDrivePanel, grid);
}

// Step 2: the picture type, and for JPG whether thumbnails are wanted.
QWidget* RSQ_UI::buildPictureTypePanel()
{
    auto* column = new QVBoxLayout;
    cmbPicFormat = new QComboBox;
    frmThumbOpt = new QGroupBox(QStringLiteral("Zusatzoptionen (nur JPG)"));
    auto* thumbs = new QHBoxLayout(frmThumbOpt);
    optAuto = new QRadioButton(QStringLiteral("Automatik"));
    optWThumbs = new QRadioButton(QStringLiteral("Mit Thumbnails"));
    optWOThumbs = new QRadioButton(QStringLiteral("Ohne Thumbnails"));
    optAuto->setChecked(true);
    for (QRadioButton* o : {optAuto, optWThumbs, optWOThumbs}) thumbs->addWidget(o);
    column->addWidget(cmbPicFormat);
    column->addWidget(frmThumbOpt);
    return makePanel(kPictureTypePanel, column);
}

// Step 3: where the recovered pictures go.
QWidget* RSQ_UI::buildDestinationPanel()
{
    auto* column = new QVBoxLayout;
    lbltMsg1 =
        new QLabel(QStringLiteral("Bitte geben Sie einen Pfad und Dateinamen an, wo Sie die "
                                  "wiederhergestellten Bilder speichern möchten. "));
    lbltMsg1->setWordWrap(true);
    auto* pathRow = new QHBoxLayout;
    txtPath = new QLineEdit;
    cmdBrowse = new QPushButton(QStringLiteral("..."));
    cmdBrowse->setFixedWidth(40);
    cmdBrowse->setAutoFillBackground(true);
    pathRow->addWidget(txtPath);
    pathRow->addWidget(cmdBrowse);
    lbltMsg2 =
        new QLabel(QStringLiteral("Sie müssen keine Dateiendung (z.B .jpg oder .tif) angeben, da Rescamo das "
                                  "Bildformat automatisch erkennt."));
    lbltMsg2->setWordWrap(true);
    column->addWidget(lbltMsg1);
    column->addLayout(pathRow);
    column->addWidget(lbltMsg2);
    return makePanel(kDestinationPanel, column);
}

// The figures of a search as it goes, the progress bar, and after a search
// how many files ended at their true end.
QWidget* RSQ_UI::buildProgressPanel()
{
    auto* grid = new QGridLayout;
    lbltFoundPics = CaptionLabel(QStringLiteral("Gefundene Bilder:"));
    lblFoundPics = FigureLabel(QStringLiteral("0"));
    lbltSectors = CaptionLabel(QStringLiteral("Anzahl der Sektoren:"));
    lblSectors = FigureLabel(QStringLiteral("0"));
    lbltSectorCount = CaptionLabel(QStringLiteral("Gelesene Sektoren:"));
    lblSectorCount = FigureLabel(QStringLiteral("0"));
    lbltReadErrors = CaptionLabel(QStringLiteral("Lesefehler:"));
    lblReadErrors = FigureLabel(QStringLiteral("0"));
    lbltDone = CaptionLabel(QStringLiteral("Fertig:"));
    lblDone = FigureLabel(QStringLiteral("0 %"));
    int row = AddFigureRows(grid, {{lbltFoundPics, lblFoundPics},
                                   {lbltSectors, lblSectors},
                                   {lbltSectorCount, lblSectorCount},
                                   {lbltReadErrors, lblReadErrors},
                                   {lbltDone, lblDone}});
    pgbStatus = new QProgressBar;
    pgbStatus->setRange(0, 100);
    pgbStatus->setTextVisible(false);
    grid->addWidget(pgbStatus, row++, 0, 1, 2);
    // Room from the start for the longest end-of-run line: every count with five
    // digits, and the count of original names after the others.
    const QString large = QStringLiteral("88888");
    lblEnds = new ReservingLabel(ToQString(texts.endsSummary).arg(large, large, large, large) + QStringLiteral(" · ") +
                                 ToQString(texts.namesSummary).arg(large));
    lblEnds->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // a shorter line right under the bar
    grid->addWidget(lblEnds, row, 0, 1, 2);
    return makePanel(kProgressPanel, grid);
}

// The figures of a media check: empty sectors, sectors with data, the share in use.
QWidget* RSQ_UI::buildMediaCheckPanel()
{
    auto* grid = new QGridLayout;
    lbltEqualSectors = CaptionLabel(QStringLiteral("Leere Sektoren:"));
    lblEqualSectors = FigureLabel(QStringLiteral("0"));
    lbltnEqualSectors = CaptionLabel(QStringLiteral("Sektoren mit Daten:"));
    lblnEqualSectors = FigureLabel(QStringLiteral("0"));
    lbltData = CaptionLabel(QStringLiteral("Belegter Speicher:"));
    lblData = FigureLabel(QStringLiteral("0 %"));
    AddFigureRows(grid,
                  {{lbltEqualSectors, lblEqualSectors}, {lbltnEqualSectors, lblnEqualSectors}, {lbltData, lblData}});
    return makePanel(kMediaCheckPanel, grid);
}

// The sponsor picture, which shows and opens the configured web site.
QWidget* RSQ_UI::buildSponsorPanel()
{
    auto* column = new QVBoxLayout;
    imgSponsorPic = new ClickableLabel;
    imgSponsorPic->setPixmap(QPixmap::fromImage(DrawSponsorPicture(300, 58, website_)));
    imgSponsorPic->setFixedSize(imgSponsorPic->pixmap().size());
    imgSponsorPic->setToolTip(website_);
    column->addWidget(imgSponsorPic, 0, Qt::AlignHCenter);
    QWidget* panel = makePanel(kSponsorPanel, column);
    lblDesign[kSponsorPanel + 1]->setText(QCoreApplication::translate("RSQ", " Sponsored by"));
    return panel;
}

QLayout* RSQ_UI::buildRunButtons()
{
    auto* row = new QHBoxLayout;
    cmdStart = new QPushButton(QStringLiteral("Start"));
    cmdCancel = new QPushButton(QStringLiteral("Stopp"));
    for (QPushButton* b : {cmdStart, cmdCancel}) {
        b->setMinimumHeight(34);
        b->setMinimumWidth(120);
    }
    cmdStart->setDefault(true);
    cmdCancel->setEnabled(false);
    row->addStretch();
    row->addWidget(cmdStart);
    row->addWidget(cmdCancel);
    return row;
}

void RSQ_UI::connectControls()
{
    connect(dlbDevice, qOverload<int>(&QComboBox::activated), this, &RSQ_UI::dlbDevice_Change);
    connect(cmbPicFormat, qOverload<int>(&QComboBox::activated), this, &RSQ_UI::cmbPicFormat_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &RSQ_UI::cmdBrowse_Click);
    connect(cmdMakeImage, &QPushButton::clicked, this, &RSQ_UI::mnuMakeImage_Click);
    connect(cmdStart, &QPushButton::clicked, this, &RSQ_UI::cmdStart_Click);
    // Enter in the destination starts the run once the three steps are done: a
    // readable drive (Start enabled), a picture type and a destination.
    connect(txtPath, &QLineEdit::returnPressed, this, [this] {
        if (pictureMode() && cmbPicFormat->currentIndex() >= 0 && !txtPath->text().trimmed().isEmpty())
            cmdStart->click();  // does nothing while Start is disabled
    });
    connect(cmdCancel, &QPushButton::clicked, this, &RSQ_UI::cmdCancel_Click);
    connect(imgSponsorPic, &ClickableLabel::clicked, this, [this] { openUrl(website_); });
}

}  // namespace recovery::ui
