// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end finder for ISO base media files (HEIF/HEIC, AVIF, Canon CR3, MP4, MOV,
// 3GP): the file is a chain of top-level boxes, each giving its own size.

#include "rsq/engine/pictures/picture_end.h"

#include <cstdint>
#include <memory>

namespace recovery {

// Whether head begins like an ISO base media file: a "ftyp" box at offset 4.
bool BeginsLikeIsoMedia(std::span<const std::uint8_t> head);

// Walks the top-level boxes by their sizes (32-bit or 64-bit). The walk stops at
// the first box whose type is no known top-level type; the file ends there when
// a "ftyp", a "mdat" and a "moov" or "meta" box were met, else its end is not
// found. A box of size 0 runs to the end of the source, so that file's end is not
// found either. limit: the most bytes the file may span (the rest of the source);
// a box reaching past it gives no end. Nothing a box claims is allocated.
std::unique_ptr<PictureEndFinder> MakeIsoMediaEndFinder(std::uint64_t limit);

}  // namespace recovery
