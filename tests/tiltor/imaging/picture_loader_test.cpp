// SPDX-License-Identifier: GPL-3.0-or-later
// Loading pictures: bitmap layouts, JPEG orientation, colour profiles, TIFF, and files
// that are damaged or lie about themselves.
#include "tiltor/imaging/read/picture_loader.h"

#include "phone_fixtures.h"
#include "picture_fixtures.h"
#include "test_support.h"

#include <span>

#include <gtest/gtest.h>

namespace tiltor::imaging::testing {
namespace {

// Keeps the session, the source and the result together so tests can inspect all three after a
// load; the result starts as the format None.
struct Loaded {
    TiltorSession session;
    PictureSource source;
    Result<PictureFormat> result = PictureFormat::None;
};

// Loads the file into a fresh session, with useExifOrientation set as given (the tests pass 0 to
// switch orientation off). Reports are gathered only for this call and dropped when it returns.
std::unique_ptr<Loaded> Load(const std::string& path, int useExifOrientation = 1)
{
    auto loaded = std::make_unique<Loaded>();
    loaded->session.settings.useExifOrientation = useExifOrientation;
    NullProgress progress;
    CollectedReports reports;
    loaded->result = LoadPicture(path, loaded->session, loaded->source, progress, reports.context());
    return loaded;
}

// Blue, green, red of the pixel at column x, top-down row t.
std::array<int, 3> Bgr(const WorkingImage& image, int x, int t)
{
    // Stored rows run bottom-up, so top-down row t lives at row height − 1 − t, and each pixel's
    // bytes are blue, green, red.
    const std::uint8_t* p = &image.pictureBits[image.PixelOffset(x, image.height - 1 - t)];
    return {p[0], p[1], p[2]};
}

// Gives each test a scratch directory. A failed write is recorded as a test failure but the path
// is still returned.
class LoaderFiles : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
};

// ----- bitmaps -----------------------------------------------------------------------

TEST_F(LoaderFiles, TwentyFourBitRowsKeepFileOrderAndPadding)
{
    // 3 × 2: rows of 9 bytes plus 3 padding bytes; the first file row is the bottom row.
    Bytes body;
    // Pixel bytes are 10 + i; the 3 padding bytes of each row are 0xEE in the file, so zero
    // padding in the image shows the loader does not copy them.
    for (int i = 0; i < 24; ++i) body.push_back(static_cast<std::uint8_t>(i % 12 < 9 ? 10 + i : 0xEE));
    const auto loaded = Load(Write("a.bmp", BuildBmpFile({.width = 3, .height = 2}, body)));
    ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
    EXPECT_EQ(loaded->result.value(), PictureFormat::Bmp);
    const WorkingImage& image = loaded->session.image;
    // Three pixels of 3 bytes make 9, rounded up to a multiple of 4.
    ASSERT_EQ(image.stride, 12);
    for (int y = 0; y < 2; ++y) {
        // The first file row is the first stored row: both are bottom-up.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(image.pictureBits[y * 12 + i], body[y * 12 + i]);
        for (int i = 9; i < 12; ++i) EXPECT_EQ(image.pictureBits[y * 12 + i], 0) << "padding stays zero";
    }
    EXPECT_EQ(loaded->session.pictureLoaded, 1);
    // Gray of (b, g, r) = (10, 11, 12): (12·30 + 11·59 + 10·11)/100 = 11.
    EXPECT_EQ(image.rawGray(0, 0), 11);
    PrepareGrayBits(loaded->session.image);
    EXPECT_EQ(image.grayBits[1], 11);
}

TEST_F(LoaderFiles, PalettesAndTheirLength)
{
    struct Case {
        const char* name;
        std::uint32_t coloursUsed;
        int entries;
        std::uint8_t index;
        std::array<int, 3> expected;
    };
    // Entry i holds blue i, green 2i, red 3i and a reserved 0x77, each kept to 8 bits. Entry 255
    // is (255, 510 − 256 = 254, 765 − 512 = 253), entry 1 is (1, 2, 3), and index 5 in a 2-entry
    // palette has no entry, so it reads as black.
    const Case cases[] = {
        {"colours used 0 reads 256 entries", 0, 256, 255, {255, 254, 253}},
        {"index inside a short palette", 2, 2, 1, {1, 2, 3}},
        {"index beyond a short palette is black", 2, 2, 5, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body;
        for (int i = 0; i < c.entries; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            body.insert(body.end(), {v, static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(3 * i), 0x77});
        }
        body.insert(body.end(), {c.index, 0, 0, 0});  // one pixel, padded to 4 bytes
        // pixelOffset stays 54 although the palette comes first; the case list below shows the
        // loader does not consult that field.
        const auto loaded = Load(Write("p.bmp", BuildBmpFile({.bitsPerPixel = 8, .coloursUsed = c.coloursUsed}, body)));
        ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
        EXPECT_EQ(Bgr(loaded->session.image, 0, 0), c.expected);
    }
}

TEST_F(LoaderFiles, BitmapHeadersThatAreRefusedOrHandedOn)
{
    struct Case {
        const char* name;
        BmpFields fields;
        std::size_t bodySize;
        bool ok;
    };
    const Case cases[] = {
        {"32 bits per pixel is handed on and fails", {.width = 2, .height = 2, .bitsPerPixel = 32}, 16, false},
        {"124-byte header is handed on and fails", {.width = 2, .height = 2, .headerSize = 124}, 16, false},
        {"compressed is handed on and fails", {.width = 2, .height = 2, .compression = 1}, 16, false},
        {"negative height (top-down rows) fails", {.width = 2, .height = -2}, 16, false},
        {"zero width fails", {.width = 0, .height = 2}, 16, false},
        {"pixel offset past a gap is not consulted", {.width = 2, .height = 2, .pixelOffset = 200}, 16, true},
        {"truncated rows repeat the last byte", {.width = 2, .height = 2}, 5, true},
        {"a tiny file claiming a huge picture fails", {.width = 11000, .height = 12000}, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body(c.bodySize);
        // Body bytes count up from 1, so a repeated last byte is easy to see.
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i + 1);
        const auto loaded = Load(Write("h.bmp", BuildBmpFile(c.fields, body)));
        EXPECT_EQ(loaded->result.ok(), c.ok) << loaded->result.error();
        // pictureLoaded becomes 1 only for a successful load.
        EXPECT_EQ(loaded->session.pictureLoaded, c.ok ? 1 : 0);
        if (!c.ok) {
            EXPECT_FALSE(loaded->result.error().empty());
        }
    }
    // The truncated bitmap: bytes 1..5, then 5 repeated.
    Bytes body = {1, 2, 3, 4, 5};
    const auto loaded = Load(Write("t.bmp", BuildBmpFile({.width = 2, .height = 2}, body)));
    ASSERT_TRUE(loaded->result.ok());
    EXPECT_EQ(Bgr(loaded->session.image, 1, 1), (std::array<int, 3>{4, 5, 5}));
    EXPECT_EQ(Bgr(loaded->session.image, 0, 0), (std::array<int, 3>{5, 5, 5}));
}

// ----- JPEG ---------------------------------------------------------------------------

// 8 × 4 blocks of 8 × 8 pixels: a bright marker block at the top left, so every
// orientation moves it to a different corner, plus a colour ramp.
RawPicture Asymmetric()
{
    // A 32 × 16 picture: the 8 × 8 block at the top left is 250 in every channel, and every other
    // pixel is red 20, green 60, blue 100.
    RawPicture picture = MakeRaw(32, 16, 3);
    for (int t = 0; t < 16; ++t) {
        for (int x = 0; x < 32; ++x) {
            std::uint8_t* p = picture.At(x, t);
            const bool marker = x < 8 && t < 8;
            p[0] = marker ? 250 : 20;
            p[1] = static_cast<std::uint8_t>(marker ? 250 : 60);
            p[2] = static_cast<std::uint8_t>(marker ? 250 : 100);
        }
    }
    return picture;
}

Bytes OrientationExif(int orientation, bool motorola = false)
{
    // One IFD holding the Exif orientation tag 0x0112 as a short; motorola selects big-endian byte
    // order.
    auto first = makeIfd();
    first->shortValue(0x0112, static_cast<std::uint16_t>(orientation));
    return exifPayload(*first, motorola);
}

TEST_F(LoaderFiles, OrientationTurnsThePixelsWhileDecoding)
{
    struct Case {
        int orientation;
        int width;
        int height;
        int markerX;  // where the top-left marker block lands (its centre)
        int markerT;
    };
    // Orientations 5 to 8 swap the sides to 16 × 32. The marker centre (4, 4) moves to (31 − 4, 4)
    // = (27, 4) when mirrored by 2, and to (27, 11) when turned half-way by 3. Values 0 and 9 are
    // outside 1..8 and load as upright.
    const Case cases[] = {
        {1, 32, 16, 4, 4},  {2, 32, 16, 27, 4},  {3, 32, 16, 27, 11}, {4, 32, 16, 4, 11}, {5, 16, 32, 4, 4},
        {6, 16, 32, 11, 4}, {7, 16, 32, 11, 27}, {8, 16, 32, 4, 27},  {0, 32, 16, 4, 4},  {9, 32, 16, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const auto loaded =
            Load(Write("o.jpg", EncodeJpeg(Asymmetric(), 100, {{0xE1, OrientationExif(c.orientation)}})));
        ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
        const WorkingImage& image = loaded->session.image;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // Blue above 200 only where the marker landed.
        EXPECT_GT(Bgr(image, c.markerX, c.markerT)[0], 200);
        // Away from the marker: red 20, green 60, blue 100, stored blue first, and its gray.
        const int applied = c.orientation >= 1 && c.orientation <= 8 ? c.orientation : 1;
        // Source point (20, 12) is outside the marker block (x < 8, t < 8), mapped to where this
        // orientation puts it.
        const Position away = OrientedPosition(applied, 20, 12, c.width, c.height);
        const std::array<int, 3> bgr = Bgr(image, away.x, away.t);
        EXPECT_NEAR(bgr[0], 100, 3);
        EXPECT_NEAR(bgr[1], 60, 3);
        EXPECT_NEAR(bgr[2], 20, 3);
        // rawGray takes bottom-up rows, and GrayValue weighs red, green and blue by 30, 59 and 11.
        EXPECT_EQ(image.rawGray(away.x, c.height - 1 - away.t), GrayValue(bgr[2], bgr[1], bgr[0], 30, 59, 11));
        EXPECT_EQ(loaded->source.loadOrientation, applied);
        EXPECT_TRUE(loaded->source.sourceIsJpeg);
    }
    // Switched off, the picture stays as stored.
    const auto plain = Load(Write("o6.jpg", EncodeJpeg(Asymmetric(), 100, {{0xE1, OrientationExif(6, true)}})), 0);
    ASSERT_TRUE(plain->result.ok());
    EXPECT_EQ(plain->session.image.width, 32);
    EXPECT_EQ(plain->source.loadOrientation, 1);
}

// Every pixel of a picture taller than the loader's bands, loaded with each orientation,
// against the same picture loaded upright (the compressed data is the same, so the
// samples are too); colour and grayscale.
TEST_F(LoaderFiles, TurnedLoadsPlaceEveryPixel)
{
    for (const int components : {3, 1}) {
        RawPicture picture = MakeRaw(45, 70, components);
        for (std::size_t i = 0; i < picture.samples.size(); ++i) {
            // A scrambled pattern, so a pixel moved to the wrong place almost surely differs from
            // the one it should match.
            picture.samples[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
        }
        // Only the orientation value differs from the turned files, so the upright load is the
        // reference for every sample.
        const auto upright = Load(Write("u.jpg", EncodeJpeg(picture, 90, {{0xE1, OrientationExif(1)}})));
        ASSERT_TRUE(upright->result.ok()) << upright->result.error();
        for (int orientation = 2; orientation <= 8; ++orientation) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", components " + std::to_string(components));
            const auto turned = Load(Write("t.jpg", EncodeJpeg(picture, 90, {{0xE1, OrientationExif(orientation)}})));
            ASSERT_TRUE(turned->result.ok()) << turned->result.error();
            const WorkingImage& image = turned->session.image;
            int mismatches = 0;
            for (int t = 0; t < 70; ++t) {
                for (int x = 0; x < 45; ++x) {
                    // Both the colour and the loader's gray must match at the mapped place.
                    const Position at = OrientedPosition(orientation, x, t, image.width, image.height);
                    if (Bgr(image, at.x, at.t) != Bgr(upright->session.image, x, t) ||
                        image.rawGray(at.x, image.height - 1 - at.t) != upright->session.image.rawGray(x, 69 - t)) {
                        ++mismatches;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(OrientedPosition, MatchesTheEightTransforms)
{
    // Source 3 × 2; destination sizes follow the orientation.
    struct Case {
        int orientation;
        Position expected;  // where source (x 2, t 0) lands
    };
    const Case cases[] = {{1, {2, 0}}, {2, {0, 0}}, {3, {0, 1}}, {4, {2, 1}},
                          {5, {0, 2}}, {6, {1, 2}}, {7, {1, 0}}, {8, {0, 0}}};
    for (const Case& c : cases) {
        const bool turned = c.orientation >= 5;
        // Orientations from 5 on swap the destination's sides, giving 2 × 3; for example, 6 puts
        // the source's top-right pixel at the bottom right, (1, 2).
        const Position p = OrientedPosition(c.orientation, 2, 0, turned ? 2 : 3, turned ? 3 : 2);
        EXPECT_EQ(p.x, c.expected.x) << c.orientation;
        EXPECT_EQ(p.t, c.expected.t) << c.orientation;
    }
}

TEST_F(LoaderFiles, GrayscaleJpegHasEqualChannelsAndItsOwnGray)
{
    RawPicture gray = MakeRaw(16, 8, 1);
    // 128 samples give a ramp of 0, 2, …, 254.
    for (std::size_t i = 0; i < gray.samples.size(); ++i) gray.samples[i] = static_cast<std::uint8_t>(i * 2);
    const auto loaded = Load(Write("g.jpg", EncodeJpeg(gray, 100)));
    ASSERT_TRUE(loaded->result.ok());
    const WorkingImage& image = loaded->session.image;
    for (int t = 0; t < 8; ++t) {
        for (int x = 0; x < 16; ++x) {
            const auto bgr = Bgr(image, x, t);
            EXPECT_EQ(bgr[0], bgr[1]);
            EXPECT_EQ(bgr[1], bgr[2]);
            // A gray picture's stored gray equals its channel value, not a weighted mix recomputed
            // from it.
            EXPECT_EQ(image.rawGray(x, image.height - 1 - t), bgr[0]);
        }
    }
}

TEST_F(LoaderFiles, CmykJpegFailsButCmykTiffLoads)
{
    RawPicture cmyk = MakeRaw(8, 8, 4);
    std::fill(cmyk.samples.begin(), cmyk.samples.end(), std::uint8_t{40});
    // The same CMYK samples are refused as a JPEG and accepted as a separated TIFF.
    EXPECT_FALSE(Load(Write("c.jpg", EncodeJpeg(cmyk, 90)))->result.ok());

    const std::string tiffPath = dir.file("c.tif");
    ASSERT_TRUE(WriteTiffFile(tiffPath, cmyk));
    const auto loaded = Load(tiffPath);
    ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
    EXPECT_EQ(loaded->result.value(), PictureFormat::Tiff);
}

TEST_F(LoaderFiles, RgbTiffLoadsBottomRowFirst)
{
    RawPicture picture = MakeRaw(5, 3, 3);
    for (int t = 0; t < 3; ++t) {
        for (int x = 0; x < 5; ++x) {
            // Green stays 0, so each pixel must read (200, 0, 10t + x) in blue-first order.
            picture.At(x, t)[0] = static_cast<std::uint8_t>(10 * t + x);  // red
            picture.At(x, t)[2] = 200;                                    // blue
        }
    }
    const std::string path = dir.file("rgb.tif");
    ASSERT_TRUE(WriteTiffFile(path, picture));
    const auto loaded = Load(path);
    ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
    for (int t = 0; t < 3; ++t) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Bgr(loaded->session.image, x, t), (std::array<int, 3>{200, 0, 10 * t + x}));
    }
}

// ----- colour profiles ------------------------------------------------------------------

Bytes IccChunk(int sequence, int count, const Bytes& payload)
{
    // The APP2 colour-profile chunk: the 12-byte identifier including its terminating zero, a
    // 1-based sequence byte, the chunk count, then this chunk's part of the profile.
    Bytes chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    chunk.push_back(static_cast<std::uint8_t>(sequence));
    chunk.push_back(static_cast<std::uint8_t>(count));
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    return chunk;
}

TEST_F(LoaderFiles, ProfileChunksAreJoinedOnlyWhenComplete)
{
    const Bytes a = {1, 2}, b = {3}, c = {4, 5, 6};
    const Bytes other = {'X', 'M', 'P'};
    struct Case {
        const char* name;
        std::vector<Bytes> payloads;
        std::optional<Bytes> expected;
    };
    // Chunks are joined by sequence number, not by the order they appear in; a gap, a repeat,
    // disagreeing counts, sequence 0 or an empty joined profile all leave no profile, and the
    // picture still loads.
    const Case cases[] = {
        {"one chunk", {IccChunk(1, 1, a)}, a},
        {"three chunks out of order, other APP2 ignored",
         {IccChunk(3, 3, c), other, IccChunk(1, 3, a), IccChunk(2, 3, b)},
         Bytes{1, 2, 3, 4, 5, 6}},
        {"chunk 2 missing", {IccChunk(1, 3, a), IccChunk(3, 3, c)}, std::nullopt},
        {"chunk repeated", {IccChunk(1, 2, a), IccChunk(1, 2, a)}, std::nullopt},
        {"counts disagree", {IccChunk(1, 2, a), IccChunk(2, 3, b)}, std::nullopt},
        {"sequence 0", {IccChunk(0, 1, a)}, std::nullopt},
        {"empty payloads", {IccChunk(1, 1, {})}, std::nullopt},
        {"no chunk", {other}, std::nullopt},
    };
    const RawPicture picture = Asymmetric();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<Segment> segments;
        for (const Bytes& payload : test.payloads) segments.push_back({0xE2, payload});
        const auto loaded = Load(Write("icc.jpg", EncodeJpeg(picture, 90, segments)));
        ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
        EXPECT_EQ(loaded->source.iccPresent, test.expected.has_value());
        if (test.expected) {
            EXPECT_EQ(loaded->source.iccProfile, *test.expected);
        }
    }
}

TEST_F(LoaderFiles, ProfileFromThreeMarkersAndNoneWithOneMissing)
{
    // 100 + 50 + 10 = 160 bytes when all three chunks are present.
    const Bytes a(100, 1), b(50, 2), c(10, 3);
    const RawPicture picture = Asymmetric();
    const auto whole = Load(Write(
        "icc.jpg",
        EncodeJpeg(picture, 90, {{0xE2, IccChunk(1, 3, a)}, {0xE2, IccChunk(2, 3, b)}, {0xE2, IccChunk(3, 3, c)}})));
    ASSERT_TRUE(whole->result.ok());
    EXPECT_TRUE(whole->source.iccPresent);
    EXPECT_EQ(whole->source.iccProfile.size(), 160u);

    const auto broken =
        Load(Write("icc2.jpg", EncodeJpeg(picture, 90, {{0xE2, IccChunk(1, 3, a)}, {0xE2, IccChunk(3, 3, c)}})));
    ASSERT_TRUE(broken->result.ok());
    EXPECT_FALSE(broken->source.iccPresent);
}

TEST_F(LoaderFiles, NextLoadClearsWhatAJpegLeft)
{
    // A single session and source used for both loads, to see what the second one resets.
    auto session = std::make_unique<Loaded>();
    NullProgress progress;
    CollectedReports reports;
    const Bytes a(100, 1);
    const std::string jpeg = Write("j.jpg", EncodeJpeg(Asymmetric(), 90, {{0xE2, IccChunk(1, 1, a)}}));
    ASSERT_TRUE(LoadPicture(jpeg, session->session, session->source, progress, reports.context()).ok());
    EXPECT_TRUE(session->source.sourceIsJpeg);
    // A 1 × 1 24-bit bitmap: 3 pixel bytes and 1 padding byte.
    const std::string bmp = Write("b.bmp", BuildBmpFile({.width = 1, .height = 1}, {1, 2, 3, 0}));
    ASSERT_TRUE(LoadPicture(bmp, session->session, session->source, progress, reports.context()).ok());
    EXPECT_FALSE(session->source.sourceIsJpeg);
    EXPECT_FALSE(session->source.iccPresent);
    EXPECT_EQ(session->source.picturePath, bmp);
}

// ----- damaged and hostile files -----------------------------------------------------------

TEST_F(LoaderFiles, DamagedFilesFailCleanlyOrLoadWhatIsThere)
{
    const Bytes good = EncodeJpeg(FacadePicture(160, 120, 0, 0), 90);
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
    };
    // Keeps the first two thirds; headerOnly keeps 200 bytes; corrupt zeros every seventh byte
    // from the middle and stops 2 bytes short of the end, so the final marker is kept.
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * 2 / 3));
    Bytes headerOnly(good.begin(), good.begin() + 200);
    Bytes corrupt = good;
    for (std::size_t i = good.size() / 2; i < good.size() - 2; i += 7) corrupt[i] = 0;
    Bytes lyingTiff = {'I', 'I', 42, 0, 8, 0, 0,    0,    2,    0,    0, 1,
                       4,   0,   1,  0, 0, 0, 0x40, 0x9C, 0,    0,           // width 40000
                       1,   1,   4,  0, 1, 0, 0,    0,    0x40, 0x9C, 0, 0,  // length 40000
                       0,   0,   0,  0};
    const Case cases[] = {
        {"truncated JPEG loads with what libjpeg delivers", truncated, true},
        {"JPEG cut inside its header", headerOnly, false},
        {"corrupt entropy data", corrupt, true},
        {"empty file", {}, false},
        {"TIFF whose header claims 40000 x 40000 without data", lyingTiff, false},
        {"random bytes", Bytes(300, 0x5A), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = Load(Write("d.bin", c.bytes));
        EXPECT_EQ(loaded->result.ok(), c.ok) << loaded->result.error();
        // Whatever the cause, a failed load leaves no loaded flag, no pixels and no JPEG flag.
        if (!loaded->result.ok()) {
            EXPECT_EQ(loaded->session.pictureLoaded, 0);
            EXPECT_TRUE(loaded->session.image.pictureBits.empty()) << "a failed load leaves no half picture";
            EXPECT_FALSE(loaded->source.sourceIsJpeg);
        }
    }
    // A path with no file behind it fails as well.
    EXPECT_FALSE(Load(dir.file("missing.jpg"))->result.ok());
}

TEST_F(LoaderFiles, TheReaderIsChosenByTheFirstBytes)
{
    RawPicture picture = MakeRaw(3, 2, 3);
    const std::string tiff = dir.file("tiff-named.jpg");
    ASSERT_TRUE(WriteTiffFile(tiff, picture));
    struct Case {
        const char* name;
        std::string path;
        bool ok;
        PictureFormat format;
        const char* errorPart;  // in the error when the load fails
    };
    // The format comes from the leading bytes, never from the name. A failure names the file and
    // gives the reason, even when the signature is recognised but its header is broken.
    const Case cases[] = {
        {"a TIFF named .jpg", tiff, true, PictureFormat::Tiff, ""},
        {"a JPEG named .bmp", Write("jpeg.bmp", EncodeJpeg(picture, 90)), true, PictureFormat::Jpeg, ""},
        {"a PNG signature and a broken header",
         Write("p.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0}), false, PictureFormat::None,
         "could not be read as a PNG picture: the file ends early"},
        {"a PNG named .jpg", Write("png.jpg", EncodePng(PngFromRaw(picture))), true, PictureFormat::Png, ""},
        {"a file-type box of a video", Write("v.heic", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'}), false,
         PictureFormat::None, "only BMP (8 or 24 bits), JPEG, TIFF, PNG and HEIF files can be loaded"},
        {"a text file", Write("t.txt", {'h', 'e', 'l', 'l', 'o'}), false, PictureFormat::None, "is not a picture"},
        {"one byte", Write("b.bmp", {'B'}), false, PictureFormat::None, "is not a picture"},
        {"a 32-bit bitmap", Write("x.bmp", BuildBmpFile({.width = 1, .height = 1, .bitsPerPixel = 32}, Bytes(4, 0))),
         false, PictureFormat::None, "only uncompressed bitmaps of 8 or 24 bits per pixel"},
        {"a JPEG start and nothing else", Write("s.jpg", {0xFF, 0xD8, 0xFF}), false, PictureFormat::None,
         "could not be read as a JPEG picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = Load(c.path);
        ASSERT_EQ(loaded->result.ok(), c.ok) << loaded->result.error();
        if (c.ok) {
            EXPECT_EQ(loaded->result.value(), c.format);
        } else {
            EXPECT_NE(loaded->result.error().find(c.errorPart), std::string::npos) << loaded->result.error();
            EXPECT_NE(loaded->result.error().find(c.path), std::string::npos) << "the error names the file";
        }
    }
}

TEST_F(LoaderFiles, ATiffLoadsWithoutAWordOnStandardError)
{
    const std::string tiff = dir.file("quiet.tif");
    ASSERT_TRUE(WriteTiffFile(tiff, MakeRaw(4, 3, 3)));
    TiltorSession session;
    PictureSource source;
    NullProgress progress;
    ::testing::internal::CaptureStderr();
    const Result<PictureFormat> result = LoadPicture(tiff, session, source, progress);  // messages to standard error
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), PictureFormat::Tiff);
    EXPECT_EQ(printed, "");
}

// The frame header's height and width replaced by the given ones.
Bytes WithClaimedSize(Bytes jpeg, int width, int height)
{
    // Finds the first FF C0 frame header. Its 2-byte length and 1-byte precision come first, so
    // the height sits at offsets 5 and 6 and the width at 7 and 8, both big-endian. The i + 9
    // bound keeps all four writes inside the buffer.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

TEST_F(LoaderFiles, SizeClaimsFarBeyondTheFileAreRefusedAndCutPhotosStillLoad)
{
    // A small photo, of the order of the hostile file that claimed 16384 x 8191 in 57 KB.
    const Bytes facade = EncodeJpeg(FacadePicture(400, 300, 0, 0.1), 85);
    // A flat gray picture at quality 5 compresses to very few bytes for its size, so a load that
    // must succeed has a small file with a large true size.
    RawPicture flat = MakeRaw(1600, 1200, 1);
    std::fill(flat.samples.begin(), flat.samples.end(), std::uint8_t{128});
    const Bytes flatJpeg = EncodeJpeg(flat, 5);
    // Keeps the leading fraction of the bytes, as a cut-off download would.
    const auto cut = [](const Bytes& bytes, double fraction) {
        return Bytes(bytes.begin(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(bytes.size()) * fraction));
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
    };
    const Case cases[] = {
        {"a photo claiming 16384 x 8191", WithClaimedSize(facade, 16384, 8191), false},
        {"a photo claiming 65500 x 65500", WithClaimedSize(facade, 65500, 65500), false},
        {"a photo cut to a tenth", cut(facade, 0.1), true},
        {"a photo cut to a fiftieth", cut(facade, 0.02), true},
        {"a flat gray picture at the lowest quality", flatJpeg, true},
        {"a flat gray picture cut in half", cut(flatJpeg, 0.5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (" (" + std::to_string(c.bytes.size()) + " bytes)"));
        const auto loaded = Load(Write("claim.jpg", c.bytes));
        EXPECT_EQ(loaded->result.ok(), c.ok) << loaded->result.error();
        if (!c.ok) {
            // A refused claim gives the "far more than" error and leaves no pixels.
            EXPECT_NE(loaded->result.error().find("far more than"), std::string::npos) << loaded->result.error();
            EXPECT_TRUE(loaded->session.image.pictureBits.empty());
        }
    }
}

}  // namespace
}  // namespace tiltor::imaging::testing
