#include "rsq_ui.h"

#include "artwork.h"
#include "auxiliary_windows.h"
#include "configuration.h"
#include "options_window.h"
#include "panel_style.h"
#include "run_worker.h"
#include "size_format.h"
#include "update_window.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <unistd.h>

namespace {

const QString kImageChooser = QStringLiteral("Schijfbeeld kiezen...");
constexpr int kImageChooserRole = Qt::UserRole + 1;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

int MakeSureDirectoryPathExists(const QString& path, QString* reason) {
    qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return 1;
    QString folders = path.left(slash + 1);
    if (folders == QLatin1String("/")) return 1;
    std::filesystem::path target(folders.toStdString());
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);  // without the trailing '/'
    if (!ec && std::filesystem::is_directory(target.parent_path(), ec)) return 1;
    // Something that is not a folder may stand at the last place without an error.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (reason) *reason = QString::fromLocal8Bit(ec.message());
    return 0;
}

bool InstallDutchQtTranslation() {
    auto* dutch = new QTranslator(qApp);
    if (!dutch->load(QLocale(QLocale::Dutch, QLocale::Netherlands), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete dutch;
        return false;
    }
    return QCoreApplication::installTranslator(dutch);
}

QString DestinationFolderPart(const QString& destination) {
    qsizetype slash = destination.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? destination : destination.left(slash + 1);
}

RSQ_UI::RSQ_UI(RsqUiSetup setup, QWidget* parent) : QMainWindow(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("RSQ_UI"));
    if (setup_.programFolder.isEmpty()) setup_.programFolder = Q(recovery::ProgramFolder());
    if (!setup_.dialogs) {
        ownDialogs_ = std::make_unique<WidgetDialogs>();
        dialogs_ = ownDialogs_.get();
    } else {
        dialogs_ = setup_.dialogs;
    }
    recovery::Configuration config = recovery::LoadConfiguration(setup_.programFolder.toStdString());
    passPhrase_ = Q(config.passPhrase);
    updateServer_ = Q(config.updateServer);
    RSQ.plainCarving = config.plainCarving;
    website_ = config.website.empty() ? QStringLiteral("https://www.example.org/rsq") : Q(config.website);
    connectionTest = IsConnected;
    openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };

    opener_ = new UDisksOpener(this);
    options_ = new fomOptions(*dialogs_, this);
    conditioning_ = new fomConditioning(setup_.programFolder, this);
    update_ = new fomUpdate(setup_.programFolder, *dialogs_, this);
    // A close asked for during a run happens once the run has ended completely.
    connect(this, &RSQ_UI::runFinished, this, [this] {
        if (!closeAfterRun_) return;
        closeAfterRun_ = false;
        close();
    }, Qt::QueuedConnection);
    tmrSplash = new QTimer(this);
    tmrSplash->setSingleShot(true);
    buildMenus();
    buildWindow();
    setWindowIcon(WindowIcon());
}

RSQ_UI::~RSQ_UI() { delete worker_; }

// ---------------------------------------------------------------- start-up and texts

void RSQ_UI::start() {
    auto proceed = [this] {
        if (splash_) splash_->close();
        if (Form_Load()) show();
        else QTimer::singleShot(0, qApp, [] { QApplication::exit(1); });
    };
    if (setup_.splashMs <= 0) {
        proceed();
        return;
    }
    splash_ = new fomSplash;
    splash_->setAttribute(Qt::WA_DeleteOnClose);
    splash_->show();
    connect(tmrSplash, &QTimer::timeout, this, [this, proceed] {
        tmrSplash->stop();
        proceed();
    });
    tmrSplash->start(setup_.splashMs);
}

bool RSQ_UI::Form_Load() {
    fillDriveList();
    SetLanguage();
    setWindowTitle(Q(texts.TitleText));
    if (!readFormatList()) return false;
    LockMediaCheck();
    if (!setup_.source.isEmpty()) chooseSource(setup_.source);
    else openEntry(dlbDevice->currentIndex());
    return true;
}

void RSQ_UI::SetLanguage() {
    texts = recovery::DutchInterfaceTexts(website_.toStdString());
    mnuFile->setTitle(QStringLiteral("Bestand"));
    mnuOptions->setText(QStringLiteral("Instellingen"));
    mnuExit->setText(QStringLiteral("Uitgang"));
    mnuFunction->setTitle(QStringLiteral("Functie"));
    mnuPicSearch->setText(QStringLiteral("Search Bestand"));
    mnuCheckMedia->setText(QStringLiteral("Media Verificatie"));
    mnuUpdate->setTitle(QStringLiteral("Update"));
    mnuUpdateFormatlist->setText(QStringLiteral("Update Formatlist"));
    mnuInfo->setTitle(QStringLiteral("?"));
    mnuHelp->setText(QStringLiteral("Hulp"));
    mnuAbout->setText(QStringLiteral("Over"));
    lblDesign[2]->setText(QStringLiteral(" 1. Selecteer Apparaat"));
    lbltMedia->setText(QStringLiteral("Media"));
    lbltCapacity->setText(QStringLiteral("Maat"));
    lbltStatus->setText(QStringLiteral("Disk Status"));
    lblDesign[5]->setText(QStringLiteral(" 2. Selecteer Bestand Type"));
    frmThumbOpt->setTitle(QStringLiteral("Geadvanceerd Opties (JPG)"));
    optAuto->setText(QStringLiteral("Automatisch"));
    optWOThumbs->setText(QStringLiteral("zonder Thumbnails"));
    optWThumbs->setText(QStringLiteral("Met Thumbnails"));
    lblDesign[8]->setText(QStringLiteral(" 3. Selecteer Destinatie"));
    lbltMsg1->setText(QStringLiteral("Gelieve een Path en Bestandnaam om de beelden te bewaren."));
    lbltMsg2->setText(
        QStringLiteral("U moet geen extensie naam (zoals .jpg of .tif) invoeren. Rescamo zal het automatisch doen."));
    lblDesign[11]->setText(QStringLiteral(" Vooruitgang"));
    lbltFoundPics->setText(QStringLiteral("Gevonden Data´s:"));
    lbltSectors->setText(QStringLiteral("Sektoren:"));
    lbltSectorCount->setText(QStringLiteral("Aantal Sektoren:"));
    lbltReadErrors->setText(QStringLiteral("Lezen fouten:"));
    lbltDone->setText(QStringLiteral("Voldaan:"));
    lblDesign[14]->setText(QStringLiteral(" Verificatie Media"));
    lbltEqualSectors->setText(QStringLiteral("Lege sektoren:"));
    lbltnEqualSectors->setText(QStringLiteral("Sektoren met Bestanden:"));
    lbltData->setText(QStringLiteral("Disk gebruik:"));
    cmdStart->setText(QStringLiteral("Start"));
    cmdCancel->setText(QStringLiteral("Stop"));
    update_->lblDesign2->setText(QStringLiteral(" Formatlist bijwerken"));
    update_->lbltUpdateMsg->setText(QStringLiteral("Bezig met bijwerken..."));
    conditioning_->lblDesign2->setText(QStringLiteral(" De bestanden worden klaargemaakt"));
    options_->lblDesign2->setText(QStringLiteral(" Instellingen"));
    options_->frmSearchMethod->setTitle(QStringLiteral("Zoekmethode"));
    options_->optCluster->setText(QStringLiteral("Snelle Wijze"));
    options_->optSector->setText(QStringLiteral("Intensieve Wijze"));
    options_->lbltDesc1->setText(QStringLiteral(
        "Die Wijze is sneller, Omdat Uw media met een optimiseerde zoekmethode geanalyseerd wordt."));
    options_->lbltDesc2->setText(
        QStringLiteral("In intensieve wijze wordt uw media grondiger geanalyseerd, Gelieve dit te gebruiken als u "
                       "niet over de resultaten van de snelle wijze tevreden bent."));
    options_->cmdSelect->setText(QStringLiteral("OK"));
    options_->frmMaxFileSize->setTitle(QStringLiteral("Bestandsgrootte"));
    options_->lblMaxFileSize->setText(QStringLiteral("Geef u de maximale capaciteit van het reconstrueerde bestand."));

    const recovery::InterfaceTexts& t = texts;
    options_->titleText = Q(t.TitleText);
    options_->badFileSizeText = Q(t.badFileSize);
    options_->setWindowTitle(Q(t.TitleText));
    conditioning_->setWindowTitle(Q(t.TitleText));
    update_->setWindowTitle(Q(t.TitleText));
    update_->texts = {Q(t.TitleText), Q(t.noUpdate), Q(t.updateDone), Q(t.newVersion)};
}

bool RSQ_UI::readFormatList() {
    std::string folder = setup_.programFolder.toStdString();
    std::string path = recovery::FormatListPath(folder);
    std::string installed = (std::filesystem::path(folder) / "formatlist.xml").string();
    std::string error;
    bool ok = RSQ.ReadFormatList(path, passPhrase_.toStdString(), error);
    // A damaged copy in the user's folder must not lock the program out: the
    // list installed with it is the fall-back.
    if (!ok && path != installed) ok = RSQ.ReadFormatList(installed, passPhrase_.toStdString(), error);
    if (!ok) {
        dialogs_->error(this, Q(texts.TitleText), Q(texts.listMissing + "\n(" + error + ")"));
        return false;
    }
    cmbPicFormat->clear();
    for (const std::string& name : RSQ.pictureTypes()) cmbPicFormat->addItem(Q(name));
    int jpg = cmbPicFormat->findText(QStringLiteral("JPG"));
    cmbPicFormat->setCurrentIndex(jpg >= 0 ? jpg : 0);
    cmbPicFormat_Click();
    return true;
}

// ---------------------------------------------------------------- drives

void RSQ_UI::fillDriveList() {
    dlbDevice->clear();
    drives_.clear();
    if (setup_.listDevices) {
        udisks_ = UDisksAvailable();
        drives_ = udisks_ ? ListDrivesFromUDisks() : ListDrivesFromSysfs();
    }
    for (int i = 0; i < drives_.size(); ++i) dlbDevice->addItem(DriveEntryText(drives_[i]), i);
    dlbDevice->addItem(kImageChooser);
    dlbDevice->setItemData(dlbDevice->count() - 1, true, kImageChooserRole);
    dlbDevice->setCurrentIndex(0);
}

void RSQ_UI::chooseSource(const QString& path) {
    for (int i = 0; i < drives_.size(); ++i) {
        if (drives_[i].device == path) {
            dlbDevice->setCurrentIndex(dlbDevice->findData(i));
            openEntry(dlbDevice->currentIndex());
            return;
        }
    }
    DriveEntry image;
    image.device = path;
    QFileInfo info(path);
    image.sizeBytes = static_cast<std::uint64_t>(std::max<qint64>(0, info.size()));
    image.description = info.isFile() ? QStringLiteral("schijfbeeld") : QString();
    drives_.push_back(image);
    int index = static_cast<int>(drives_.size()) - 1;
    dlbDevice->insertItem(0, DriveEntryText(image), index);
    dlbDevice->setCurrentIndex(0);
    openEntry(0);
}

void RSQ_UI::dlbDevice_Change(int index) {
    if (dlbDevice->itemData(index, kImageChooserRole).toBool()) {
        QString path = dialogs_->openImageFile(this, QStringLiteral("Schijfbeeld kiezen"));
        if (path.isEmpty()) {
            dlbDevice->setCurrentIndex(std::max(0, dlbDevice->findData(currentEntry_)));
            return;
        }
        chooseSource(path);
        return;
    }
    openEntry(index);
}

void RSQ_UI::openEntry(int index) {
    ++openGeneration_;
    bool ok = index >= 0 && !dlbDevice->itemData(index, kImageChooserRole).toBool() &&
              dlbDevice->itemData(index).isValid();
    if (!ok) {
        currentEntry_ = -1;
        RSQ.OpenVolume(std::string());  // no source
        lblDriveNote->setText(drives_.isEmpty() && dlbDevice->count() == 1
                                  ? QStringLiteral("Kies een schijfbeeld of sluit een kaartlezer aan.")
                                  : QString());
        showDriveInfo(false);
        return;
    }
    currentEntry_ = dlbDevice->itemData(index).toInt();
    const DriveEntry entry = drives_[currentEntry_];
    lblDriveNote->clear();
    // A fixed disk is not opened on its own at start-up: that would ask for the
    // system password for a disk the user did not choose.
    bool startUp = !isVisible() && setup_.source.isEmpty();
    if (startUp && !entry.removable && !entry.udisksPath.isEmpty()) {
        RSQ.OpenVolume(std::string());
        lblDriveNote->setText(QStringLiteral("Kies het apparaat in de lijst om het te openen."));
        showDriveInfo(false);
        return;
    }
    std::string error;
    if (RSQ.OpenVolume(entry.device.toStdString(), &error)) {
        showDriveInfo(true);
        return;
    }
    if (!entry.udisksPath.isEmpty()) {
        // Read through the system service: it asks the user for permission.
        showDriveInfo(false);
        lblDriveNote->setText(QStringLiteral("Toestemming wordt gevraagd om %1 te lezen...").arg(entry.device));
        int generation = openGeneration_;
        opener_->open(entry.udisksPath, [this, generation, entry](int fd, const QString& why) {
            if (generation != openGeneration_) {
                if (fd >= 0) ::close(fd);
                return;
            }
            std::string message;
            std::unique_ptr<recovery::RawSource> source;
            if (fd >= 0) source = recovery::RawSourceFromDescriptor(fd, entry.device.toStdString(), message);
            if (source) {
                RSQ.volume.Attach(std::move(source), entry.device.toStdString());
                lblDriveNote->setText(QStringLiteral("Alleen-lezen geopend via het systeem."));
                showDriveInfo(true);
            } else {
                lblDriveNote->setText(QStringLiteral("Kan %1 niet openen: %2")
                                          .arg(entry.device, why.isEmpty() ? Q(message) : why));
                showDriveInfo(false);
            }
        });
        return;
    }
    if (entry.sizeBytes != 0 && entry.device.startsWith(QLatin1String("/dev/")))
        lblDriveNote->setText(QStringLiteral("Geen toegang tot %1. Zonder UDisks2 kan een apparaat alleen gelezen "
                                             "worden met rsq-cli en sudo (bv. sudo rsq-cli scan %1 ...).")
                                  .arg(entry.device));
    else
        lblDriveNote->setText(Q(error));
    showDriveInfo(false);
}

void RSQ_UI::showDriveInfo(bool opened) {
    auto kind = static_cast<std::size_t>(RSQ.DriveType());
    lblMedia->setText(kind < texts.driveTypes.size() ? Q(texts.driveTypes[kind]) : QString());
    lblCapacity->setText(Q(RSQ.DriveSpace()));
    if (opened && RSQ.DriveReady()) {
        lblStatus->setText(Q(texts.driveReady));
        cmdStart->setEnabled(true);
    } else {
        lblStatus->setText(Q(texts.driveNotReady));
        cmdStart->setEnabled(false);
        cmdCancel->setEnabled(false);
    }
}

// ---------------------------------------------------------------- choices

void RSQ_UI::cmbPicFormat_Click() {
    QString choice = cmbPicFormat->currentText();
    RSQ.SelectPictureType(choice.toStdString());
    RSQ.pictureChoice = choice.toStdString();
    bool jpg = choice == QLatin1String("JPG");
    frmThumbOpt->setEnabled(jpg);
    for (QRadioButton* o : {optAuto, optWThumbs, optWOThumbs}) o->setEnabled(jpg);
}

void RSQ_UI::cmdBrowse_Click() {
    QString chosen = dialogs_->saveFileName(this, Q(texts.saveDialogTitle), QStringLiteral("VELMOR"));
    if (chosen == QLatin1String("VELMOR")) chosen.clear();
    txtPath->setText(chosen);
}

void RSQ_UI::mnuPicSearch_Click() {
    if (!mnuCheckMedia->isChecked()) return;
    mnuPicSearch->setChecked(true);
    mnuCheckMedia->setChecked(false);
    LockMediaCheck();
    UnlockPicSearch();
    ResetDisplay();
}

void RSQ_UI::mnuCheckMedia_Click() {
    if (!mnuPicSearch->isChecked()) return;
    mnuCheckMedia->setChecked(true);
    mnuPicSearch->setChecked(false);
    LockPicSearch();
    UnlockMediaCheck();
    ResetDisplay();
}

void RSQ_UI::mnuOptions_Click() { options_->exec(); }

void RSQ_UI::mnuUpdateFormatlist_Click() {
    if (!connectionTest || !connectionTest()) {
        dialogs_->error(this, Q(texts.TitleText), Q(texts.noConnection));
        return;
    }
    const recovery::FormatList& list = RSQ.formatList();
    UpdateSettings& s = update_->settings;
    s.server = updateServer_.toStdString();
    s.passPhrase = passPhrase_.toStdString();
    s.installedListVersion = list.FormatListVersion;
    s.installedAppVersion = list.ListAppVersion;
    s.targetPath = (std::filesystem::path(recovery::UserDataFolder()) / "formatlist.xml").string();
    update_->runModal();
    readFormatList();
}

void RSQ_UI::mnuHelp_Click() {
    QString help = QDir(setup_.programFolder).filePath(QStringLiteral("rescamo_nl.html"));
    if (!QFileInfo::exists(help)) return;
    if (openUrl(QUrl::fromLocalFile(help).toString())) return;
    // No browser could be started: the program shows the page itself.
    if (!help_) help_ = new fomHelp(this);
    help_->showPage(help);
}

void RSQ_UI::mnuAbout_Click() {
    fomAbout about(Q(texts.TitleText), website_, openUrl, this);
    about.exec();
}

// ---------------------------------------------------------------- state procedures

void RSQ_UI::ResetDisplay() {
    pgbStatus->setValue(0);
    for (QLabel* l : {lblFoundPics, lblSectors, lblSectorCount, lblReadErrors, lblEqualSectors, lblnEqualSectors})
        l->setText(QStringLiteral("0"));
    lblDone->setText(QStringLiteral("0 %"));
    lblData->setText(QStringLiteral("0 %"));
    lblEnds->clear();
}

void RSQ_UI::LockPicSearch() {
    SetPanelColours(lblDesign[4], lblDesign[5], lblDesign[6], false);
    SetPanelColours(lblDesign[7], lblDesign[8], lblDesign[9], false);
    for (QWidget* w : std::initializer_list<QWidget*>{frmThumbOpt, optAuto, optWThumbs, optWOThumbs})
        SetBackground(w, panel::kInactiveBody);
    SetBackground(cmdBrowse, QApplication::palette().color(QPalette::Button), QPalette::Button);
    SetBackground(txtPath, panel::kInactiveBody, QPalette::Base);
    for (QWidget* w : std::initializer_list<QWidget*>{cmbPicFormat, frmThumbOpt, optAuto, optWThumbs, optWOThumbs,
                                                      txtPath, cmdBrowse, lbltMsg1, lbltMsg2})
        w->setEnabled(false);
}

void RSQ_UI::UnlockPicSearch() {
    SetPanelColours(lblDesign[4], lblDesign[5], lblDesign[6], true);
    SetPanelColours(lblDesign[7], lblDesign[8], lblDesign[9], true);
    for (QWidget* w : std::initializer_list<QWidget*>{frmThumbOpt, optAuto, optWThumbs, optWOThumbs})
        SetBackground(w, panel::kActiveBody);
    SetBackground(cmdBrowse, panel::kActiveBody, QPalette::Button);
    SetBackground(txtPath, Qt::white, QPalette::Base);
    cmbPicFormat->setEnabled(true);
    bool jpg = cmbPicFormat->currentText() == QLatin1String("JPG");
    for (QWidget* w : std::initializer_list<QWidget*>{frmThumbOpt, optAuto, optWThumbs, optWOThumbs})
        w->setEnabled(jpg);
    for (QWidget* w : std::initializer_list<QWidget*>{txtPath, cmdBrowse, lbltMsg1, lbltMsg2}) w->setEnabled(true);
}

void RSQ_UI::LockMediaCheck() {
    SetPanelColours(lblDesign[13], lblDesign[14], lblDesign[15], false);
    for (QWidget* w : {lbltEqualSectors, lblEqualSectors, lbltnEqualSectors, lblnEqualSectors, lbltData, lblData})
        w->setEnabled(false);
}

void RSQ_UI::UnlockMediaCheck() {
    SetPanelColours(lblDesign[13], lblDesign[14], lblDesign[15], true);
    for (QWidget* w : {lbltEqualSectors, lblEqualSectors, lbltnEqualSectors, lblnEqualSectors, lbltData, lblData})
        w->setEnabled(true);
}

void RSQ_UI::LockUI() {
    for (QWidget* w : std::initializer_list<QWidget*>{dlbDevice, cmbPicFormat, optAuto, optWThumbs, optWOThumbs,
                                                      txtPath, cmdBrowse, cmdStart})
        w->setEnabled(false);
    SetBackground(cmdBrowse, QApplication::palette().color(QPalette::Button), QPalette::Button);
    for (QMenu* m : {mnuFile, mnuFunction, mnuUpdate, mnuInfo}) m->menuAction()->setEnabled(false);
    cmdCancel->setEnabled(true);
}

void RSQ_UI::UnlockUI() {
    RSQ.match.ThumbnailCounter = 0;
    dlbDevice->setEnabled(true);
    if (pictureMode()) {
        cmbPicFormat->setEnabled(true);
        bool jpg = cmbPicFormat->currentText() == QLatin1String("JPG");
        for (QWidget* w : std::initializer_list<QWidget*>{optAuto, optWThumbs, optWOThumbs}) w->setEnabled(jpg);
        txtPath->setEnabled(true);
        cmdBrowse->setEnabled(true);
        SetBackground(cmdBrowse, panel::kActiveBody, QPalette::Button);
    }
    cmdStart->setEnabled(RSQ.volume.isOpen() && RSQ.DriveReady());
    cmdCancel->setEnabled(false);
    for (QMenu* m : {mnuFile, mnuFunction, mnuUpdate, mnuInfo}) m->menuAction()->setEnabled(true);
}

bool RSQ_UI::pictureMode() const { return mnuPicSearch->isChecked() && !mnuCheckMedia->isChecked(); }
bool RSQ_UI::mediaMode() const { return mnuCheckMedia->isChecked() && !mnuPicSearch->isChecked(); }

recovery::ThumbnailOption RSQ_UI::thumbnailChoice() const {
    if (optWThumbs->isChecked()) return recovery::ThumbnailOption::With;
    if (optWOThumbs->isChecked()) return recovery::ThumbnailOption::Without;
    return recovery::ThumbnailOption::Automatic;
}

// ---------------------------------------------------------------- run control

void RSQ_UI::cmdStart_Click() {
    if (running()) return;
    try {
        if (pictureMode()) startPictureSearch();
        else if (mediaMode()) startMediaCheck();
        else afterRun(false);
    } catch (const std::exception& e) {
        showUnexpectedError(3, QString::fromLocal8Bit(e.what()), QStringLiteral("cmdStart_Click"));
    }
}

QString RSQ_UI::freeSpaceQuestion() {
    std::optional<std::uint64_t> room = recovery::FreeBytesAt(recovery::DestinationFolder(RSQ.destination));
    QString free = room ? Q(recovery::FormatSize(*room)) : QStringLiteral("onbekend");
    return QStringLiteral("Op de doelschijf is minder vrije ruimte (%1) dan de bron groot is (%2).\n"
                          "De teruggevonden bestanden kunnen de doelschijf vullen.\n\n"
                          "Kies Ja om toch te beginnen, of Nee om een andere destinatie te kiezen.")
        .arg(free, Q(RSQ.DriveSpace()));
}

void RSQ_UI::startPictureSearch() {
    const recovery::InterfaceTexts& t = texts;
    QString title = Q(t.TitleText);
    QString destination = txtPath->text();
    if (destination.trimmed().isEmpty()) {
        dialogs_->error(this, title, Q(t.noDestination));
        cmdBrowse_Click();
        return;
    }
    RSQ.destination = destination.toStdString();
    std::string why;
    if (RSQ.DestinationOnSource(why)) {
        dialogs_->error(this, title, Q(t.sameDrive) + QStringLiteral("\n\n") + Q(why));
        return;
    }
    if (!RSQ.checkFreeDiskSpace() && !dialogs_->askYesNo(this, title, freeSpaceQuestion(), true)) return;
    QString folder = DestinationFolderPart(destination);
    if (!QFileInfo(folder).isDir()) {
        if (!dialogs_->askYesNo(this, title, Q(t.folderMissing), false)) return;
        QString reason;
        if (MakeSureDirectoryPathExists(folder, &reason) != 1) {
            dialogs_->error(this, title, Q(t.folderNotCreated) + QStringLiteral("\n\n") + reason);
            return;
        }
    }
    RSQ.pictureChoice = cmbPicFormat->currentText().toStdString();
    RSQ.SelectPictureType(RSQ.pictureChoice);
    RSQ.thumbnails = thumbnailChoice();
    std::vector<std::string> candidates = RSQ.CandidateNames();
    ResetDisplay();
    LockUI();
    RSQ.PrepareRun();
    RSQ.MaxFileSize = options_->maxFileSizeBytes();
    startRun(static_cast<int>(options_->intensive() ? RunJob::SectorSearch : RunJob::ClusterSearch),
             std::move(candidates));
}

void RSQ_UI::startMediaCheck() {
    ResetDisplay();
    LockUI();
    startRun(static_cast<int>(RunJob::MediaCheck), {});
}

void RSQ_UI::startRun(int job, std::vector<std::string> candidates) {
    // A stop asked for after the previous run had ended must not end this one.
    RSQ.StopReco = false;
    RSQ.StopMediaCheck = false;
    worker_ = new RunWorker(RSQ, static_cast<RunJob>(job), std::move(candidates), texts,
                            [this](bool okCancel, const QString& title, const QString& text) {
                                return askFromEngine(okCancel, title, text);
                            });
    connect(worker_, &RunWorker::totalSectorsChanged, this,
            [this](quint64 n) { lblSectors->setText(QString::number(n)); });
    connect(worker_, &RunWorker::progressed, this, [this](quint64 sector, int percent) {
        lblSectorCount->setText(QString::number(sector));
        lblDone->setText(QStringLiteral("%1 %").arg(percent));
        pgbStatus->setValue(percent);
    });
    connect(worker_, &RunWorker::picturesFoundChanged, this,
            [this](quint64 n) { lblFoundPics->setText(QString::number(n)); });
    connect(worker_, &RunWorker::readErrorsChanged, this,
            [this](quint64 n) { lblReadErrors->setText(QString::number(n)); });
    connect(worker_, &RunWorker::mediaProgressed, this,
            [this](quint64 sector, int percent, quint64 empty, quint64 withData, const QString& used) {
                lblSectorCount->setText(QString::number(sector));
                lblDone->setText(QStringLiteral("%1 %").arg(percent));
                pgbStatus->setValue(percent);
                lblEqualSectors->setText(QString::number(empty));
                lblnEqualSectors->setText(QString::number(withData));
                lblData->setText(used);
            });
    connect(worker_, &RunWorker::recoCanceled, this, &RSQ_UI::RSQ_RecoCanceled);
    connect(worker_, &RunWorker::mediaCheckCanceled, this, &RSQ_UI::RSQ_MediaCheckCanceled);
    connect(worker_, &RunWorker::finished, this, &RSQ_UI::runEnded);
    worker_->start();
}

bool RSQ_UI::askFromEngine(bool okCancel, const QString& title, const QString& text) {
    if (!okCancel) {
        dialogs_->inform(this, title, text);
        return true;
    }
    return dialogs_->askOkCancel(this, title, text);
}

void RSQ_UI::runEnded() {
    RunResult result = worker_->result();
    worker_->deleteLater();
    worker_ = nullptr;
    if (result.failed) {
        showUnexpectedError(result.errorNumber, result.errorDescription, result.errorSource);
        return;
    }
    using recovery::SearchStatus;
    bool searched = result.job != RunJob::MediaCheck &&
                    (result.search.status == SearchStatus::Finished || result.search.status == SearchStatus::Stopped);
    if (searched && !RSQ.plainCarving)
        lblEnds->setText(Q(texts.endsSummary)
                             .arg(result.search.exactEnds)
                             .arg(result.search.endNotFound));
    afterRun(searched);
}

// The post-check cuts only files of a search: after a media check there is
// nothing of this run in the destination folder.
void RSQ_UI::afterRun(bool postCheckWanted) {
    if (postCheckWanted) postCheckRunFiles();
    UnlockUI();
    emit runFinished();
}

// When the picture type asks for it, cuts exactly the files the last search wrote
// (none of the folder's other files) in the preparation window.
void RSQ_UI::postCheckRunFiles() {
    if (!RSQ.PostCheckDue()) return;
    auto check = std::make_shared<recovery::cPostCheck>();
    RSQ.PreparePostCheck(*check);
    conditioning_->runModal([check] { check->processFiles(); });
}

void RSQ_UI::showUnexpectedError(int number, const QString& description, const QString& source) {
    const recovery::InterfaceTexts& t = texts;
    QStringList lines{Q(t.unexpectedError),
                      QString(),
                      Q(t.errorNumber) + QString::number(number),
                      Q(t.errorDescription) + description,
                      Q(t.errorSource) + source,
                      QString(),
                      Q(t.errorRepeats),
                      Q(t.errorContact)};
    dialogs_->error(this, Q(t.TitleText), lines.join(QLatin1Char('\n')));
    cmdCancel_Click();
    emit runFinished();
}

void RSQ_UI::cmdCancel_Click() {
    if (mediaMode()) RSQ.StopMediaCheck = true;
    else RSQ.StopReco = true;
    if (running()) {
        // The engine ends at its next chunk; the window unlocks when it has, so
        // that no second run can start on the volume while the first still reads it.
        cmdCancel->setEnabled(false);
        return;
    }
    UnlockUI();
}

void RSQ_UI::RSQ_RecoCanceled() { RSQ.StopReco = false; }
void RSQ_UI::RSQ_MediaCheckCanceled() { RSQ.StopMediaCheck = false; }

void RSQ_UI::closeEvent(QCloseEvent* event) {
    if (!running()) {
        event->accept();
        return;
    }
    event->ignore();
    if (closeAfterRun_) return;  // already stopping in order to close
    // Closing now would leave the files of the run uncut: ask, and on Yes stop
    // and let the run end as after Stop (post-check included) before closing.
    if (!dialogs_->askYesNo(this, Q(texts.TitleText),
                            QStringLiteral("Het zoeken is nog bezig. Wilt u stoppen en het programma afsluiten?"),
                            false))
        return;
    if (!running()) {  // the run ended, post-check and all, while the question was open
        event->accept();
        return;
    }
    RSQ.StopReco = true;
    RSQ.StopMediaCheck = true;
    cmdCancel->setEnabled(false);
    closeAfterRun_ = true;
}
