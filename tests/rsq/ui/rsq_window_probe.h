// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window tests' view of the main window's controls: the window keeps its
// widgets to itself and lets this class, and only this class, hand them out.

#include "rsq/ui/rsq_ui.h"

namespace recovery::ui {

class RsqWindowProbe {
public:
    explicit RsqWindowProbe(RSQ_UI& window) : w_(window) {}

    // Menus.
    QMenu* mnuFile() const { return w_.mnuFile; }
    QMenu* mnuFunction() const { return w_.mnuFunction; }
    QMenu* mnuUpdate() const { return w_.mnuUpdate; }
    QMenu* mnuInfo() const { return w_.mnuInfo; }
    QAction* mnuOptions() const { return w_.mnuOptions; }
    QAction* mnuPicSearch() const { return w_.mnuPicSearch; }
    QAction* mnuCheckMedia() const { return w_.mnuCheckMedia; }
    QAction* mnuGallery() const { return w_.mnuGallery; }
    QAction* mnuUpdateFormatlist() const { return w_.mnuUpdateFormatlist; }
    QAction* mnuHelp() const { return w_.mnuHelp; }
    QAction* mnuAbout() const { return w_.mnuAbout; }

    // The drive panel.
    QComboBox* dlbDevice() const { return w_.dlbDevice; }
    QLabel* lblMedia() const { return w_.lblMedia; }
    QLabel* lblCapacity() const { return w_.lblCapacity; }
    QLabel* lblStatus() const { return w_.lblStatus; }
    QLabel* lblDriveNote() const { return w_.lblDriveNote; }
    QPushButton* cmdMakeImage() const { return w_.cmdMakeImage; }
    QAction* mnuMakeImage() const { return w_.mnuMakeImage; }

    // The picture-type panel.
    QComboBox* cmbPicFormat() const { return w_.cmbPicFormat; }
    QGroupBox* frmThumbOpt() const { return w_.frmThumbOpt; }
    QRadioButton* optAuto() const { return w_.optAuto; }
    QRadioButton* optWThumbs() const { return w_.optWThumbs; }
    QRadioButton* optWOThumbs() const { return w_.optWOThumbs; }

    // The destination panel.
    QLineEdit* txtPath() const { return w_.txtPath; }
    QPushButton* cmdBrowse() const { return w_.cmdBrowse; }
    QLabel* lbltMsg1() const { return w_.lbltMsg1; }
    QLabel* lbltMsg2() const { return w_.lbltMsg2; }

    // The progress and media-check panels and the run buttons.
    QPushButton* cmdStart() const { return w_.cmdStart; }
    QPushButton* cmdCancel() const { return w_.cmdCancel; }
    QProgressBar* pgbStatus() const { return w_.pgbStatus; }
    QLabel* lbltFoundPics() const { return w_.lbltFoundPics; }
    QLabel* lblFoundPics() const { return w_.lblFoundPics; }
    QLabel* lblSectors() const { return w_.lblSectors; }
    QLabel* lblSectorCount() const { return w_.lblSectorCount; }
    QLabel* lblReadErrors() const { return w_.lblReadErrors; }
    QLabel* lblDone() const { return w_.lblDone; }
    QLabel* lblEnds() const { return w_.lblEnds; }
    QLabel* lblEqualSectors() const { return w_.lblEqualSectors; }
    QLabel* lblnEqualSectors() const { return w_.lblnEqualSectors; }
    QLabel* lblData() const { return w_.lblData; }

    // The panels' design labels, numbered 1 to 18 as the window numbers them.
    QLabel* lblDesign(int number) const { return w_.lblDesign[number]; }
    QLabel* imgTopBanner() const { return w_.imgTopBanner; }
    ClickableLabel* imgSponsorPic() const { return w_.imgSponsorPic; }

private:
    RSQ_UI& w_;
};

}  // namespace recovery::ui
