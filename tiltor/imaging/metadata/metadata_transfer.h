// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Carries a source picture's metadata into a JPEG file written from it, and
// adjusts the written file: its file time and its orientation tag.

#include "tiltor/engine/common/status.h"
#include "tiltor/imaging/metadata/exif_reader.h"
#include "tiltor/imaging/metadata/jpeg_sections.h"

#include <string>

namespace tiltor::imaging {

// What a metadata step did to a file. A step that fails leaves the file as it was.
enum class MetadataChange {
    Unchanged,  // nothing to do (no date, no orientation to reset)
    Changed,    // the file was rewritten or its time set
};

// Reads the source's EXIF block and first comment into memory. Call this before writing
// the output when the output may replace the source (same name), so the metadata is not
// lost.
Result<SectionList> captureSourceMetadata(const std::string& sourcePath, const MetadataContext& context = {});

// What a JPEG written from a JPEG source carries of the source's metadata, made ready
// before the output is compressed so that the compressor writes it in the same pass.
struct CarriedMetadata {
    // Without a JFIF header: the file starts with the EXIF block. Otherwise a JFIF
    // header at 300 dots per inch comes first.
    bool startsWithExif = false;
    std::vector<JpegSection> segments;  // the EXIF block, then the comment, as present
    ExifInfo info;                      // what these segments say (the recording time)
};

// The captured metadata as the output carries it; with `resetOrientation`, an
// Orientation tag of 2..8 in the EXIF block reads 1 ("Normal").
CarriedMetadata prepareCarriedMetadata(const SectionList& captured, bool resetOrientation);

// Gives the file the recording time of `info` (read as local time) as access and
// modification time; Unchanged when there is no valid time.
Result<MetadataChange> setFileTimeFromRecording(const std::string& path, const ExifInfo& info);

// Rewrites `outputPath` so that it starts with the captured EXIF block and comment
// (or a JFIF segment when there are none), followed by the output's own segments
// other than APP0, APP1 and comments.
Result<MetadataChange> transferMetadata(const SectionList& captured, const std::string& outputPath,
                                        const MetadataContext& context = {});

// Captures from `sourcePath` and transfers. When both paths name one file, the
// output has already replaced the source: capture first instead.
Result<MetadataChange> transferMetadata(const std::string& sourcePath, const std::string& outputPath,
                                        const MetadataContext& context = {});

// Gives the file its recording time (read as local time) as access and
// modification time; the content is not rewritten.
Result<MetadataChange> setFileTimeFromMetadata(const std::string& outputPath, const MetadataContext& context = {});

// Sets an Orientation tag of 2..8 to 1 ("Normal") in place, in the value's own
// byte order and format. Neither the picture nor the thumbnail is turned.
Result<MetadataChange> resetOrientationTag(const std::string& outputPath, const MetadataContext& context = {});

}  // namespace tiltor::imaging
