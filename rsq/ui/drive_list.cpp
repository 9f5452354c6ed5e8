// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/drive_list.h"

#include "rsq/engine/common/size_format.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace recovery::ui {

namespace {

// The UDisks2 bus name and the two interfaces read for every device; the manager and partition
// interface names are spelled out where they are used.
const QString kUDisksService = QStringLiteral("org.freedesktop.UDisks2");
const QString kBlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

// The first line of a sysfs attribute file, empty when it cannot be read.
QString readSysfsValue(const QString& path)
{
    // Any open failure gives an empty string, so a missing attribute becomes 0 after toULongLong,
    // or not removable, or no model text, in the callers.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

// Loop, RAM, device-mapper, RAID, network and floppy devices hold no card or disk to recover from.
bool isSkippedDevice(const QString& name)
{
    // Matched as name prefixes, so names such as loop3, zram0, dm-0 or md127 are all left out, in
    // both the sysfs and the UDisks2 list.
    static const char* prefixes[] = {"loop", "ram", "zram", "dm-", "md", "nbd", "fd"};
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](const char* p) { return name.startsWith(QLatin1String(p)); });
}

void sortRemovableFirst(QVector<DriveEntry>& list)
{
    // Stable, so the caller's order survives inside each group: with removable sdb and fixed sda
    // the list becomes sdb, its partitions, then sda and its partitions, because partitions copy
    // their disk's flag.
    std::stable_sort(list.begin(), list.end(),
                     [](const DriveEntry& a, const DriveEntry& b) { return a.removable && !b.removable; });
}

}  // namespace

QString DriveEntryText(const DriveEntry& entry)
{
    // For example "/dev/sdb1  <size>  <model>, vfat" with two spaces between parts; an empty
    // description is dropped together with its separator.
    QString text = entry.device + QStringLiteral("  ") + QString::fromStdString(recovery::FormatSize(entry.sizeBytes));
    if (!entry.description.isEmpty()) text += QStringLiteral("  ") + entry.description;
    return text;
}

QVector<DriveEntry> ListDrivesFromSysfs(const QString& sysfsRoot)
{
    QVector<DriveEntry> list;
    QDir block(sysfsRoot + QStringLiteral("/block"));
    // Only the top entries under block are whole disks; QDir::Name gives them in name order, which
    // the final stable sort keeps within each group.
    for (const QString& disk : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (isSkippedDevice(disk)) continue;
        QString diskDir = block.filePath(disk);
        std::uint64_t sectors = readSysfsValue(diskDir + QStringLiteral("/size")).toULongLong();
        if (sectors == 0) continue;  // no medium in the reader
        DriveEntry whole;
        whole.device = QStringLiteral("/dev/") + disk;
        // A size attribute of 62333952 gives 31914983424 bytes.
        whole.sizeBytes = sectors * 512;  // sysfs counts 512-byte units whatever the sector size
        whole.removable = readSysfsValue(diskDir + QStringLiteral("/removable")) == QLatin1String("1");
        whole.description = readSysfsValue(diskDir + QStringLiteral("/device/model"));
        list.push_back(whole);
        QDir diskFolder(diskDir);
        for (const QString& part : diskFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // Only subfolders holding a partition attribute are partitions; the disk folder also
            // holds other folders, which this test skips.
            if (!QFile::exists(diskFolder.filePath(part) + QStringLiteral("/partition"))) continue;
            // A partition starts as a copy of its disk, keeping its removable flag and model text,
            // and then gets its own device name and size.
            DriveEntry partition = whole;
            partition.device = QStringLiteral("/dev/") + part;
            partition.partition = true;
            partition.sizeBytes =
                readSysfsValue(diskFolder.filePath(part) + QStringLiteral("/size")).toULongLong() * 512;
            list.push_back(partition);
        }
    }
    sortRemovableFirst(list);
    return list;
}

bool UDisksAvailable()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kUDisksService);
    // An invalid reply falls through to the activation attempt just as a negative one does.
    if (registered.isValid() && registered.value()) return true;
    // UDisks2 is started on demand: asking for the manager starts it.
    QDBusInterface manager(kUDisksService, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                           QStringLiteral("org.freedesktop.UDisks2.Manager"), bus);
    // Constructing the interface introspects the object, which lets the bus start the service when
    // it can; validity then tells whether that worked.
    return manager.isValid();
}

QVector<DriveEntry> ListDrivesFromUDisks()
{
    QVector<DriveEntry> list;
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusInterface manager(kUDisksService, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                           QStringLiteral("org.freedesktop.UDisks2.Manager"), bus);
    QDBusReply<QList<QDBusObjectPath>> reply = manager.call(QStringLiteral("GetBlockDevices"), QVariantMap());
    if (!reply.isValid()) return list;
    for (const QDBusObjectPath& path : reply.value()) {
        QDBusInterface block(kUDisksService, path.path(), kBlockInterface, bus);
        if (!block.isValid()) continue;
        // UDisks2 sends Device as a byte string ending in a NUL, which is removed so that
        // "/dev/sdb1" gives the name "sdb1" below.
        QString device = QString::fromLocal8Bit(block.property("Device").toByteArray()).remove(QChar(0));
        QString name = device.section(QLatin1Char('/'), -1);
        if (device.isEmpty() || isSkippedDevice(name) || block.property("HintIgnore").toBool()) continue;
        DriveEntry entry;
        entry.device = device;
        entry.udisksPath = path.path();
        entry.sizeBytes = block.property("Size").toULongLong();
        if (entry.sizeBytes == 0) continue;
        QString label = block.property("IdLabel").toString();
        QString type = block.property("IdType").toString();
        QString drivePath = block.property("Drive").value<QDBusObjectPath>().path();
        QString model;
        // A block device with no drive has the object path "/", of length 1; it then keeps
        // removable false and an empty model.
        if (drivePath.size() > 1) {
            QDBusInterface drive(kUDisksService, drivePath, kDriveInterface, bus);
            entry.removable = drive.property("Removable").toBool() || drive.property("MediaRemovable").toBool();
            model =
                (drive.property("Vendor").toString() + QLatin1Char(' ') + drive.property("Model").toString()).trimmed();
        }
        // A partition only when the object offers the Partition interface and its name ends in a
        // digit, as in sdb1 or mmcblk0p1.
        entry.partition =
            QDBusInterface(kUDisksService, path.path(), QStringLiteral("org.freedesktop.UDisks2.Partition"), bus)
                .isValid() &&
            name.back().isDigit();
        QStringList parts;
        // Empty parts are left out, so a disk with a model and a file system but no label reads
        // "<model>, vfat".
        for (const QString& part : {model, label, type})
            if (!part.isEmpty()) parts << part;
        entry.description = parts.join(QStringLiteral(", "));
        list.push_back(entry);
    }
    // Sorting by path first gives a fixed order that the stable regrouping keeps, e.g. /dev/sda,
    // /dev/sda1, /dev/sdb within each group.
    std::sort(list.begin(), list.end(), [](const DriveEntry& a, const DriveEntry& b) { return a.device < b.device; });
    sortRemovableFirst(list);
    return list;
}

void UDisksOpener::open(const QString& udisksPath, Done done)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kUDisksService, udisksPath, kBlockInterface, QStringLiteral("OpenForBackup"));
    // With auth.no_user_interaction false the system may ask the user to authenticate instead of
    // refusing the call outright.
    call << QVariantMap{{QStringLiteral("auth.no_user_interaction"), false}};
    // The user may take a while with the password prompt.
    QDBusPendingCall pending = QDBusConnection::systemBus().asyncCall(call, 5 * 60 * 1000);
    // The watcher is parented to the opener, so if the opener is destroyed first the watcher goes
    // with it and done is never called; otherwise the lambda frees it with deleteLater.
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done](QDBusPendingCallWatcher* finished) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        finished->deleteLater();
        if (reply.isError()) {
            done(-1, reply.error().message());
            return;
        }
        // The reply's descriptor is closed with the reply; keep a duplicate.
        int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        // F_DUPFD_CLOEXEC gives the lowest free descriptor with close-on-exec set, so started
        // programs do not inherit the device; on failure fd is -1 and done gets it with a message.
        done(fd, fd < 0 ? QStringLiteral("The descriptor from UDisks2 could not be kept.") : QString());
    });
}

}  // namespace recovery::ui
