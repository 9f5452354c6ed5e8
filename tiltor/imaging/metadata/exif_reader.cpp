#include "tiltor/imaging/metadata/exif_reader.h"

#include "tiltor/imaging/metadata/exif_text.h"
#include "tiltor/imaging/metadata/focal_length.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace tiltor::imaging {

namespace {

// Offsets inside an EXIF block count from the TIFF header, which follows the
// length field and "Exif\0\0".
constexpr std::size_t kTiffBase = 8;
constexpr std::size_t kMinExifBlock = 16;
constexpr int kMaxNesting = 4;  // directory levels 0..4
constexpr std::uint32_t kMaxComponents = 65536;
constexpr std::size_t kEntrySize = 12;
// A 64 KiB block holds at most about 5460 entries that do not overlap; more work
// than this means directories that overlap on purpose.
constexpr std::size_t kMaxEntriesPerBlock = 8192;

constexpr std::size_t kMaxMake = 31;
constexpr std::size_t kMaxModel = 39;
constexpr std::size_t kMaxLensName = 63;
constexpr std::size_t kDateLength = 19;
constexpr std::size_t kMaxUserComment = 199;
constexpr std::size_t kMaxComment = 2000;
constexpr std::size_t kGpsCoordinateLength = 29;

constexpr std::array<std::size_t, 13> kFormatSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

enum Format : int {
    kUnsignedByte = 1,
    kUnsignedShort = 3,
    kUnsignedLong = 4,
    kUnsignedRational = 5,
    kSignedByte = 6,
    kSignedShort = 8,
    kSignedLong = 9,
    kSignedRational = 10,
    kFloat = 11,
    kDouble = 12,
};

enum Tag : unsigned {
    kTagMake = 0x010F,
    kTagModel = 0x0110,
    kTagOrientation = 0x0112,
    kTagDateTime = 0x0132,
    kTagThumbnailOffset = 0x0201,
    kTagThumbnailLength = 0x0202,
    kTagExposureTime = 0x829A,
    kTagFNumber = 0x829D,
    kTagExifOffset = 0x8769,
    kTagExposureProgram = 0x8822,
    kTagGpsInfo = 0x8825,
    kTagIsoSpeedRatings = 0x8827,
    kTagExifVersion = 0x9000,
    kTagDateTimeOriginal = 0x9003,
    kTagDateTimeDigitized = 0x9004,
    kTagShutterSpeedValue = 0x9201,
    kTagApertureValue = 0x9202,
    kTagExposureBiasValue = 0x9204,
    kTagMaxApertureValue = 0x9205,
    kTagSubjectDistance = 0x9206,
    kTagMeteringMode = 0x9207,
    kTagLightSource = 0x9208,
    kTagFlash = 0x9209,
    kTagFocalLength = 0x920A,
    kTagMakerNote = 0x927C,
    kTagUserComment = 0x9286,
    kTagExifImageWidth = 0xA002,
    kTagExifImageLength = 0xA003,
    kTagInteropOffset = 0xA005,
    kTagFocalPlaneXResolution = 0xA20E,
    kTagFocalPlaneResolutionUnit = 0xA210,
    kTagExposureIndex = 0xA215,
    kTagExposureMode = 0xA402,
    kTagWhiteBalance = 0xA403,
    kTagDigitalZoomRatio = 0xA404,
    kTagFocalLengthIn35mmFilm = 0xA405,
    kTagLensMake = 0xA433,
    kTagLensModel = 0xA434,
};

struct Entry {
    unsigned tag = 0;
    int format = 0;
    std::size_t value = 0;  // position of the value in the block
    std::size_t byteCount = 0;
};

// No lens is longer than this (mm); a larger focal length is a broken value, and counts as
// none rather than printing as billions of millimetres.
constexpr double kLongestFocalLength = 5000;

// A focal length as it counts: 0 for none, for one above kLongestFocalLength and for one
// that is no positive number at all (a rational with a zero denominator reads as 0 already).
float usableFocalLength(double millimetres)
{
    return millimetres > 0 && millimetres <= kLongestFocalLength ? static_cast<float>(millimetres) : 0.0f;
}

// An altitude in metres rounded to whole metres (halves away from zero); a value beyond
// any altitude is held at a trillion metres, and one that is no number gives 0.
long long wholeMetres(double metres)
{
    constexpr double kLargest = 1e12;
    if (std::isnan(metres)) return 0;
    return std::llround(std::clamp(metres, -kLargest, kLargest));
}

bool startsWithDigit(const std::string& text)
{
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) != 0;
}

// Parses one EXIF block (an APP1 segment, counted from its length field).
class ExifBlockParser {
public:
    ExifBlockParser(std::vector<std::uint8_t>& block, int section, ParsedMetadata& out, const CameraTable& table,
                    Diagnostics& diagnostics)
        : block_(block),
          length_(block.size()),
          section_(section),
          out_(out),
          info_(out.info),
          table_(table),
          diagnostics_(diagnostics)
    {
    }

    void parse();

private:
    std::uint16_t get16(std::size_t pos) const;
    std::uint32_t get32(std::size_t pos) const;
    std::uint64_t get64(std::size_t pos) const;
    double convert(std::size_t pos, int format);
    std::string text(std::size_t pos, std::size_t count) const;
    // The text without the blanks some cameras pad their fields with.
    std::string trimmedText(std::size_t pos, std::size_t count) const;

    bool takeEntryBudget();
    std::optional<Entry> readEntry(std::size_t pos);
    void walkDirectory(std::size_t dir, int level);
    // What a tag of a directory does: stores its value, or runs its rule.
    void applyTag(const Entry& entry, int level);
    struct TagRule {
        unsigned tag;
        void (*apply)(ExifBlockParser& parser, const Entry& entry, int level);
    };
    static const std::vector<TagRule>& tagRules();
    void takeApexAperture(const Entry& entry);
    void takeExifImageSide(const Entry& entry);
    void followSubDirectory(const Entry& entry, int level);
    void takeOrientation(const Entry& entry);
    void takeDate(const Entry& entry);
    void takeUserComment(const Entry& entry);
    void walkCanonMakerNote(const Entry& entry);
    void walkGps(std::size_t dir);
    std::string gpsCoordinate(const Entry& entry);

    std::vector<std::uint8_t>& block_;
    std::size_t length_;
    int section_;
    ParsedMetadata& out_;
    ExifInfo& info_;
    const CameraTable& table_;
    Diagnostics& diagnostics_;

    bool motorola_ = false;
    double focalPlaneXResolution_ = 0;
    double focalPlaneUnit_ = 0;
    int exifImageWidth_ = 0;
    int exifVersion_ = 0;           // 220 for "0220"; 0 when the block has no version tag
    bool isoFromSpeedTag_ = false;  // isoEquivalent holds the unscaled ISO speed tag
    std::vector<std::size_t> visited_;
    std::size_t entriesLeft_ = kMaxEntriesPerBlock;
};

std::uint16_t ExifBlockParser::get16(std::size_t pos) const
{
    if (pos + 2 > length_) {
        return 0;
    }
    const std::uint8_t* p = block_.data() + pos;
    return motorola_ ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>((p[1] << 8) | p[0]);
}

std::uint32_t ExifBlockParser::get32(std::size_t pos) const
{
    if (pos + 4 > length_) {
        return 0;
    }
    const std::uint32_t first = get16(pos);
    const std::uint32_t second = get16(pos + 2);
    return motorola_ ? (first << 16) | second : (second << 16) | first;
}

std::uint64_t ExifBlockParser::get64(std::size_t pos) const
{
    if (pos + 8 > length_) {
        return 0;
    }
    const std::uint64_t first = get32(pos);
    const std::uint64_t second = get32(pos + 4);
    return motorola_ ? (first << 32) | second : (second << 32) | first;
}

double ExifBlockParser::convert(std::size_t pos, int format)
{
    const std::size_t size = format > 0 && format <= 12 ? kFormatSizes[static_cast<std::size_t>(format)] : 0;
    if (size != 0 && pos + size > length_) {
        return 0;
    }
    switch (format) {
        case kUnsignedByte:
            return block_[pos];
        case kSignedByte:
            return static_cast<std::int8_t>(block_[pos]);
        case kUnsignedShort:
            return get16(pos);
        case kSignedShort:
            return static_cast<std::int16_t>(get16(pos));
        case kUnsignedLong:
            return get32(pos);
        case kSignedLong:
            return static_cast<std::int32_t>(get32(pos));
        case kUnsignedRational: {
            const double denominator = get32(pos + 4);
            return denominator == 0 ? 0 : get32(pos) / denominator;
        }
        case kSignedRational: {
            const double denominator = static_cast<std::int32_t>(get32(pos + 4));
            return denominator == 0 ? 0 : static_cast<std::int32_t>(get32(pos)) / denominator;
        }
        case kFloat: {
            const std::uint32_t bits = get32(pos);
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case kDouble: {
            const std::uint64_t bits = get64(pos);
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        default:
            diagnostics_.nonfatal("Illegal format code %d", format);
            return 0;
    }
}

// Up to `count` characters from `pos`, stopping at a zero byte.
std::string ExifBlockParser::text(std::size_t pos, std::size_t count) const
{
    if (pos >= length_) {
        return {};
    }
    const std::uint8_t* begin = block_.data() + pos;
    const std::uint8_t* end = begin + std::min(count, length_ - pos);
    return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

std::string ExifBlockParser::trimmedText(std::size_t pos, std::size_t count) const
{
    std::string value = text(pos, count);
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

void ExifBlockParser::parse()
{
    if (length_ < kMinExifBlock || std::memcmp(block_.data() + 2, "Exif\0\0", 6) != 0) {
        diagnostics_.nonfatal("Incorrect Exif header");
        return;
    }
    if (std::memcmp(block_.data() + 8, "II", 2) == 0) {
        motorola_ = false;
    } else if (std::memcmp(block_.data() + 8, "MM", 2) == 0) {
        motorola_ = true;
    } else {
        diagnostics_.nonfatal("Invalid Exif alignment marker.");
        return;
    }
    if (get16(10) != 42) {
        diagnostics_.nonfatal("Invalid Exif start (1)");
        return;
    }
    out_.orientation = {};
    const std::uint32_t firstOffset = get32(12);
    if (firstOffset < 8 || firstOffset > 16) {
        diagnostics_.nonfatal("Suspicious offset of first IFD value");
    }
    walkDirectory(kTiffBase + firstOffset, 0);

    // Some early cameras stored the ISO divided by 200. Pictures of EXIF 2.2 and later
    // may really be taken at ISO 25 or 32, so only older blocks (or blocks without a
    // version) are scaled.
    if (isoFromSpeedTag_ && info_.isoEquivalent < 50 && exifVersion_ < 220) {
        info_.isoEquivalent = truncateToInt(info_.isoEquivalent * 200.0);
    }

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

bool ExifBlockParser::takeEntryBudget()
{
    if (entriesLeft_ == 0) {
        return false;
    }
    if (--entriesLeft_ == 0) {
        diagnostics_.nonfatal("Too many directory entries (corrupt exif header)");
    }
    return true;
}

// Checks an entry's format, count and value position; nothing when it must be skipped.
std::optional<Entry> ExifBlockParser::readEntry(std::size_t pos)
{
    Entry entry;
    entry.tag = get16(pos);
    entry.format = get16(pos + 2);
    const std::uint32_t components = get32(pos + 4);
    if (entry.format > 12) {
        diagnostics_.nonfatal("Illegal number format %d for tag %04x", entry.format, entry.tag);
        return std::nullopt;
    }
    if (components > kMaxComponents) {
        diagnostics_.nonfatal("Illegal number of components %d for tag %04x", static_cast<int>(components), entry.tag);
        return std::nullopt;
    }
    entry.byteCount = components * kFormatSizes[static_cast<std::size_t>(entry.format)];
    if (entry.byteCount > 4) {
        const std::uint64_t offset = get32(pos + 8);
        if (offset + entry.byteCount > length_ - kTiffBase) {
            diagnostics_.nonfatal("Illegal value pointer for tag %04x", entry.tag);
            return std::nullopt;
        }
        entry.value = kTiffBase + static_cast<std::size_t>(offset);
    } else {
        entry.value = pos + 8;
    }
    return entry;
}

void ExifBlockParser::walkDirectory(std::size_t dir, int level)
{
    if (level > kMaxNesting) {
        diagnostics_.nonfatal("Maximum directory nesting exceeded (corrupt exif header)");
        return;
    }
    if (dir + 2 > length_) {
        diagnostics_.nonfatal("Illegally sized directory");
        return;
    }
    // A directory linked twice would be walked again and again by a looping block.
    if (std::find(visited_.begin(), visited_.end(), dir) != visited_.end()) {
        diagnostics_.nonfatal("Directory linked twice (corrupt exif header)");
        return;
    }
    visited_.push_back(dir);

    const std::size_t count = get16(dir);
    const std::size_t end = dir + 2 + kEntrySize * count;
    if (end + 4 > length_ && end + 2 != length_ && end != length_) {
        diagnostics_.nonfatal("Illegally sized directory");
        return;
    }
    std::optional<double> thumbnailOffset;
    double thumbnailSize = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!takeEntryBudget()) {
            return;
        }
        const std::optional<Entry> entry = readEntry(dir + 2 + kEntrySize * i);
        if (!entry) {
            continue;
        }
        if (entry->tag == kTagThumbnailOffset) {
            thumbnailOffset = convert(entry->value, entry->format);
        } else if (entry->tag == kTagThumbnailLength) {
            thumbnailSize = convert(entry->value, entry->format);
        }
        if (entry->tag == kTagMakerNote) {
            walkCanonMakerNote(*entry);
        } else {
            applyTag(*entry, level);
        }
    }

    if (end + 4 <= length_) {
        const std::uint32_t link = get32(end);
        if (link != 0) {
            const std::size_t target = kTiffBase + link;
            if (target < length_) {
                walkDirectory(target, level + 1);
            } else if (target >= length_ + 20) {
                diagnostics_.nonfatal("Illegal subdirectory link");
            }
        }
    }

    if (thumbnailOffset) {
        const double blockSize = static_cast<double>(length_ - kTiffBase);
        const double offset = std::clamp(*thumbnailOffset, 0.0, blockSize);
        info_.thumbnailOffset = truncateToInt(offset);
        info_.thumbnailSize = truncateToInt(std::clamp(thumbnailSize, 0.0, blockSize - offset));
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

// Millimetres per unit of the focal-plane resolution, by the unit code 1 to 5 (inch,
// inch, centimetre, millimetre, micrometre); 0 for codes that name no unit.
double FocalPlaneUnitMillimetres(int code)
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

// Tags that need more than storing their value.
const std::vector<ExifBlockParser::TagRule>& ExifBlockParser::tagRules()
{
    static const std::vector<TagRule> rules = {
        {kTagMake, [](ExifBlockParser& p, const Entry& e,
                      int) { p.info_.cameraMake = p.text(e.value, std::min(e.byteCount, kMaxMake)); }},
        {kTagModel, [](ExifBlockParser& p, const Entry& e,
                       int) { p.info_.cameraModel = p.text(e.value, std::min(e.byteCount, kMaxModel)); }},
        {kTagFocalLength, [](ExifBlockParser& p, const Entry& e,
                             int) { p.info_.focalLength = usableFocalLength(p.convert(e.value, e.format)); }},
        {kTagLensMake, [](ExifBlockParser& p, const Entry& e,
                          int) { p.info_.lensMake = p.trimmedText(e.value, std::min(e.byteCount, kMaxLensName)); }},
        {kTagLensModel, [](ExifBlockParser& p, const Entry& e,
                           int) { p.info_.lensModel = p.trimmedText(e.value, std::min(e.byteCount, kMaxLensName)); }},
        {kTagOrientation, [](ExifBlockParser& p, const Entry& e, int) { p.takeOrientation(e); }},
        {kTagDateTimeOriginal,
         [](ExifBlockParser& p, const Entry& e, int) {
             p.info_.dateTime = p.text(e.value, std::min(e.byteCount, kDateLength));
             p.takeDate(e);
         }},
        {kTagDateTime, [](ExifBlockParser& p, const Entry& e, int) { p.takeDate(e); }},
        {kTagDateTimeDigitized, [](ExifBlockParser& p, const Entry& e, int) { p.takeDate(e); }},
        // The APEX aperture (2·log2 of the f-number) and shutter speed (−log2 of the
        // exposure time) stand in only when the direct values are missing.
        {kTagApertureValue, [](ExifBlockParser& p, const Entry& e, int) { p.takeApexAperture(e); }},
        {kTagMaxApertureValue, [](ExifBlockParser& p, const Entry& e, int) { p.takeApexAperture(e); }},
        {kTagShutterSpeedValue,
         [](ExifBlockParser& p, const Entry& e, int) {
             if (p.info_.exposureTime == 0) {
                 p.info_.exposureTime = toFloat(1.0 / std::exp(p.convert(e.value, e.format) * std::log(2.0)));
             }
         }},
        // Whether the ISO speed is scaled is decided when the whole block has been read:
        // the version tag follows this one in the directory.
        {kTagIsoSpeedRatings,
         [](ExifBlockParser& p, const Entry& e, int) {
             p.info_.isoEquivalent = truncateToInt(p.convert(e.value, e.format));
             p.isoFromSpeedTag_ = true;
         }},
        {kTagExposureIndex,
         [](ExifBlockParser& p, const Entry& e, int) {
             if (p.info_.isoEquivalent == 0) {
                 p.info_.isoEquivalent = truncateToInt(p.convert(e.value, e.format));
                 p.isoFromSpeedTag_ = false;
             }
         }},
        // Four ASCII digits, "0220" for version 2.2.
        {kTagExifVersion,
         [](ExifBlockParser& p, const Entry& e, int) {
             if (e.byteCount < 4) return;
             const std::string digits = p.text(e.value, 4);
             if (digits.size() == 4 && std::all_of(digits.begin(), digits.end(), [](char c) {
                     return std::isdigit(static_cast<unsigned char>(c)) != 0;
                 })) {
                 p.exifVersion_ = std::stoi(digits);
             }
         }},
        {kTagFocalPlaneXResolution,
         [](ExifBlockParser& p, const Entry& e, int) { p.focalPlaneXResolution_ = p.convert(e.value, e.format); }},
        {kTagFocalPlaneResolutionUnit,
         [](ExifBlockParser& p, const Entry& e, int) {
             const double millimetres = FocalPlaneUnitMillimetres(truncateToInt(p.convert(e.value, e.format)));
             if (millimetres != 0) p.focalPlaneUnit_ = millimetres;
         }},
        // The larger of the two picture sides the block states.
        {kTagExifImageWidth, [](ExifBlockParser& p, const Entry& e, int) { p.takeExifImageSide(e); }},
        {kTagExifImageLength, [](ExifBlockParser& p, const Entry& e, int) { p.takeExifImageSide(e); }},
        {kTagUserComment, [](ExifBlockParser& p, const Entry& e, int) { p.takeUserComment(e); }},
        {kTagExifOffset, [](ExifBlockParser& p, const Entry& e, int level) { p.followSubDirectory(e, level); }},
        {kTagInteropOffset, [](ExifBlockParser& p, const Entry& e, int level) { p.followSubDirectory(e, level); }},
        {kTagGpsInfo,
         [](ExifBlockParser& p, const Entry& e, int) {
             const std::size_t target = kTiffBase + p.get32(e.value);
             if (target > p.length_) {
                 p.diagnostics_.nonfatal("Illegal GPS directory link");
             } else {
                 p.walkGps(target);
             }
         }},
    };
    return rules;
}

void ExifBlockParser::applyTag(const Entry& entry, int level)
{
    for (const FloatTag& rule : kFloatTags) {
        if (rule.tag == entry.tag) {
            info_.*rule.field = toFloat(convert(entry.value, entry.format));
            return;
        }
    }
    for (const IntegerTag& rule : kIntegerTags) {
        if (rule.tag == entry.tag) {
            info_.*rule.field = truncateToInt(convert(entry.value, entry.format));
            return;
        }
    }
    for (const TagRule& rule : tagRules()) {
        if (rule.tag == entry.tag) {
            rule.apply(*this, entry, level);
            return;
        }
    }
}

void ExifBlockParser::takeApexAperture(const Entry& entry)
{
    if (info_.aperture == 0) {
        info_.aperture = toFloat(std::exp(convert(entry.value, entry.format) * std::log(2.0) * 0.5));
    }
}

void ExifBlockParser::takeExifImageSide(const Entry& entry)
{
    exifImageWidth_ = std::max(exifImageWidth_, truncateToInt(convert(entry.value, entry.format)));
}

void ExifBlockParser::followSubDirectory(const Entry& entry, int level)
{
    const std::size_t target = kTiffBase + get32(entry.value);
    if (target > length_) {
        diagnostics_.nonfatal("Illegal exif or interop ofset directory link");
    } else {
        walkDirectory(target, level + 1);
    }
}

void ExifBlockParser::takeOrientation(const Entry& entry)
{
    // Only the first Orientation tag of a block counts; later ones are ignored.
    if (out_.orientation.known()) {
        return;
    }
    out_.orientation = {section_, entry.value, entry.format};
    int value = truncateToInt(convert(entry.value, entry.format));
    if (value < 0 || value > 8) {
        diagnostics_.nonfatal("Undefined rotation value %d", value);
        value = 0;
    }
    info_.orientation = value;
}

// DateTime and DateTimeDigitized fill the date only when DateTimeOriginal has not.
void ExifBlockParser::takeDate(const Entry& entry)
{
    if (!startsWithDigit(info_.dateTime)) {
        info_.dateTime = text(entry.value, std::min(entry.byteCount, kDateLength));
    }
    if (info_.dateFieldOffsets.size() >= ExifInfo::kMaxDateFields) {
        diagnostics_.nonfatal("More than %d date fields!  This is nuts", static_cast<int>(ExifInfo::kMaxDateFields));
        return;
    }
    info_.dateFieldOffsets.push_back(entry.value - kTiffBase);
}

void ExifBlockParser::takeUserComment(const Entry& entry)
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
    info_.comment = text(entry.value + start, std::min(count - start, kMaxUserComment));
}

void ExifBlockParser::walkCanonMakerNote(const Entry& note)
{
    if (info_.cameraMake.find("Canon") == std::string::npos) {
        return;
    }
    const std::size_t dir = note.value;
    const std::size_t count = dir + 2 <= length_ ? get16(dir) : 0;
    if (dir + 2 + kEntrySize * count > length_) {
        diagnostics_.nonfatal("Illegally sized directory");
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!takeEntryBudget()) {
            return;
        }
        const std::optional<Entry> entry = readEntry(dir + 2 + kEntrySize * i);
        if (!entry) {
            continue;
        }
        if (entry->tag == 1 && entry->byteCount >= 34) {
            const int v = get16(entry->value + 32);
            if (v >= 16 && v <= 24) {
                info_.isoEquivalent = 50 << (v - 16);
                isoFromSpeedTag_ = false;
            }
        } else if (entry->tag == 4 && entry->byteCount >= 16) {
            switch (get16(entry->value + 14)) {
                case 1:
                case 2:
                    info_.lightSource = 1;
                    break;
                case 3:
                    info_.lightSource = 3;
                    break;
                case 4:
                    info_.lightSource = 2;
                    break;
                case 5:
                    info_.lightSource = 4;
                    break;
                default:
                    break;
            }
        }
    }
}

// Three values printed as degrees, minutes and seconds with as many decimals as
// each rational's denominator has powers of ten.
std::string ExifBlockParser::gpsCoordinate(const Entry& entry)
{
    if (entry.format != kUnsignedRational) {
        diagnostics_.nonfatal("Inappropriate format (%d) for GPS coordinates!", entry.format);
    }
    const std::size_t size = kFormatSizes[static_cast<std::size_t>(entry.format)];
    const bool rational = entry.format == kUnsignedRational || entry.format == kSignedRational;
    std::array<double, 3> values{};
    std::array<int, 3> decimals{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t pos = entry.value + i * size;
        if (size == 0 || (i + 1) * size > entry.byteCount) {
            continue;
        }
        values[i] = convert(pos, entry.format);
        if (rational) {
            for (std::uint32_t denominator = get32(pos + 4); denominator > 1; denominator /= 10) {
                ++decimals[i];
            }
        }
    }
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%%%d.%dfd %%%d.%dfm %%%d.%dfs", 2 + decimals[0] + (decimals[0] > 0 ? 1 : 0),
                  decimals[0], 2 + decimals[1] + (decimals[1] > 0 ? 1 : 0), decimals[1],
                  2 + decimals[2] + (decimals[2] > 0 ? 1 : 0), decimals[2]);
    char result[kGpsCoordinateLength + 1];
    std::snprintf(result, sizeof result, pattern, values[0], values[1], values[2]);
    return result;
}

void ExifBlockParser::walkGps(std::size_t dir)
{
    info_.gpsPresent = true;
    // Kept as C strings: a zero reference letter ends the text, as it does in the file.
    std::array<char, 32> latitude{"? ?"};
    std::array<char, 32> longitude{"? ?"};
    std::array<char, 21> altitude{};
    const auto finish = [&] {
        info_.gpsLatitude = latitude.data();
        info_.gpsLongitude = longitude.data();
        info_.gpsAltitude = altitude.data();
    };
    const std::size_t count = dir + 2 <= length_ ? get16(dir) : 0;
    if (dir + 2 + kEntrySize * count > length_) {
        diagnostics_.nonfatal("Illegally sized directory");
        finish();
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!takeEntryBudget()) {
            break;
        }
        const std::optional<Entry> entry = readEntry(dir + 2 + kEntrySize * i);
        if (!entry) {
            continue;
        }
        switch (entry->tag) {
            case 1:
                latitude[0] = static_cast<char>(block_[entry->value]);
                break;
            case 3:
                longitude[0] = static_cast<char>(block_[entry->value]);
                break;
            case 2:
                std::snprintf(latitude.data() + 2, latitude.size() - 2, "%s", gpsCoordinate(*entry).c_str());
                break;
            case 4:
                std::snprintf(longitude.data() + 2, longitude.size() - 2, "%s", gpsCoordinate(*entry).c_str());
                break;
            case 5:
                altitude[0] = block_[entry->value] != 0 ? '-' : ' ';
                break;
            case 6:
                // The altitude is a rational in metres: its value, rounded to whole metres.
                std::snprintf(altitude.data() + 1, altitude.size() - 1, "%lldm",
                              wholeMetres(convert(entry->value, entry->format)));
                break;
            default:
                break;
        }
    }
    finish();
}

// Comment segment: line ends kept, CR of a CR LF pair dropped, other control
// characters shown as '?'.
void parseComment(const JpegSection& section, ExifInfo& info)
{
    const std::size_t end = std::min(section.data.size(), kMaxComment);
    std::string comment;
    for (std::size_t i = 2; i < end; ++i) {
        const std::uint8_t c = section.data[i];
        if (c == '\r' && i + 1 < end && section.data[i + 1] == '\n') {
            continue;
        }
        comment += c < 32 && c != '\n' && c != '\t' ? '?' : static_cast<char>(c);
    }
    info.comment = comment;
}

void parseFrame(const JpegSection& section, ExifInfo& info)
{
    const std::vector<std::uint8_t>& d = section.data;
    if (d.size() < 8) {
        return;
    }
    info.height = (d[3] << 8) | d[4];
    info.width = (d[5] << 8) | d[6];
    info.isColor = d[7] == 3;
    info.process = section.marker;
}

}  // namespace

ParsedMetadata parseMetadataSections(SectionList& list, const CameraTable& table, Diagnostics& diagnostics)
{
    ParsedMetadata out;
    out.info.fileName = diagnostics.path();
    for (std::size_t i = 0; i < list.sections.size(); ++i) {
        JpegSection& section = list.sections[i];
        if (section.marker == kMarkerCom) {
            parseComment(section, out.info);
        } else if (section.marker == kMarkerApp1 && isExifSegment(section)) {
            ExifBlockParser(section.data, static_cast<int>(i), out, table, diagnostics).parse();
        } else if (isFrameMarker(section.marker)) {
            parseFrame(section, out.info);
        }
    }
    return out;
}

namespace {

PictureMetadata metadataFromList(SectionList& list, const std::string& path, Diagnostics& diagnostics,
                                 const MetadataContext& context, ExifInfo* frame = nullptr)
{
    PictureMetadata result;
    const CameraTable& table = context.cameraTable ? *context.cameraTable : CameraTable::standard();
    ParsedMetadata parsed = parseMetadataSections(list, table, diagnostics);
    if (frame) {
        parsed.info.width = frame->width;
        parsed.info.height = frame->height;
        parsed.info.isColor = frame->isColor;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        parsed.info.fileTime = status.st_mtime;
    }
    result.haveMetadata = true;
    result.info = std::move(parsed.info);
    result.exifInfoText = exifInfoText(result.info);
    result.loadOrientation = result.info.orientation >= 2 && result.info.orientation <= 8 ? result.info.orientation : 1;
    result.exifFocal35 = result.info.focalLength35mm;
    return result;
}

}  // namespace

std::vector<std::uint8_t> exifSegmentFromBlock(std::span<const std::uint8_t> block)
{
    static constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (block.size() >= 6 && std::equal(kExifHeader, kExifHeader + 6, block.begin())) block = block.subspan(6);
    const bool tiff = block.size() >= 8 && ((block[0] == 'I' && block[1] == 'I' && block[2] == 42 && block[3] == 0) ||
                                            (block[0] == 'M' && block[1] == 'M' && block[2] == 0 && block[3] == 42));
    // The segment's length field counts itself, the header and the structure.
    const std::size_t length = 2 + 6 + block.size();
    if (!tiff || length > 0xFFFF) return {};
    std::vector<std::uint8_t> segment;
    segment.reserve(length);
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length & 0xFF));
    segment.insert(segment.end(), kExifHeader, kExifHeader + 6);
    segment.insert(segment.end(), block.begin(), block.end());
    return segment;
}

PictureMetadata readExifSegmentMetadata(const std::vector<std::uint8_t>& segment, const std::string& path, int width,
                                        int height, bool isColor, const MetadataContext& context)
{
    Diagnostics diagnostics(path, context.sink);
    SectionList list;
    list.sections.push_back({kMarkerApp1, segment});
    ExifInfo frame;
    frame.width = width;
    frame.height = height;
    frame.isColor = isColor;
    return metadataFromList(list, path, diagnostics, context, &frame);
}

PictureMetadata readPictureMetadata(const std::string& path, const MetadataContext& context)
{
    PictureMetadata result;
    Diagnostics diagnostics(path, context.sink);
    SectionList list;
    if (!readJpegSections(path, kReadMetadata, list, diagnostics)) {
        return result;
    }
    return metadataFromList(list, path, diagnostics, context);
}

}  // namespace tiltor::imaging
