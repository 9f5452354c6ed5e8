// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writers of the rendered picture: TIFF, BMP and JPEG files, and the bitmap block for
// the clipboard. Every file is written under a temporary name in the destination
// folder and renamed into place only once complete, so a failed write never leaves a
// partial file under the final name (and never harms a file of that name).

#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/common/settings.h"
#include "tiltor/imaging/metadata/exif_reader.h"
#include "tiltor/imaging/metadata/metadata_transfer.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/output_picture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tiltor::imaging {

struct WriteOptions {
    bool sharpen = true;
    double sharpenParameter = 1.3;
    int jpegQuality = 100;
    bool useExifDate = true;
    // Bits a sample of TIFF output: 8, or 16 (an 8-bit picture's samples times 257).
    int tiffBits = 8;
    // The source's ICC profile, stored in 16-bit TIFF output (8-bit TIFF output keeps the
    // bytes it has always had); empty: none.
    std::span<const std::uint8_t> tiffProfile;

    static WriteOptions FromSettings(const Settings& settings);
};

struct WrittenFile {
    std::string path;
    int type = 0;  // one OutputTypeBits value
    bool ok = false;
    std::string error;  // why the file could not be written
    // What could not be carried from a JPEG source (its metadata, its recording time as
    // file time); the picture itself is written.
    std::vector<std::string> metadataProblems;
};

// Bytes of one stored row of a 24-bit bitmap `width` pixels wide: three per pixel,
// padded to a multiple of four.
int BmpStride(int width);

// The 40-byte bitmap header followed by the rows, bottom row first, each padded as
// BmpStride says: the clipboard's device-independent bitmap.
std::vector<std::uint8_t> BuildClipboardDib(const OutputPicture& picture, const WriteOptions& options);

// Each writer advances `progress` once per output row.
WrittenFile WriteBmp(const OutputPicture& picture, const std::string& name, const WriteOptions& options,
                     Progress& progress);
WrittenFile WriteTiff(const OutputPicture& picture, const std::string& name, const WriteOptions& options,
                      Progress& progress);
// For a JPEG source the output gets its ICC profile, EXIF block and first comment, its
// recording time as file time (with useExifDate) and an orientation tag reset to 1 when
// the pixels were turned at load. A PNG or HEIF source gives its EXIF block (kept at
// load) and profile the same way; a HEIF's orientation tag always reads 1 afterwards. The source's metadata is read
// before the output is written, so an output that replaces its source keeps it.
WrittenFile WriteJpeg(const OutputPicture& picture, const std::string& name, const WriteOptions& options,
                      const PictureSource& source, Progress& progress, const MetadataContext& context = {});

}  // namespace tiltor::imaging
