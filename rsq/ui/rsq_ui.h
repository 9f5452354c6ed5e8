// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window of the recovery program: the three steps the user goes
// through (drive, picture type, destination), the progress and media-check
// panels, the menus, and the run control that drives the engine on a worker
// thread. The class is defined across rsq_ui*.cpp, one file per job: start-up
// and menu commands, layout, texts, control states, drives, run control.

#include "rsq/engine/search/rsq.h"
#include "rsq/engine/source/rescue_copy.h"
#include "rsq/ui/drive_list.h"
#include "rsq/ui/interface_texts.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace recovery::ui {

class ClickableLabel;
class RunWorker;
enum class RunJob;
class UserDialogs;
class fomConditioning;
class fomGallery;
class fomHelp;
class fomOptions;
class fomSplash;
class fomUpdate;

struct RsqUiSetup {
    QString programFolder;           // formatlist.xml, rsq.conf, the animations and the help page
    int splashMs = 5000;             // how long the splash shows; 0 or less: no splash
    QString source;                  // a device or disk image opened first instead of the list's first drive
    bool listDevices = true;         // false: the system's drives are not listed (tests use disk images only)
    UserDialogs* dialogs = nullptr;  // nullptr: the real message boxes
};

// Creates every folder named before the last '/' of path; a path without one
// creates nothing. 1 on success; otherwise reason, when given, receives the
// system's explanation.
int MakeSureDirectoryPathExists(const QString& path, QString* reason = nullptr);
// The folder part of a destination: up to and including its last '/', or the whole text.
QString DestinationFolderPart(const QString& destination);

class RSQ_UI final : public QMainWindow {
    Q_OBJECT
public:
    explicit RSQ_UI(RsqUiSetup setup, QWidget* parent = nullptr);
    ~RSQ_UI() override;

    // Shows the splash for setup.splashMs, then runs Form_Load and shows the
    // window; ends the program when the format list cannot be read.
    void start();
    // Start-up without the splash: opens the first drive, sets the texts, reads
    // the format list and shows the drive information. False when the list cannot
    // be read (the user has been told).
    bool Form_Load();

    // The engine, its settings and its current source.
    recovery::rsq RSQ;
    // The message texts in the window's language; SetLanguage sets them again
    // with the configured website.
    InterfaceTexts texts = RunTimeTexts();

    fomOptions* options() const { return options_; }
    fomConditioning* conditioning() const { return conditioning_; }
    fomUpdate* updateWindow() const { return updateWindow_; }
    // The help page shown by the program itself when no browser could be started.
    fomHelp* helpWindow() const { return helpWindow_; }
    // The window with the previews of the last search's files; made when first opened.
    fomGallery* galleryWindow() const { return gallery_; }

    // State procedures: each sets only its own controls (rsq_ui_states.cpp).
    void ResetDisplay();
    void LockPicSearch();
    void UnlockPicSearch();
    void LockMediaCheck();
    void UnlockMediaCheck();
    void LockUI();
    void UnlockUI();
    // Replaces the design texts with the run-time Dutch texts (rsq_ui_texts.cpp).
    void SetLanguage();

    bool running() const { return worker_ != nullptr; }
    // Opens path (a disk image or device) as the source, adding it to the drive list.
    void chooseSource(const QString& path);

    // Replaceable for tests: the connection test and how web pages and the help
    // open; openUrl is false when no program could be started for the address.
    std::function<bool()> connectionTest;
    std::function<bool(const QString& url)> openUrl;

public slots:
    void dlbDevice_Change(int index);
    void cmbPicFormat_Click();
    void cmdBrowse_Click();
    void mnuPicSearch_Click();
    void mnuCheckMedia_Click();
    void mnuOptions_Click();
    void mnuUpdateFormatlist_Click();
    void mnuHelp_Click();
    void mnuAbout_Click();
    void mnuGallery_Click();
    // Copies the chosen drive into an image file and chooses the image (rsq_ui_image.cpp).
    void mnuMakeImage_Click();
    void cmdStart_Click();
    void cmdCancel_Click();
    void RSQ_RecoCanceled();
    void RSQ_MediaCheckCanceled();

signals:
    void runFinished();  // after the post-check and the unlocking

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The window tests read the controls through this class.
    friend class RsqWindowProbe;

    // The number of each panel's first design label (its body); its title bar
    // and marker follow.
    enum PanelDesignLabel {
        kDrivePanel = 1,
        kPictureTypePanel = 4,
        kDestinationPanel = 7,
        kProgressPanel = 10,
        kMediaCheckPanel = 13,
        kSponsorPanel = 16,
    };

    // Layout, one builder per panel (rsq_ui_layout.cpp).
    void buildMenus();
    void buildWindow();
    QWidget* makePanel(PanelDesignLabel panel, QLayout* content);
    QWidget* buildDrivePanel();
    QWidget* buildPictureTypePanel();
    QWidget* buildDestinationPanel();
    QWidget* buildProgressPanel();
    QWidget* buildMediaCheckPanel();
    QWidget* buildSponsorPanel();
    QLayout* buildRunButtons();
    void connectControls();

    bool readFormatList();

    // Drives (rsq_ui_drives.cpp).
    void fillDriveList();
    void openDriveEntry(int index);
    void showDriveInfo(bool opened);

    // Colours a panel as active or greyed out (rsq_ui_states.cpp).
    void colourPanel(PanelDesignLabel panel, bool active);
    // The mode and choices that decide what a run does.
    bool pictureMode() const;
    bool mediaMode() const;
    recovery::ThumbnailOption thumbnailChoice() const;

    // Run control (rsq_ui_run.cpp).
    void startPictureSearch();
    void startMediaCheck();
    void startRun(RunJob job, std::vector<std::string> candidates);
    void runEnded();
    void afterRun(bool postCheckWanted);
    void postCheckRunFiles();
    void showUnexpectedError(int number, const QString& description, const QString& source);
    QString freeSpaceQuestion();
    bool askFromEngine(bool okCancel, const QString& title, const QString& text);
    bool copyFinished(const recovery::RescueOutcome& outcome, const QString& image, const QString& map);

    // Menus.
    QMenu* mnuFile;
    QAction* mnuOptions;
    QAction* mnuSpacer2;
    QAction* mnuExit;
    QMenu* mnuFunction;
    QAction* mnuPicSearch;
    QAction* mnuCheckMedia;
    QAction* mnuSpacer3;
    QAction* mnuGallery;  // the previews of the last search's files, once a search has ended
    QAction* mnuMakeImage;
    QMenu* mnuUpdate;
    QAction* mnuUpdateFormatlist;
    QMenu* mnuInfo;
    QAction* mnuHelp;
    QAction* mnuSpacer1;
    QAction* mnuAbout;

    // The drive panel.
    QComboBox* dlbDevice;
    QLabel *lbltMedia, *lblMedia, *lbltCapacity, *lblCapacity, *lbltStatus, *lblStatus;
    QLabel* lblDriveNote;       // how the chosen drive is reached, or why it cannot be
    QPushButton* cmdMakeImage;  // copies the chosen drive into an image file
    // The picture-type panel.
    QComboBox* cmbPicFormat;
    QGroupBox* frmThumbOpt;
    QRadioButton *optAuto, *optWThumbs, *optWOThumbs;
    // The destination panel.
    QLineEdit* txtPath;
    QPushButton* cmdBrowse;
    QLabel *lbltMsg1, *lbltMsg2;
    // The progress and media-check panels and the run buttons.
    QPushButton *cmdStart, *cmdCancel;
    QProgressBar* pgbStatus;
    QLabel *lbltFoundPics, *lblFoundPics, *lbltSectors, *lblSectors, *lbltSectorCount, *lblSectorCount;
    QLabel *lbltReadErrors, *lblReadErrors, *lbltDone, *lblDone;
    QLabel* lblEnds;  // after a search: how many files ended at their true end
    QLabel *lbltEqualSectors, *lblEqualSectors, *lbltnEqualSectors, *lblnEqualSectors, *lbltData, *lblData;
    // Each panel's three design labels (body, title bar, marker), numbered from
    // 1 to 18 as the window numbers them; the first place stays empty.
    QLabel* lblDesign[19] = {};
    QLabel* imgTopBanner;
    ClickableLabel* imgSponsorPic;
    QTimer* tmrSplash;

    RsqUiSetup setup_;
    std::unique_ptr<UserDialogs> ownDialogs_;
    UserDialogs* dialogs_;
    QString passPhrase_, updateServer_, website_;
    QVector<DriveEntry> drives_;
    UDisksOpener* udisksOpener_;
    // Counts the drive openings, so that a late answer from the system service
    // for an earlier choice is dropped.
    int latestOpenRequest_ = 0;
    int currentDrive_ = -1;  // index in drives_ of the open entry, -1 for none
    fomOptions* options_;
    fomConditioning* conditioning_;
    fomUpdate* updateWindow_;
    QPointer<fomSplash> splash_;
    fomHelp* helpWindow_ = nullptr;
    fomGallery* gallery_ = nullptr;
    // The files the last search wrote and how each ended, for the previews.
    std::vector<std::string> lastRunFiles_;
    std::vector<recovery::FileState> lastRunStates_;
    QString lastRunFolder_;
    bool galleryShowsLastRun_ = false;
    RunWorker* worker_ = nullptr;
    bool closeAfterRun_ = false;
};

}  // namespace recovery::ui
