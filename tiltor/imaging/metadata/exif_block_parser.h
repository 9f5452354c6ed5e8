// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parses one EXIF block: the TIFF header, the chain of main directories with their
// EXIF and interoperability sub-directories, and from there the GPS directory and the
// Canon maker note. Each tag found fills its field of the picture's ExifInfo.

#include "tiltor/imaging/metadata/camera_table.h"
#include "tiltor/imaging/metadata/diagnostics.h"
#include "tiltor/imaging/metadata/exif_directory.h"
#include "tiltor/imaging/metadata/exif_info.h"
#include "tiltor/imaging/metadata/exif_reader.h"
#include "tiltor/imaging/metadata/exif_values.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tiltor::imaging {

class ExifBlockParser {
public:
    // `block` is the APP1 segment counted from its length field; `section` its index in
    // the section list, recorded with the Orientation value's place.
    ExifBlockParser(std::vector<std::uint8_t>& block, int section, ParsedMetadata& out, const CameraTable& table,
                    Diagnostics& diagnostics)
        : block_(block), section_(section), out_(out), info_(out.info), table_(table), diagnostics_(diagnostics)
    {
    }

    void parse();

private:
    // What a tag of a main or sub-directory does beyond storing its number.
    struct TagRule {
        unsigned tag;
        void (ExifBlockParser::*apply)(const ExifEntry& entry, int level);
    };
    static const TagRule kTagRules[];

    void walkDirectory(std::size_t position, int level);
    void applyTag(const ExifEntry& entry, int level);
    double number(const ExifEntry& entry) const { return values_->number(entry.value, entry.format); }

    void takeMake(const ExifEntry& entry, int level);
    void takeModel(const ExifEntry& entry, int level);
    void takeFocalLength(const ExifEntry& entry, int level);
    void takeLensMake(const ExifEntry& entry, int level);
    void takeLensModel(const ExifEntry& entry, int level);
    void takeOrientation(const ExifEntry& entry, int level);
    void takeDateTimeOriginal(const ExifEntry& entry, int level);
    void takeDate(const ExifEntry& entry, int level);
    void takeApexAperture(const ExifEntry& entry, int level);
    void takeApexShutterSpeed(const ExifEntry& entry, int level);
    void takeIsoSpeed(const ExifEntry& entry, int level);
    void takeExposureIndex(const ExifEntry& entry, int level);
    void takeExifVersion(const ExifEntry& entry, int level);
    void takeFocalPlaneXResolution(const ExifEntry& entry, int level);
    void takeFocalPlaneUnit(const ExifEntry& entry, int level);
    void takeExifImageSide(const ExifEntry& entry, int level);
    void takeUserComment(const ExifEntry& entry, int level);
    void followSubDirectory(const ExifEntry& entry, int level);
    void followGps(const ExifEntry& entry, int level);
    void readMakerNote(const ExifEntry& entry);
    void deriveFocalLength35();

    std::vector<std::uint8_t>& block_;
    int section_;
    ParsedMetadata& out_;
    ExifInfo& info_;
    const CameraTable& table_;
    Diagnostics& diagnostics_;

    // Set while parse() runs, once the byte order is known.
    const ExifValues* values_ = nullptr;
    ExifDirectoryWalker* walker_ = nullptr;

    double focalPlaneXResolution_ = 0;
    double focalPlaneUnit_ = 0;
    int exifImageWidth_ = 0;
    int exifVersion_ = 0;           // 220 for "0220"; 0 when the block has no version tag
    bool isoFromSpeedTag_ = false;  // isoEquivalent holds the unscaled ISO speed tag
    std::vector<std::size_t> visited_;
};

}  // namespace tiltor::imaging
