// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the image and map of a copy may be written where they are asked for
// without touching the source being copied.

#include "rsq/engine/common/status.h"
#include "rsq/engine/source/raw_source.h"

#include <string>

namespace recovery {

// Refuses an image or map that is the source itself, is not a plain file, or lies
// on the source (a file system on the source device or inside the source image
// attached as a loop device), and an image and map that are one file. The
// failure names the danger.
Status CheckRescueTargets(const RawSource& source, const std::string& sourcePath, const std::string& imagePath,
                          const std::string& mapPath, const std::string& sysfsRoot = "/sys");

}  // namespace recovery
