#pragma once
// The main window of the recovery program: three numbered steps (drive, picture
// type, destination), the progress and media-check panels, the menus, and the
// run control that drives the engine on a worker thread.

#include "drive_list.h"
#include "interface_texts.h"
#include "rsq.h"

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
class ClickableLabel;
class RunWorker;
class UserDialogs;
class fomConditioning;
class fomHelp;
class fomOptions;
class fomSplash;
class fomUpdate;

struct RsqUiSetup {
    QString programFolder;  // formatlist.xml, rsq.conf, the animations and the help page
    int splashMs = 5000;
    QString source;            // a device or disk image opened first instead of the list's first drive
    bool listDevices = true;   // tests list disk images only
    UserDialogs* dialogs = nullptr;  // nullptr: the real message boxes
};

// Creates every folder named before the last '/' of path; a path without one
// creates nothing. 1 on success; otherwise reason, when given, receives the
// system's explanation.
int MakeSureDirectoryPathExists(const QString& path, QString* reason = nullptr);
// The folder part of a destination: up to and including its last '/', or the whole text.
QString DestinationFolderPart(const QString& destination);

// Installs Qt's own Dutch texts, so that standard buttons (Ja, Nee, Annuleren)
// and the file and folder dialogs match the window. False when the translation
// is not installed; those texts then stay English.
bool InstallDutchQtTranslation();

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
    // The message texts in the window's language, set by SetLanguage.
    recovery::InterfaceTexts texts;

    fomOptions* options() const { return options_; }
    fomConditioning* conditioning() const { return conditioning_; }
    fomUpdate* updateWindow() const { return update_; }
    // The help page shown by the program itself when no browser could be started.
    fomHelp* helpWindow() const { return help_; }

    // State procedures: each sets only its controls.
    void ResetDisplay();
    void LockPicSearch();
    void UnlockPicSearch();
    void LockMediaCheck();
    void UnlockMediaCheck();
    void LockUI();
    void UnlockUI();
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

    // Menus.
    QMenu* mnuFile;
    QAction* mnuOptions;
    QAction* mnuSpacer2;
    QAction* mnuExit;
    QMenu* mnuFunction;
    QAction* mnuPicSearch;
    QAction* mnuCheckMedia;
    QMenu* mnuUpdate;
    QAction* mnuUpdateFormatlist;
    QMenu* mnuInfo;
    QAction* mnuHelp;
    QAction* mnuSpacer1;
    QAction* mnuAbout;

    // Step 1.
    QComboBox* dlbDevice;
    QLabel *lbltMedia, *lblMedia, *lbltCapacity, *lblCapacity, *lbltStatus, *lblStatus;
    QLabel* lblDriveNote;  // how the chosen drive is reached, or why it cannot be
    // Step 2.
    QComboBox* cmbPicFormat;
    QGroupBox* frmThumbOpt;
    QRadioButton *optAuto, *optWThumbs, *optWOThumbs;
    // Step 3.
    QLineEdit* txtPath;
    QPushButton* cmdBrowse;
    QLabel *lbltMsg1, *lbltMsg2;
    // Run.
    QPushButton *cmdStart, *cmdCancel;
    QProgressBar* pgbStatus;
    QLabel *lbltFoundPics, *lblFoundPics, *lbltSectors, *lblSectors, *lbltSectorCount, *lblSectorCount;
    QLabel *lbltReadErrors, *lblReadErrors, *lbltDone, *lblDone;
    QLabel* lblEnds;  // after a search: how many files ended at their true end
    QLabel *lbltEqualSectors, *lblEqualSectors, *lbltnEqualSectors, *lblnEqualSectors, *lbltData, *lblData;
    QLabel* lblDesign[19] = {};  // 1..18
    QLabel* imgTopBanner;
    ClickableLabel* imgSponsorPic;
    QTimer* tmrSplash;

    // The layout, one builder per panel (rsq_ui_layout.cpp).
    void buildMenus();
    void buildWindow();
    QWidget* makePanel(int firstDesignLabel, QLayout* content);
    QWidget* buildDrivePanel();
    QWidget* buildPictureTypePanel();
    QWidget* buildDestinationPanel();
    QWidget* buildProgressPanel();
    QWidget* buildMediaCheckPanel();
    QWidget* buildSponsorPanel();
    QLayout* buildRunButtons();
    void connectControls();
    void fillDriveList();
    void openEntry(int index);
    void showDriveInfo(bool opened);
    bool readFormatList();
    bool pictureMode() const;
    bool mediaMode() const;
    recovery::ThumbnailOption thumbnailChoice() const;
    void startPictureSearch();
    void startMediaCheck();
    void startRun(int job, std::vector<std::string> candidates);
    void runEnded();
    void afterRun(bool postCheckWanted);
    void postCheckRunFiles();
    void showUnexpectedError(int number, const QString& description, const QString& source);
    QString freeSpaceQuestion();
    bool askFromEngine(bool okCancel, const QString& title, const QString& text);

    RsqUiSetup setup_;
    std::unique_ptr<UserDialogs> ownDialogs_;
    UserDialogs* dialogs_;
    QString passPhrase_, updateServer_, website_;
    QVector<DriveEntry> drives_;
    bool udisks_ = false;
    UDisksOpener* opener_;
    int openGeneration_ = 0;
    int currentEntry_ = -1;
    fomOptions* options_;
    fomConditioning* conditioning_;
    fomUpdate* update_;
    QPointer<fomSplash> splash_;
    fomHelp* help_ = nullptr;
    RunWorker* worker_ = nullptr;
    bool closeAfterRun_ = false;
};
