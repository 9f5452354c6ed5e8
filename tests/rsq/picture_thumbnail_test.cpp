// Previews of recovered files: the Exif preview found and taken, the picture
// decoded at a reduced scale without one, damaged pictures and hostile Exif
// directories reported as such, never read past their bytes.

#include "rsq/engine/pictures/picture_thumbnail.h"

#include "encoded_jpeg.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace recovery;
using recovery::testing::EncodedJpeg;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::uint32_t kAuto = std::numeric_limits<std::uint32_t>::max() - 7;

// The directories of an Exif block, each value overridable to make it hostile.
struct ExifLayout {
    bool bigEndian = false;
    std::uint32_t firstDirectory = 8;
    std::uint16_t firstEntries = 0;
    std::uint32_t secondDirectory = 14;
    std::uint16_t secondEntries = 2;
    std::uint32_t previewOffset = kAuto;  // kAuto: where the preview is put
    std::uint32_t previewLength = kAuto;  // kAuto: its length
};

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
    tiff.push_back(be ? 'M' : 'I');
    tiff.push_back(be ? 'M' : 'I');
    Put(tiff, 42, 2, be);
    Put(tiff, l.firstDirectory, 4, be);
    Put(tiff, l.firstEntries, 2, be);  // at 8
    Put(tiff, l.secondDirectory, 4, be);
    Put(tiff, l.secondEntries, 2, be);  // at 14
    const std::uint32_t previewAt = 14 + 2 + 2 * 12 + 4;
    for (std::uint32_t tag : {0x0201u, 0x0202u}) {
        Put(tiff, tag, 2, be);
        Put(tiff, 4, 2, be);  // LONG
        Put(tiff, 1, 4, be);
        std::uint32_t value =
            tag == 0x0201 ? (l.previewOffset == kAuto ? previewAt : l.previewOffset)
                          : (l.previewLength == kAuto ? static_cast<std::uint32_t>(preview.size()) : l.previewLength);
        Put(tiff, value, 4, be);
    }
    Put(tiff, 0, 4, be);
    tiff.insert(tiff.end(), preview.begin(), preview.end());
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE1};
    Put(out, static_cast<std::uint32_t>(app1.size() + 2), 2, true);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), picture.begin() + 2, picture.end());
    return out;
}

class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("rsq_thumbnail_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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
    cut.resize(cut.size() * 2 / 3);
    Bytes scrambled = picture;  // the picture's data overwritten by bytes of another file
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
        EXPECT_EQ(t.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3));
        if (t.usable()) {
            auto jpeg = EncodeThumbnailJpeg(t);
            ASSERT_TRUE(jpeg.ok());
            PictureThumbnail again = DecodeJpegThumbnail(jpeg.value());
            EXPECT_EQ(again.width, c.width);
            EXPECT_EQ(again.height, c.height);
        }
    }
    EXPECT_EQ(MakeThumbnail((dir / "missing.jpg").string(), true).source, ThumbnailSource::Broken);
}

// The Exif directories come from the card: offsets and counts that point
// outside the block give no preview (the picture is then decoded instead).
TEST_F(Thumbnails, HostileExifDirectoriesGiveNoPreview)
{
    const Bytes picture = EncodedJpeg(320, 240, 7);
    const Bytes preview = EncodedJpeg(48, 32, 8);
    const std::uint32_t huge = 0xFFFFFFF0u;
    struct Case {
        const char* what;
        ExifLayout layout;
        bool found;
    };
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
            EXPECT_EQ(Bytes(file.begin() + range->offset, file.begin() + range->offset + range->length), preview);
        }
        PictureThumbnail t = MakeThumbnail(Write(file), true);
        EXPECT_EQ(t.source, c.found ? ThumbnailSource::Embedded : ThumbnailSource::Decoded);
    }
    // A segment length that runs past the bytes read, and a head cut short.
    Bytes lying = WithExif(picture, preview, {});
    lying[4] = 0xFF;
    lying[5] = 0xFF;
    EXPECT_FALSE(FindExifThumbnail(std::span(lying).first(200)).has_value());
    for (std::size_t n = 0; n < 60; ++n) EXPECT_FALSE(FindExifThumbnail(std::span(lying).first(n)).has_value());
}

}  // namespace
