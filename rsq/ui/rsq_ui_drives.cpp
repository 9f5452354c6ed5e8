// SPDX-License-Identifier: GPL-3.0-or-later
// The drive list of step 1: the system's drives and chosen disk images, opening
// the chosen one (through the system service when the program may not read it
// itself) and showing what it is and whether it can be read.

#include "rsq/ui/qt_text.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/user_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include <unistd.h>

namespace recovery::ui {

namespace {

// The last entry of the list opens a file dialog for a disk image.
QString ImageChooserText()
{
    return QCoreApplication::translate("RSQ", "Schijfbeeld kiezen...");
}

constexpr int kImageChooserRole = Qt::UserRole + 1;

}  // namespace

void RSQ_UI::fillDriveList()
{
    dlbDevice->clear();
    drives_.clear();
    if (setup_.listDevices) {
        drives_ = UDisksAvailable() ? ListDrivesFromUDisks() : ListDrivesFromSysfs();
    }
    for (int i = 0; i < drives_.size(); ++i) dlbDevice->addItem(DriveEntryText(drives_[i]), i);
    dlbDevice->addItem(ImageChooserText());
    dlbDevice->setItemData(dlbDevice->count() - 1, true, kImageChooserRole);
    dlbDevice->setCurrentIndex(0);
}

void RSQ_UI::chooseSource(const QString& path)
{
    for (int i = 0; i < drives_.size(); ++i) {
        if (drives_[i].device == path) {
            dlbDevice->setCurrentIndex(dlbDevice->findData(i));
            openDriveEntry(dlbDevice->currentIndex());
            return;
        }
    }
    DriveEntry image;
    image.device = path;
    QFileInfo info(path);
    image.sizeBytes = static_cast<std::uint64_t>(std::max<qint64>(0, info.size()));
    image.description = info.isFile() ? QCoreApplication::translate("RSQ", "schijfbeeld") : QString();
    drives_.push_back(image);
    int index = static_cast<int>(drives_.size()) - 1;
    dlbDevice->insertItem(0, DriveEntryText(image), index);
    dlbDevice->setCurrentIndex(0);
    openDriveEntry(0);
}

void RSQ_UI::dlbDevice_Change(int index)
{
    if (dlbDevice->itemData(index, kImageChooserRole).toBool()) {
        QString path = dialogs_->openImageFile(this, QCoreApplication::translate("RSQ", "Schijfbeeld kiezen"));
        if (path.isEmpty()) {
            dlbDevice->setCurrentIndex(std::max(0, dlbDevice->findData(currentDrive_)));
            return;
        }
        chooseSource(path);
        return;
    }
    openDriveEntry(index);
}

void RSQ_UI::openDriveEntry(int index)
{
    ++latestOpenRequest_;
    bool isDrive =
        index >= 0 && !dlbDevice->itemData(index, kImageChooserRole).toBool() && dlbDevice->itemData(index).isValid();
    if (!isDrive) {
        currentDrive_ = -1;
        static_cast<void>(RSQ.OpenVolume(std::string()));  // no source
        lblDriveNote->setText(
            drives_.isEmpty() && dlbDevice->count() == 1
                ? QCoreApplication::translate("RSQ", "Kies een schijfbeeld of sluit een kaartlezer aan.")
                : QString());
        showDriveInfo(false);
        return;
    }
    currentDrive_ = dlbDevice->itemData(index).toInt();
    const DriveEntry entry = drives_[currentDrive_];
    lblDriveNote->clear();
    // A fixed disk is not opened on its own at start-up: that would ask for the
    // system password for a disk the user did not choose.
    bool startUp = !isVisible() && setup_.source.isEmpty();
    if (startUp && !entry.removable && !entry.udisksPath.isEmpty()) {
        static_cast<void>(RSQ.OpenVolume(std::string()));
        lblDriveNote->setText(QCoreApplication::translate("RSQ", "Kies het apparaat in de lijst om het te openen."));
        showDriveInfo(false);
        return;
    }
    recovery::Status opened = RSQ.OpenVolume(entry.device.toStdString());
    if (opened) {
        showDriveInfo(true);
        return;
    }
    if (!entry.udisksPath.isEmpty()) {
        // Read through the system service: it asks the user for permission.
        showDriveInfo(false);
        lblDriveNote->setText(
            QCoreApplication::translate("RSQ", "Toestemming wordt gevraagd om %1 te lezen...").arg(entry.device));
        int request = latestOpenRequest_;
        udisksOpener_->open(entry.udisksPath, [this, request, entry](int fd, const QString& why) {
            if (request != latestOpenRequest_) {
                if (fd >= 0) ::close(fd);
                return;
            }
            // Without a descriptor the note gives the service's reason alone.
            recovery::Result<std::unique_ptr<recovery::RawSource>> source =
                fd >= 0 ? recovery::RawSourceFromDescriptor(fd, entry.device.toStdString())
                        : recovery::Status::Failure("");
            if (source) {
                RSQ.volume.Attach(std::move(source).value(), entry.device.toStdString());
                lblDriveNote->setText(QCoreApplication::translate("RSQ", "Alleen-lezen geopend via het systeem."));
                showDriveInfo(true);
            } else {
                lblDriveNote->setText(QCoreApplication::translate("RSQ", "Kan %1 niet openen: %2")
                                          .arg(entry.device, why.isEmpty() ? ToQString(source.error()) : why));
                showDriveInfo(false);
            }
        });
        return;
    }
    if (entry.sizeBytes != 0 && entry.device.startsWith(QLatin1String("/dev/")))
        lblDriveNote->setText(
            QCoreApplication::translate("RSQ",
                                        "Geen toegang tot %1. Zonder UDisks2 kan een apparaat alleen gelezen "
                                        "worden met rsq-cli en sudo (bv. sudo rsq-cli scan %1 ...).")
                .arg(entry.device));
    else
        lblDriveNote->setText(ToQString(opened.error()));
    showDriveInfo(false);
}

void RSQ_UI::showDriveInfo(bool opened)
{
    auto kind = static_cast<std::size_t>(RSQ.DriveType());
    lblMedia->setText(kind < texts.driveTypes.size() ? ToQString(texts.driveTypes[kind]) : QString());
    lblCapacity->setText(ToQString(RSQ.DriveSpace()));
    // A drive that does not read as ready can still be copied; that is when a copy helps most.
    cmdMakeImage->setEnabled(opened && RSQ.volume.isOpen() && !running());
    if (opened && RSQ.DriveReady()) {
        lblStatus->setText(ToQString(texts.driveReady));
        cmdStart->setEnabled(true);
    } else {
        lblStatus->setText(ToQString(texts.driveNotReady));
        cmdStart->setEnabled(false);
        cmdCancel->setEnabled(false);
    }
}

}  // namespace recovery::ui
