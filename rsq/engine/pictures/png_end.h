// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end finder for PNG: the signature, then chunks up to IEND.

#include "rsq/engine/pictures/picture_end.h"

#include <memory>

namespace recovery {

std::unique_ptr<PictureEndFinder> MakePngEndFinder();

}  // namespace recovery
