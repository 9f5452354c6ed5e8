// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/exif_block_parser.h"

#include "tiltor/imaging/metadata/exif_canon_makernote.h"
#include "tiltor/imaging/metadata/exif_gps.h"
#include "tiltor/imaging/metadata/exif_tags.h"
#include "tiltor/imaging/metadata/focal_length.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace tiltor::imaging {

namespace {

constexpr std::size_t kMinExifBlock = 16;
constexpr int kMaxNesting = 4;  // directory levels 0..4

constexpr std::size_t kMaxMake = 31;
constexpr std::size_t kMaxModel = 39;
constexpr std::size_t kMaxLensName = 63;
constexpr std::size_t kDateLength = 19;
constexpr std::size_t kMaxUserComment = 199;

// No lens is longer than this (mm); a larger focal length is a broken value, and counts as
// none rather than printing as billions of millimetres.
constexpr double kLongestFocalLength = 5000;

// A focal length as it counts: 0 for none, for one above kLongestFocalLength and for one
// that is no positive number at all (a rational with a zero denominator reads as 0 already).
float usableFocalLength(double millimetres)
{
    return millimetres > 0 && millimetres <= kLongestFocalLength ? static_cast<float>(millimetres) : 0.0f;
}

bool startsWithDigit(const std::string& text)
{
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) != 0;
}

// Millimetres per unit of the focal-plane resolution, by the unit code 1 to 5 (inch,
// inch, centimetre, millimetre, micrometre); 0 for codes that name no unit.
double focalPlaneUnitMillimetres(int code)
{
    switch (code) {
        case 1:
        case 2:
            return 25.4;
        case 3:
            return 10;
        case 4:
            return 1;
        case 5:
            return 0.001;
        default:
            return 0;
    }
}

// Tags whose number is stored as it stands, as a float or truncated to an integer.
struct FloatTag {
    unsigned tag;
    float ExifInfo::*field;
};
constexpr FloatTag kFloatTags[] = {
    {kTagExposureTime, &ExifInfo::exposureTime},         {kTagFNumber, &ExifInfo::aperture},
    {kTagSubjectDistance, &ExifInfo::subjectDistance},   {kTagExposureBiasValue, &ExifInfo::exposureBias},
    {kTagDigitalZoomRatio, &ExifInfo::digitalZoomRatio},
};

struct IntegerTag {
    unsigned tag;
    int ExifInfo::*field;
};
constexpr IntegerTag kIntegerTags[] = {
    {kTagFlash, &ExifInfo::flash},
    {kTagMeteringMode, &ExifInfo::meteringMode},
    {kTagLightSource, &ExifInfo::lightSource},
    {kTagExposureProgram, &ExifInfo::exposureProgram},
    {kTagExposureMode, &ExifInfo::exposureMode},
    {kTagWhiteBalance, &ExifInfo::whiteBalance},
    {kTagFocalLengthIn35mmFilm, &ExifInfo::focalLength35mm},
};

}  // namespace

const ExifBlockParser::TagRule ExifBlockParser::kTagRules[] = {
    {kTagMake, &ExifBlockParser::takeMake},
    {kTagModel, &ExifBlockParser::takeModel},
    {kTagFocalLength, &ExifBlockParser::takeFocalLength},
    {kTagLensMake, &ExifBlockParser::takeLensMake},
    {kTagLensModel, &ExifBlockParser::takeLensModel},
    {kTagOrientation, &ExifBlockParser::takeOrientation},
    {kTagDateTimeOriginal, &ExifBlockParser::takeDateTimeOriginal},
    {kTagDateTime, &ExifBlockParser::takeDate},
    {kTagDateTimeDigitized, &ExifBlockParser::takeDate},
    {kTagApertureValue, &ExifBlockParser::takeApexAperture},
    {kTagMaxApertureValue, &ExifBlockParser::takeApexAperture},
    {kTagShutterSpeedValue, &ExifBlockParser::takeApexShutterSpeed},
    {kTagIsoSpeedRatings, &ExifBlockParser::takeIsoSpeed},
    {kTagExposureIndex, &ExifBlockParser::takeExposureIndex},
    {kTagExifVersion, &ExifBlockParser::takeExifVersion},
    {kTagFocalPlaneXResolution, &ExifBlockParser::takeFocalPlaneXResolution},
    {kTagFocalPlaneResolutionUnit, &ExifBlockParser::takeFocalPlaneUnit},
    {kTagExifImageWidth, &ExifBlockParser::takeExifImageSide},
    {kTagExifImageLength, &ExifBlockParser::takeExifImageSide},
    {kTagUserComment, &ExifBlockParser::takeUserComment},
    {kTagExifOffset, &ExifBlockParser::followSubDirectory},
    {kTagInteropOffset, &ExifBlockParser::followSubDirectory},
    {kTagGpsInfo, &ExifBlockParser::followGps},
};

void ExifBlockParser::parse()
{
    if (block_.size() < kMinExifBlock || std::memcmp(block_.data() + 2, "Exif\0\0", 6) != 0) {
        diagnostics_.nonfatal("Incorrect Exif header");
        return;
    }
    bool bigEndian = false;
    if (std::memcmp(block_.data() + 8, "II", 2) == 0) {
        bigEndian = false;
    } else if (std::memcmp(block_.data() + 8, "MM", 2) == 0) {
        bigEndian = true;
    } else {
        diagnostics_.nonfatal("Invalid Exif alignment marker.");
        return;
    }
    const ExifValues values(block_, bigEndian, diagnostics_);
    if (values.get16(10) != 42) {
        diagnostics_.nonfatal("Invalid Exif start (1)");
        return;
    }
    out_.orientation = {};
    const std::uint32_t firstOffset = values.get32(12);
    if (firstOffset < 8 || firstOffset > 16) {
        diagnostics_.nonfatal("Suspicious offset of first IFD value");
    }
    ExifDirectoryWalker walker(values, diagnostics_);
    values_ = &values;
    walker_ = &walker;
    walkDirectory(kExifTiffBase + firstOffset, 0);
    values_ = nullptr;
    walker_ = nullptr;

    // Some early cameras stored the ISO divided by 200. Pictures of EXIF 2.2 and later
    // may really be taken at ISO 25 or 32, so only older blocks (or blocks without a
    // version) are scaled.
    if (isoFromSpeedTag_ && info_.isoEquivalent < 50 && exifVersion_ < 220) {
        info_.isoEquivalent = truncateToInt(info_.isoEquivalent * 200.0);
    }
    deriveFocalLength35();
}

void ExifBlockParser::deriveFocalLength35()
{
    FocalEvidence evidence;
    evidence.focalLength = info_.focalLength;
    evidence.focalLength35FromTag = info_.focalLength35mm;
    evidence.cameraModel = info_.cameraModel;
    evidence.focalPlaneXResolution = focalPlaneXResolution_;
    evidence.focalPlaneUnit = focalPlaneUnit_;
    evidence.exifImageWidth = exifImageWidth_;
    const Focal35 focal = deriveFocal35(evidence, table_);
    info_.focalLength35mm = focal.exifFocal35;
    info_.focal35Origin = static_cast<int>(focal.origin);
    if (focal.ccdWidth != 0) {
        info_.ccdWidth = focal.ccdWidth;
    }
}

void ExifBlockParser::walkDirectory(std::size_t position, int level)
{
    const std::size_t length = block_.size();
    if (level > kMaxNesting) {
        diagnostics_.nonfatal("Maximum directory nesting exceeded (corrupt exif header)");
        return;
    }
    if (position + 2 > length) {
        diagnostics_.nonfatal("Illegally sized directory");
        return;
    }
    // A directory linked twice would be walked again and again by a looping block.
    if (std::find(visited_.begin(), visited_.end(), position) != visited_.end()) {
        diagnostics_.nonfatal("Directory linked twice (corrupt exif header)");
        return;
    }
    visited_.push_back(position);

    const std::optional<ExifDirectory> directory = walker_->open(position);
    if (!directory) {
        return;
    }
    // A block may end with the entries, or two bytes into the link that follows them.
    const std::size_t end = directory->entriesEnd();
    if (end + 4 > length && end + 2 != length && end != length) {
        diagnostics_.nonfatal("Illegally sized directory");
        return;
    }
    std::optional<double> thumbnailOffset;
    double thumbnailSize = 0;
    const bool complete = walker_->forEachEntry(*directory, [&](const ExifEntry& entry) {
        if (entry.tag == kTagThumbnailOffset) {
            thumbnailOffset = number(entry);
        } else if (entry.tag == kTagThumbnailLength) {
            thumbnailSize = number(entry);
        }
        if (entry.tag == kTagMakerNote) {
            readMakerNote(entry);
        } else {
            applyTag(entry, level);
        }
    });
    if (!complete) {
        return;
    }

    if (end + 4 <= length) {
        const std::uint32_t link = values_->get32(end);
        if (link != 0) {
            const std::size_t target = kExifTiffBase + link;
            if (target < length) {
                walkDirectory(target, level + 1);
            } else if (target >= length + 20) {
                diagnostics_.nonfatal("Illegal subdirectory link");
            }
        }
    }

    if (thumbnailOffset) {
        const double blockSize = static_cast<double>(length - kExifTiffBase);
        const double offset = std::clamp(*thumbnailOffset, 0.0, blockSize);
        info_.thumbnailOffset = truncateToInt(offset);
        info_.thumbnailSize = truncateToInt(std::clamp(thumbnailSize, 0.0, blockSize - offset));
    }
}

void ExifBlockParser::applyTag(const ExifEntry& entry, int level)
{
    for (const FloatTag& rule : kFloatTags) {
        if (rule.tag == entry.tag) {
            info_.*rule.field = toFloat(number(entry));
            return;
        }
    }
    for (const IntegerTag& rule : kIntegerTags) {
        if (rule.tag == entry.tag) {
            info_.*rule.field = truncateToInt(number(entry));
            return;
        }
    }
    for (const TagRule& rule : kTagRules) {
        if (rule.tag == entry.tag) {
            (this->*rule.apply)(entry, level);
            return;
        }
    }
}

void ExifBlockParser::takeMake(const ExifEntry& entry, int)
{
    info_.cameraMake = values_->text(entry.value, std::min(entry.byteCount, kMaxMake));
}

void ExifBlockParser::takeModel(const ExifEntry& entry, int)
{
    info_.cameraModel = values_->text(entry.value, std::min(entry.byteCount, kMaxModel));
}

void ExifBlockParser::takeFocalLength(const ExifEntry& entry, int)
{
    info_.focalLength = usableFocalLength(number(entry));
}

void ExifBlockParser::takeLensMake(const ExifEntry& entry, int)
{
    info_.lensMake = values_->trimmedText(entry.value, std::min(entry.byteCount, kMaxLensName));
}

void ExifBlockParser::takeLensModel(const ExifEntry& entry, int)
{
    info_.lensModel = values_->trimmedText(entry.value, std::min(entry.byteCount, kMaxLensName));
}

void ExifBlockParser::takeOrientation(const ExifEntry& entry, int)
{
    // Only the first Orientation tag of a block counts; later ones are ignored.
    if (out_.orientation.known()) {
        return;
    }
    out_.orientation = {section_, entry.value, entry.format};
    int value = truncateToInt(number(entry));
    if (value < 0 || value > 8) {
        diagnostics_.nonfatal("Undefined rotation value %d", value);
        value = 0;
    }
    info_.orientation = value;
}

void ExifBlockParser::takeDateTimeOriginal(const ExifEntry& entry, int level)
{
    info_.dateTime = values_->text(entry.value, std::min(entry.byteCount, kDateLength));
    takeDate(entry, level);
}

// DateTime and DateTimeDigitized fill the date only when DateTimeOriginal has not.
void ExifBlockParser::takeDate(const ExifEntry& entry, int)
{
    if (!startsWithDigit(info_.dateTime)) {
        info_.dateTime = values_->text(entry.value, std::min(entry.byteCount, kDateLength));
    }
    if (info_.dateFieldOffsets.size() >= ExifInfo::kMaxDateFields) {
        diagnostics_.nonfatal("More than %d date fields!  This is nuts", static_cast<int>(ExifInfo::kMaxDateFields));
        return;
    }
    info_.dateFieldOffsets.push_back(entry.value - kExifTiffBase);
}

// The APEX aperture (2·log2 of the f-number) and shutter speed (−log2 of the exposure
// time) stand in only when the direct values are missing.
void ExifBlockParser::takeApexAperture(const ExifEntry& entry, int)
{
    if (info_.aperture == 0) {
        info_.aperture = toFloat(std::exp(number(entry) * std::log(2.0) * 0.5));
    }
}

void ExifBlockParser::takeApexShutterSpeed(const ExifEntry& entry, int)
{
    if (info_.exposureTime == 0) {
        info_.exposureTime = toFloat(1.0 / std::exp(number(entry) * std::log(2.0)));
    }
}

// Whether the ISO speed is scaled is decided when the whole block has been read: the
// version tag follows this one in the directory.
void ExifBlockParser::takeIsoSpeed(const ExifEntry& entry, int)
{
    info_.isoEquivalent = truncateToInt(number(entry));
    isoFromSpeedTag_ = true;
}

void ExifBlockParser::takeExposureIndex(const ExifEntry& entry, int)
{
    if (info_.isoEquivalent == 0) {
        info_.isoEquivalent = truncateToInt(number(entry));
        isoFromSpeedTag_ = false;
    }
}

// Four ASCII digits, "0220" for version 2.2.
void ExifBlockParser::takeExifVersion(const ExifEntry& entry, int)
{
    if (entry.byteCount < 4) return;
    const std::string digits = values_->text(entry.value, 4);
    if (digits.size() == 4 && std::all_of(digits.begin(), digits.end(),
                                          [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        exifVersion_ = std::stoi(digits);
    }
}

void ExifBlockParser::takeFocalPlaneXResolution(const ExifEntry& entry, int)
{
    focalPlaneXResolution_ = number(entry);
}

void ExifBlockParser::takeFocalPlaneUnit(const ExifEntry& entry, int)
{
    const double millimetres = focalPlaneUnitMillimetres(truncateToInt(number(entry)));
    if (millimetres != 0) focalPlaneUnit_ = millimetres;
}

// The larger of the two picture sides the block states.
void ExifBlockParser::takeExifImageSide(const ExifEntry& entry, int)
{
    exifImageWidth_ = std::max(exifImageWidth_, truncateToInt(number(entry)));
}

// The comment's trailing blanks are overwritten with zeros in the block itself, so a
// rewritten file carries them cleared.
void ExifBlockParser::takeUserComment(const ExifEntry& entry, int)
{
    std::uint8_t* value = block_.data() + entry.value;
    const std::size_t count = entry.byteCount;
    for (std::size_t i = count; i > 0 && value[i - 1] == ' '; --i) {
        value[i - 1] = 0;
    }
    std::size_t start = 0;
    if (count >= 5 && std::memcmp(value, "ASCII", 5) == 0) {
        std::optional<std::size_t> first;
        for (std::size_t i = 5; i < 10 && i < count; ++i) {
            if (value[i] != 0 && value[i] != ' ') {
                first = i;
                break;
            }
        }
        if (!first) {
            return;
        }
        start = *first;
    }
    info_.comment = values_->text(entry.value + start, std::min(count - start, kMaxUserComment));
}

void ExifBlockParser::followSubDirectory(const ExifEntry& entry, int level)
{
    const std::size_t target = kExifTiffBase + values_->get32(entry.value);
    if (target > block_.size()) {
        diagnostics_.nonfatal("Illegal exif or interop ofset directory link");
    } else {
        walkDirectory(target, level + 1);
    }
}

void ExifBlockParser::followGps(const ExifEntry& entry, int)
{
    const std::size_t target = kExifTiffBase + values_->get32(entry.value);
    if (target > block_.size()) {
        diagnostics_.nonfatal("Illegal GPS directory link");
    } else {
        readGpsDirectory(*walker_, target, info_);
    }
}

// Only Canon's maker note is read; other makers' notes are left alone.
void ExifBlockParser::readMakerNote(const ExifEntry& entry)
{
    if (info_.cameraMake.find("Canon") == std::string::npos) {
        return;
    }
    const CanonMakerNote note = readCanonMakerNote(*walker_, entry);
    if (note.isoEquivalent) {
        info_.isoEquivalent = *note.isoEquivalent;
        isoFromSpeedTag_ = false;
    }
    if (note.lightSource) {
        info_.lightSource = *note.lightSource;
    }
}

}  // namespace tiltor::imaging
