// SPDX-License-Identifier: GPL-3.0-or-later
// Previews of recovered files: the Exif preview found and taken, the picture
// decoded at a reduced scale without one, damaged pictures and hostile Exif
// directories reported as such, never read past their bytes; HEIF and AVIF
// photos decoded through libheif, video clips shown by their running time.

#include "rsq/engine/pictures/picture_thumbnail.h"

#include "encoded_jpeg.h"
#include "picture_builders.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace recovery;
using recovery::testing::EncodedJpeg;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Sentinel for the two preview fields of ExifLayout: WithExif replaces it with the computed offset
// or the preview's real size, and writes any other value unchanged, however hostile.
constexpr std::uint32_t kAuto = std::numeric_limits<std::uint32_t>::max() - 7;

// The directories of an Exif block, each value overridable to make it hostile.
struct ExifLayout {
    bool bigEndian = false;
    // Offsets count from the start of the TIFF header, as in Exif; 8 is right after that
    // eight-byte header.
    std::uint32_t firstDirectory = 8;
    std::uint16_t firstEntries = 0;
    // 14 is where the first directory ends when it has no entries: 8 + 2 for its count + 4 for its
    // next-directory pointer.
    std::uint32_t secondDirectory = 14;
    std::uint16_t secondEntries = 2;
    std::uint32_t previewOffset = kAuto;  // kAuto: where the preview is put
    std::uint32_t previewLength = kAuto;  // kAuto: its length
};

// Appends the low bytes of value, most significant first when bigEndian: Put(b, 0x1234, 2, true)
// gives 12 34, and with false gives 34 12.
void Put(Bytes& b, std::uint32_t value, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i) {
        int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        b.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// SOI, an Exif segment carrying preview as laid out, then the rest of picture.
Bytes WithExif(const Bytes& picture, const Bytes& preview, const ExifLayout& l)
{
    Bytes tiff;
    const bool be = l.bigEndian;
    // The byte-order mark followed by 42 forms the TIFF header; the Motorola case checks that the
    // parser follows the mark for every later field.
    tiff.push_back(be ? 'M' : 'I');
    tiff.push_back(be ? 'M' : 'I');
    Put(tiff, 42, 2, be);
    Put(tiff, l.firstDirectory, 4, be);
    Put(tiff, l.firstEntries, 2, be);  // at 8
    Put(tiff, l.secondDirectory, 4, be);
    Put(tiff, l.secondEntries, 2, be);  // at 14
    // With the default layout the preview follows the second directory: 14 + 2 for the count + 2
    // entries of 12 bytes + 4 for the next pointer = 44.
    const std::uint32_t previewAt = 14 + 2 + 2 * 12 + 4;
    // Tags 0x0201 and 0x0202 are Exif's JPEGInterchangeFormat offset and length, each a single
    // LONG held inline in the entry's 4-byte value field.
    for (std::uint32_t tag : {0x0201u, 0x0202u}) {
        Put(tiff, tag, 2, be);
        Put(tiff, 4, 2, be);  // LONG
        Put(tiff, 1, 4, be);
        std::uint32_t value =
            tag == 0x0201 ? (l.previewOffset == kAuto ? previewAt : l.previewOffset)
                          : (l.previewLength == kAuto ? static_cast<std::uint32_t>(preview.size()) : l.previewLength);
        Put(tiff, value, 4, be);
    }
    // A zero next-directory pointer ends the chain after the second directory.
    Put(tiff, 0, 4, be);
    tiff.insert(tiff.end(), preview.begin(), preview.end());
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE1};
    // The JPEG segment length is always big-endian and counts its own two bytes, whatever byte
    // order the TIFF block uses.
    Put(out, static_cast<std::uint32_t>(app1.size() + 2), 2, true);
    out.insert(out.end(), app1.begin(), app1.end());
    // Skips the picture's own SOI so the file has only one, with the Exif segment right after it.
    out.insert(out.end(), picture.begin() + 2, picture.end());
    return out;
}

// Each test gets a folder named after it under the system temp directory, and every file is
// written as pN.jpg whatever its content, so MakeThumbnail is expected to tell formats apart by
// their bytes.
class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("rsq_thumbnail_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears anything left by an earlier run that never reached TearDown.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const Bytes& bytes)
    {
        std::string path = (dir / ("p" + std::to_string(++count) + ".jpg")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    fs::path dir;
    int count = 0;
};

TEST_F(Thumbnails, EachFileGetsTheRightPreview)
{
    const Bytes picture = EncodedJpeg(640, 480, 3);
    const Bytes preview = EncodedJpeg(64, 48, 4);
    const Bytes camera = WithExif(picture, preview, {});
    Bytes cut = camera;
    // Keeps the first two thirds of the file, so the picture loses its end.
    cut.resize(cut.size() * 2 / 3);
    Bytes scrambled = picture;  // the picture's data overwritten by bytes of another file
    // Leaves the first third and the final two bytes intact, so the file still starts and ends as
    // before while the data between them is no longer valid.
    for (std::size_t i = scrambled.size() / 3; i < scrambled.size() - 2; ++i)
        scrambled[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};

    struct Case {
        const char* what;
        Bytes bytes;
        bool trusted;
        ThumbnailSource source;
        int width, height;
    };
    // Decoded sizes keep the aspect ratio: 640x480 is expected as 160x120 and 2400x320 as 150x20,
    // while 40x30 stays as it is; the camera file gives its 64x48 Exif preview only when trusted
    // is true.
    const Case cases[] = {
        {"own preview taken for a whole picture", camera, true, ThumbnailSource::Embedded, 64, 48},
        {"decoded when the end is in doubt", camera, false, ThumbnailSource::Decoded, 160, 120},
        {"decoded without an Exif preview", picture, true, ThumbnailSource::Decoded, 160, 120},
        {"reduced by averaging past the decoder's scales", EncodedJpeg(2400, 320, 5), true, ThumbnailSource::Decoded,
         150, 20},
        {"small picture kept at its size", EncodedJpeg(40, 30, 6), true, ThumbnailSource::Decoded, 40, 30},
        {"cut off before its end", cut, false, ThumbnailSource::Broken, 0, 0},
        {"data overwritten", scrambled, false, ThumbnailSource::Broken, 0, 0},
        {"only a header", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0}, false, ThumbnailSource::Broken, 0, 0},
        {"not a JPEG", png, true, ThumbnailSource::Unsupported, 0, 0},
        {"empty file", Bytes{}, true, ThumbnailSource::Unsupported, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureThumbnail t = MakeThumbnail(Write(c.bytes), c.trusted);
        EXPECT_EQ(t.source, c.source);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        // Also holds for Broken and Unsupported results: 0 x 0 x 3 means they carry no pixels.
        EXPECT_EQ(t.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3));
        // Each usable thumbnail must survive a JPEG encode and decode with its size unchanged.
        if (t.usable()) {
            auto jpeg = EncodeThumbnailJpeg(t);
            ASSERT_TRUE(jpeg.ok());
            PictureThumbnail again = DecodeJpegThumbnail(jpeg.value());
            EXPECT_EQ(again.width, c.width);
            EXPECT_EQ(again.height, c.height);
        }
    }
    // A file that cannot be opened is expected as Broken, unlike the empty file above, which is
    // Unsupported.
    EXPECT_EQ(MakeThumbnail((dir / "missing.jpg").string(), true).source, ThumbnailSource::Broken);
}

// The Exif directories come from the card: offsets and counts that point
// outside the block give no preview (the picture is then decoded instead).
TEST_F(Thumbnails, HostileExifDirectoriesGiveNoPreview)
{
    const Bytes picture = EncodedJpeg(320, 240, 7);
    const Bytes preview = EncodedJpeg(48, 32, 8);
    // Near the 32-bit maximum, so adding even a small offset or count to it overflows 32-bit
    // arithmetic.
    const std::uint32_t huge = 0xFFFFFFF0u;
    struct Case {
        const char* what;
        ExifLayout layout;
        bool found;
    };
    // Only the two sound layouts find a preview; the first directory has no entries, so every case
    // reaches the preview tags only through its next pointer, which 8 turns into a loop and 0 ends
    // early.
    const Case cases[] = {
        {"sound, Intel order", {}, true},
        {"sound, Motorola order", {.bigEndian = true}, true},
        {"first directory past the block", {.firstDirectory = huge}, false},
        {"first directory's entries past the block", {.firstEntries = 0xFFFF}, false},
        {"second directory past the block", {.secondDirectory = huge}, false},
        {"second directory is the first", {.secondDirectory = 8}, false},
        {"no second directory", {.secondDirectory = 0}, false},
        {"second directory's entries past the block", {.secondEntries = 0xFFFF}, false},
        {"preview past the block", {.previewOffset = huge}, false},
        {"preview length past the block", {.previewLength = huge}, false},
        {"preview longer than the block by one",
         {.previewLength = static_cast<std::uint32_t>(preview.size() + 1)},
         false},
        {"preview not a JPEG", {.previewOffset = 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = WithExif(picture, preview, c.layout);
        auto range = FindExifThumbnail(file);
        ASSERT_EQ(range.has_value(), c.found);
        if (c.found) {
            // The returned range is in file offsets and must cover the preview bytes exactly.
            EXPECT_EQ(Bytes(file.begin() + range->offset, file.begin() + range->offset + range->length), preview);
        }
        PictureThumbnail t = MakeThumbnail(Write(file), true);
        // A rejected preview must not stop the picture itself from being decoded.
        EXPECT_EQ(t.source, c.found ? ThumbnailSource::Embedded : ThumbnailSource::Decoded);
    }
    // A segment length that runs past the bytes read, and a head cut short.
    Bytes lying = WithExif(picture, preview, {});
    // Bytes 4 and 5 are the Exif segment's big-endian length, now 0xFFFF, far more than the 200
    // bytes passed in.
    lying[4] = 0xFF;
    lying[5] = 0xFF;
    EXPECT_FALSE(FindExifThumbnail(std::span(lying).first(200)).has_value());
    // Every head shorter than 60 bytes is refused; with the default layout the preview starts at
    // byte 56: 4 marker bytes + 2 length + 6 for the Exif name + 44.
    for (std::size_t n = 0; n < 60; ++n) EXPECT_FALSE(FindExifThumbnail(std::span(lying).first(n)).has_value());
}

// A missing data file reads as empty, which the size assertion in the test then catches.
Bytes ReadData(const std::string& name)
{
    std::ifstream in(std::string(RSQ_TEST_DATA) + "/media/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A clip's movie header: version 0 keeps its times in 32 bits, version 1 in 64.
Bytes MovieHeader(int version, std::uint32_t timescale, std::uint64_t duration)
{
    using recovery::testing::PutBig32;
    // The version byte, then three flag bytes left zero.
    Bytes body = {static_cast<std::uint8_t>(version), 0, 0, 0};
    const int timeWords = version == 1 ? 4 : 2;  // creation and modification times
    for (int i = 0; i < timeWords; ++i) PutBig32(body, 0);
    PutBig32(body, timescale);
    // Version 1 writes the 64-bit duration as two big-endian words, the high word first.
    if (version == 1) PutBig32(body, static_cast<std::uint32_t>(duration >> 32));
    PutBig32(body, static_cast<std::uint32_t>(duration));
    body.resize(body.size() + 80, 0);  // rate, volume, matrix and the rest
    return recovery::testing::IsoBox("mvhd", body);
}

// Builds ftyp, then 300 bytes of media data, then the movie box, so the duration is reached only
// by stepping over mdat.
Bytes Clip(const Bytes& movie)
{
    using namespace recovery::testing;
    Bytes file = IsoFtyp("isom", {"isom", "mp41"});
    const Bytes data = IsoBox("mdat", Bytes(300, 0x5A));
    file.insert(file.end(), data.begin(), data.end());
    const Bytes moov = IsoBox("moov", movie);
    file.insert(file.end(), moov.begin(), moov.end());
    return file;
}

TEST_F(Thumbnails, IsoMediaFilesGetPhotoPreviewsOrRunningTimes)
{
    using recovery::testing::IsoBox;
    const Bytes heic = ReadData("cheers_1440x960.heic");
    Bytes halfHeic = heic;
    halfHeic.resize(heic.size() / 2);
    Bytes lyingHeader = MovieHeader(0, 1000, 5000);
    lyingHeader[3] = 0xF0;  // claims more bytes than the movie box holds
    struct Case {
        const char* what;
        Bytes bytes;
        bool trusted;
        ThumbnailSource source;
        int width, height;
        double seconds;
    };
    // A clip carries no pixels, only clipSeconds = duration / timescale: 12500 / 1000 = 12.5 and
    // 90000 * 3725 / 90000 = 3725; a zero timescale is expected to give Unsupported and no time.
    const Case cases[] = {
        {"HEIC: its own preview", heic, true, ThumbnailSource::Embedded, 240, 160, 0},
        {"HEIC in doubt: the photo decoded", heic, false, ThumbnailSource::Decoded, 240, 160, 0},
        {"HEIC cut in half", halfHeic, false, ThumbnailSource::Broken, 0, 0, 0},
        {"10-bit HIF: the preview nearest in size", ReadData("Sony.HIF"), true, ThumbnailSource::Embedded, 160, 106, 0},
        {"AVIF without a preview of its own", ReadData("issue-649.avif"), true, ThumbnailSource::Decoded, 249, 166, 0},
        {"CR3: a raw, not a clip", ReadData("Canon-R6-pruned.CR3"), true, ThumbnailSource::Unsupported, 0, 0, 0},
        {"clip, 32-bit times", Clip(MovieHeader(0, 1000, 12500)), true, ThumbnailSource::Clip, 0, 0, 12.5},
        {"clip, 64-bit times", Clip(MovieHeader(1, 90000, 90000ull * 3725)), true, ThumbnailSource::Clip, 0, 0, 3725},
        {"clip without a movie header", Clip(IsoBox("trak", Bytes(40, 0))), true, ThumbnailSource::Unsupported, 0, 0,
         0},
        {"movie header past its box", Clip(lyingHeader), true, ThumbnailSource::Unsupported, 0, 0, 0},
        {"clip with zero timescale", Clip(MovieHeader(0, 0, 100)), true, ThumbnailSource::Unsupported, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards against a data file that failed to load and read as empty.
        ASSERT_GT(c.bytes.size(), 16u);
        PictureThumbnail t = MakeThumbnail(Write(c.bytes), c.trusted);
        EXPECT_EQ(t.source, c.source);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        EXPECT_EQ(t.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3));
        EXPECT_DOUBLE_EQ(t.clipSeconds, c.seconds);
    }
}

TEST(ClipDuration, ReadsAsAViewerShowsIt)
{
    // Rounded to the nearest second (7.4 to 0:07, 59.6 to 1:00); hours appear only from an hour
    // up, with the minutes then in two digits; a negative time shows as 0:00.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"}, {7.4, "0:07"}, {59.6, "1:00"}, {750, "12:30"}, {3723, "1:02:03"}, {-3, "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(ClipDurationText(seconds), text) << seconds;
}

}  // namespace
