// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Previews of ISO base media files: HEIF/HEIC and AVIF photos are decoded by
// libheif (their own small preview when they carry one), a video clip gets no
// picture but its running time, read from its movie header.

#include "rsq/engine/pictures/picture_thumbnail.h"

#include <cstdio>
#include <string>

namespace recovery {

// The preview of the ISO base media file at path, whose first bytes are head.
// A photo (a top-level "meta" box) is decoded: when embeddedTrusted is set its
// own preview is taken where it decodes, else (and failing that) the photo
// itself, strictly, so that a damaged one shows as broken. A clip comes back as
// ThumbnailSource::Clip with its running time; anything else as unsupported.
PictureThumbnail MakeIsoMediaThumbnail(const std::string& path, std::FILE* file, bool embeddedTrusted, int maxSide);

}  // namespace recovery
