// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the rendered picture: file layouts, metadata carried from a JPEG source,
// failures that leave nothing behind, and the output names.
#include "tiltor/imaging/write/picture_writers.h"

#include "picture_fixtures.h"
#include "test_support.h"
#include "tiltor/imaging/write/output_names.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

namespace tiltor::imaging::testing {
namespace {

OutputPicture Pattern(int width, int height)
{
    OutputPicture picture;
    picture.Allocate(width, height);
    for (int r = 0; r < height; ++r) {
        for (int j = 0; j < width; ++j) {
            std::uint8_t* p = picture.Pixel(r, j);
            p[0] = static_cast<std::uint8_t>(10 * r + j);
            p[1] = static_cast<std::uint8_t>(100 + r);
            p[2] = static_cast<std::uint8_t>(200 + j);
        }
    }
    return picture;
}

WriteOptions Unsharpened()
{
    WriteOptions options;
    options.sharpen = false;
    return options;
}

// BMP stores 24-bit rows bottom-up, each padded to a multiple of 4 bytes: 5 px × 3 = 15 bytes
// become 16, so two rows take 32 bytes. The pixel data starts after the 14-byte file header and
// the 40-byte info header, at offset 54.
TEST(BitmapWriters, FiveByTwoLayoutAndBottomRowFirst)
{
    ScratchDir dir;
    const OutputPicture picture = Pattern(5, 2);
    NullProgress progress;
    const WrittenFile file = WriteBmp(picture, dir.file("out.bmp"), Unsharpened(), progress);
    ASSERT_TRUE(file.ok) << file.error;
    const Bytes bytes = readFile(dir.file("out.bmp"));
    // 86 = 14 + 40 + 32; byte 2 holds the low byte of the file size, and bytes 38–39 hold the
    // horizontal resolution in pixels per metre.
    ASSERT_EQ(bytes.size(), 86u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[2], 86);
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes[22], 2) << "positive height: bottom-up rows";
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(bytes[34], 32) << "image size S·R";
    EXPECT_EQ(bytes[38] | bytes[39] << 8, 3780);
    // First stored row = output row 1: blue 10·1 + j.
    EXPECT_EQ(bytes[54], 10);
    EXPECT_EQ(bytes[54 + 15], 0) << "one padding byte per row";
    EXPECT_EQ(bytes[54 + 16], 0) << "second stored row is output row 0";

    // The clipboard form is the same file without its 14-byte file header: 86 − 14 = 72 bytes,
    // compared byte for byte from offset 14.
    const Bytes dib = BuildClipboardDib(picture, Unsharpened());
    ASSERT_EQ(dib.size(), 72u);
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bytes.begin() + 14));
}

// TIFF keeps rows top-down and swaps the stored blue-green-red order to red-green-blue, so
// scanline r must match output row r.
TEST(TiffWriter, RowsTopDownInRgbOrder)
{
    ScratchDir dir;
    const OutputPicture picture = Pattern(4, 3);
    NullProgress progress;
    ASSERT_TRUE(WriteTiff(picture, dir.file("out.tif"), Unsharpened(), progress).ok);
    TIFF* tiff = TIFFOpen(dir.file("out.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint16_t orientation = 0;
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);
    EXPECT_EQ(orientation, ORIENTATION_TOPLEFT);
    std::vector<std::uint8_t> row(12);
    for (std::uint32_t r = 0; r < 3; ++r) {
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), r, 0), 1);
        for (int j = 0; j < 4; ++j) {
            // In the file, red is channel 2 of the pattern (200 + j) and blue is channel 0 (10r +
            // j).
            EXPECT_EQ(row[3 * j], 200 + j);
            EXPECT_EQ(row[3 * j + 2], 10 * static_cast<int>(r) + j);
        }
    }
    TIFFClose(tiff);
}

// The fixture shares one scratch folder, report collector and progress sink among the JPEG tests,
// so files written in one step can be read back in the next.
class JpegOutput : public ::testing::Test {
protected:
    ScratchDir dir;
    CollectedReports reports;
    NullProgress progress;

    // A JPEG source file with an EXIF block (orientation, date) and a profile.
    std::string JpegSource(const std::string& name, int orientation, bool withExif = true)
    {
        // EXIF tags 0x0112 and 0x0132 are Orientation and DateTime. The date chosen here is what
        // the tests below expect in the output's modification time.
        auto first = makeIfd();
        first->shortValue(0x0112, static_cast<std::uint16_t>(orientation)).ascii(0x0132, "2021:03:04 05:06:07");
        std::vector<Segment> segments;
        // Marker 0xE1 is APP1, which carries EXIF, and 0xFE is a COM comment segment. The flag
        // passed here is the one the digest test uses when the Intel byte order is not wanted.
        if (withExif) segments.push_back({0xE1, exifPayload(*first, true)});
        segments.push_back({0xFE, comPayload("a comment")});
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, EncodeJpeg(FacadePicture(48, 32, 0, 0), 90, segments)));
        return path;
    }
    // loadOrientation is the EXIF orientation that was applied to the pixels while the source was
    // loaded. The writer uses it to decide which orientation value to store in the output.
    PictureSource Source(const std::string& path, int loadOrientation)
    {
        PictureSource source;
        source.picturePath = path;
        source.sourceIsJpeg = true;
        source.loadOrientation = loadOrientation;
        return source;
    }
};

TEST_F(JpegOutput, MetadataOfAJpegSourceIsCarriedOver)
{
    struct Case {
        const char* name;
        int fileOrientation;
        int loadOrientation;  // applied at load
        int expectedOrientation;
    };
    // Orientation 6 applied at load means the pixels are already upright, so the output must say
    // 1, or a viewer would turn it a second time. When nothing was applied, the source's 6 is
    // carried over unchanged.
    const Case cases[] = {
        {"turned at load: orientation reset to 1", 6, 6, 1},
        {"not turned at load: the source's value stays", 6, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = JpegSource("src.jpg", c.fileOrientation);
        const std::string out = dir.file("out.jpg");
        const WrittenFile file =
            WriteJpeg(Pattern(20, 10), out, {}, Source(source, c.loadOrientation), progress, reports.context());
        ASSERT_TRUE(file.ok) << file.error;
        EXPECT_TRUE(file.metadataProblems.empty());
        const PictureMetadata metadata = readPictureMetadata(out, reports.context());
        EXPECT_EQ(metadata.info.orientation, c.expectedOrientation);
        EXPECT_EQ(metadata.info.comment, "a comment");
        // The output's modification time is set from the EXIF recording date 2021:03:04 05:06:07
        // and read back in local time: year 2021, hour 5.
        struct stat status {};
        ASSERT_EQ(::stat(out.c_str(), &status), 0);
        struct tm local {};
        const time_t mtime = status.st_mtime;
        localtime_r(&mtime, &local);
        EXPECT_EQ(local.tm_year + 1900, 2021) << "file time from the recording date";
        EXPECT_EQ(local.tm_hour, 5);
    }
}

// Without EXIF in the source, the file opens with SOI and then an APP0 JFIF segment. Bytes 4–5
// hold the length, bytes 6–10 "JFIF\0", bytes 11–12 the version, byte 13 the density unit and
// bytes 14–15 the big-endian horizontal density.
TEST_F(JpegOutput, SourceWithoutExifGetsAJfifHeaderAndNonJpegSourcesNothing)
{
    const std::string source = JpegSource("plain.jpg", 1, false);
    const std::string out = dir.file("o.jpg");
    ASSERT_TRUE(WriteJpeg(Pattern(8, 8), out, {}, Source(source, 1), progress, reports.context()).ok);
    const Bytes bytes = readFile(out);
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes[3], 0xE0);
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
    EXPECT_EQ(bytes[13], 1) << "dots per inch";
    EXPECT_EQ(bytes[14] << 8 | bytes[15], 300);

    // This source is not marked as JPEG and its path names a file that is never written, so
    // nothing can be taken from it and the output carries no date.
    PictureSource bmpSource;
    bmpSource.picturePath = dir.file("x.bmp");
    const std::string out2 = dir.file("o2.jpg");
    ASSERT_TRUE(WriteJpeg(Pattern(8, 8), out2, {}, bmpSource, progress, reports.context()).ok);
    EXPECT_FALSE(readPictureMetadata(out2, reports.context()).info.dateTime.size() > 0);
}

TEST_F(JpegOutput, OutputReplacingItsSourceKeepsTheSourceMetadata)
{
    // The output overwrites its own source. The orientation 3 and the date must therefore come
    // from the source as it was before the write; since nothing was turned at load, 3 stays.
    const std::string source = JpegSource("same.jpg", 3);
    const WrittenFile file = WriteJpeg(Pattern(16, 16), source, {}, Source(source, 1), progress, reports.context());
    ASSERT_TRUE(file.ok) << file.error;
    const PictureMetadata metadata = readPictureMetadata(source, reports.context());
    EXPECT_EQ(metadata.info.orientation, 3);
    EXPECT_EQ(metadata.info.dateTime, "2021:03:04 05:06:07");
}

TEST_F(JpegOutput, ProfileIsWrittenInChunksOfAtMost65519Bytes)
{
    struct Case {
        std::size_t size;
        std::vector<std::size_t> chunkSizes;  // payload bytes after the 14-byte chunk header
    };
    // An APP2 length field counts itself (2 bytes) plus "ICC_PROFILE\0" (12), the chunk number and
    // the chunk count (2), so one segment holds at most 65535 − 16 = 65519 profile bytes. 65520
    // bytes split 65519 + 1. 255·65519 + 1 would need a 256th chunk, which the one-byte count
    // cannot hold, so no APP2 segment is written.
    const Case cases[] = {
        {65519, {65519}},
        {65520, {65519, 1}},
        {255 * 65519 + 1, {}},  // more than 255 chunks cannot be numbered: left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        PictureSource source;
        source.picturePath = dir.file("none.bmp");
        source.iccPresent = true;
        // The source is not marked as JPEG, yet a profile that is present is still embedded.
        source.iccProfile.assign(c.size, 0x42);
        const std::string out = dir.file("icc.jpg");
        ASSERT_TRUE(WriteJpeg(Pattern(8, 8), out, {}, source, progress, reports.context()).ok);
        const Bytes bytes = readFile(out);
        std::vector<std::size_t> chunkSizes;
        // Walk the segments up to the start of scan.
        for (std::size_t at = 2; at + 4 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] != 0xDA;) {
            const std::size_t length = static_cast<std::size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
            if (bytes[at + 1] == 0xE2) {
                ASSERT_GE(length, 16u);
                EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 15)),
                          "ICC_PROFILE");
                // The chunk number at at + 16 is 1-based, and the total count at at + 17 is the
                // same in every chunk.
                EXPECT_EQ(bytes[at + 16], chunkSizes.size() + 1) << "chunk number";
                EXPECT_EQ(bytes[at + 17], c.chunkSizes.size()) << "chunk count";
                chunkSizes.push_back(length - 2 - 14);
            }
            at += 2 + length;
        }
        EXPECT_EQ(chunkSizes, c.chunkSizes);
    }
}

// The exact bytes of JPEG files written from JPEG sources. The digests were taken from
// files made by writing the picture first and then rewriting it with the source's
// metadata; writing the metadata while compressing must give the same files, segment
// order, JFIF header and orientation value included.
std::uint64_t Fnv1a(const Bytes& bytes)
{
    // 64-bit FNV-1a: each byte is XORed into the hash and then multiplied by the FNV prime,
    // starting from the standard offset basis.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

TEST_F(JpegOutput, FilesFromJpegSourcesKeepTheirExactBytes)
{
    // The flags combine. kExif adds an APP1 segment and kComment a COM segment, kIcc attaches a
    // 150000-byte profile, and kIntel switches the EXIF byte order.
    enum Metadata : unsigned { kExif = 1, kComment = 2, kIcc = 4, kIntel = 8 };
    struct Case {
        const char* name;
        unsigned metadata;
        int fileOrientation;
        int loadOrientation;
        bool sourceIsJpeg;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"exif and comment, turned at load", kExif | kComment, 6, 6, true, 0x79506ca5558bb7aaull},
        {"exif in Intel order, turned at load", kExif | kIntel, 8, 8, true, 0xd0d5621ef73ba112ull},
        {"exif, not turned at load", kExif | kComment, 6, 1, true, 0xac92873742ccec1full},
        {"exif and a profile of three chunks", kExif | kIcc, 3, 3, true, 0x33027a17c0a1cab2ull},
        {"profile without exif", kIcc, 1, 1, true, 0xed2db0ef5d59ebd0ull},
        {"comment only", kComment, 1, 1, true, 0x9d4a791145a47b18ull},
        {"no metadata at all", 0, 1, 1, true, 0xaf56a76e150f118aull},
        {"not a JPEG source", kExif | kComment, 6, 1, false, 0xd3ff28c34b66688dull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = makeIfd();
        // Besides orientation and date, the EXIF block holds Make (0x010F) and a UserComment
        // (0x9286), whose first 8 bytes are the "ASCII" character-code prefix.
        first->ascii(0x010F, "Maker")
            .shortValue(0x0112, static_cast<std::uint16_t>(c.fileOrientation))
            .ascii(0x0132, "2019:11:12 13:14:15")
            .bytes(0x9286, kUndefined, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'n', 'o', 't', 'e', ' ', ' ', ' '});
        std::vector<Segment> segments;
        if (c.metadata & kExif) segments.push_back({0xE1, exifPayload(*first, (c.metadata & kIntel) == 0)});
        if (c.metadata & kComment) segments.push_back({0xFE, comPayload("the comment")});
        const std::string sourcePath = dir.file("source.jpg");
        ASSERT_TRUE(writeFile(sourcePath, EncodeJpeg(FacadePicture(40, 30, 0, 0), 85, segments)));
        PictureSource source = Source(sourcePath, c.loadOrientation);
        source.sourceIsJpeg = c.sourceIsJpeg;
        if (c.metadata & kIcc) {
            source.iccPresent = true;
            // 150000 bytes split into 65519 + 65519 + 18962, which gives the three chunks of that
            // case. The i·7 + i/251 fill keeps the content from repeating, so a misplaced chunk
            // changes the digest.
            source.iccProfile.resize(150000);
            for (std::size_t i = 0; i < source.iccProfile.size(); ++i) {
                source.iccProfile[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
            }
        }
        const std::string out = dir.file("out.jpg");
        const WrittenFile file = WriteJpeg(Pattern(33, 21), out, {}, source, progress, reports.context());
        ASSERT_TRUE(file.ok) << file.error;
        EXPECT_TRUE(file.metadataProblems.empty());
        // On a mismatch, the digest actually produced is printed in hex.
        EXPECT_EQ(Fnv1a(readFile(out)), c.digest) << std::hex << "0x" << Fnv1a(readFile(out));
        // The file time is only taken from the recording date when EXIF is present and the source
        // counts as JPEG; here 2019:11:12 13:14:15 gives year 2019 and minute 14.
        if ((c.metadata & kExif) && c.sourceIsJpeg) {
            struct stat status {};
            ASSERT_EQ(::stat(out.c_str(), &status), 0);
            struct tm local {};
            const time_t mtime = status.st_mtime;
            localtime_r(&mtime, &local);
            EXPECT_EQ(local.tm_year + 1900, 2019) << "file time from the recording date";
            EXPECT_EQ(local.tm_min, 14);
        }
        // The output is removed so that every case writes to a name with no existing file.
        std::filesystem::remove(out);
    }
}

TEST(WriteFailures, NothingIsLeftUnderTheFinalName)
{
    ScratchDir dir;
    NullProgress progress;
    const OutputPicture picture = Pattern(6, 4);
    // The folders "no/such/folder" do not exist, so opening any output under them must fail. The
    // name ends in "out." and each type's extension is appended to it.
    const std::string missingFolder = dir.file("no/such/folder/out.");
    PictureSource source;
    for (int type : {kOutputBmp, kOutputTiff, kOutputJpeg}) {
        SCOPED_TRACE(OutputExtension(type));
        const std::string name = missingFolder + OutputExtension(type);
        WrittenFile file = type == kOutputBmp    ? WriteBmp(picture, name, {}, progress)
                           : type == kOutputTiff ? WriteTiff(picture, name, {}, progress)
                                                 : WriteJpeg(picture, name, {}, source, progress);
        EXPECT_FALSE(file.ok);
        EXPECT_NE(file.error.find("Cannot"), std::string::npos) << file.error;
    }
    // An existing file of the final name survives a failed write untouched, and no
    // temporary file is left beside it.
    const std::string existing = dir.file("keep.jpg");
    ASSERT_TRUE(writeFile(existing, {1, 2, 3}));
    // A 0 × 0 picture makes the write fail only after the target name has been chosen. The
    // existing 3-byte file must keep its bytes.
    OutputPicture empty;  // 0 × 0: the compressor refuses it
    EXPECT_FALSE(WriteJpeg(empty, existing, {}, source, progress).ok);
    EXPECT_EQ(readFile(existing), (Bytes{1, 2, 3}));
    // Exactly one entry, keep.jpg, may remain. This also shows that the failed writes above
    // created neither the missing folders nor a temporary file.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(OutputNames, Cases)
{
    struct Case {
        const char* name;
        std::string result;
        std::string expected;
    };
    // The base name drops the picture's extension and adds the suffix, and OutputNameForType
    // appends the type's extension. An empty suffix therefore gives back the picture's own name. A
    // command-line name loses its last three characters, so "out.jpeg" becomes "out.j" + "jpg".
    // Batch names join the folder and the picture's base name without doubling a slash.
    const Case cases[] = {
        {"default suffix", OutputNameForType(OutputBaseName("/p/house.jpg", "_Tiltor"), kOutputJpeg),
         "/p/house_Tiltor.jpg"},
        {"tif", OutputNameForType(OutputBaseName("/p/house.jpg", "_Tiltor"), kOutputTiff), "/p/house_Tiltor.tif"},
        {"dot in the folder does not count", OutputNameForType(OutputBaseName("/x/a.b/photo", "_x"), kOutputJpeg),
         "/x/a.b/photo_x.jpg"},
        {"empty suffix replaces the picture", OutputNameForType(OutputBaseName("/p/h.jpg", ""), kOutputJpeg),
         "/p/h.jpg"},
        {"command line name: exactly three characters",
         OutputNameForType(CommandLineOutputName("/o/out.jpeg"), kOutputJpeg), "/o/out.jjpg"},
        {"command line name without extension", OutputNameForType(CommandLineOutputName("/o/out"), kOutputBmp),
         "/o/out.bmp"},
        {"batch into a folder", OutputNameForType(BatchOutputBaseName("/in/a.jpg", "/out", "_Tiltor"), kOutputJpeg),
         "/out/a_Tiltor.jpg"},
        {"batch into the root", OutputNameForType(BatchOutputBaseName("/in/a.jpg", "/", "_Tiltor"), kOutputJpeg),
         "/a_Tiltor.jpg"},
        {"batch, picture without extension",
         OutputNameForType(BatchOutputBaseName("/in/c", "/out/", "_Tiltor"), kOutputTiff), "/out/c_Tiltor.tif"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

// Pictures in different folders can share a base name, so later ones get _2, _3 after the suffix.
// A planned name that would clash with an earlier one takes the next free number: with no suffix,
// "x_2.jpg" would give out/x_2.bmp, which the second x.jpg already holds, so it becomes
// out/x_2_2.bmp.
TEST(OutputNames, PicturesOfTheSameNameGetDistinctOutputs)
{
    const std::vector<std::string> names =
        PlanOutputBaseNames({"a/x.jpg", "b/x.jpg", "x.tif", "x_Tiltor_2.jpg", "c/y.jpg"}, "out", "_Tiltor");
    const std::vector<std::string> expected = {"out/x_Tiltor.bmp", "out/x_Tiltor_2.bmp", "out/x_Tiltor_3.bmp",
                                               "out/x_Tiltor_2_Tiltor.bmp", "out/y_Tiltor.bmp"};
    EXPECT_EQ(names, expected);
    const std::vector<std::string> bare = PlanOutputBaseNames({"a/x.jpg", "b/x.jpg", "x_2.jpg"}, "out", "");
    EXPECT_EQ(bare, (std::vector<std::string>{"out/x.bmp", "out/x_2.bmp", "out/x_2_2.bmp"}));
}

}  // namespace
}  // namespace tiltor::imaging::testing
