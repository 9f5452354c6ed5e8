// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 16-bit TIFF pictures read at full depth, beside the 8-bit reduction the RGBA
// interface of libtiff would give for them.

#include "tiltor/engine/common/picture_sink.h"
#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/common/status.h"
#include "tiltor/imaging/read/tiff_file.h"
#include "tiltor/imaging/read/tiff_layout.h"

namespace tiltor::imaging {

// Reads a picture whose layout ReadsAtFullDepth accepts, strips or tiles, planes
// contiguous or separate, into the sink's 8-bit rows and full-depth rows. The 8-bit rows
// hold exactly what TIFFReadRGBAImage gives: RGB rounded to the nearest of 256 levels
// (unassociated alpha multiplied in), gray by its high byte. A strip or tile that cannot
// be decoded fails the load.
Status ReadTiffAtFullDepth(TiffFile& file, const TiffLayout& layout, int width, int height, PictureSink& sink,
                           Progress& progress);

}  // namespace tiltor::imaging
