// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drives a user may recover from: block devices with their partitions, found
// through UDisks2 on the system bus, or in sysfs where UDisks2 is not running.
// Through UDisks2 a device is opened with OpenForBackup: the system asks the
// user to authenticate and hands back a read-only descriptor, so the program
// itself never runs with administrator rights.

#include <QObject>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

namespace recovery::ui {

struct DriveEntry {
    QString device;       // /dev/sdb1
    QString udisksPath;   // the UDisks2 object, empty when listed from sysfs
    QString description;  // model, label, file system
    std::uint64_t sizeBytes = 0;
    bool removable = false;
    bool partition = false;
};

// The list entry text: the device path first, then what the user recognises it by.
QString DriveEntryText(const DriveEntry& entry);

// Block devices under sysfsRoot/block: disks with a size and their partitions;
// loop, RAM and device-mapper devices are left out. Removable disks first.
QVector<DriveEntry> ListDrivesFromSysfs(const QString& sysfsRoot = QStringLiteral("/sys"));

// Whether the UDisks2 service answers on the system bus.
bool UDisksAvailable();

// The block devices UDisks2 knows, with the same rules as the sysfs list.
QVector<DriveEntry> ListDrivesFromUDisks();

// Opens a device through UDisks2 without blocking the window: done receives a
// descriptor (owned by the receiver) or -1 with a readable error. The
// authentication prompt of the system may appear meanwhile.
class UDisksOpener : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(int fd, const QString& error)>;
    explicit UDisksOpener(QObject* parent = nullptr) : QObject(parent) {}
    void open(const QString& udisksPath, Done done);
};

}  // namespace recovery::ui
