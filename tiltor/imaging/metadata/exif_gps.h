// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The GPS directory of an EXIF block: latitude, longitude and altitude as the metadata
// text shows them.

#include "tiltor/imaging/metadata/exif_directory.h"
#include "tiltor/imaging/metadata/exif_info.h"

#include <cstddef>

namespace tiltor::imaging {

// Reads the GPS directory at `position` into the GPS fields of `info`. A directory that
// does not fit the block still marks the picture as having GPS, with unknown coordinates.
void readGpsDirectory(ExifDirectoryWalker& walker, std::size_t position, ExifInfo& info);

}  // namespace tiltor::imaging
