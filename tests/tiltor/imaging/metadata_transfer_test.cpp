// SPDX-License-Identifier: GPL-3.0-or-later
// Carrying metadata into written files, file times and the orientation reset, on
// files in a scratch folder.

#include "tiltor/imaging/metadata/metadata_transfer.h"

#include "exif_builder.h"
#include "test_support.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tiltor::imaging {
namespace {

using testing::Bytes;
using testing::CollectedReports;
using testing::Ifd;
using testing::makeIfd;
using testing::ScratchDir;
using testing::Segment;

// Only its bytes' identity matters: the tests check that this segment comes through a transfer
// unchanged.
const Bytes kIcc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1, 'a', 'b', 'c'};
// This is set as the file time before a call, so a test can tell whether the call moved the time
// or put it back.
constexpr std::time_t kOldTime = 1000000000;

// Intel byte order (false). The EXIF sub-IFD holds the recording date and the user comment as
// undefined bytes; IFD0 holds the make, orientation 6 and the link to the sub-IFD.
Bytes sourceExif(const std::string& userComment)
{
    auto exif = makeIfd();
    exif->ascii(0x9003, "2005:06:07 08:09:10")
        .bytes(0x9286, testing::kUndefined, Bytes(userComment.begin(), userComment.end()));
    Ifd ifd0;
    ifd0.ascii(0x010F, "Source").shortValue(0x0112, 6).sub(0x8769, exif);
    return testing::exifPayload(ifd0, false);
}

// What the JPEG writer produces: its own JFIF header and comment, an ICC profile.
Bytes writtenOutput()
{
    // Baseline frame (0xC0), 3 components, 320 × 240. The overwrite test later expects to read
    // that width back.
    return testing::buildJpeg({{kMarkerApp0, testing::jfifPayload()},
                               {kMarkerCom, testing::comPayload("written by the encoder")},
                               {kMarkerApp2, kIcc}},
                              0xC0, 3, 320, 240);
}

void setFileTime(const std::string& path, std::time_t when)
{
    // Access and modification times are both set to the same moment.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct stat statusOf(const std::string& path)
{
    // The struct is zero-initialised, so a failed stat, whose result is not checked, gives zeros
    // instead of leftover memory.
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status;
}

class MetadataFiles : public ::testing::Test {
protected:
    // Fixing TZ to UTC makes the recording dates in FileTimeFromTheRecordingDate turn into the
    // same expected seconds on every machine.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir_.file(name);
        EXPECT_TRUE(testing::writeFile(path, bytes));
        return path;
    }
    // True when a file other than the picture and the given ones is in the folder.
    bool backupLeft(const std::string& path, std::initializer_list<std::string> others = {}) const
    {
        // Only the picture's own folder is listed, so any temporary or backup file a rewrite
        // leaves beside it is found.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
            const std::string name = entry.path().string();
            if (name != path && std::find(others.begin(), others.end(), name) == others.end()) return true;
        }
        return false;
    }

    ScratchDir dir_;
    CollectedReports reports_;
};

// The source carries an EXIF block, a second APP1 whose payload is an XMP namespace string, and
// two comments. Only the EXIF and the first comment should reach the output, ahead of the
// encoder's profile.
TEST_F(MetadataFiles, TransferPutsSourceExifAndFirstCommentFirst)
{
    const std::string source =
        write("source.jpg", testing::buildJpeg({{kMarkerApp1, sourceExif("Hi  ")},
                                                {kMarkerApp1, testing::comPayload("http://ns.adobe.com/xap/1.0/")},
                                                {kMarkerCom, testing::comPayload("source comment")},
                                                {kMarkerCom, testing::comPayload("second comment")}}));
    const std::string output = write("output.jpg", writtenOutput());
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    setFileTime(output, kOldTime);
    // A file of the user's that happens to carry the picture's name plus ".t" is not touched.
    const std::string bystander = write("output.jpg.t", Bytes{'m', 'i', 'n', 'e'});

    const Result<MetadataChange> outcome = transferMetadata(source, output, reports_.context());

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), MetadataChange::Changed);
    const struct stat status = statusOf(output);
    // The transfer keeps the output's permission bits and both of its file times, although its
    // content changes.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtime, kOldTime);
    EXPECT_EQ(status.st_atime, kOldTime);
    // The UserComment's trailing blanks travel as zeros; the encoder's own
    // header and comment are gone, its profile and image data stay.
    const Bytes expected = testing::buildJpeg({{kMarkerApp1, sourceExif(std::string("Hi\0\0", 4))},
                                               {kMarkerCom, testing::comPayload("source comment")},
                                               {kMarkerApp2, kIcc}},
                                              0xC0, 3, 320, 240);
    EXPECT_EQ(testing::readFile(output), expected);
    EXPECT_EQ(testing::readFile(bystander), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(backupLeft(output, {source, bystander}));
}

// With no EXIF in the source, the output still gets a JFIF header of its own. The source's XMP
// APP1 is not carried over.
TEST_F(MetadataFiles, SourceWithoutExifGivesJfifHeaderAndDropsXmp)
{
    const std::string source =
        write("source.jpg", testing::buildJpeg({{kMarkerApp1, testing::comPayload("http://ns.adobe.com/xap/1.0/")}}));
    const std::string output = write("output.jpg", writtenOutput());

    EXPECT_EQ(transferMetadata(source, output, reports_.context()).value(), MetadataChange::Changed);

    const Bytes written = testing::readFile(output);
    const Bytes jfif = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                        0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
    Bytes expected = testing::buildJpeg({{kMarkerApp2, kIcc}}, 0xC0, 3, 320, 240);
    // Offset 2 lies just past the two-byte start-of-image marker, so the JFIF segment becomes the
    // first one.
    expected.insert(expected.begin() + 2, jfif.begin(), jfif.end());
    EXPECT_EQ(written, expected);
}

// With an empty suffix the output replaces its source; capturing the metadata
// before writing keeps it.
TEST_F(MetadataFiles, OverwrittenSourceKeepsItsMetadataWhenCapturedFirst)
{
    const std::string path = write("house.jpg", testing::buildJpeg({{kMarkerApp1, sourceExif("x")}}));
    // The sections must be captured before the output is written over the source's path;
    // afterwards the source's metadata is gone.
    const Result<SectionList> captured = captureSourceMetadata(path, reports_.context());
    ASSERT_TRUE(captured.ok());
    write("house.jpg", writtenOutput());

    EXPECT_EQ(transferMetadata(captured.value(), path, reports_.context()).value(), MetadataChange::Changed);

    const PictureMetadata metadata = readPictureMetadata(path, reports_.context());
    EXPECT_EQ(metadata.info.cameraMake, "Source");
    EXPECT_EQ(metadata.info.width, 320);
}

TEST_F(MetadataFiles, FailuresLeaveTheOutputAsItWas)
{
    const Bytes output = writtenOutput();
    struct Case {
        const char* name;
        Bytes source;
        Bytes output;
        bool outputExists;
    };
    // The third output is cut at 30 bytes, inside its headers and before any scan. The fourth
    // output does not exist, and the failure must not create it.
    const Case cases[] = {
        {"source not a JPEG", {'B', 'M', 0, 0}, output, true},
        {"source cut short", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x01}, output, true},
        {"output cut before its scan", testing::buildJpeg({{kMarkerApp1, sourceExif("x")}}),
         Bytes(output.begin(), output.begin() + 30), true},
        {"output missing", testing::buildJpeg({{kMarkerApp1, sourceExif("x")}}), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = write("source.jpg", c.source);
        const std::string path = dir_.file("output.jpg");
        std::filesystem::remove(path);
        if (c.outputExists) {
            write("output.jpg", c.output);
        }
        const Result<MetadataChange> outcome = transferMetadata(source, path, reports_.context());
        EXPECT_FALSE(outcome.ok());
        EXPECT_FALSE(outcome.error().empty());
        EXPECT_EQ(std::filesystem::exists(path), c.outputExists);
        if (c.outputExists) {
            EXPECT_EQ(testing::readFile(path), c.output);
        }
        // A failure must also leave no temporary or backup file behind.
        EXPECT_FALSE(backupLeft(path, {source}));
    }
}

// A rewrite whose new file cannot be written puts the original back.
TEST_F(MetadataFiles, FailedRewriteRestoresTheOriginal)
{
    const Bytes original = writtenOutput();
    const std::string path = write("output.jpg", original);
    SectionList list;
    Diagnostics diagnostics(path, reports_.context().sink);
    ASSERT_TRUE(readJpegSections(path, kReadAll, list, diagnostics));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 16;  // no new file may grow beyond 16 bytes
    // SIGXFSZ is ignored so that writing past the limit makes the write fail instead of killing
    // the test process. The limit and the handler are restored before any assertion, so later
    // output can be written.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const Status rewritten = rewriteInPlace(list, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(rewritten.ok());
    EXPECT_NE(rewritten.error().find("Could not write"), std::string::npos) << rewritten.error();
    EXPECT_EQ(testing::readFile(path), original);
    EXPECT_FALSE(backupLeft(path));
}

TEST_F(MetadataFiles, FileTimeFromTheRecordingDate)
{
    struct Case {
        const char* name;
        std::function<void(Ifd&)> fill;
        MetadataChange status;
        std::time_t time;
    };
    // The date may sit in either of two IFD0 tags or in the sub-IFD, and several separators are
    // accepted. All of them read as the same moment.
    const Case cases[] = {
        {"original date", [](Ifd& ifd) { ifd.ascii(0x9003, "2005:06:07 08:09:10"); }, MetadataChange::Changed,
         1118131750},
        {"other separators", [](Ifd& ifd) { ifd.ascii(0x0132, "2005-06-07T08:09:10"); }, MetadataChange::Changed,
         1118131750},
        {"digitized date only", [](Ifd& ifd) { ifd.ascii(0x9004, "2005/06/07 08:09:10"); }, MetadataChange::Changed,
         1118131750},
        {"no date", [](Ifd& ifd) { ifd.shortValue(0x0112, 1); }, MetadataChange::Unchanged, kOldTime},
        {"unreadable date", [](Ifd& ifd) { ifd.ascii(0x9003, "not a date"); }, MetadataChange::Unchanged, kOldTime},
        {"leap day", [](Ifd& ifd) { ifd.ascii(0x9003, "2004:02:29 00:00:00"); }, MetadataChange::Changed, 1078012800},
    };
    // Dates that read as six numbers but name no moment leave the file time alone.
    const char* const invalidDates[] = {
        "9999:99:99 99:99:99", "2005:13:07 08:09:10", "2005:00:07 08:09:10", "2005:06:32 08:09:10",
        "2005:06:00 08:09:10", "2005:06:31 08:09:10", "2005:02:29 08:09:10", "2005:06:07 25:09:10",
        "2005:06:07 24:00:00", "2005:06:07 08:60:10", "2005:06:07 08:09:61", "0000:00:00 00:00:00",
        "2005:06:07 -1:09:10",
    };
    // Each invalid date becomes one more case that expects Unchanged and the old time.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const char* date : invalidDates) {
        all.push_back({date, [date](Ifd& ifd) { ifd.ascii(0x9003, date); }, MetadataChange::Unchanged, kOldTime});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        Ifd ifd0;
        c.fill(ifd0);
        const Bytes bytes = testing::buildJpeg({{kMarkerApp1, testing::exifPayload(ifd0, false)}});
        const std::string path = write("output.jpg", bytes);
        setFileTime(path, kOldTime);
        const Result<MetadataChange> outcome = setFileTimeFromMetadata(path, reports_.context());
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), c.status);
        EXPECT_EQ(statusOf(path).st_mtime, c.time);
        if (c.status == MetadataChange::Changed) {
            EXPECT_EQ(statusOf(path).st_atime, c.time);
        }
        // Only the file time may change; the file's bytes stay exactly as written.
        EXPECT_EQ(testing::readFile(path), bytes);
    }
}

TEST_F(MetadataFiles, OrientationResetInPlaceInItsOwnFormat)
{
    struct Case {
        const char* name;
        bool motorola;
        std::function<void(Ifd&)> fill;
        MetadataChange status;
    };
    // The value may be stored as SHORT, LONG or BYTE, in either byte order. With two orientation
    // tags only the first is reset. A signed short is not touched.
    const Case cases[] = {
        {"short, Intel", false, [](Ifd& ifd) { ifd.shortValue(0x0112, 6); }, MetadataChange::Changed},
        {"short, Motorola", true, [](Ifd& ifd) { ifd.shortValue(0x0112, 6); }, MetadataChange::Changed},
        {"long, Motorola", true, [](Ifd& ifd) { ifd.longValue(0x0112, 8); }, MetadataChange::Changed},
        {"byte", false, [](Ifd& ifd) { ifd.bytes(0x0112, testing::kByte, {3}); }, MetadataChange::Changed},
        {"two tags, first reset", true, [](Ifd& ifd) { ifd.shortValue(0x0112, 6).shortValue(0x0112, 3); },
         MetadataChange::Changed},
        {"signed short kept", false, [](Ifd& ifd) { ifd.number(0x0112, testing::kSShort, {6}); },
         MetadataChange::Unchanged},
        {"already normal", false, [](Ifd& ifd) { ifd.shortValue(0x0112, 1); }, MetadataChange::Unchanged},
        {"no orientation", false, [](Ifd& ifd) { ifd.ascii(0x010F, "Maker"); }, MetadataChange::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ifd ifd0;
        c.fill(ifd0);
        const Bytes payload = testing::exifPayload(ifd0, c.motorola);
        const Bytes bytes = testing::buildJpeg({{kMarkerApp1, payload}});
        const std::string path = write("output.jpg", bytes);
        setFileTime(path, kOldTime);

        SectionList before;
        Diagnostics diagnostics(path, reports_.context().sink);
        ASSERT_TRUE(readJpegSections(path, kReadMetadata, before, diagnostics));
        // The location of the orientation value is read before the reset, so the test can predict
        // which bytes change.
        const OrientationLocation where = parseMetadataSections(before, CameraTable(), diagnostics).orientation;

        const Result<MetadataChange> outcome = resetOrientationTag(path, reports_.context());
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), c.status);
        // Resetting the orientation keeps the file's modification time.
        EXPECT_EQ(statusOf(path).st_mtime, kOldTime);
        if (c.status != MetadataChange::Changed) {
            EXPECT_EQ(testing::readFile(path), bytes);
            continue;
        }
        // Only the value's own bytes change: 1 in the block's order and format.
        Bytes expectedPayload = payload;
        // TIFF format 3 (SHORT) takes 2 bytes, 4 (LONG) takes 4 bytes, and anything else here is a
        // single BYTE.
        const std::size_t size = where.format == 3 ? 2 : where.format == 4 ? 4 : 1;
        // The recorded offset lies two bytes past the matching position in the payload, so 2 is
        // subtracted.
        const std::size_t at = where.offset - 2;
        std::fill_n(expectedPayload.begin() + static_cast<std::ptrdiff_t>(at), size, 0);
        // Big-endian stores the 1 in the last byte and little-endian in the first. For a SHORT
        // that gives 00 01 in Motorola order and 01 00 in Intel order.
        expectedPayload[c.motorola ? at + size - 1 : at] = 1;
        EXPECT_EQ(testing::readFile(path), testing::buildJpeg({{kMarkerApp1, expectedPayload}}));
        EXPECT_EQ(readPictureMetadata(path, reports_.context()).loadOrientation, 1);
    }
}

TEST_F(MetadataFiles, UnwritableOutputIsLeftAlone)
{
    const std::string missing = dir_.file("missing.jpg");
    // Both calls fail on a missing file, and neither creates it.
    EXPECT_FALSE(resetOrientationTag(missing, reports_.context()).ok());
    EXPECT_FALSE(setFileTimeFromMetadata(missing, reports_.context()).ok());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tiltor::imaging
