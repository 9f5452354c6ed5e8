// SPDX-License-Identifier: GPL-3.0-or-later
// EXIF tag rules, directory walking and segment reading, on blocks built in the tests.

#include "tiltor/imaging/metadata/exif_reader.h"

#include "exif_builder.h"
#include "test_support.h"
#include "tiltor/imaging/metadata/exif_text.h"

#include <cstdlib>
#include <ctime>
#include <functional>

#include <gtest/gtest.h>

namespace tiltor::imaging {
namespace {

using testing::Bytes;
using testing::CollectedReports;
using testing::Ifd;
using testing::makeIfd;
using testing::Segment;

// Bundles what parseJpeg yields: whether section reading succeeded, the parsed metadata, and the
// sections themselves, so tests can inspect raw segment bytes after parsing.
struct MemoryParse {
    bool ok = false;
    ParsedMetadata parsed;
    SectionList list;
};

// Reads sections from memory, then parses metadata only when reading succeeded; on failure, parsed
// keeps its default values. Reports carry the name "memory.jpg", which the hostile-block test
// checks as the prefix of each line.
MemoryParse parseJpeg(const Bytes& jpeg, CollectedReports& reports, const CameraTable& table = CameraTable::standard())
{
    MemoryParse result;
    Diagnostics diagnostics("memory.jpg", reports.context().sink);
    MemorySource source(jpeg);
    result.ok = readJpegSections(source, kReadMetadata, result.list, diagnostics);
    if (result.ok) {
        result.parsed = parseMetadataSections(result.list, table, diagnostics);
    }
    return result;
}

// Wraps one EXIF block as the only APP1 segment of a minimal JPEG, in Intel order unless motorola
// is set.
MemoryParse parseBlock(const Ifd& first, CollectedReports& reports, bool motorola = false)
{
    return parseJpeg(testing::buildJpeg({{kMarkerApp1, testing::exifPayload(first, motorola)}}), reports);
}

// A camera's full set of tags: IFD0, EXIF sub-directory with a Canon maker note,
// GPS directory and a thumbnail directory.
std::shared_ptr<Ifd> cameraIfd()
{
    auto note = makeIfd();
    std::vector<std::uint32_t> settings(17, 0);
    // Bytes 0 to 7 of the user comment are the ASCII prefix, so the expected comment is "Hello"
    // with its two trailing blanks dropped.
    settings[16] = 18;  // ISO 200
    note->number(1, testing::kShort, settings);
    std::vector<std::uint32_t> shot(8, 0);
    shot[7] = 4;  // fluorescent
    note->number(4, testing::kShort, shot);

    auto exif = makeIfd();
    // The signed rational {0xFFFFFFFF, 3} is -1/3, which shows as "Exposure bias: -0.33". The
    // three ASCII date tags here and in IFD0 give the three recorded date-field offsets.
    exif->rational(0x829A, 1, 125)
        .rational(0x829D, 28, 10)
        .shortValue(0x8822, 2)
        .shortValue(0x8827, 100)
        .ascii(0x9003, "2005:06:07 08:09:10")
        .ascii(0x9004, "2005:06:07 08:09:11")
        .number(0x9204, testing::kSRational, {0xFFFFFFFF, 3})
        .rational(0x9206, 150, 100)
        .shortValue(0x9207, 5)
        .shortValue(0x9208, 1)
        .shortValue(0x9209, 24)
        .rational(0x920A, 74, 10)
        .sub(0x927C, note)
        .bytes(0x9286, testing::kUndefined, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'e', 'l', 'l', 'o', ' ', ' '})
        .longValue(0xA002, 2304)
        .longValue(0xA003, 1728)
        .rational(0xA20E, 4000, 1)
        .shortValue(0xA210, 3)
        .shortValue(0xA402, 1)
        .shortValue(0xA403, 1)
        .rational(0xA404, 2, 1)
        .shortValue(0xA405, 45)
        .ascii(0xA433, "Canon")
        .ascii(0xA434, "Canon Zoom Lens 3x  ");
    // The maker note is an undefined-format value that holds a directory.
    exif->entries[12].format = testing::kUndefined;
    // Index 12 is the entry added by sub(0x927C, note); any entry inserted before it in the chain
    // above shifts this index.
    exif->entries[12].count = 64;

    auto gps = makeIfd();
    gps->ascii(1, "N")
        .number(2, testing::kRational, {52, 1, 22, 1, 3012, 100})
        .ascii(3, "E")
        .number(4, testing::kRational, {4, 1, 53, 1, 0, 1})
        .bytes(5, testing::kByte, {1})
        .rational(6, 15, 1);

    auto thumbnail = makeIfd();
    // The thumbnail length of 1000000 is far larger than the block, so the reader has to cut it to
    // what the segment holds.
    thumbnail->longValue(0x0201, 8).longValue(0x0202, 1000000);

    auto ifd0 = makeIfd();
    ifd0->ascii(0x010F, "Canon")
        .ascii(0x0110, "Canon DIGITAL IXUS 30")
        .shortValue(0x0112, 6)
        .ascii(0x0132, "2004:01:01 00:00:00")
        .sub(0x8769, exif)
        .sub(0x8825, gps);
    // The thumbnail directory is chained as IFD0's next directory rather than linked by a tag.
    ifd0->next = thumbnail;
    return ifd0;
}

// Expected text for both byte orders. It relies on fileTime being zeroed and the time zone set to
// UTC, and on the 640 x 480 frame header that buildJpeg writes by default.
const char* const kCameraText =
    "EXIF info:\n"
    "File date    : 1970:01:01 00:00:00\n"
    "Camera make  : Canon\n"
    "Camera model : Canon DIGITAL IXUS 30\n"
    "Date/Time    : 2005:06:07 08:09:10\n"
    "Resolution   : 640 x 480\n"
    "Orientation  : rotate 90\n"
    "Flash used   : No (auto)\n"
    "Focal length :  7.4mm  (35mm equivalent: 44mm)\n"
    "Digital Zoom : 2.000x\n"
    "CCD width    : 5.76mm\n"
    "Exposure time: 0.0080 s  (1/125)\n"
    "Aperture     : f/2.8\n"
    "Focus dist.  : 1.50m\n"
    "ISO equiv.   : 200\n"
    "Exposure bias: -0.33\n"
    "Whitebalance : Manual\n"
    "Light Source : Fluorescent\n"
    "Metering Mode: matrix\n"
    "Exposure     : program (auto)\n"
    "Exposure Mode: Manual\n"
    "GPS Latitude : N 52d 22m 30.12s\n"
    "GPS Longitude: E  4d 53m  0s\n"
    "GPS Altitude : -15m\n"
    "Comment      : Hello\n"
    "\n";

class ByteOrderTest : public ::testing::TestWithParam<bool> {
protected:
    // Fixes the time zone so that a file time of 0 prints as 1970:01:01 00:00:00 on any host;
    // setenv changes the whole process, so later tests also run in UTC.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// Both byte orders give the same values; the text shows every rule at work.
TEST_P(ByteOrderTest, ReadsEveryTagOfACameraBlock)
{
    CollectedReports reports;
    MemoryParse result = parseBlock(*cameraIfd(), reports, GetParam());
    ASSERT_TRUE(result.ok);
    ExifInfo& info = result.parsed.info;
    EXPECT_EQ(info.orientation, 6);
    // 0xA405 holds 45, yet 44 is expected, so the equivalent taken from the camera table replaces
    // the tag's value.
    EXPECT_EQ(info.focalLength35mm, 44) << "the camera table wins over FocalLengthIn35mmFilm";
    EXPECT_EQ(info.lensMake, "Canon");
    EXPECT_EQ(info.lensModel, "Canon Zoom Lens 3x") << "without the blanks it is padded with";
    EXPECT_EQ(info.dateFieldOffsets.size(), 3u);
    EXPECT_EQ(info.thumbnailOffset, 8);
    // The section data starts with the 2-byte length and "Exif\0\0" (8 bytes), and the thumbnail
    // starts 8 bytes into the TIFF structure. So 8 + 8 = 16 bytes come before the thumbnail, and
    // all the rest is its clamped size.
    EXPECT_EQ(static_cast<std::size_t>(info.thumbnailSize), result.list.sections[0].data.size() - 16)
        << "thumbnail size is cut to the block";
    info.fileTime = 0;
    EXPECT_EQ(exifInfoText(info), kCameraText);
    // gtest evaluates the streamed message only when the check fails, so front() is called only
    // when lines is not empty.
    EXPECT_TRUE(reports.lines.empty()) << reports.lines.front();
}

// false builds Intel (little-endian) blocks and true builds Motorola ones; the lambda turns this
// into readable test names.
INSTANTIATE_TEST_SUITE_P(Exif, ByteOrderTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Motorola" : "Intel"; });

TEST(ExifDates, DateTimeOriginalWinsAndEveryDateIsRecorded)
{
    // fields is the expected number of recorded date-field offsets, and nuts says whether the
    // too-many-dates report is expected.
    struct Case {
        const char* name;
        std::function<void(Ifd& ifd0, Ifd& exif)> fill;
        const char* dateTime;
        std::size_t fields;
        bool nuts;
    };
    const Case cases[] = {
        {"usual order",
         [](Ifd& ifd0, Ifd& exif) {
             ifd0.ascii(0x0132, "2001:01:01 01:01:01");
             exif.ascii(0x9003, "2002:02:02 02:02:02").ascii(0x9004, "2003:03:03 03:03:03");
         },
         "2002:02:02 02:02:02", 3, false},
        {"only digitized", [](Ifd&, Ifd& exif) { exif.ascii(0x9004, "2003:03:03 03:03:03"); }, "2003:03:03 03:03:03", 1,
         false},
        {"blank DateTime is replaced",
         [](Ifd& ifd0, Ifd& exif) {
             // A date whose digits are all blanks counts as no date, so DateTimeDigitized replaces
             // it, but both fields are still recorded: 2.
             ifd0.ascii(0x0132, "    :  :     :  :  ");
             exif.ascii(0x9004, "2003:03:03 03:03:03");
         },
         "2003:03:03 03:03:03", 2, false},
        {"eleven date tags",
         [](Ifd&, Ifd& exif) {
             // Eleven date tags are present, but only ten offsets are kept, and the eleventh
             // triggers the report.
             for (int i = 0; i < 11; ++i) {
                 exif.ascii(0x9004, "2003:03:03 03:03:03");
             }
         },
         "2003:03:03 03:03:03", 10, true},
        {"short date value", [](Ifd&, Ifd& exif) { exif.ascii(0x9003, "2002"); }, "2002", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto exif = makeIfd();
        auto ifd0 = makeIfd();
        c.fill(*ifd0, *exif);
        ifd0->sub(0x8769, exif);
        CollectedReports reports;
        const MemoryParse result = parseBlock(*ifd0, reports);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.parsed.info.dateTime, c.dateTime);
        EXPECT_EQ(result.parsed.info.dateFieldOffsets.size(), c.fields);
        EXPECT_EQ(reports.contains("More than 10 date fields!  This is nuts"), c.nuts);
    }
}

TEST(ExifIso, SmallValuesAreScaledOnlyForBlocksOlderThanVersion220)
{
    // With no version, or a version before 0220 (including the non-numeric "abcd"), small ISO
    // values are multiplied by 200: 32 gives 6400 and 1 gives 200. The value 100 is left alone
    // even without a version.
    const struct {
        const char* version;  // nullptr: no version tag
        std::uint16_t iso;
        bool canonNote;  // a Canon maker note that gives ISO 200
        int expected;
    } cases[] = {
        {nullptr, 32, false, 6400}, {"0210", 32, false, 6400}, {"0200", 1, false, 200},    {"0220", 32, false, 32},
        {"0230", 25, false, 25},    {"0231", 49, false, 49},   {nullptr, 100, false, 100}, {"0220", 100, false, 100},
        {"abcd", 32, false, 6400},  {nullptr, 32, true, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version ? c.version : "no version") + ", ISO " + std::to_string(c.iso));
        auto exif = makeIfd();
        exif->shortValue(0x8827, c.iso);
        // The version is written as four undefined bytes, the form the reader compares against
        // "0220".
        if (c.version) {
            exif->bytes(0x9000, testing::kUndefined,
                        {static_cast<std::uint8_t>(c.version[0]), static_cast<std::uint8_t>(c.version[1]),
                         static_cast<std::uint8_t>(c.version[2]), static_cast<std::uint8_t>(c.version[3])});
        }
        auto ifd0 = makeIfd();
        // Case where a Canon maker note supplies ISO 200; it overrides the scaled 6400 from the
        // tag.
        if (c.canonNote) {
            auto note = makeIfd();
            std::vector<std::uint32_t> settings(17, 0);
            settings[16] = 18;  // ISO 200
            note->number(1, testing::kShort, settings);
            exif->sub(0x927C, note);
            exif->entries.back().format = testing::kUndefined;
            exif->entries.back().count = 18;  // the directory itself; its values follow
            // The make must read "Canon" for the maker note to be decoded as a Canon directory.
            ifd0->ascii(0x010F, "Canon");
        }
        ifd0->sub(0x8769, exif);
        CollectedReports reports;
        const MemoryParse parse = parseBlock(*ifd0, reports);
        ASSERT_TRUE(parse.ok);
        EXPECT_EQ(parse.parsed.info.isoEquivalent, c.expected);
    }
}

// The altitude is the rational's value rounded to whole metres, after the sign its
// reference byte gives; the panel, --info and JSON all show this text.
TEST(ExifGps, AltitudeIsTheRationalsValueInWholeMetres)
{
    struct Case {
        const char* name;
        std::uint8_t belowSeaLevel;
        std::uint16_t format;
        std::vector<std::uint32_t> words;
        const char* shown;
    };
    // Traced values: 27704/249 = 111.26 gives 111; 3983/1000 = 3.983 rounds to 4 and takes a minus
    // from reference byte 1; 5/2 = 2.5 rounds up to 3; a zero denominator gives 0; a signed
    // -398/100 = -3.98 gives -4 while the reference byte is 0.
    const Case cases[] = {
        {"phone, 27704/249 m", 0, testing::kRational, {27704, 249}, "GPS Altitude :  111m\n"},
        {"action camera below sea level, 3983/1000 m", 1, testing::kRational, {3983, 1000}, "GPS Altitude : -4m\n"},
        {"whole metres", 1, testing::kRational, {15, 1}, "GPS Altitude : -15m\n"},
        {"half a metre rounds up", 0, testing::kRational, {5, 2}, "GPS Altitude :  3m\n"},
        {"zero denominator", 0, testing::kRational, {7, 0}, "GPS Altitude :  0m\n"},
        {"largest numerator", 0, testing::kRational, {0xFFFFFFFF, 1}, "GPS Altitude :  4294967295m\n"},
        {"signed rational", 0, testing::kSRational, {static_cast<std::uint32_t>(-398), 100}, "GPS Altitude :  -4m\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gps = makeIfd();
        // Tag 1 gives the GPS directory a latitude reference, tag 5 the below-sea-level byte, and
        // tag 6 the altitude in the case's format.
        gps->ascii(1, "N").bytes(5, testing::kByte, {c.belowSeaLevel}).number(6, c.format, c.words);
        Ifd ifd0;
        ifd0.sub(0x8825, gps);
        CollectedReports reports;
        const MemoryParse result = parseBlock(ifd0, reports);
        ASSERT_TRUE(result.ok);
        EXPECT_NE(exifInfoText(result.parsed.info).find(c.shown), std::string::npos)
            << exifInfoText(result.parsed.info);
    }
}

// A focal length no lens has, or one that is no number, counts as none: its line is left
// out, and no 35-mm equivalent is derived from it.
TEST(ExifFocalLength, BrokenValuesCountAsNone)
{
    struct Case {
        const char* name;
        std::uint16_t format;
        std::vector<std::uint32_t> words;
        const char* shown;  // nullptr: no focal-length line
    };
    // The sensor is 2304 px at 4000 px per unit with unit 3, i.e. 5.76 mm. Then 7.4 * 36 / 5.76 =
    // 46.25 shows as 46, and 5000 * 36 / 5.76 = 31250. Lengths above 5000, zero denominators,
    // negative values and huge longs all count as none.
    const Case cases[] = {
        {"usual", testing::kRational, {74, 10}, "Focal length :  7.4mm  (35mm equivalent: 46mm)\n"},
        {"longest counted", testing::kRational, {5000, 1}, "Focal length : 5000.0mm  (35mm equivalent: 31250mm)\n"},
        {"just above the longest", testing::kRational, {5001, 1}, nullptr},
        {"near 2^32", testing::kRational, {4294967291u, 1}, nullptr},
        {"zero denominator", testing::kRational, {50, 0}, nullptr},
        {"negative", testing::kSRational, {static_cast<std::uint32_t>(-50), 1}, nullptr},
        {"huge long", testing::kLong, {4294967291u}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 5.76 mm wide sensor, so that a usable focal length gives an equivalent.
        auto exif = makeIfd();
        // The same sensor-width tags appear in cameraIfd, where the CCD width prints as 5.76mm.
        exif->number(0x920A, c.format, c.words).longValue(0xA002, 2304).rational(0xA20E, 4000, 1).shortValue(0xA210, 3);
        Ifd ifd0;
        ifd0.sub(0x8769, exif);
        CollectedReports reports;
        const MemoryParse result = parseBlock(ifd0, reports);
        ASSERT_TRUE(result.ok);
        const std::string text = exifInfoText(result.parsed.info);
        if (c.shown) {
            EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("Focal length"), std::string::npos) << text;
            EXPECT_EQ(result.parsed.info.focalLength35mm, 0);
        }
    }
}

TEST(ExifOrientation, OnlyTheFirstTagCountsAndItsLocationIsKept)
{
    struct Case {
        const char* name;
        std::function<void(Ifd&)> fill;
        int orientation;
        int format;
        const char* report;
    };
    // format is the EXIF format code of the orientation entry the reader keeps: 3 for SHORT and 4
    // for LONG. An out-of-range value 9 gives orientation 0, yet its location is still known.
    const Case cases[] = {
        {"two tags", [](Ifd& ifd) { ifd.shortValue(0x0112, 6).shortValue(0x0112, 3); }, 6, 3, nullptr},
        {"long format", [](Ifd& ifd) { ifd.longValue(0x0112, 8); }, 8, 4, nullptr},
        {"out of range", [](Ifd& ifd) { ifd.shortValue(0x0112, 9); }, 0, 3, "Undefined rotation value 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ifd ifd0;
        c.fill(ifd0);
        CollectedReports reports;
        const MemoryParse result = parseBlock(ifd0, reports);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.parsed.info.orientation, c.orientation);
        ASSERT_TRUE(result.parsed.orientation.known());
        EXPECT_EQ(result.parsed.orientation.format, c.format);
        // IFD0 starts 8 bytes into the TIFF header, itself 8 bytes into the segment.
        EXPECT_EQ(result.parsed.orientation.offset, 8u + 8u + 2u + 8u);
        if (c.report != nullptr) {
            EXPECT_TRUE(reports.contains(c.report));
        }
    }
}

TEST(ExifDirectories, FiveLevelsAreReadASixthIsNot)
{
    // depth counts the parent directories added above the one holding the make. With 4 parents the
    // make sits in the fifth directory and is read; with 5 parents it is the sixth, and the walk
    // stops with the nesting report.
    for (const int depth : {4, 5}) {
        SCOPED_TRACE(depth);
        auto deepest = makeIfd();
        deepest->ascii(0x010F, "Deep");
        auto ifd = deepest;
        for (int level = 0; level < depth; ++level) {
            auto parent = makeIfd();
            parent->sub(0x8769, ifd);
            ifd = parent;
        }
        CollectedReports reports;
        const MemoryParse result = parseBlock(*ifd, reports);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.parsed.info.cameraMake, depth == 4 ? "Deep" : "");
        EXPECT_EQ(reports.contains("Maximum directory nesting exceeded (corrupt exif header)"), depth == 5);
    }
}

TEST(ExifUserComment, TextAfterAsciiPrefixAndTrailingBlanksCleared)
{
    struct Case {
        const char* name;
        Bytes value;
        const char* comment;
    };
    // An 8-byte "ASCII\0\0\0" prefix is skipped and trailing blanks are dropped. When nothing
    // remains after the prefix, the comment from the COM segment stays in place.
    const Case cases[] = {
        {"ascii prefix", {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'e', 'l', 'l', 'o', ' ', ' '}, "Hello"},
        {"ascii prefix, no text", {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 0, 0, ' ', ' '}, "from COM"},
        {"no prefix", {'P', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', ' '}, "Plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto exif = makeIfd();
        exif->bytes(0x9286, testing::kUndefined, c.value);
        Ifd ifd0;
        ifd0.sub(0x8769, exif);
        const Bytes payload = testing::exifPayload(ifd0, false);
        CollectedReports reports;
        MemoryParse result = parseJpeg(
            testing::buildJpeg({{kMarkerCom, testing::comPayload("from COM")}, {kMarkerApp1, payload}}), reports);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.parsed.info.comment, c.comment);
        // The COM segment is section 0, so the APP1 block is section 1. Every case's value ends in
        // a blank, which the reader overwrites with zero inside the stored section data.
        const Bytes& block = result.list.sections[1].data;
        EXPECT_EQ(block[block.size() - 1], 0) << "trailing blank cleared inside the segment";
    }
}

TEST(ExifComment, FirstCommentSegmentWithControlCharactersShown)
{
    std::string longText(2100, 'x');
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        std::string comment;
    };
    // Only the first COM segment is used. CR LF becomes a newline, while a lone CR and the byte
    // 0x01 become '?', and the tab is kept. A 2100-character comment is cut to 1998 characters.
    const Case cases[] = {
        {"line ends and control characters",
         {{kMarkerCom, testing::comPayload("line1\r\nline2\x01\tx\r")}, {kMarkerCom, testing::comPayload("second")}},
         "line1\nline2?\tx?"},
        {"long comment", {{kMarkerCom, testing::comPayload(longText)}}, std::string(1998, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectedReports reports;
        const MemoryParse result = parseJpeg(testing::buildJpeg(c.segments), reports);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.parsed.info.comment, c.comment);
    }
}

// Broken blocks: each names the fault; none may crash or hang, the damaged part is
// reported and skipped, and what is intact is still read.
TEST(ExifHostile, BrokenBlocksAreReportedAndSkipped)
{
    struct Case {
        const char* name;
        std::function<Bytes()> payload;
        const char* report;
        std::function<void(const ExifInfo&)> check;
    };
    // Builds a Motorola-order payload whose IFD0 starts with the make "Maker" followed by the
    // case's damage, so makeRead can confirm that the intact entry survived.
    const auto withMake = [](std::function<void(Ifd&)> fill) {
        return [fill] {
            Ifd ifd0;
            ifd0.ascii(0x010F, "Maker");
            fill(ifd0);
            return testing::exifPayload(ifd0, true);
        };
    };
    const auto makeRead = [](const ExifInfo& info) { EXPECT_EQ(info.cameraMake, "Maker"); };
    // Offset 8 is IFD0 itself, so links to 8 revisit it. The other raw fields point far beyond the
    // block, claim 0x7FFFFFFF components, or use format codes outside 1 to 10.
    const Case cases[] = {
        {"next-directory link loops to itself", withMake([](Ifd& ifd) { ifd.nextOffset = 8; }),
         "Directory linked twice", makeRead},
        {"sub-directory links back to IFD0", withMake([](Ifd& ifd) { ifd.rawEntry(0x8769, testing::kLong, 1, 8); }),
         "Directory linked twice", makeRead},
        {"sub-directory beyond the block",
         withMake([](Ifd& ifd) { ifd.rawEntry(0xA005, testing::kLong, 1, 0x7FFFFFF0); }),
         "Illegal exif or interop ofset directory link", makeRead},
        {"value pointer past the block",
         withMake([](Ifd& ifd) { ifd.rawEntry(0x0110, testing::kAscii, 20, 0xFFFFFFF0); }),
         "Illegal value pointer for tag 0110", makeRead},
        {"huge component count", withMake([](Ifd& ifd) { ifd.rawEntry(0x0110, testing::kAscii, 0x7FFFFFFF, 8); }),
         "Illegal number of components 2147483647 for tag 0110", makeRead},
        {"illegal number format", withMake([](Ifd& ifd) { ifd.rawEntry(0x0110, 99, 1, 0); }),
         "Illegal number format 99 for tag 0110", makeRead},
        {"format 0 converts to nothing", withMake([](Ifd& ifd) { ifd.rawEntry(0x9209, 0, 1, 7); }),
         "Illegal format code 0", [](const ExifInfo& info) { EXPECT_EQ(info.flash, 0); }},
        {"GPS link beyond the block", withMake([](Ifd& ifd) { ifd.rawEntry(0x8825, testing::kLong, 1, 0xFFFFFF00); }),
         "Illegal GPS directory link", [](const ExifInfo& info) { EXPECT_FALSE(info.gpsPresent); }},
        {"next-directory link far past the block", withMake([](Ifd& ifd) { ifd.nextOffset = 0x10000; }),
         "Illegal subdirectory link", makeRead},
        {"entry count runs past the block", withMake([](Ifd& ifd) { ifd.countOverride = 5000; }),
         "Illegally sized directory", [](const ExifInfo& info) { EXPECT_EQ(info.cameraMake, ""); }},
        {"first directory offset beyond the block",
         [] {
             Ifd ifd0;
             ifd0.ascii(0x010F, "Maker");
             Bytes payload = testing::exifPayload(ifd0, false);
             // Bytes 0 to 5 are "Exif\0\0" and 6 to 9 the byte order and magic number, so 10 to 13
             // hold the first-directory offset, here forced to 0x7F7F7F7F.
             payload[10] = payload[11] = payload[12] = payload[13] = 0x7F;
             return payload;
         },
         "Suspicious offset of first IFD value", [](const ExifInfo& info) { EXPECT_EQ(info.cameraMake, ""); }},
        {"header cut short", [] { return Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}; }, "Incorrect Exif header",
         nullptr},
        {"unknown byte order", [] { return Bytes{'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 42, 0, 8, 0, 0, 0}; },
         "Invalid Exif alignment marker.", nullptr},
        {"wrong magic number", [] { return Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 43, 0, 8, 0, 0, 0}; },
         "Invalid Exif start (1)", nullptr},
        {"Canon maker note running past the block",
         [] {
             Ifd ifd0;
             // With count 4 and format undefined, the note's value fits in the 4-byte field
             // itself, so the field bytes are what the reader takes as the note's directory.
             ifd0.ascii(0x010F, "Canon").rawEntry(0x927C, testing::kUndefined, 4, 0xFFFF0000);
             Bytes payload = testing::exifPayload(ifd0, false);
             // Point the note's inline value at a count of 0xFFFF entries.
             const std::size_t entry = 6 + 8 + 2 + 12;
             // 6 bytes "Exif\0\0", 8 header bytes, the 2-byte entry count and the 12-byte make
             // entry lead to the note's entry. Its value field starts 8 bytes in, and its first
             // two bytes become the directory's entry count.
             payload[entry + 8] = payload[entry + 9] = 0xFF;
             return payload;
         },
         "Illegally sized directory", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectedReports reports;
        const MemoryParse result = parseJpeg(testing::buildJpeg({{kMarkerApp1, c.payload()}}), reports);
        // A damaged EXIF block must not make section reading fail; only the block's own content is
        // affected.
        ASSERT_TRUE(result.ok) << "a broken EXIF block does not make the file unreadable";
        EXPECT_TRUE(reports.contains(c.report));
        // Every report, not only the expected one, must be nonfatal and name the in-memory file.
        for (const std::string& line : reports.lines) {
            EXPECT_EQ(line.rfind("Nonfatal Error : 'memory.jpg' ", 0), 0u) << line;
        }
        if (c.check) {
            c.check(result.parsed.info);
        }
    }
}

// Overlapping directories that all link to each other still end quickly.
TEST(ExifHostile, DenselyLinkedDirectoriesEndQuickly)
{
    Ifd ifd0;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        // Every entry points somewhere inside the directory itself.
        ifd0.rawEntry(0x8769, testing::kLong, 1, 8 + 2 * (i % 1000));
    }
    CollectedReports reports;
    const MemoryParse result =
        parseJpeg(testing::buildJpeg({{kMarkerApp1, testing::exifPayload(ifd0, false)}}), reports);
    EXPECT_TRUE(result.ok);
}

// GPS directories and maker notes are not remembered as visited, so many links to one
// of them walk it again each time; those walks draw on the block's one entry budget.
TEST(ExifHostile, RepeatedGpsAndMakerNoteWalksShareTheEntryBudget)
{
    struct Case {
        const char* name;
        const char* make;
        std::uint16_t tag;
        std::uint16_t format;
        std::uint32_t count;
    };
    // Every link points back at IFD0 (offset 8), which is then read as the linked directory.
    const Case cases[] = {
        {"GPS directory", "Maker", 0x8825, testing::kLong, 1},
        {"Canon maker note", "Canon", 0x927C, testing::kUndefined, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ifd ifd0;
        // The make comes first, so it is read before the 3000 repeated links exhaust the entry
        // budget.
        ifd0.ascii(0x010F, c.make);
        for (int i = 0; i < 3000; ++i) {
            // Each link is walked again because these directories are not marked visited, and each
            // walk spends entries from the shared budget until the report appears.
            ifd0.rawEntry(c.tag, c.format, c.count, 8);
        }
        CollectedReports reports;
        const MemoryParse result = parseBlock(ifd0, reports);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(reports.contains("Too many directory entries (corrupt exif header)"));
        EXPECT_EQ(result.parsed.info.cameraMake, c.make);
    }
}

// A file cut anywhere reads without harm; it keeps its metadata only when the cut
// lies after the start-of-scan segment.
TEST(JpegSections, TruncatedFilesAtEveryLength)
{
    Ifd ifd0;
    ifd0.ascii(0x010F, "Maker").shortValue(0x0112, 6);
    const Bytes jpeg = testing::buildJpeg(
        {{kMarkerApp1, testing::exifPayload(ifd0, false)}, {kMarkerCom, testing::comPayload("note")}});
    // Cutting off at most the final eight bytes still keeps the sections. Any shorter file must
    // fail and leave the section list empty.
    const std::size_t imageData = jpeg.size() - 8;
    for (std::size_t length = 0; length <= jpeg.size(); ++length) {
        SCOPED_TRACE(length);
        CollectedReports reports;
        const MemoryParse result =
            parseJpeg(Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length)), reports);
        EXPECT_EQ(result.ok, length >= imageData);
        if (result.ok) {
            EXPECT_EQ(result.parsed.info.orientation, 6);
        } else {
            EXPECT_TRUE(result.list.sections.empty());
        }
    }
}

TEST(JpegSections, BrokenFilesYieldNoMetadata)
{
    Ifd ifd0;
    ifd0.ascii(0x010F, "Maker").shortValue(0x0112, 6).shortValue(0xA405, 50);
    const Segment exif{kMarkerApp1, testing::exifPayload(ifd0, false)};
    const Bytes good = testing::buildJpeg({exif});

    // Ninety-nine APP2 segments plus the EXIF one make 100 given segments, before the ones
    // buildJpeg adds, which pushes the count over the reader's limit.
    std::vector<Segment> manySegments(99, Segment{kMarkerApp2, {1, 2}});
    manySegments.insert(manySegments.begin(), exif);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* report;
    };
    const Case cases[] = {
        {"not a JPEG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, "Not JPEG: "},
        {"empty file", {}, "Not JPEG: "},
        {"cut inside the EXIF segment", Bytes(good.begin(), good.begin() + 40), "Premature end of file?"},
        {"seven fill bytes", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE1}, "too many padding bytes"},
        {"segment length below 2", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01}, "invalid marker"},
        {"end of image before the scan", {0xFF, 0xD8, 0xFF, 0xD9}, "No image in jpeg!"},
        {"more than 100 segments", testing::buildJpeg(manySegments), "Too many sections in jpeg file"},
    };
    testing::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("broken.jpg");
        ASSERT_TRUE(testing::writeFile(path, c.bytes));
        CollectedReports reports;
        // Each case goes through a real file. Failure must leave the defaults: no metadata, empty
        // text, load orientation 1 and 35-mm focal length 0.
        const PictureMetadata metadata = readPictureMetadata(path, reports.context());
        EXPECT_FALSE(metadata.haveMetadata);
        EXPECT_EQ(metadata.exifInfoText, "");
        EXPECT_EQ(metadata.loadOrientation, 1);
        EXPECT_EQ(metadata.exifFocal35, 0);
        EXPECT_TRUE(reports.contains(c.report));
    }
    CollectedReports reports;
    EXPECT_FALSE(readPictureMetadata(dir.file("missing.jpg"), reports.context()).haveMetadata);
    // A missing file is reported with its quoted path and likewise yields no metadata.
    EXPECT_TRUE(reports.contains("can't open '" + dir.file("missing.jpg") + "'"));
}

TEST(PictureMetadata, DeliversOrientationFocalLengthAndText)
{
    testing::ScratchDir dir;
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        int loadOrientation;
        int focal35;
    };
    Ifd turned;
    // 0xA405 gives the 35-mm focal length delivered as exifFocal35; the upright picture has none,
    // so 0 is expected.
    turned.shortValue(0x0112, 6).shortValue(0xA405, 35);
    Ifd upright;
    upright.shortValue(0x0112, 1);
    const Case cases[] = {
        {"turned", {{kMarkerApp1, testing::exifPayload(turned, true)}}, 6, 35},
        {"upright", {{kMarkerApp1, testing::exifPayload(upright, true)}}, 1, 0},
        {"XMP packet only", {{kMarkerApp1, testing::comPayload("http://ns.adobe.com/xap/1.0/\0<x/>")}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("picture.jpg");
        ASSERT_TRUE(testing::writeFile(path, testing::buildJpeg(c.segments)));
        CollectedReports reports;
        const PictureMetadata metadata = readPictureMetadata(path, reports.context());
        ASSERT_TRUE(metadata.haveMetadata);
        EXPECT_EQ(metadata.loadOrientation, c.loadOrientation);
        EXPECT_EQ(metadata.exifFocal35, c.focal35);
        EXPECT_EQ(metadata.info.fileName, path);
        // The text always starts with the file-date line, even without EXIF data, so only its
        // prefix is compared.
        EXPECT_EQ(metadata.exifInfoText.rfind("EXIF info:\nFile date    : ", 0), 0u);
        EXPECT_NE(metadata.exifInfoText.find("Resolution   : 640 x 480\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace tiltor::imaging
