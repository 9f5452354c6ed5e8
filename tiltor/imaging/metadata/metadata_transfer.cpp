// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/metadata_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace tiltor::imaging {

namespace {

const CameraTable& tableOf(const MetadataContext& context)
{
    return context.cameraTable ? *context.cameraTable : CameraTable::standard();
}

Result<MetadataChange> failure(std::string error)
{
    return Status::Failure(std::move(error));
}

Result<MetadataChange> notWritable(const std::string& path)
{
    return failure("Cannot open '" + path + "' for writing");
}

// Appends the output's own segments (image mode) and replaces the output with the list.
Result<MetadataChange> rewriteWithImage(SectionList& list, const std::string& outputPath, Diagnostics& diagnostics)
{
    if (!readJpegSections(outputPath, kReadImage, list, diagnostics)) {
        return failure("Could not read '" + outputPath + "' as JPEG");
    }
    if (const Status rewritten = rewriteInPlace(list, outputPath); !rewritten) return rewritten;
    return MetadataChange::Changed;
}

// The metadata of a written picture, read for a command that changes it in place.
struct WrittenMetadata {
    SectionList list;
    ParsedMetadata parsed;
    std::optional<Result<MetadataChange>> failed;  // the outcome to report when it cannot be done
};

WrittenMetadata readWrittenMetadata(const std::string& outputPath, const MetadataContext& context,
                                    Diagnostics& diagnostics)
{
    WrittenMetadata written;
    if (!canOpenForWriting(outputPath)) {
        written.failed = notWritable(outputPath);
    } else if (!readJpegSections(outputPath, kReadMetadata, written.list, diagnostics)) {
        written.failed = failure("Could not read '" + outputPath + "' as JPEG");
    } else {
        written.parsed = parseMetadataSections(written.list, tableOf(context), diagnostics);
    }
    return written;
}

// Stores 1 in the value's byte order and format; false for formats that cannot be
// rewritten safely.
bool storeNormalOrientation(std::vector<std::uint8_t>& block, std::size_t offset, int format, bool motorola)
{
    std::size_t size = 0;
    switch (format) {
        case 1:  // unsigned byte
        case 6:  // signed byte
            size = 1;
            break;
        case 3:  // unsigned short
            size = 2;
            break;
        case 4:  // unsigned long
        case 9:  // signed long
            size = 4;
            break;
        default:
            return false;
    }
    if (offset + size > block.size()) {
        return false;
    }
    std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(offset), size, std::uint8_t{0});
    block[motorola ? offset + size - 1 : offset] = 1;
    return true;
}

}  // namespace

Result<SectionList> captureSourceMetadata(const std::string& sourcePath, const MetadataContext& context)
{
    SectionList sections;
    Diagnostics diagnostics(sourcePath, context.sink);
    if (!readJpegSections(sourcePath, kReadMetadata, sections, diagnostics)) {
        return Status::Failure("Could not read the metadata of '" + sourcePath + "'");
    }
    // Parsing clears trailing blanks of a UserComment inside the block, which the
    // output then carries.
    parseMetadataSections(sections, tableOf(context), diagnostics);
    keepOnlyMetadata(sections);
    return sections;
}

Result<MetadataChange> transferMetadata(const SectionList& captured, const std::string& outputPath,
                                        const MetadataContext& context)
{
    if (!canOpenForWriting(outputPath)) {
        return notWritable(outputPath);
    }
    Diagnostics diagnostics(outputPath, context.sink);
    SectionList list = captured;
    return rewriteWithImage(list, outputPath, diagnostics);
}

Result<MetadataChange> transferMetadata(const std::string& sourcePath, const std::string& outputPath,
                                        const MetadataContext& context)
{
    if (!canOpenForWriting(outputPath)) {
        return notWritable(outputPath);
    }
    const Result<SectionList> captured = captureSourceMetadata(sourcePath, context);
    if (!captured) return captured.status();
    return transferMetadata(captured.value(), outputPath, context);
}

namespace {

// Year, month, day, hour, minute and second as read (month 1..12, year in full) name a
// moment of the calendar; mktime would otherwise carry a day 99 into later months.
bool IsCalendarMoment(const struct tm& t)
{
    if (t.tm_year < 1 || t.tm_year > 9999 || t.tm_mon < 1 || t.tm_mon > 12) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (t.tm_year % 4 == 0 && t.tm_year % 100 != 0) || t.tm_year % 400 == 0;
    const int days = kDays[t.tm_mon - 1] + (t.tm_mon == 2 && leap ? 1 : 0);
    return t.tm_mday >= 1 && t.tm_mday <= days && t.tm_hour >= 0 && t.tm_hour <= 23 && t.tm_min >= 0 &&
           t.tm_min <= 59 && t.tm_sec >= 0 && t.tm_sec <= 59;
}

// Sets an Orientation tag of 2..8 in the list's first EXIF block to 1; false when there
// is none to reset there (later EXIF blocks do not survive a rewrite).
bool resetOrientationInList(SectionList& list, const ParsedMetadata& parsed)
{
    const OrientationLocation& where = parsed.orientation;
    if (parsed.info.orientation < 2 || parsed.info.orientation > 8 || !where.known()) {
        return false;
    }
    const auto firstExif = std::find_if(list.sections.begin(), list.sections.end(),
                                        [](const JpegSection& s) { return s.marker == kMarkerApp1; });
    if (firstExif - list.sections.begin() != where.section) {
        return false;
    }
    std::vector<std::uint8_t>& block = firstExif->data;
    const bool motorola = block.size() > 9 && block[8] == 'M';
    return storeNormalOrientation(block, where.offset, where.format, motorola);
}

}  // namespace

CarriedMetadata prepareCarriedMetadata(const SectionList& captured, bool resetOrientation)
{
    SectionList list = captured;
    // Parsed again on its own: the output holds only these segments, and the source's
    // reports were given when it was captured.
    Diagnostics quiet(std::string(), nullptr);
    ParsedMetadata parsed = parseMetadataSections(list, CameraTable::standard(), quiet);
    if (resetOrientation) resetOrientationInList(list, parsed);
    CarriedMetadata carried;
    carried.startsWithExif = !list.sections.empty() && list.sections.front().marker == kMarkerApp1;
    carried.segments = std::move(list.sections);
    carried.info = std::move(parsed.info);
    return carried;
}

Result<MetadataChange> setFileTimeFromMetadata(const std::string& outputPath, const MetadataContext& context)
{
    Diagnostics diagnostics(outputPath, context.sink);
    const WrittenMetadata written = readWrittenMetadata(outputPath, context, diagnostics);
    if (written.failed) {
        return *written.failed;
    }
    return setFileTimeFromRecording(outputPath, written.parsed.info);
}

Result<MetadataChange> setFileTimeFromRecording(const std::string& outputPath, const ExifInfo& info)
{
    if (info.dateFieldOffsets.empty()) {
        return MetadataChange::Unchanged;
    }
    struct tm local {};
    if (std::sscanf(info.dateTime.c_str(), "%d%*c%d%*c%d%*c%d:%d:%d", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec) != 6) {
        return MetadataChange::Unchanged;
    }
    if (!IsCalendarMoment(local)) {
        return MetadataChange::Unchanged;  // "9999:99:99 99:99:99", a 13th month, a 31st of June: no moment to set
    }
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;  // the system decides whether daylight saving applied
    const std::time_t when = std::mktime(&local);
    if (when == static_cast<std::time_t>(-1)) {
        return MetadataChange::Unchanged;
    }
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    if (::utimensat(AT_FDCWD, outputPath.c_str(), times, 0) != 0) {
        return failure("Could not set the file time of '" + outputPath + "': " + std::strerror(errno));
    }
    return MetadataChange::Changed;
}

Result<MetadataChange> resetOrientationTag(const std::string& outputPath, const MetadataContext& context)
{
    Diagnostics diagnostics(outputPath, context.sink);
    WrittenMetadata written = readWrittenMetadata(outputPath, context, diagnostics);
    if (written.failed) {
        return *written.failed;
    }
    if (!resetOrientationInList(written.list, written.parsed)) {
        return MetadataChange::Unchanged;
    }
    keepOnlyMetadata(written.list);
    return rewriteWithImage(written.list, outputPath, diagnostics);
}

}  // namespace tiltor::imaging
