// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end finder for Fujifilm RAF: the furthest of the parts its header lists.

#include "rsq/engine/pictures/picture_end.h"

#include <cstdint>
#include <memory>

namespace recovery {

// maxBytes: the size limit of the file; a part reaching beyond it gives no end.
std::unique_ptr<PictureEndFinder> MakeRafEndFinder(std::uint64_t maxBytes);

}  // namespace recovery
