// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program tells about the source and destination: the kind of drive,
// whether a destination would write over the source, free space.

#include "rsq/engine/common/status.h"
#include "rsq/engine/source/raw_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace recovery {

// Drive kinds. The window lists its drive-type texts in this order.
enum DriveKind : int {
    kDriveUnknown = 0,
    kDriveAbsent = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdRom = 5,
    kDriveRamDisk = 6,
};

// The kind of a block device from sysfs: its disk's "removable" flag and the
// disk's name (sr* CD-ROM, ram*/zram* RAM disk). kDriveUnknown when sysfs has no entry.
int BlockDeviceKind(dev_t device, const std::string& sysfsRoot = "/sys");

// The kind of an opened source: an image file is a fixed drive, no source is absent.
int SourceDriveKind(const RawSource* source, const std::string& sysfsRoot = "/sys");

// True when device is source itself or is built on it: a partition of it, a
// mapped device (LVM, encryption) whose underlying devices lie on it, or a loop
// device whose backing file lies on it.
bool DeviceIsOnSource(dev_t device, dev_t source, const std::string& sysfsRoot = "/sys");

// True when device is a loop device backed by the image file (imageDevice,
// imageInode), or is built on one (a partition of it, a mapped device over it,
// a loop device over a file inside it).
bool DeviceHoldsImage(dev_t device, dev_t imageDevice, ino_t imageInode, const std::string& sysfsRoot = "/sys");

// The folder the recovered files go to: everything before the base name, "." when
// the destination names no folder.
std::string DestinationFolder(const std::string& destination);

// The folder itself when it exists, else its nearest existing parent (the one a
// new folder would be created in).
std::string NearestExistingFolder(const std::string& folder);

// Free bytes (also those reserved for the administrator) of the file system
// holding folder, or its nearest existing parent; nullopt when it cannot be asked.
std::optional<std::uint64_t> FreeBytesAt(const std::string& folder);

// Whether writing recovered files to destination could overwrite what is being
// recovered. For a block device: the destination folder lies on the device or on
// one of its partitions. For an image file: the destination folder lies inside
// the image, attached as a loop device and mounted; or the image lies in the destination
// folder under a name a recovered file would get (base name, number, dot,
// anything) or with one of the recovered-file extensions, which the post-check
// would cut. The failure names the danger.
Status CheckDestinationAgainstSource(const RawSource& source, const std::string& sourcePath,
                                     const std::string& destination, const std::vector<std::string>& extensions,
                                     const std::string& sysfsRoot = "/sys");

}  // namespace recovery
