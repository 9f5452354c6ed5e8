// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end finder for TIFF in either byte order and the raw types built on it
// (Canon CR2, Olympus ORF, Panasonic RW2): the furthest byte its directories and
// the data they point to reach.

#include "rsq/engine/pictures/picture_end.h"

#include <cstdint>
#include <memory>

namespace recovery {

// maxBytes: the size limit of the file; the finder keeps at most that much of
// it, and never more than 64 MiB, to read directories that lie after the data.
std::unique_ptr<PictureEndFinder> MakeTiffEndFinder(std::uint64_t maxBytes);

}  // namespace recovery
