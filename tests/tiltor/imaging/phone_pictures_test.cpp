// SPDX-License-Identifier: GPL-3.0-or-later
// Photos as phones store them: upright pictures kept sideways with an orientation tag,
// PNG pictures of every layout, HEIF pictures with their own rotation, their metadata
// carried into JPEG output, and damaged or lying PNG and HEIF files.
#include "phone_fixtures.h"
#include "test_support.h"
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/picture_writers.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

namespace tiltor::imaging::testing {
namespace {

struct Loaded {
    TiltorSession session;
    PictureSource source;
    Result<PictureFormat> result = PictureFormat::None;
    CollectedReports reports;
};

// Loads with the settings a first start has.
std::unique_ptr<Loaded> Load(const std::string& path, std::optional<int> useExifOrientation = std::nullopt)
{
    auto loaded = std::make_unique<Loaded>();
    if (useExifOrientation) loaded->session.settings.useExifOrientation = *useExifOrientation;
    NullProgress progress;
    loaded->result = LoadPicture(path, loaded->session, loaded->source, progress, loaded->reports.context());
    return loaded;
}

std::array<int, 3> Bgr(const WorkingImage& image, int x, int t)
{
    const std::uint8_t* p = &image.pictureBits[image.PixelOffset(x, image.height - 1 - t)];
    return {p[0], p[1], p[2]};
}

// The mean difference of every sample between the loaded picture and `picture`.
double MeanDifference(const WorkingImage& image, const RawPicture& picture)
{
    double sum = 0;
    for (int t = 0; t < picture.height; ++t) {
        for (int x = 0; x < picture.width; ++x) {
            const std::array<int, 3> bgr = Bgr(image, x, t);
            const std::uint8_t* rgb = picture.samples.data() + (static_cast<std::size_t>(t) * picture.width + x) * 3;
            for (int c = 0; c < 3; ++c) sum += std::abs(bgr[2 - c] - rgb[c]);
        }
    }
    return sum / (3.0 * picture.width * picture.height);
}

struct Correction {
    double rotation = 0;
    double perspective = 0;
};

Correction Correct(Loaded& loaded)
{
    DeriveAnalysisGray(loaded.session.image, loaded.session.settings.preprocessing);
    NullProgress progress;
    EXPECT_EQ(OnAutomaticCorrection(loaded.session, progress), CorrectionOutcome::Corrected);
    return {loaded.session.correction.rotation, loaded.session.correction.perspective};
}

// The picture stored so that turning it by `orientation` gives `upright` back.
RawPicture StoredSideways(const RawPicture& upright, int orientation)
{
    const bool turned = orientation >= 5;
    RawPicture stored = MakeRaw(turned ? upright.height : upright.width, turned ? upright.width : upright.height, 3);
    for (int t = 0; t < stored.height; ++t) {
        for (int x = 0; x < stored.width; ++x) {
            const Position at = OrientedPosition(orientation, x, t, upright.width, upright.height);
            const std::uint8_t* from =
                upright.samples.data() + (static_cast<std::size_t>(at.t) * upright.width + at.x) * 3;
            std::copy_n(from, 3, stored.At(x, t));
        }
    }
    return stored;
}

Bytes CameraExif(int orientation, int focal35 = 50)
{
    auto exif = makeIfd();
    exif->ascii(0x9003, "2024:05:17 10:42:07")
        .rational(0x920A, 42, 10)
        .shortValue(0xA405, static_cast<std::uint16_t>(focal35));
    auto first = makeIfd();
    first->ascii(0x010F, "Phone Works")
        .ascii(0x0110, "Pocket 12")
        .shortValue(0x0112, static_cast<std::uint16_t>(orientation))
        .sub(0x8769, exif);
    return ExifTiff(*first);
}

class PhonePictures : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
};

// ----- first bytes ----------------------------------------------------------------------

TEST(SniffPictureFormat, PngAndHeifByTheirFirstBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        PictureFormat expected;
    };
    const auto box = [](const char* brand) {
        const auto at = [brand](int i) { return static_cast<std::uint8_t>(brand[i]); };
        return Bytes{0, 0, 0, 0x18, 'f', 't', 'y', 'p', at(0), at(1), at(2), at(3)};
    };
    const Case cases[] = {
        {"PNG signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, PictureFormat::Png},
        {"PNG signature with its line ends turned",
         {0x89, 'P', 'N', 'G', '\n', '\n', 0x1A, '\n', 0, 0, 0, 13},
         PictureFormat::None},
        {"HEIF brand heic", box("heic"), PictureFormat::Heif},
        {"HEIF brand heix", box("heix"), PictureFormat::Heif},
        {"HEIF brand mif1", box("mif1"), PictureFormat::Heif},
        {"video brand", box("isom"), PictureFormat::None},
        {"file-type box cut short", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e'}, PictureFormat::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SniffPictureFormat(c.bytes), c.expected);
    }
}

// ----- the orientation tag on by default --------------------------------------------------

// A building photographed upright and stored sideways with each orientation loads upright
// with a first start's settings and gets the correction the upright picture gets: exactly
// from a PNG, whose pixels are the same, and within what compression changes from a JPEG.
TEST_F(PhonePictures, SidewaysPhotosLoadAndCorrectAsTheUprightOne)
{
    struct Container {
        const char* name;
        bool png;
        double rotationTolerance;
        double keystoneTolerance;
    };
    const Container containers[] = {{"PNG", true, 1e-12, 1e-12}, {"JPEG", false, 0.01, 0.03}};
    const RawPicture upright = FacadePicture(360, 270, 0.03, 0.2, 28);
    for (const Container& container : containers) {
        SCOPED_TRACE(container.name);
        const auto encode = [&](const RawPicture& picture, int orientation) {
            auto tag = makeIfd();
            tag->shortValue(0x0112, static_cast<std::uint16_t>(orientation));
            if (!container.png) return EncodeJpeg(picture, 100, {{0xE1, exifPayload(*tag, orientation % 2 == 0)}});
            PngPicture png = PngFromRaw(picture);
            png.exif = ExifTiff(*tag, orientation % 2 == 0);
            return EncodePng(png);
        };
        const auto reference = Load(Write("upright", encode(upright, 1)));
        ASSERT_TRUE(reference->result.ok()) << reference->result.error();
        const double uprightLoss = MeanDifference(reference->session.image, upright);
        const Correction expected = Correct(*reference);

        for (int orientation = 2; orientation <= 8; ++orientation) {
            SCOPED_TRACE("orientation " + std::to_string(orientation));
            const auto loaded = Load(Write("sideways", encode(StoredSideways(upright, orientation), orientation)));
            ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
            ASSERT_EQ(loaded->session.image.width, upright.width);
            ASSERT_EQ(loaded->session.image.height, upright.height);
            // The same pixels within what compression loses either way.
            EXPECT_LE(MeanDifference(loaded->session.image, upright), uprightLoss + 1.0);
            const Correction found = Correct(*loaded);
            EXPECT_NEAR(found.rotation, expected.rotation, container.rotationTolerance);
            EXPECT_NEAR(found.perspective, expected.perspective, container.keystoneTolerance);
        }
    }
}

// ----- PNG --------------------------------------------------------------------------------

// Every colour type and depth, plain and interlaced, against the samples reduced to 8 bits
// by hand and laid on white where they are transparent.
TEST_F(PhonePictures, PngLayoutsLoadAsTheirSamplesOnWhite)
{
    struct Case {
        const char* name;
        int colourType;
        int bitDepth;
        bool interlaced;
    };
    const Case cases[] = {
        {"RGB 8", 2, 8, false},
        {"RGB 16", 2, 16, false},
        {"RGB 8 interlaced", 2, 8, true},
        {"gray 1", 0, 1, false},
        {"gray 2", 0, 2, false},
        {"gray 4", 0, 4, false},
        {"gray 8", 0, 8, false},
        {"gray 16", 0, 16, false},
        {"palette 4 with transparency", 3, 4, false},
        {"palette 8 with transparency", 3, 8, false},
        {"gray and alpha 8", 4, 8, false},
        {"gray and alpha 16", 4, 16, false},
        {"RGB and alpha 8", 6, 8, false},
        {"RGB and alpha 16", 6, 16, false},
        {"RGB and alpha 8 interlaced", 6, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngPicture png;
        png.width = 13;  // odd widths leave part of the last byte of small depths unused
        png.height = 11;
        png.colourType = c.colourType;
        png.bitDepth = c.bitDepth;
        png.interlaced = c.interlaced;
        const int channels = png.Channels();
        const int top = (1 << c.bitDepth) - 1;
        if (c.colourType == 3) {
            for (int i = 0; i <= top; ++i) {
                png.palette.push_back({static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 5),
                                       static_cast<std::uint8_t>(i * 90)});
            }
            png.paletteAlpha = {0, 128, 255, 30};
        }
        for (int i = 0; i < png.width * png.height * channels; ++i) {
            png.samples.push_back(static_cast<std::uint16_t>((static_cast<std::uint32_t>(i) * 2654435761u >> 7) %
                                                             (static_cast<std::uint32_t>(top) + 1)));
        }
        const auto loaded = Load(Write("layout.png", EncodePng(png)));
        ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
        EXPECT_EQ(loaded->result.value(), PictureFormat::Png);
        ASSERT_EQ(loaded->session.image.width, png.width);
        ASSERT_EQ(loaded->session.image.height, png.height);
        int worst = 0;
        for (int t = 0; t < png.height; ++t) {
            for (int x = 0; x < png.width; ++x) {
                const std::uint16_t* s = png.samples.data() + (static_cast<std::size_t>(t) * png.width + x) * channels;
                const auto eight = [&](std::uint16_t v) { return static_cast<int>(std::lround(v * 255.0 / top)); };
                int rgb[3];
                int alpha = 255;
                if (c.colourType == 3) {
                    for (int k = 0; k < 3; ++k) rgb[k] = png.palette[s[0]][static_cast<std::size_t>(k)];
                    if (s[0] < png.paletteAlpha.size()) alpha = png.paletteAlpha[s[0]];
                } else if (c.colourType == 2 || c.colourType == 6) {
                    for (int k = 0; k < 3; ++k) rgb[k] = eight(s[k]);
                    if (c.colourType == 6) alpha = eight(s[3]);
                } else {
                    rgb[0] = rgb[1] = rgb[2] = eight(s[0]);
                    if (c.colourType == 4) alpha = eight(s[1]);
                }
                const std::array<int, 3> bgr = Bgr(loaded->session.image, x, t);
                for (int k = 0; k < 3; ++k) {
                    const int expected = OnWhite(static_cast<std::uint8_t>(rgb[k]), static_cast<std::uint8_t>(alpha));
                    worst = std::max(worst, std::abs(bgr[2 - k] - expected));
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
}

// An eXIf block gives the metadata and the focal length; placed before the picture data its
// orientation turns the picture (unless switched off), placed after it comes too late.
TEST_F(PhonePictures, PngExifBlockIsReadAndItsOrientationApplied)
{
    struct Case {
        const char* name;
        bool afterData;
        int useExifOrientation;
        int width, height;
        int loadOrientation;
    };
    const Case cases[] = {
        {"before the data", false, 1, 20, 30, 6},
        {"before the data, switched off", false, 0, 30, 20, 1},
        {"after the data", true, 1, 30, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngPicture png = PngFromRaw(FacadePicture(30, 20, 0, 0));
        png.exif = CameraExif(6, 35);
        png.exifAfterData = c.afterData;
        const auto loaded = Load(Write("tagged.png", EncodePng(png)), c.useExifOrientation);
        ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
        EXPECT_EQ(loaded->session.image.width, c.width);
        EXPECT_EQ(loaded->session.image.height, c.height);
        EXPECT_EQ(loaded->source.loadOrientation, c.loadOrientation);
        EXPECT_NE(loaded->source.exifInfoText.find("Camera make  : Phone Works"), std::string::npos)
            << loaded->source.exifInfoText;
        EXPECT_NE(loaded->source.exifInfoText.find("Resolution   : 30 x 20"), std::string::npos);
        EXPECT_EQ(loaded->session.settings.currentFocalLength, 35);
        EXPECT_FALSE(loaded->source.sourceIsJpeg);
        EXPECT_FALSE(loaded->source.exifSegment.empty());
    }
}

// JPEG output of a PNG or HEIF source carries its EXIF block and ICC profile, with the
// orientation tag reading 1 once the pixels stand upright.
void ExpectCarried(const std::string& output, const Bytes& profile, int orientation)
{
    CollectedReports reports;
    const PictureMetadata written = readPictureMetadata(output, reports.context());
    ASSERT_TRUE(written.haveMetadata);
    EXPECT_EQ(written.info.cameraMake, "Phone Works");
    EXPECT_EQ(written.info.cameraModel, "Pocket 12");
    EXPECT_EQ(written.info.orientation, orientation);
    const auto reloaded = Load(output);
    ASSERT_TRUE(reloaded->result.ok()) << reloaded->result.error();
    EXPECT_TRUE(reloaded->source.iccPresent);
    EXPECT_EQ(reloaded->source.iccProfile, profile);
}

OutputPicture Plain(int width, int height)
{
    OutputPicture picture;
    picture.Allocate(width, height);
    return picture;
}

TEST_F(PhonePictures, JpegFromAPngCarriesItsExifAndProfile)
{
    struct Case {
        const char* name;
        int useExifOrientation;
        int writtenOrientation;  // turned at load: reset to 1; left as stored: kept
    };
    const Case cases[] = {{"turned at load", 1, 1}, {"left as stored", 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngPicture png = PngFromRaw(FacadePicture(24, 16, 0, 0));
        png.exif = CameraExif(6);
        png.iccProfile = MinimalIccProfile(0x54455354);
        const auto loaded = Load(Write("source.png", EncodePng(png)), c.useExifOrientation);
        ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
        NullProgress progress;
        const std::string output = dir.file("out.jpg");
        const WrittenFile file = WriteJpeg(Plain(16, 24), output, {}, loaded->source, progress);
        ASSERT_TRUE(file.ok) << file.error;
        EXPECT_TRUE(file.metadataProblems.empty());
        ExpectCarried(output, png.iccProfile, c.writtenOrientation);
    }
}

// Bytes of a valid PNG with one field of its header changed and the checksum made right.
Bytes WithHeader(Bytes png, std::size_t fieldOffset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) png[16 + fieldOffset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    // The header chunk's checksum covers its type and 13 data bytes.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

TEST_F(PhonePictures, DamagedAndLyingPngFilesAreRefusedCleanly)
{
    const Bytes good = EncodePng(PngFromRaw(FacadePicture(64, 48, 0, 0)));
    Bytes badChecksum = good;
    badChecksum[30] ^= 0xFF;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;  // part of the error
    };
    const Case cases[] = {
        {"cut in the picture data", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), "PNG"},
        {"header claims 60000 x 60000 pixels in a small file", WithHeader(WithHeader(good, 0, 60000), 4, 60000),
         "far more than the file"},
        {"header claims no columns", WithHeader(good, 0, 0), "PNG"},
        {"header checksum wrong", badChecksum, "PNG"},
        {"nothing but the signature", Bytes(good.begin(), good.begin() + 8), "PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = Load(Write("bad.png", c.bytes));
        ASSERT_FALSE(loaded->result.ok());
        EXPECT_NE(loaded->result.error().find(c.reason), std::string::npos) << loaded->result.error();
        EXPECT_EQ(loaded->session.pictureLoaded, 0);
        EXPECT_TRUE(loaded->session.image.pictureBits.empty());
        EXPECT_TRUE(loaded->source.exifSegment.empty());
    }
}

// ----- HEIF -------------------------------------------------------------------------------

// A test picture as PNG (with camera metadata and a profile) and as HEIF made from it by
// heif-enc: both load like the picture, within the codec's loss, and get the correction
// the picture gets.
TEST_F(PhonePictures, PngAndHeifOfAPictureLoadAndCorrectAlike)
{
    if (!HeifEncoderAvailable()) GTEST_SKIP() << kNoHeifEncoder;
    const RawPicture picture = FacadePicture(360, 270, 0.03, 0.2, 28);
    PngPicture png = PngFromRaw(picture);
    // The orientation tag says "turned" on purpose: a HEIF's tag is never applied.
    png.exif = CameraExif(6, 28);
    png.iccProfile = MinimalIccProfile(0x48454946);
    const std::string pngPath = Write("facade.png", EncodePng(png));
    const std::string heifPath = dir.file("facade.heic");
    ASSERT_TRUE(EncodeHeifWithTool(pngPath, heifPath, 95));

    png.exif = CameraExif(1, 28);  // the PNG itself upright, to be corrected as the picture is
    const auto fromPng = Load(Write("upright.png", EncodePng(png)));
    const auto fromHeif = Load(heifPath);
    ASSERT_TRUE(fromPng->result.ok()) << fromPng->result.error();
    ASSERT_TRUE(fromHeif->result.ok()) << fromHeif->result.error();
    EXPECT_EQ(fromHeif->result.value(), PictureFormat::Heif);
    ASSERT_EQ(fromHeif->session.image.width, picture.width);
    ASSERT_EQ(fromHeif->session.image.height, picture.height);
    EXPECT_EQ(MeanDifference(fromPng->session.image, picture), 0.0);
    EXPECT_LT(MeanDifference(fromHeif->session.image, picture), 6.0);

    EXPECT_NE(fromHeif->source.exifInfoText.find("Camera model : Pocket 12"), std::string::npos)
        << fromHeif->source.exifInfoText;
    EXPECT_NE(fromHeif->source.exifInfoText.find("Date/Time    : 2024:05:17 10:42:07"), std::string::npos);
    // The block still says "turned", and the picture stays as it is.
    EXPECT_NE(fromHeif->source.exifInfoText.find("Orientation  : rotate 90"), std::string::npos);
    EXPECT_EQ(fromHeif->source.loadOrientation, 1);
    EXPECT_TRUE(fromHeif->source.iccPresent);
    EXPECT_EQ(fromHeif->source.iccProfile, png.iccProfile);

    // The two loads are compared by the line estimation alone: the refinement after it
    // moves both towards the facade's true keystone, the lossy HEIF by less, and that
    // difference says nothing about how alike the pictures load.
    fromPng->session.refineCorrection = false;
    fromHeif->session.refineCorrection = false;
    const Correction fromPicture = Correct(*fromPng);
    const Correction heifCorrection = Correct(*fromHeif);
    EXPECT_NEAR(heifCorrection.rotation, fromPicture.rotation, 0.01);
    EXPECT_NEAR(heifCorrection.perspective, fromPicture.perspective, 0.03);

    NullProgress progress;
    const std::string output = dir.file("out.jpg");
    const WrittenFile file = WriteJpeg(Plain(36, 27), output, {}, fromHeif->source, progress);
    ASSERT_TRUE(file.ok) << file.error;
    ExpectCarried(output, png.iccProfile, 1);
}

// The rotation and mirror properties of a HEIF turn its picture as the orientation tag
// they stand for would.
TEST_F(PhonePictures, HeifRotationAndMirrorPropertiesAreApplied)
{
    // Flat colour with a bright block at the top left, large enough to survive the codec.
    RawPicture stored = MakeRaw(64, 32, 3);
    for (int t = 0; t < stored.height; ++t) {
        for (int x = 0; x < stored.width; ++x) {
            const bool block = x < 16 && t < 16;
            std::uint8_t* p = stored.At(x, t);
            p[0] = block ? 240 : 40;
            p[1] = block ? 240 : 80;
            p[2] = block ? 240 : 120;
        }
    }
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string path = dir.file("turned.heic");
        if (!EncodeHeifOriented(stored, orientation, path)) GTEST_SKIP() << "libheif has no HEVC encoder here";
        const auto loaded = Load(path, 0);  // the setting concerns tags, not the file's own rotation
        ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
        const bool turned = orientation >= 5;
        const int width = turned ? 32 : 64;
        const int height = turned ? 64 : 32;
        ASSERT_EQ(loaded->session.image.width, width);
        ASSERT_EQ(loaded->session.image.height, height);
        const Position block = OrientedPosition(orientation, 8, 8, width, height);
        const Position away = OrientedPosition(orientation, 48, 24, width, height);
        EXPECT_GT(Bgr(loaded->session.image, block.x, block.t)[0], 200);
        EXPECT_NEAR(Bgr(loaded->session.image, away.x, away.t)[2], 40, 8);
    }
}

TEST_F(PhonePictures, DamagedAndLyingHeifFilesAreRefusedCleanly)
{
    if (!HeifEncoderAvailable()) GTEST_SKIP() << kNoHeifEncoder;
    const std::string pngPath = Write("small.png", EncodePng(PngFromRaw(FacadePicture(64, 48, 0, 0))));
    const std::string heifPath = dir.file("small.heic");
    ASSERT_TRUE(EncodeHeifWithTool(pngPath, heifPath, 80));
    const Bytes good = readFile(heifPath);
    // Every picture-size property claims 11000 x 11000 pixels.
    Bytes huge = good;
    for (std::size_t i = 0; i + 16 <= huge.size(); ++i) {
        if (huge[i] == 'i' && huge[i + 1] == 's' && huge[i + 2] == 'p' && huge[i + 3] == 'e') {
            for (std::size_t field : {i + 8, i + 12}) {
                huge[field] = 0;
                huge[field + 1] = 0;
                huge[field + 2] = 0x2A;
                huge[field + 3] = 0xF8;
            }
        }
    }
    Bytes noData = good;
    for (std::size_t i = 0; i + 4 <= noData.size(); ++i) {
        if (noData[i] == 'm' && noData[i + 1] == 'd' && noData[i + 2] == 'a' && noData[i + 3] == 't') {
            std::fill(noData.begin() + static_cast<long>(i) + 4, noData.end(), std::uint8_t{0});
        }
    }
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"cut after its header boxes", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"picture size far beyond the file", huge},
        {"picture data zeroed", noData},
        {"nothing but the file-type box", Bytes(good.begin(), good.begin() + 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = Load(Write("bad.heic", c.bytes));
        ASSERT_FALSE(loaded->result.ok());
        EXPECT_NE(loaded->result.error().find("could not be read as a HEIF picture"), std::string::npos)
            << loaded->result.error();
        EXPECT_EQ(loaded->session.pictureLoaded, 0);
        EXPECT_TRUE(loaded->session.image.pictureBits.empty());
    }
}

}  // namespace
}  // namespace tiltor::imaging::testing
