// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The summary of a picture's metadata shown beside the picture.

#include "tiltor/imaging/metadata/exif_info.h"

#include <string>

namespace tiltor::imaging {

// Fits the loader's text buffer of 8192 bytes with its terminating zero.
inline constexpr std::size_t kMaxExifInfoText = 8191;

// One line per known value, in a fixed order, ending with an empty line.
std::string exifInfoText(const ExifInfo& info);

}  // namespace tiltor::imaging
