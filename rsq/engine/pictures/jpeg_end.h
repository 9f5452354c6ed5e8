// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end finder for JPEG: the marker segments and scans up to the end of image.

#include "rsq/engine/pictures/picture_end.h"

#include <memory>

namespace recovery {

std::unique_ptr<PictureEndFinder> MakeJpegEndFinder();

}  // namespace recovery
