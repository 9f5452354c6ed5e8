// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life: construction, the splash and start-up, reading the
// format list, and the commands of the File, Update and ? menus.

#include "rsq/ui/rsq_ui.h"

#include "rsq/engine/formats/configuration.h"
#include "rsq/ui/artwork.h"
#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/options_window.h"
#include "rsq/ui/qt_text.h"
#include "rsq/ui/run_worker.h"
#include "rsq/ui/ui_language.h"
#include "rsq/ui/update_window.h"
#include "rsq/ui/user_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <filesystem>

namespace recovery::ui {

// An empty programFolder falls back to ProgramFolder(). Without setup.dialogs the window makes and
// owns WidgetDialogs through ownDialogs_; otherwise it only borrows the given object. The
// configuration is read before the sub-windows that need its values are made.
RSQ_UI::RSQ_UI(RsqUiSetup setup, QWidget* parent) : QMainWindow(parent), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("RSQ_UI"));
    if (setup_.programFolder.isEmpty()) setup_.programFolder = ToQString(recovery::ProgramFolder());
    if (!setup_.dialogs) {
        ownDialogs_ = std::make_unique<WidgetDialogs>();
        dialogs_ = ownDialogs_.get();
    } else {
        dialogs_ = setup_.dialogs;
    }
    recovery::Configuration config = recovery::LoadConfiguration(setup_.programFolder.toStdString());
    passPhrase_ = ToQString(config.passPhrase);
    updateServer_ = ToQString(config.updateServer);
    RSQ.settings.plainCarving = config.plainCarving;
    // A configuration without a website falls back to a built-in address.
    website_ = config.website.empty() ? QStringLiteral("https://www.example.org/rsq") : ToQString(config.website);
    // These defaults are set here, so tests can replace them after construction.
    connectionTest = IsConnected;
    openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };

    udisksOpener_ = new UDisksOpener(this);
    options_ = new fomOptions(*dialogs_, this);
    conditioning_ = new fomConditioning(setup_.programFolder, this);
    updateWindow_ = new fomUpdate(setup_.programFolder, *dialogs_, this);
    // A close asked for during a run happens once the run has ended completely.
    connect(
        this, &RSQ_UI::runFinished, this,
        [this] {
            if (!closeAfterRun_) return;
            closeAfterRun_ = false;
            close();
        },
        Qt::QueuedConnection);
    tmrSplash = new QTimer(this);
    tmrSplash->setSingleShot(true);
    buildMenus();
    buildWindow();
    setWindowIcon(WindowIcon());
}

RSQ_UI::~RSQ_UI()
{
    // worker_ is null when no run is active.
    delete worker_;
}

// When Form_Load fails, the exit is queued with a zero timer. QApplication::exit does nothing
// until the event loop is running, and start may be called before it runs.
void RSQ_UI::start()
{
    auto proceed = [this] {
        if (splash_) splash_->close();
        if (Form_Load())
            show();
        else
            QTimer::singleShot(0, qApp, [] { QApplication::exit(1); });
    };
    if (setup_.splashMs <= 0) {
        proceed();
        return;
    }
    splash_ = new fomSplash;
    // The window deletes itself on close. splash_ is a QPointer, so it turns null afterwards, and
    // the check in proceed stays valid.
    splash_->setAttribute(Qt::WA_DeleteOnClose);
    splash_->show();
    connect(tmrSplash, &QTimer::timeout, this, [this, proceed] {
        tmrSplash->stop();
        proceed();
    });
    tmrSplash->start(setup_.splashMs);
}

// The drive list is filled first because the opening step at the end reads dlbDevice. The texts
// are set before the format list is read, so any error shows in the window's language.
bool RSQ_UI::Form_Load()
{
    fillDriveList();
    SetLanguage();
    setWindowTitle(ToQString(texts.TitleText));
    if (!readFormatList()) return false;
    LockMediaCheck();
    if (!setup_.source.isEmpty())
        chooseSource(setup_.source);
    else
        openDriveEntry(dlbDevice->currentIndex());
    return true;
}

// The path FormatListPath returns can differ from the copy installed in the program folder. The
// fallback is only tried when they differ.
bool RSQ_UI::readFormatList()
{
    std::string folder = setup_.programFolder.toStdString();
    std::string path = recovery::FormatListPath(folder);
    std::string installed = (std::filesystem::path(folder) / "formatlist.xml").string();
    recovery::Status read = RSQ.ReadFormatList(path, passPhrase_.toStdString());
    // A damaged copy in the user's folder must not lock the program out: the
    // list installed with it is the fall-back.
    if (!read && path != installed) read = RSQ.ReadFormatList(installed, passPhrase_.toStdString());
    if (!read) {
        dialogs_->error(this, ToQString(texts.TitleText), ToQString(texts.listMissing + "\n(" + read.error() + ")"));
        return false;
    }
    cmbPicFormat->clear();
    for (const std::string& name : RSQ.pictureTypes()) cmbPicFormat->addItem(ToQString(name));
    int jpg = cmbPicFormat->findText(QStringLiteral("JPG"));
    // JPG is chosen when the list offers it; otherwise the first type is chosen.
    cmbPicFormat->setCurrentIndex(jpg >= 0 ? jpg : 0);
    // This is called directly, so the refilled list's selection takes effect.
    cmbPicFormat_Click();
    return true;
}

void RSQ_UI::mnuOptions_Click()
{
    options_->exec();
}

void RSQ_UI::mnuUpdateFormatlist_Click()
{
    // A missing connection test counts as no connection.
    if (!connectionTest || !connectionTest()) {
        dialogs_->error(this, ToQString(texts.TitleText), ToQString(texts.noConnection));
        return;
    }
    const recovery::FormatList& list = RSQ.formatList();
    UpdateSettings& s = updateWindow_->settings;
    s.server = updateServer_.toStdString();
    s.passPhrase = passPhrase_.toStdString();
    // The installed list and program versions go to the update window.
    s.installedListVersion = list.FormatListVersion;
    s.installedAppVersion = list.ListAppVersion;
    s.targetPath = recovery::UpdatedFormatListPath(setup_.programFolder.toStdString());
    updateWindow_->runModal();
    // The list is read again whatever the update did, so a downloaded list takes effect. A failure
    // is already shown to the user.
    readFormatList();
}

void RSQ_UI::mnuHelp_Click()
{
    const bool english = InstalledLanguage() == UiLanguage::English;
    QString help = QDir(setup_.programFolder)
                       .filePath(english ? QStringLiteral("rescamo_en.html") : QStringLiteral("rescamo_nl.html"));
    // When the page for the language is missing, nothing happens.
    if (!QFileInfo::exists(help)) return;
    if (openUrl(QUrl::fromLocalFile(help).toString())) return;
    // No browser could be started: the program shows the page itself.
    if (!helpWindow_) helpWindow_ = new fomHelp(this);
    helpWindow_->showPage(help);
}

void RSQ_UI::mnuAbout_Click()
{
    // The about window is modal and lives only for this call.
    fomAbout about(ToQString(texts.TitleText), website_, openUrl, this);
    about.exec();
}

}  // namespace recovery::ui
