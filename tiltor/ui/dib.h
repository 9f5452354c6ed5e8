// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device-independent bitmaps as the clipboard carries them: a 40-byte header followed by
// the pixel rows, bottom row first, each row padded to a multiple of four bytes.

#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/session/session.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tiltor::ui {

enum class DibStatus {
    Loaded,
    FormatError,  // not an uncompressed bottom-up 8- or 24-bit bitmap with a 40-byte header
    SizeError,    // no pixels, too many pixels, or out of memory
};

// Reads a bitmap block into the session, as a load does: the previous picture is released,
// the per-picture values are reset, and on success the analysis plane is derived. Blocks
// too short for the rows their header announces are format errors. Progress counts one
// step to start and one per row of the picture.
DibStatus ReadDib(std::span<const std::uint8_t> block, TiltorSession& session, imaging::PictureSource& source,
                  Progress& progress, std::string& error);

// A 24-bit bitmap block of any picture (for pictures that another program offers in
// another format).
std::vector<std::uint8_t> DibFromImage(const QImage& image);

// The block with the 14-byte file header in front: what "image/bmp" carries.
QByteArray BmpFileFromDib(std::span<const std::uint8_t> dib);
// The block inside "image/bmp" data: without its file header when it has one.
std::span<const std::uint8_t> DibFromBmpFile(const QByteArray& data);

// The block as a picture (for offering it to other programs in their formats).
QImage ImageFromDib(std::span<const std::uint8_t> dib);

}  // namespace tiltor::ui
