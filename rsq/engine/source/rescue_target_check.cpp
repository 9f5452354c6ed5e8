// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/rescue_target_check.h"

#include "rsq/engine/source/drive_info.h"

#include <filesystem>

#include <sys/stat.h>

namespace recovery {

namespace {

// Checks one target in two steps. First it checks the path itself if it already exists. Then it
// checks the folder the file would be written in, so a file that is not made yet is still judged
// by where it would land.
Status CheckOneTarget(const RawSource& source, const std::string& sourcePath, const std::string& path,
                      const std::string& what, const std::string& sysfsRoot)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // A block device source is matched by the device number that a device node stands for. An
        // image file source is matched by the device and inode the file lives on, so a hard link
        // or another path to the same file still counts as the source.
        const bool isSource = source.isBlockDevice() ? S_ISBLK(st.st_mode) && st.st_rdev == source.deviceId()
                                                     : S_ISREG(st.st_mode) && st.st_dev == source.deviceId() &&
                                                           st.st_ino == source.inode();
        if (isSource) return Status::Failure("The " + what + " " + path + " is the source " + sourcePath + " itself.");
        if (!S_ISREG(st.st_mode))
            return Status::Failure("The " + what + " " + path + " exists and is not a plain file.");
    }
    // Neither the target nor its folders need to exist yet, so the nearest folder that does exist
    // stands for the place the file would be written.
    const std::string folder = NearestExistingFolder(DestinationFolder(path));
    struct stat folderStat {};
    // When even that folder cannot be examined there is nothing to compare with the source, and
    // the check passes.
    if (::stat(folder.c_str(), &folderStat) != 0) return Status();
    const bool onSource = source.isBlockDevice()
                              ? DeviceIsOnSource(folderStat.st_dev, source.deviceId(), sysfsRoot)
                              : DeviceHoldsImage(folderStat.st_dev, source.deviceId(), source.inode(), sysfsRoot);
    if (onSource)
        return Status::Failure("The " + what + " " + path + " would lie on the source " + sourcePath +
                               "; writing there would change what is being copied.");
    return Status();
}

}  // namespace

Status CheckRescueTargets(const RawSource& source, const std::string& sourcePath, const std::string& imagePath,
                          const std::string& mapPath, const std::string& sysfsRoot)
{
    // The image is checked before the map, so when both are refused only the image's failure is
    // returned.
    if (Status image = CheckOneTarget(source, sourcePath, imagePath, "image", sysfsRoot); !image) return image;
    if (Status map = CheckOneTarget(source, sourcePath, mapPath, "map file", sysfsRoot); !map) return map;
    std::error_code ec;
    // Comparing canonical forms catches one file reached by two spellings, such as a relative and
    // an absolute path, or a path through a symbolic link.
    if (std::filesystem::weakly_canonical(imagePath, ec) == std::filesystem::weakly_canonical(mapPath, ec))
        return Status::Failure("The image and the map file must be two files, not both " + imagePath + ".");
    return Status();
}

}  // namespace recovery
