// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of more than 8 bits a sample: loaded at full depth beside the 8-bit working
// image, resampled and written at full depth; 8-bit pictures keep their exact output.
#include "phone_fixtures.h"
#include "picture_fixtures.h"
#include "test_support.h"
#include "tiltor/engine/common/memory_budget.h"
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/output_names.h"
#include "tiltor/imaging/write/render_result.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>

namespace tiltor::imaging::testing {
namespace {

// Returns the 64-bit FNV-1a hash of the whole file's bytes. A file that cannot be opened reads as
// no bytes and hashes to the starting value, so a missing output fails the comparison instead of
// crashing.
std::uint64_t FileHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t hash = 14695981039346656037ull;
    // The char is cast to uint8_t before the xor, so bytes with the high bit set are not
    // sign-extended into the upper bits of the hash.
    for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    return hash;
}

// Returns the stream's state after the write, so a failed open or a short write gives false to the
// ASSERT_TRUE callers.
bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Keeps the session behind a unique_ptr so the whole struct can be moved out of LoadCorrectWrite.
// Callers then read session->correction and estimatedRotation after the run, beside the source and
// the render outcome.
struct Corrected {
    std::unique_ptr<TiltorSession> session = std::make_unique<TiltorSession>();
    PictureSource source;
    RenderOutcome outcome;
};

// Loads `path`, corrects it automatically and writes TIFF, BMP and JPEG beside `base`.
Corrected LoadCorrectWrite(const std::string& path, const std::string& base, int bicubic, int sharpen)
{
    Corrected run;
    TiltorSession& session = *run.session;
    session.settings.bicubicResampling = bicubic;
    session.settings.sharpen = sharpen;
    NullProgress progress;
    // The load fills session.image and the source description; everything after it works on that
    // image.
    const Result<PictureFormat> load = LoadPicture(path, session, run.source, progress);
    EXPECT_TRUE(load) << load.error();
    // On a failed load the EXPECT above has already reported the error, and returning early keeps
    // the correction and render from running on an empty image.
    if (!load) return run;
    // The gray analysis image is derived before OnAutomaticCorrection is called, the order this
    // helper always keeps.
    DeriveAnalysisGray(session.image, session.settings.preprocessing, 1);
    EXPECT_EQ(OnAutomaticCorrection(session, progress), CorrectionOutcome::Corrected);
    RenderRequest request;
    // The extension given here is not one of those read back: the tests open base.tif, base.bmp
    // and base.jpg, so the written names take their own extensions.
    request.path = base + ".xxx";
    // kOutputAll makes one render produce the TIFF, BMP and JPEG that the tests hash or compare.
    request.resultTypesOverride = kOutputAll;
    request.threads = 1;
    run.outcome = RenderResult(session, run.source, request, progress);
    EXPECT_TRUE(run.outcome.AllWritten());
    return run;
}

// The files an 8-bit picture gives, by their hashes, as they were before full-depth
// pictures were kept: the 8-bit path must not change by a byte.
TEST(EightBitSources, WriteTheSameBytesAsBefore)
{
    // One picture serves every case, so only the input format and the resampling and sharpening
    // settings change between rows.
    const RawPicture facade = SoftFacadePicture(240, 180, 0.03, 0.2);
    const struct {
        const char* format;
        int bicubic;
        int sharpen;
        std::uint64_t tif;
        std::uint64_t bmp;
        std::uint64_t jpg;
    } cases[] = {
        {"tif", 1, 1, 8939375482250353526u, 12417920386479138375u, 709604949088144379u},
        {"png", 1, 0, 13641956204511438937u, 5801948974330778780u, 5848700505399645731u},
        {"tif", 0, 0, 10697417743620245892u, 11069346209446964133u, 18252194295351860133u},
    };
    // Every case reuses the names in.<format> and out.*, so each case overwrites the previous
    // case's files before hashing them.
    ScratchDir dir;
    for (const auto& c : cases) {
        // Labels each failure, e.g. the first case reads "tif bicubic sharpened" and the third
        // "tif bilinear".
        SCOPED_TRACE(std::string(c.format) + (c.bicubic ? " bicubic" : " bilinear") + (c.sharpen ? " sharpened" : ""));
        const std::string input = dir.file(std::string("in.") + c.format);
        // Only "tif" goes through WriteTiffFile; any other format string is written as a PNG made
        // from the same raw picture.
        ASSERT_TRUE(std::string(c.format) == "tif" ? WriteTiffFile(input, facade)
                                                   : WriteBytes(input, EncodePng(PngFromRaw(facade))));
        // The returned run is not inspected here; only the three files it writes are hashed
        // against the case's expected values.
        const Corrected run = LoadCorrectWrite(input, dir.file("out"), c.bicubic, c.sharpen);
        EXPECT_EQ(FileHash(dir.file("out.tif")), c.tif);
        EXPECT_EQ(FileHash(dir.file("out.bmp")), c.bmp);
        EXPECT_EQ(FileHash(dir.file("out.jpg")), c.jpg);
    }
}

// Samples spread over the whole 16-bit range, many next to the points where rounding to
// 8 bits changes.
std::vector<std::uint16_t> SpreadSamples(std::size_t count)
{
    std::vector<std::uint16_t> samples(count);
    // A fixed seed makes the same sample sequence on every run, so failures repeat.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        // Level is 0..255 and the offset is -4..4. For example, level 100 gives 100*257+128 =
        // 25828, and the sample lands in 25824..25832; the clamp only matters at the ends of the
        // range.
        const std::uint32_t level = (state >> 8) % 256;
        const int offset = static_cast<int>((state >> 20) % 9) - 4;
        samples[i] =
            static_cast<std::uint16_t>(std::clamp<int>(static_cast<int>(level * 257 + 128) + offset, 0, 65535));
        // Indices 0, 7, 14, … are replaced by the top 16 bits of the generator state, so arbitrary
        // values across the whole range are mixed in as well.
        if (i % 7 == 0) samples[i] = static_cast<std::uint16_t>(state >> 16);
    }
    return samples;
}

// Top-down blue, green, red as libtiff's RGBA interface reads the file.
Bytes ReducedByLibtiff(const std::string& path)
{
    // Returns an empty vector when the file cannot be opened or decoded, which then differs from
    // any non-empty row set it is compared with.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // The width is widened to size_t before the multiply, so width*height is not computed in 32
    // bits.
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    // ORIENTATION_TOPLEFT puts the top row first, the same order EightBitRows produces; the call
    // reports success as 1.
    const bool ok = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    TIFFClose(tiff);
    if (!ok) return {};
    Bytes bgr;
    // Each packed raster value yields blue, green and red in that order; alpha is dropped,
    // matching the three bytes per pixel of the working image.
    for (const std::uint32_t value : raster) {
        bgr.push_back(static_cast<std::uint8_t>(TIFFGetB(value)));
        bgr.push_back(static_cast<std::uint8_t>(TIFFGetG(value)));
        bgr.push_back(static_cast<std::uint8_t>(TIFFGetR(value)));
    }
    return bgr;
}

// The working image's 8-bit picture and its full-depth one, top-down, unpadded.
Bytes EightBitRows(const WorkingImage& image)
{
    // Rows are stored bottom-up: the top row t = 0 of a 21-row image is stored row 20 at
    // rowOffset[20]. Only 3*width bytes are copied, so any row padding is skipped.
    Bytes bgr;
    for (int t = 0; t < image.height; ++t) {
        const std::uint8_t* row = image.pictureBits.data() + image.rowOffset[image.height - 1 - t];
        bgr.insert(bgr.end(), row, row + 3 * static_cast<std::size_t>(image.width));
    }
    return bgr;
}

// Walks the rows in the same bottom-up order as EightBitRows, taking 3*width 16-bit samples from
// each full-depth row, so the two results line up sample for sample.
std::vector<std::uint16_t> DeepRows(WorkingImage& image)
{
    std::vector<std::uint16_t> bgr;
    for (int t = 0; t < image.height; ++t) {
        const std::uint16_t* row = image.DeepRow(image.height - 1 - t);
        bgr.insert(bgr.end(), row, row + 3 * static_cast<std::size_t>(image.width));
    }
    return bgr;
}

// The source's colour samples as blue, green, red (gray repeated), alpha left out.
std::vector<std::uint16_t> SourceBgr(const std::vector<std::uint16_t>& samples, int samplesPerPixel, bool gray)
{
    std::vector<std::uint16_t> bgr;
    // Steps one pixel at a time, so alpha samples are skipped. With gray plus alpha (two samples
    // per pixel), the pixel (g, a) yields g, g, g.
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(samplesPerPixel)) {
        // Counting c down from 2 pushes source samples 2, 1, 0, turning the source's red, green,
        // blue order into blue, green, red.
        for (int c = 2; c >= 0; --c) bgr.push_back(samples[i + (gray ? 0 : static_cast<std::size_t>(c))]);
    }
    return bgr;
}

TEST(DeepTiff, LoadsAtFullDepthBesideTheEightBitsLibtiffGives)
{
    const struct {
        const char* name;
        std::uint16_t photometric;
        int samplesPerPixel;
        int extraSample;
        bool separate;
        bool tiled;
        int compression;
        int predictor;
        // Rows that leave the width out take 37; only "gray tiles" sets 32.
        int width = 37;
    } cases[] = {
        {"rgb strips", PHOTOMETRIC_RGB, 3, -1, false, false, COMPRESSION_NONE, PREDICTOR_NONE},
        {"rgb separate lzw", PHOTOMETRIC_RGB, 3, -1, true, false, COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
        {"rgb tiles deflate", PHOTOMETRIC_RGB, 3, -1, false, true, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
        {"rgb separate tiles", PHOTOMETRIC_RGB, 3, -1, true, true, COMPRESSION_LZW, PREDICTOR_NONE},
        {"rgba associated", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA, false, false, COMPRESSION_NONE, PREDICTOR_NONE},
        {"rgba unspecified", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNSPECIFIED, true, true, COMPRESSION_NONE, PREDICTOR_NONE},
        {"rgba unassociated", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, false, false, COMPRESSION_ADOBE_DEFLATE,
         PREDICTOR_NONE},
        {"gray", PHOTOMETRIC_MINISBLACK, 1, -1, false, false, COMPRESSION_LZW, PREDICTOR_NONE},
        // libtiff's RGBA interface misplaces 16-bit gray in tiles cut off by the right
        // edge: the full-depth reader is compared where libtiff reads it right.
        {"gray tiles", PHOTOMETRIC_MINISBLACK, 1, -1, false, true, COMPRESSION_NONE, PREDICTOR_NONE, 32},
        {"gray alpha", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNASSALPHA, false, false, COMPRESSION_NONE,
         PREDICTOR_NONE},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeepTiff picture;
        picture.width = c.width;
        picture.height = 21;
        picture.photometric = c.photometric;
        picture.samplesPerPixel = c.samplesPerPixel;
        picture.extraSample = c.extraSample;
        picture.separatePlanes = c.separate;
        picture.tiled = c.tiled;
        picture.compression = c.compression;
        picture.predictor = c.predictor;
        // One sample per channel per pixel, e.g. 37*21*3 = 2331 for the RGB rows.
        picture.samples = SpreadSamples(static_cast<std::size_t>(c.width * 21 * c.samplesPerPixel));
        const std::string path = dir.file("deep.tif");
        // The same file name is rewritten for every case.
        ASSERT_TRUE(WriteDeepTiff(path, picture));
        TiltorSession session;
        PictureSource source;
        NullProgress progress;
        const Result<PictureFormat> load = LoadPicture(path, session, source, progress);
        ASSERT_TRUE(load) << load.error();
        // A 16-bit source must keep its full-depth copy beside the 8-bit image; the comparisons
        // below depend on it.
        ASSERT_TRUE(session.image.HasDeepBits());
        // The 8-bit working image must equal libtiff's own 8-bit reduction byte for byte.
        EXPECT_EQ(EightBitRows(session.image), ReducedByLibtiff(path));
        // Full-depth samples are compared with the source for every row except RGB with
        // unassociated alpha. Gray with alpha is still checked, on its gray sample only.
        if (c.extraSample != EXTRASAMPLE_UNASSALPHA || c.photometric == PHOTOMETRIC_MINISBLACK) {
            EXPECT_EQ(DeepRows(session.image),
                      SourceBgr(picture.samples, c.samplesPerPixel, c.photometric == PHOTOMETRIC_MINISBLACK));
        }
    }
}

// Each case writes a TIFF whose sample layout the loader refuses. The load must fail with a
// message naming the file and the layout, before any memory is reserved or a picture marked
// loaded.
TEST(DeepTiff, SamplesNoReaderTakesAreRefusedBeforeAnyAllocation)
{
    const struct {
        int bits;
        int format;
        const char* layout;
    } cases[] = {
        {32, SAMPLEFORMAT_IEEEFP, "32-bit floating point"},  {16, SAMPLEFORMAT_IEEEFP, "16-bit floating point"},
        {16, SAMPLEFORMAT_INT, "16-bit signed integers"},    {12, SAMPLEFORMAT_UINT, "12-bit unsigned integers"},
        {32, SAMPLEFORMAT_UINT, "32-bit unsigned integers"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        DeepTiff picture;
        picture.width = 20;
        picture.height = 10;
        picture.bitsPerSample = c.bits;
        picture.sampleFormat = c.format;
        const std::string path = dir.file("odd.tif");
        ASSERT_TRUE(WriteDeepTiff(path, picture));
        TiltorSession session;
        bool reserved = false;
        // The hook flips the flag on any reservation, whatever its size, so even a small early
        // reservation fails the test.
        session.reserveMemory = [&reserved](std::uint64_t) { reserved = true; };
        PictureSource source;
        NullProgress progress;
        const Result<PictureFormat> load = LoadPicture(path, session, source, progress);
        ASSERT_FALSE(load);
        // Both the path and the layout phrase, e.g. "12-bit unsigned integers", must appear in the
        // error text.
        EXPECT_NE(load.error().find(path), std::string::npos) << load.error();
        EXPECT_NE(load.error().find(c.layout), std::string::npos) << load.error();
        EXPECT_FALSE(reserved);
        EXPECT_FALSE(session.pictureLoaded);
    }
}

// Blue, green, red as libpng's own 8-bit conversion gives them, laid on white.
Bytes ReducedByLibpng(const Bytes& file)
{
    // Reads the PNG from memory: the callback copies the requested count from the current position
    // and advances it.
    struct Reader {
        const Bytes* bytes;
        std::size_t at = 0;
    } reader{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t count) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        std::memcpy(out, r->bytes->data() + r->at, count);
        r->at += count;
    });
    // EXPAND, SCALE_16, GRAY_TO_RGB and BGR leave 8-bit rows in blue, green, red order, plus alpha
    // where the colour type has it. This is libpng's own 16-to-8 reduction, which the loader's
    // 8-bit image must match.
    png_read_png(png, info,
                 PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_SCALE_16 | PNG_TRANSFORM_GRAY_TO_RGB | PNG_TRANSFORM_BGR,
                 nullptr);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    // png_read_png has already deinterlaced the picture, so interlaced cases give the same
    // top-down row layout.
    png_bytepp rows = png_get_rows(png, info);
    Bytes bgr;
    for (png_uint_32 t = 0; t < height; ++t) {
        for (png_uint_32 x = 0; x < width; ++x) {
            const png_bytep pixel = rows[t] + static_cast<std::size_t>(x) * channels;
            // A picture without alpha passes 255 to OnWhite for every pixel.
            const std::uint8_t alpha = channels == 4 ? pixel[3] : 255;
            for (int c = 0; c < 3; ++c) bgr.push_back(OnWhite(pixel[c], alpha));
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return bgr;
}

TEST(DeepPng, LoadsAtFullDepthBesideTheEightBitsLibpngGives)
{
    const struct {
        const char* name;
        int colourType;
        bool interlaced;
    } cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, false},
        {"rgb interlaced", PNG_COLOR_TYPE_RGB, true},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, false},
        {"gray", PNG_COLOR_TYPE_GRAY, false},
        {"gray alpha", PNG_COLOR_TYPE_GRAY_ALPHA, true},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngPicture picture;
        picture.width = 29;
        picture.height = 17;
        picture.colourType = c.colourType;
        picture.bitDepth = 16;
        picture.interlaced = c.interlaced;
        // Channels() sets the sample count per colour type, e.g. 29*17*4 = 1972 for RGBA.
        picture.samples = SpreadSamples(static_cast<std::size_t>(29 * 17 * picture.Channels()));
        const Bytes file = EncodePng(picture);
        const std::string path = dir.file("deep.png");
        ASSERT_TRUE(WriteBytes(path, file));
        TiltorSession session;
        PictureSource source;
        NullProgress progress;
        const Result<PictureFormat> load = LoadPicture(path, session, source, progress);
        ASSERT_TRUE(load) << load.error();
        ASSERT_TRUE(session.image.HasDeepBits());
        // The 8-bit image must equal libpng's reduction laid on white, for alpha cases as well.
        EXPECT_EQ(EightBitRows(session.image), ReducedByLibpng(file));
        // Full-depth samples are compared with the source only for colour types without alpha, so
        // "rgba" and "gray alpha" are not checked here.
        const bool alpha = (c.colourType & PNG_COLOR_MASK_ALPHA) != 0;
        if (!alpha) {
            EXPECT_EQ(DeepRows(session.image),
                      SourceBgr(picture.samples, picture.Channels(), c.colourType == PNG_COLOR_TYPE_GRAY));
        }
    }
}

TEST(EightBitSources, KeepNoFullDepthCopy)
{
    ScratchDir dir;
    const std::string path = dir.file("plain.tif");
    // An 8-bit TIFF as the control: loading it must not create a full-depth copy.
    ASSERT_TRUE(WriteTiffFile(path, SoftFacadePicture(40, 30, 0, 0)));
    TiltorSession session;
    PictureSource source;
    NullProgress progress;
    ASSERT_TRUE(LoadPicture(path, session, source, progress));
    EXPECT_FALSE(session.image.HasDeepBits());
}

// The TIFF's samples, as 16-bit values (8-bit ones times 257), top-down and interleaved.
std::vector<std::uint16_t> TiffSamples(const std::string& path, int& bits)
{
    // Reads the output TIFF back scanline by scanline and puts 8-bit and 16-bit files on one
    // 16-bit scale.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t depth = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &depth);
    // The depth goes back through the out parameter so callers can check it beside the samples.
    bits = depth;
    std::vector<std::uint16_t> samples;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    for (std::uint32_t t = 0; t < height; ++t) {
        // Reading stops at the first failed scanline, leaving the vector short; the size
        // comparisons in the callers then fail.
        if (TIFFReadScanline(tiff, line.data(), t, 0) != 1) break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 3; ++i) {
            if (depth == 16) {
                std::uint16_t value = 0;
                // memcpy reads the 16-bit value from a byte buffer without an unaligned pointer
                // cast.
                std::memcpy(&value, line.data() + 2 * i, 2);
                samples.push_back(value);
            } else {
                // Multiplying by 257 maps 0..255 onto 0..65535, e.g. 128 becomes 32896, so 8-bit
                // levels sit where their 16-bit equals do.
                samples.push_back(static_cast<std::uint16_t>(line[i] * 257));
            }
        }
    }
    TIFFClose(tiff);
    return samples;
}

// Loads the picture, applies a fixed rotation and keystone and writes it as `base`.tif.
RenderOutcome CorrectByHand(const std::string& path, const std::string& base, OutputDepth depth, int sharpen = 1)
{
    // The fixed shift and rotation replace automatic estimation, so the same geometry is applied
    // to every source compared in a test.
    TiltorSession session;
    session.settings.sharpen = sharpen;
    PictureSource source;
    NullProgress progress;
    const Result<PictureFormat> load = LoadPicture(path, session, source, progress);
    EXPECT_TRUE(load) << load.error();
    AdjustPositions positions;
    positions.shift = 150;
    positions.rotation = 40;
    EXPECT_TRUE(ApplyAdjustment(session, positions, progress));
    RenderRequest request;
    request.path = base + ".xxx";
    // Only the TIFF is written, at the depth the caller asks for.
    request.resultTypesOverride = kOutputTiff;
    request.depth = depth;
    RenderOutcome outcome = RenderResult(session, source, request, progress);
    EXPECT_TRUE(outcome.AllWritten());
    return outcome;
}

TEST(DeepOutput, AGradientKeepsItsFineLevelsThroughACorrection)
{
    // Every pixel a level of its own, 65536 in all, rising left to right and top to bottom.
    DeepTiff gradient;
    gradient.width = 256;
    gradient.height = 256;
    gradient.samplesPerPixel = 1;
    gradient.photometric = PHOTOMETRIC_MINISBLACK;
    // Each sample is t*256 + x, e.g. row 3, column 5 is 773, so every value from 0 to 65535
    // appears exactly once.
    for (int t = 0; t < 256; ++t) {
        for (int x = 0; x < 256; ++x) gradient.samples.push_back(static_cast<std::uint16_t>(t * 256 + x));
    }
    ScratchDir dir;
    ASSERT_TRUE(WriteDeepTiff(dir.file("gradient.tif"), gradient));
    // OutputDepth::Source keeps a 16-bit source at 16 bits.
    CorrectByHand(dir.file("gradient.tif"), dir.file("out"), OutputDepth::Source);
    int bits = 0;
    const std::vector<std::uint16_t> samples = TiffSamples(dir.file("out.tif"), bits);
    EXPECT_EQ(bits, 16);
    const std::set<std::uint16_t> levels(samples.begin(), samples.end());
    // An 8-bit result could hold at most 256 distinct values, so more than 4096 shows the fine
    // levels survived resampling.
    EXPECT_GT(levels.size(), 4096u);
}

TEST(DeepOutput, ASixteenBitCopyGivesTheEightBitOutputWithinALevel)
{
    const RawPicture facade = SoftFacadePicture(160, 120, 0.02, 0.1);
    ScratchDir dir;
    ASSERT_TRUE(WriteTiffFile(dir.file("eight.tif"), facade));
    // The same facade is written twice, once at 8 bits and once as its 16-bit copy, so the only
    // difference between the runs is the source depth.
    ASSERT_TRUE(WriteDeepTiff(dir.file("deep.tif"), DeepCopy(facade)));
    // The 8-bit path truncates the resampled value, and the sharpened one once more; the
    // full-depth path rounds both. Sharpening (gain 1.3) can stretch the first difference
    // of up to one level to a second one.
    const struct {
        int sharpen;
        int levels;
    } cases[] = {{0, 1}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sharpen ? "sharpened" : "not sharpened");
        CorrectByHand(dir.file("eight.tif"), dir.file("eight-out"), OutputDepth::Source, c.sharpen);
        // The deep source is written at 8 bits, so both outputs are 8-bit files compared level for
        // level.
        CorrectByHand(dir.file("deep.tif"), dir.file("deep-out"), OutputDepth::Eight, c.sharpen);
        int eightBits = 0;
        int deepBits = 0;
        const std::vector<std::uint16_t> eight = TiffSamples(dir.file("eight-out.tif"), eightBits);
        const std::vector<std::uint16_t> deep = TiffSamples(dir.file("deep-out.tif"), deepBits);
        EXPECT_EQ(eightBits, 8);
        EXPECT_EQ(deepBits, 8);
        ASSERT_EQ(eight.size(), deep.size());
        int worst = 0;
        // The difference is taken in int and divided by 257 back into 8-bit levels. For example,
        // 25700 against 25957 is 257, one level.
        for (std::size_t i = 0; i < eight.size(); ++i) worst = std::max(worst, std::abs(eight[i] - deep[i]) / 257);
        EXPECT_LE(worst, c.levels);
    }
}

TEST(DeepSources, EstimateAsTheEightBitsLibtiffGivesThem)
{
    // Fine levels between the 8-bit ones, as a raw developer's output has them.
    const RawPicture facade = SoftFacadePicture(240, 180, 0.03, 0.2);
    DeepTiff deep = DeepCopy(facade);
    std::uint32_t state = 7;
    for (std::uint16_t& sample : deep.samples) {
        // (state >> 16) % 255 minus 127 shifts each sample by -127..127, less than half of one
        // 8-bit step of 257.
        state = state * 1103515245u + 12345u;
        sample =
            static_cast<std::uint16_t>(std::clamp<int>(sample + static_cast<int>((state >> 16) % 255) - 127, 0, 65535));
    }
    ScratchDir dir;
    ASSERT_TRUE(WriteDeepTiff(dir.file("deep.tif"), deep));
    RawPicture reduced = MakeRaw(facade.width, facade.height, 3);
    const Bytes bgr = ReducedByLibtiff(dir.file("deep.tif"));
    // libtiff's reduction comes back as blue, green, red, so the bytes are swapped into the raw
    // picture's red, green, blue order.
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
        reduced.samples[i] = bgr[i + 2];
        reduced.samples[i + 1] = bgr[i + 1];
        reduced.samples[i + 2] = bgr[i];
    }
    ASSERT_TRUE(WriteTiffFile(dir.file("eight.tif"), reduced));
    // Both runs use bicubic resampling and sharpening; matching rotation, perspective and estimate
    // show the analysis sees the same 8 bits from either source.
    const Corrected fromDeep = LoadCorrectWrite(dir.file("deep.tif"), dir.file("a"), 1, 1);
    const Corrected fromEight = LoadCorrectWrite(dir.file("eight.tif"), dir.file("b"), 1, 1);
    EXPECT_EQ(fromDeep.session->correction.rotation, fromEight.session->correction.rotation);
    EXPECT_EQ(fromDeep.session->correction.perspective, fromEight.session->correction.perspective);
    EXPECT_EQ(fromDeep.session->estimatedRotation, fromEight.session->estimatedRotation);
}

TEST(DeepOutput, TiffDepthFollowsTheRequest)
{
    RawPicture small = MakeRaw(12, 10, 3);
    // i*7 wraps modulo 256 in the cast, e.g. i = 40 gives 280, stored as 24; the 12*10*3 = 360
    // samples take many different values.
    for (std::size_t i = 0; i < small.samples.size(); ++i) small.samples[i] = static_cast<std::uint8_t>(i * 7);
    ScratchDir dir;
    ASSERT_TRUE(WriteTiffFile(dir.file("eight.tif"), small));
    ASSERT_TRUE(WriteDeepTiff(dir.file("deep.tif"), DeepCopy(small)));
    const struct {
        const char* source;
        OutputDepth depth;
        int bits;
    } cases[] = {
        {"eight.tif", OutputDepth::Source, 8},
        {"eight.tif", OutputDepth::Sixteen, 16},
        {"deep.tif", OutputDepth::Source, 16},
        {"deep.tif", OutputDepth::Eight, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + std::to_string(c.bits));
        // Sharpening is off in every case; only the output depth is checked here.
        CorrectByHand(dir.file(c.source), dir.file("out"), c.depth, 0);
        int bits = 0;
        const std::vector<std::uint16_t> samples = TiffSamples(dir.file("out.tif"), bits);
        EXPECT_EQ(bits, c.bits);
        // An 8-bit source written at 16 bits holds its 8-bit values times 257.
        if (std::string(c.source) == "eight.tif") {
            // Each sample of an 8-bit source written at 16 bits must be a multiple of 257, i.e. no
            // in-between levels appear.
            for (const std::uint16_t sample : samples) ASSERT_EQ(sample % 257, 0);
        }
    }
}

// Returns the embedded ICC profile, or empty when the tag is absent. The bytes are copied before
// TIFFClose, since the pointer comes from the open TIFF handle.
Bytes TiffProfile(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return {};
    std::uint32_t length = 0;
    const std::uint8_t* data = nullptr;
    Bytes profile;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &data) && data) profile.assign(data, data + length);
    TIFFClose(tiff);
    return profile;
}

// A 16-bit TIFF carries the source's colour profile, from a TIFF as from a PNG; 8-bit
// TIFF output stays without one, as it always was.
TEST(DeepOutput, SixteenBitTiffCarriesTheSourceProfile)
{
    RawPicture small = MakeRaw(12, 10, 3);
    for (std::size_t i = 0; i < small.samples.size(); ++i) small.samples[i] = static_cast<std::uint8_t>(i * 5);
    const Bytes profile = MinimalIccProfile(77);
    ScratchDir dir;
    DeepTiff deepTiff = DeepCopy(small);
    deepTiff.iccProfile = profile;
    ASSERT_TRUE(WriteDeepTiff(dir.file("deep.tif"), deepTiff));
    PngPicture png = PngFromRaw(small);
    png.iccProfile = profile;
    ASSERT_TRUE(WriteBytes(dir.file("eight.png"), EncodePng(png)));
    // The same PNG struct is reused, profile included, at 16 bits. Samples times 257 keep the
    // picture's values equal to the 8-bit ones.
    png.bitDepth = 16;
    for (std::uint16_t& sample : png.samples) sample = static_cast<std::uint16_t>(sample * 257);
    ASSERT_TRUE(WriteBytes(dir.file("deep.png"), EncodePng(png)));
    const struct {
        const char* source;
        OutputDepth depth;
        bool profile;
    } cases[] = {
        {"deep.tif", OutputDepth::Source, true},   {"deep.png", OutputDepth::Source, true},
        {"eight.png", OutputDepth::Sixteen, true}, {"eight.png", OutputDepth::Source, false},
        {"deep.tif", OutputDepth::Eight, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        CorrectByHand(dir.file(c.source), dir.file("out"), c.depth, 0);
        EXPECT_EQ(TiffProfile(dir.file("out.tif")), c.profile ? profile : Bytes{});
    }
}

// Blue, green, red as libheif converts the picture to 8 bits itself.
Bytes ReducedByLibheif(const std::string& path)
{
    // Every failed step leaves bgr empty, which fails the comparison; the image, options, handle
    // and context are released in reverse order of acquisition.
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    Bytes bgr;
    if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        heif_decoding_options* options = heif_decoding_options_alloc();
        // Asks libheif to reduce more-than-8-bit pictures to 8 bits itself, giving the reference
        // the loader must match.
        options->convert_hdr_to_8bit = 1;
        if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options).code ==
            heif_error_Ok) {
            int stride = 0;
            const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            const int width = heif_image_get_width(image, heif_channel_interleaved);
            const int height = heif_image_get_height(image, heif_channel_interleaved);
            for (int t = 0; t < height; ++t) {
                for (int x = 0; x < width; ++x) {
                    // Rows are addressed by stride, which may exceed 3*width, and each pixel is
                    // pushed as blue, green, red.
                    const std::uint8_t* pixel = plane + static_cast<std::size_t>(t) * stride + 3 * x;
                    bgr.insert(bgr.end(), {pixel[2], pixel[1], pixel[0]});
                }
            }
            heif_image_release(image);
        }
        heif_decoding_options_free(options);
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return bgr;
}

TEST(DeepHeif, TenBitPictureLoadsAtFullDepthBesideTheEightBitsLibheifGives)
{
    // The test skips, rather than fails, where no HEIF encoder tool is found.
    if (!HeifEncoderAvailable()) GTEST_SKIP() << kNoHeifEncoder;
    const RawPicture facade = SoftFacadePicture(96, 64, 0.02, 0.1);
    PngPicture png = PngFromRaw(facade);
    png.bitDepth = 16;
    for (std::size_t i = 0; i < png.samples.size(); ++i) {
        // Each sample is the 8-bit value times 257 plus i % 200 (0..199), below one 8-bit step;
        // for example 100 at i = 450 gives 25700 + 50 = 25750. The min caps overflow at 65535.
        png.samples[i] = static_cast<std::uint16_t>(std::min<std::size_t>(65535, png.samples[i] * 257u + i % 200));
    }
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.file("deep.png"), EncodePng(png)));
    // From a 16-bit PNG the encoder makes a 10-bit picture.
    ASSERT_TRUE(EncodeHeifWithTool(dir.file("deep.png"), dir.file("deep.heic"), 95));
    TiltorSession session;
    PictureSource source;
    NullProgress progress;
    const Result<PictureFormat> load = LoadPicture(dir.file("deep.heic"), session, source, progress);
    ASSERT_TRUE(load) << load.error();
    ASSERT_TRUE(session.image.HasDeepBits());
    const Bytes eight = EightBitRows(session.image);
    // The 8-bit image must equal libheif's own reduction byte for byte.
    EXPECT_EQ(eight, ReducedByLibheif(dir.file("deep.heic")));
    const std::vector<std::uint16_t> deep = DeepRows(session.image);
    ASSERT_EQ(deep.size(), eight.size());
    int worst = 0;
    for (std::size_t i = 0; i < deep.size(); ++i)
        worst = std::max(worst, std::abs(NearestEightBit(deep[i]) - eight[i]));
    EXPECT_LE(worst, 2);
    const std::set<std::uint16_t> levels(deep.begin(), deep.end());
    // More than 256 distinct values shows the full-depth copy holds levels an 8-bit picture
    // cannot.
    EXPECT_GT(levels.size(), 256u);
}

// A picture's share of the memory budget counts its full-depth copy and 16-bit output.
TEST(DeepSources, MemoryShareCountsTheFullDepthCopy)
{
    RawPicture small = MakeRaw(40, 30, 3);
    ScratchDir dir;
    ASSERT_TRUE(WriteTiffFile(dir.file("eight.tif"), small));
    ASSERT_TRUE(WriteDeepTiff(dir.file("deep.tif"), DeepCopy(small)));
    PngPicture png = PngFromRaw(small);
    png.bitDepth = 16;
    ASSERT_TRUE(WriteBytes(dir.file("deep.png"), EncodePng(png)));
    const struct {
        const char* file;
        bool deep;
    } cases[] = {{"eight.tif", false}, {"deep.tif", true}, {"deep.png", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TiltorSession session;
        std::uint64_t largest = 0;
        // The hook records the largest single reservation made during the load.
        session.reserveMemory = [&largest](std::uint64_t bytes) { largest = std::max(largest, bytes); };
        PictureSource source;
        NullProgress progress;
        ASSERT_TRUE(LoadPicture(dir.file(c.file), session, source, progress));
        const std::uint64_t deepBytes = DeepPictureExtraBytes(40, 30);
        // A deep source must reserve at least the picture's share plus the full-depth extra; an
        // 8-bit source must reserve at least the picture's share.
        EXPECT_GE(largest, PictureMemoryBytes(40, 30) + (c.deep ? deepBytes : 0));
        if (!c.deep) {
            // For the 8-bit source the largest reservation stays below that sum, so no full-depth
            // share was counted.
            EXPECT_LT(largest, PictureMemoryBytes(40, 30) + deepBytes);
        }
    }
}

// A 16-bit TIFF that breaks off fails with a reason and leaves no picture behind.
TEST(DeepTiff, CutShortFailsAndLeavesNoPicture)
{
    DeepTiff picture;
    picture.width = 64;
    picture.height = 48;
    picture.compression = COMPRESSION_LZW;
    picture.samples = SpreadSamples(64 * 48 * 3);
    ScratchDir dir;
    const std::string path = dir.file("cut.tif");
    ASSERT_TRUE(WriteDeepTiff(path, picture));
    // The strips come before the directory at the end of the file: the middle goes.
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Keeps the first quarter, zero-fills to the half and appends the second half unchanged. For a
    // 4000-byte file, bytes 1000..1999 become zeros while the size and the trailing directory
    // stay.
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 4));
    cut.resize(bytes.size() / 2, 0);
    cut.insert(cut.end(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end());
    ASSERT_TRUE(WriteBytes(path, cut));
    TiltorSession session;
    PictureSource source;
    NullProgress progress;
    const Result<PictureFormat> load = LoadPicture(path, session, source, progress);
    // The load must fail with the path in its message and leave neither a loaded picture nor a
    // full-depth copy.
    ASSERT_FALSE(load);
    EXPECT_NE(load.error().find(path), std::string::npos) << load.error();
    EXPECT_FALSE(session.pictureLoaded);
    EXPECT_FALSE(session.image.HasDeepBits());
}

}  // namespace
}  // namespace tiltor::imaging::testing
