// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the camera metadata of a JPEG file: the EXIF block (tags, sub-directories,
// GPS and Canon maker note), the frame header and the first comment.

#include "tiltor/imaging/metadata/camera_table.h"
#include "tiltor/imaging/metadata/diagnostics.h"
#include "tiltor/imaging/metadata/exif_info.h"
#include "tiltor/imaging/metadata/jpeg_sections.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tiltor::imaging {

class LensDatabase;

// What a metadata run needs besides the file. Each run uses its own copy, so
// pictures can be read on several threads at once.
struct MetadataContext {
    const CameraTable* cameraTable = &CameraTable::standard();
    DiagnosticSink sink = standardErrorSink();
    // Where a picture's lens is looked up; none: the system's database, read on first use.
    const LensDatabase* lensDatabase = nullptr;
};

// Where the first Orientation value of the last EXIF block lies, for rewriting it.
struct OrientationLocation {
    int section = -1;        // index in the section list; -1 when unknown
    std::size_t offset = 0;  // offset of the value within the section's data
    int format = 0;          // EXIF number format of the value

    bool known() const { return section >= 0; }
};

struct ParsedMetadata {
    ExifInfo info;
    OrientationLocation orientation;
};

// Parses the frame, comment and EXIF segments of a list read in metadata mode, in
// file order. A UserComment's trailing blanks are overwritten with zeros inside
// its segment, so the list carries them into a rewritten file.
ParsedMetadata parseMetadataSections(SectionList& list, const CameraTable& table, Diagnostics& diagnostics);

struct PictureMetadata {
    bool haveMetadata = false;  // false when the file could not be read as JPEG
    ExifInfo info;
    std::string exifInfoText;  // empty without metadata
    int loadOrientation = 1;   // the metadata orientation when it is 2..8, else 1
    int exifFocal35 = 0;       // 35-mm focal length, 0 when the picture does not tell
};

// One metadata run on the file at `path`; writes nothing.
PictureMetadata readPictureMetadata(const std::string& path, const MetadataContext& context = {});

// An EXIF block as PNG and HEIF files hold it (the TIFF structure, optionally preceded by
// "Exif\0\0") as the APP1 segment a JPEG file would carry it in: two length bytes,
// "Exif\0\0", the structure. Empty when the block is no TIFF structure or too large for
// one segment.
std::vector<std::uint8_t> exifSegmentFromBlock(std::span<const std::uint8_t> block);

// The metadata run of readPictureMetadata on an EXIF segment made by exifSegmentFromBlock,
// for the picture of `width` × `height` pixels at `path` (which gives the file time).
PictureMetadata readExifSegmentMetadata(const std::vector<std::uint8_t>& segment, const std::string& path, int width,
                                        int height, bool isColor, const MetadataContext& context = {});

}  // namespace tiltor::imaging
