// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/drive_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace recovery {
namespace fs = std::filesystem;

namespace {

std::string ReadLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// "8:17" as written in a sysfs "dev" file.
std::optional<dev_t> ParseDevNumber(const std::string& text)
{
    unsigned majorNumber = 0, minorNumber = 0;
    if (std::sscanf(text.c_str(), "%u:%u", &majorNumber, &minorNumber) != 2) return std::nullopt;
    return makedev(majorNumber, minorNumber);
}

// The sysfs folder of a block device, with symbolic links resolved.
std::optional<fs::path> SysfsFolder(dev_t device, const std::string& sysfsRoot)
{
    fs::path link =
        fs::path(sysfsRoot) / "dev" / "block" / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    std::error_code ec;
    fs::path folder = fs::canonical(link, ec);
    if (ec) return std::nullopt;
    return folder;
}

bool IsPartition(const fs::path& folder)
{
    std::error_code ec;
    return fs::exists(folder / "partition", ec);
}

// The devices a block device is built on: the whole disk of a partition and the
// underlying devices of a mapped device.
std::vector<dev_t> DevicesBeneath(const fs::path& folder)
{
    std::vector<dev_t> beneath;
    if (IsPartition(folder)) {
        if (auto d = ParseDevNumber(ReadLine(folder.parent_path() / "dev"))) beneath.push_back(*d);
    }
    std::error_code ec;
    for (const auto& slave : fs::directory_iterator(folder / "slaves", ec)) {
        if (auto d = ParseDevNumber(ReadLine(slave.path() / "dev"))) beneath.push_back(*d);
    }
    return beneath;
}

// The identity of a file: the device holding it and its inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// The file behind a loop device: its path from sysfs ("loop/backing_file") looked
// up now, or, when that path no longer leads to it (renamed, or sysfs is the real
// one but the path is stale), the device and inode the loop driver keeps.
std::optional<FileIdentity> LoopBackingFile(dev_t device, const fs::path& folder, const std::string& sysfsRoot)
{
    std::error_code ec;
    if (!fs::is_directory(folder / "loop", ec)) return std::nullopt;
    std::string path = ReadLine(folder / "loop" / "backing_file");
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) return FileIdentity{st.st_dev, st.st_ino};
    if (sysfsRoot != "/sys") return std::nullopt;
    std::string node = "/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    loop_info64 info{};
    bool ok = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return FileIdentity{static_cast<dev_t>(info.lo_device), static_cast<ino_t>(info.lo_inode)};
}

// Whether writing on device can write into the source: the source device, or the
// source image file. Follows what the device is built on: the disk of a partition,
// the devices beneath a mapped device, and the file behind a loop device together
// with the device that file lies on (a loop device can sit on a file of another).
bool DeviceReaches(dev_t device, std::optional<dev_t> sourceDevice, std::optional<FileIdentity> sourceFile,
                   const std::string& sysfsRoot)
{
    std::set<dev_t> seen;
    std::vector<dev_t> pending = {device};
    while (!pending.empty()) {
        dev_t d = pending.back();
        pending.pop_back();
        if (sourceDevice && d == *sourceDevice) return true;
        if (!seen.insert(d).second) continue;
        auto folder = SysfsFolder(d, sysfsRoot);
        if (!folder) continue;
        for (dev_t below : DevicesBeneath(*folder)) pending.push_back(below);
        if (auto backing = LoopBackingFile(d, *folder, sysfsRoot)) {
            if (sourceFile && backing->device == sourceFile->device && backing->inode == sourceFile->inode) return true;
            pending.push_back(backing->device);
        }
    }
    return false;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// base + digits + "." + anything: the name of some recovered file of this destination.
bool IsRecoveredFileName(const std::string& name, const std::string& base)
{
    if (name.compare(0, base.size(), base) != 0) return false;
    std::size_t at = base.size();
    std::size_t digits = at;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    return digits > at && digits < name.size() && name[digits] == '.';
}

}  // namespace

int BlockDeviceKind(dev_t device, const std::string& sysfsRoot)
{
    auto folder = SysfsFolder(device, sysfsRoot);
    if (!folder) return kDriveUnknown;
    fs::path disk = IsPartition(*folder) ? folder->parent_path() : *folder;
    std::string name = disk.filename().string();
    if (StartsWith(name, "sr")) return kDriveCdRom;
    if (StartsWith(name, "ram") || StartsWith(name, "zram")) return kDriveRamDisk;
    return ReadLine(disk / "removable") == "1" ? kDriveRemovable : kDriveFixed;
}

int SourceDriveKind(const RawSource* source, const std::string& sysfsRoot)
{
    if (!source) return kDriveAbsent;
    if (!source->isBlockDevice()) return kDriveFixed;
    return BlockDeviceKind(source->deviceId(), sysfsRoot);
}

bool DeviceIsOnSource(dev_t device, dev_t source, const std::string& sysfsRoot)
{
    return DeviceReaches(device, source, std::nullopt, sysfsRoot);
}

bool DeviceHoldsImage(dev_t device, dev_t imageDevice, ino_t imageInode, const std::string& sysfsRoot)
{
    return DeviceReaches(device, std::nullopt, FileIdentity{imageDevice, imageInode}, sysfsRoot);
}

std::string DestinationFolder(const std::string& destination)
{
    fs::path folder = fs::path(destination).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string NearestExistingFolder(const std::string& folder)
{
    std::error_code ec;
    fs::path at = fs::absolute(folder, ec);
    if (ec) at = folder;
    while (!fs::is_directory(at, ec) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
    return at.string();
}

std::optional<std::uint64_t> FreeBytesAt(const std::string& folder)
{
    struct statvfs st {};
    if (::statvfs(NearestExistingFolder(folder).c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
}

Status CheckDestinationAgainstSource(const RawSource& source, const std::string& sourcePath,
                                     const std::string& destination, const std::vector<std::string>& extensions,
                                     const std::string& sysfsRoot)
{
    std::string folder = DestinationFolder(destination);
    struct stat folderStat {};
    const bool folderKnown = ::stat(NearestExistingFolder(folder).c_str(), &folderStat) == 0;
    if (source.isBlockDevice()) {
        if (!folderKnown || !DeviceIsOnSource(folderStat.st_dev, source.deviceId(), sysfsRoot)) return Status();
        return Status::Failure("The destination folder " + folder + " lies on the source " + sourcePath +
                               "; writing there would overwrite the pictures being recovered.");
    }
    // An image file attached as a loop device and mounted: a destination inside
    // that mount (or on anything built on the loop device) writes into the image.
    if (folderKnown && DeviceHoldsImage(folderStat.st_dev, source.deviceId(), source.inode(), sysfsRoot)) {
        return Status::Failure("The destination folder " + folder + " lies inside the source image " + sourcePath +
                               ", which is attached as a loop device; writing there would change the image being "
                               "recovered.");
    }
    // Otherwise only the image itself must not be replaced or cut. Look for it
    // among the folder's entries by its identity, which also finds hard links.
    std::string base = fs::path(destination).filename().string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_dev != source.deviceId() || st.st_ino != source.inode()) continue;
        std::string name = entry.path().filename().string();
        std::string ext = fs::path(name).extension().string();
        bool cutByPostCheck =
            !ext.empty() && std::any_of(extensions.begin(), extensions.end(),
                                        [&](const std::string& e) { return Upper(e) == Upper(ext.substr(1)); });
        if (IsRecoveredFileName(name, base) || cutByPostCheck) {
            return Status::Failure("The source image " + sourcePath + " lies in the destination folder as " + name +
                                   ", which the recovery would " + (cutByPostCheck ? "cut short" : "replace") +
                                   ". Choose another folder or base name.");
        }
    }
    return Status();
}

}  // namespace recovery
