// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end finder for GIF: header, colour tables, extension blocks and images up
// to the trailer.

#include "rsq/engine/pictures/picture_end.h"

#include <memory>

namespace recovery {

std::unique_ptr<PictureEndFinder> MakeGifEndFinder();

}  // namespace recovery
