// SPDX-License-Identifier: GPL-3.0-or-later
// PNG pictures through libpng: every bit depth and colour type, reduced to 8-bit blue,
// green, red (16-bit pictures kept at full depth beside that); transparency laid on
// white; the eXIf block read like a JPEG's EXIF.
#include "tiltor/engine/common/memory_budget.h"
#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

namespace tiltor::imaging {

namespace {

// libpng reports a fatal error through the error function, which must not return: it
// jumps back to the setjmp of the step that called libpng.
struct Errors {
    std::string name;
    const MetadataContext* context = nullptr;
    std::string lastMessage;
};

[[noreturn]] void ErrorExit(png_structp png, png_const_charp message)
{
    auto* errors = static_cast<Errors*>(png_get_error_ptr(png));
    errors->lastMessage = message ? message : "unknown error";
    if (errors->context->sink) errors->context->sink("PNG '" + errors->name + "': " + errors->lastMessage + "\n");
    png_longjmp(png, 1);
}

void Warning(png_structp png, png_const_charp message)
{
    const auto* errors = static_cast<const Errors*>(png_get_error_ptr(png));
    if (errors->context->sink) errors->context->sink("PNG '" + errors->name + "': " + (message ? message : "") + "\n");
}

// Reads the stream for libpng; a stream that ends early is reported in words a user
// understands rather than libpng's bare "Read Error".
void ReadBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fread(out, 1, count, file) != count) png_error(png, "the file ends early");
}

struct Decoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    Errors errors;
    // Owned here, outside the functions a libpng error leaves by longjmp.
    std::vector<png_bytep> sourceRows;  // rows libpng writes into, top-down
    std::vector<std::uint8_t> scratch;  // those rows when they are not the sink's own
    bool allRowsRead = false;

    ~Decoder()
    {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    }
};

// What the header says, once libpng's conversions are set up.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int passes = 1;    // 7 for an interlaced picture
    int channels = 3;  // after conversion: 3 (blue, green, red) or 4 (with alpha)
    // 16 bits a sample, kept at full depth: the rows hold 16-bit samples in the host's order.
    bool deep = false;
};

// A 16-bit sample scaled to 8 bits exactly as libpng's png_set_scale_16 does it.
std::uint8_t Scale16(std::uint16_t sample)
{
    const int high = sample >> 8;
    const int low = sample & 0xFF;
    return static_cast<std::uint8_t>(high + (((low - high + 128) * 65535) >> 24));
}

// Lays a 16-bit sample with coverage `alpha` (0 .. 65535) on white.
std::uint16_t OnWhite16(std::uint16_t value, std::uint16_t alpha)
{
    const std::uint64_t a = alpha;
    return static_cast<std::uint16_t>((value * a + 65535 * (65535 - a) + 32767) / 65535);
}

// Side limits for libpng: beyond them it refuses the header itself. The pixel count is
// checked against the working image's own limits afterwards.
constexpr std::uint32_t kMaxPngSide = 1u << 20;
// Ancillary chunks (profile, text, EXIF) are held whole in memory: none may be larger.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;

bool ReadHeaderStep(Decoder& decoder, std::FILE* file, Header& header)
{
    png_structp png = decoder.png;
    png_infop info = decoder.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_read_fn(png, file, ReadBytes);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.bitDepth = png_get_bit_depth(png, info);
    header.colourType = png_get_color_type(png, info);
    // Palette, low-depth gray and transparency chunks become plain 8-bit samples with an
    // alpha channel where there was transparency; 16-bit samples stay whole, in the
    // host's byte order, and are scaled (not cut) to 8 bits beside that.
    png_set_expand(png);
    header.deep = header.bitDepth == 16;
    if (header.deep) {
        png_set_swap(png);
    } else {
        png_set_scale_16(png);
    }
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    header.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header.channels = png_get_channels(png, info);
    return true;
}

// Reads every row into decoder.sourceRows: one pass for a plain picture, seven over the
// same rows for an interlaced one. A plain picture is read row by row and each row handed
// on at once through `rowDone`.
template <typename RowDone>
bool ReadRowsStep(Decoder& decoder, const Header& header, RowDone& rowDone)
{
    png_structp png = decoder.png;
    if (setjmp(png_jmpbuf(png))) return false;
    const int height = static_cast<int>(header.height);
    if (header.passes > 1) {
        png_read_image(png, decoder.sourceRows.data());
        for (int t = 0; t < height; ++t) rowDone(t);
    } else {
        for (int t = 0; t < height; ++t) {
            png_read_row(png, decoder.sourceRows[static_cast<std::size_t>(t)], nullptr);
            rowDone(t);
        }
    }
    decoder.allRowsRead = true;
    // What follows the last row (text, a late eXIf block, the end chunk) costs no pixel:
    // an error there does not fail the load.
    png_read_end(png, decoder.endInfo);
    return true;
}

long StreamSize(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return size;
}

// Deflate never expands its input more than 1032 times: a file smaller than the rows its
// header declares, divided by that, cannot hold them. Refused before anything is made.
constexpr std::int64_t kMaxDeflateRatio = 1032;

bool PlausibleSize(long fileSize, const Header& header)
{
    if (fileSize < 0) return true;  // not a seekable stream: nothing to measure against
    const int samples = (header.colourType & PNG_COLOR_MASK_PALETTE) ? 1
                        : (header.colourType & PNG_COLOR_MASK_COLOR) ? 3
                                                                     : 1;
    const int alpha = (header.colourType & PNG_COLOR_MASK_ALPHA) ? 1 : 0;
    const std::int64_t rowBits = static_cast<std::int64_t>(header.width) * (samples + alpha) * header.bitDepth;
    // Each row starts with its filter byte.
    const std::int64_t declared = static_cast<std::int64_t>(header.height) * ((rowBits + 7) / 8 + 1);
    return declared <= static_cast<std::int64_t>(fileSize) * kMaxDeflateRatio;
}

std::vector<std::uint8_t> ExifBlock(png_structp png, png_infop info)
{
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (!info || png_get_eXIf_1(png, info, &length, &exif) == 0 || !exif) return {};
    return exifSegmentFromBlock(std::span<const std::uint8_t>(exif, length));
}

}  // namespace

Status ReadPng(std::FILE* file, const std::string& name, PictureSink& sink, PictureSource& source,
               bool applyOrientation, Progress& progress, const MetadataContext& context)
{
    Decoder decoder;
    decoder.errors.name = name;
    decoder.errors.context = &context;
    decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder.errors, ErrorExit, Warning);
    if (decoder.png) decoder.info = png_create_info_struct(decoder.png);
    if (decoder.png) decoder.endInfo = png_create_info_struct(decoder.png);
    if (!decoder.png || !decoder.info || !decoder.endInfo) return Status::Failure("not enough memory to read it.");

    const long fileSize = StreamSize(file);
    Header header;
    if (!ReadHeaderStep(decoder, file, header)) return Status::Failure(decoder.errors.lastMessage + ".");
    if (!PlausibleSize(fileSize, header)) {
        return Status::Failure("the header claims " + std::to_string(header.width) + " x " +
                               std::to_string(header.height) + " pixels, far more than the file's " +
                               std::to_string(fileSize) + " bytes can hold.");
    }
    const std::int64_t sourceWidth = header.width;
    const std::int64_t sourceHeight = header.height;
    if (sourceWidth < 1 || sourceHeight < 1 || sourceWidth * sourceHeight > kMaxPicturePixels ||
        (header.channels != 3 && header.channels != 4)) {
        return Status::Failure("the picture size " + std::to_string(sourceWidth) + " x " +
                               std::to_string(sourceHeight) + " is not supported.");
    }

    // Metadata before the rows: the orientation decides the picture's shape.
    int orientation = 1;
    source.exifSegment = ExifBlock(decoder.png, decoder.info);
    {
        png_charp profileName = nullptr;
        int compression = 0;
        png_bytep data = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(decoder.png, decoder.info, &profileName, &compression, &data, &length) != 0 && data &&
            length > 0) {
            source.iccProfile.assign(data, data + length);
            source.iccPresent = true;
        }
    }
    const auto readExif = [&] {
        const PictureMetadata metadata = readExifSegmentMetadata(
            source.exifSegment, name, static_cast<int>(sourceWidth), static_cast<int>(sourceHeight), true, context);
        KeepMetadata(source, metadata);
        return metadata.loadOrientation;
    };
    if (!source.exifSegment.empty()) {
        const int tagged = readExif();
        if (applyOrientation) orientation = tagged;
    }
    source.loadOrientation = orientation;

    const bool turned = orientation >= 5;
    const int width = static_cast<int>(turned ? sourceHeight : sourceWidth);
    const int height = static_cast<int>(turned ? sourceWidth : sourceHeight);
    // Rows go straight into the picture when nothing is to be laid on white or turned;
    // otherwise through one scratch row, or the whole picture when it is interlaced.
    const bool direct = header.channels == 3 && orientation == 1 && !header.deep;
    const std::size_t sampleBytes = header.deep ? 2 : 1;
    const std::size_t rowBytes =
        static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(header.channels) * sampleBytes;
    const std::size_t scratchRows = direct ? 0 : (header.passes > 1 ? static_cast<std::size_t>(sourceHeight) : 1);
    sink.Reserve(width, height,
                 scratchRows * rowBytes + (header.deep ? DeepPictureExtraBytes(width, height) : std::uint64_t{0}));
    if (Status begun = sink.Begin(width, height); !begun) return begun;
    if (header.deep) {
        if (Status deep = sink.BeginDeep(); !deep) return deep;
    }
    decoder.scratch.resize(scratchRows * rowBytes);
    decoder.sourceRows.resize(static_cast<std::size_t>(sourceHeight));
    for (std::size_t t = 0; t < decoder.sourceRows.size(); ++t) {
        decoder.sourceRows[t] =
            direct ? sink.Row(static_cast<int>(t)) : decoder.scratch.data() + (scratchRows > 1 ? t : 0) * rowBytes;
    }

    progress.Open(static_cast<int>(sourceHeight) + 1);
    progress.Advance();
    const int channels = header.channels;
    std::vector<std::uint16_t> samples16;
    auto rowDone = [&](int t) {
        if (direct) {
            sink.RowsDone(t, 1);
        } else if (header.deep) {
            samples16.resize(rowBytes / 2);
            std::memcpy(samples16.data(), decoder.sourceRows[static_cast<std::size_t>(t)], rowBytes);
            const std::uint16_t* in = samples16.data();
            for (int x = 0; x < sourceWidth; ++x, in += channels) {
                const Position at = OrientedPosition(orientation, x, t, width, height);
                std::uint8_t* out = sink.Row(at.t) + 3 * static_cast<std::size_t>(at.x);
                std::uint16_t* deep = sink.DeepRow(at.t);
                const std::uint16_t alpha = channels == 4 ? in[3] : 65535;
                for (int c = 0; c < 3; ++c) {
                    out[c] = OnWhite(Scale16(in[c]), Scale16(alpha));
                    if (deep) deep[3 * static_cast<std::size_t>(at.x) + c] = OnWhite16(in[c], alpha);
                }
            }
        } else {
            const std::uint8_t* in = decoder.sourceRows[static_cast<std::size_t>(t)];
            for (int x = 0; x < sourceWidth; ++x, in += channels) {
                const Position at = OrientedPosition(orientation, x, t, width, height);
                std::uint8_t* out = sink.Row(at.t) + 3 * static_cast<std::size_t>(at.x);
                const std::uint8_t alpha = channels == 4 ? in[3] : 255;
                out[0] = OnWhite(in[0], alpha);
                out[1] = OnWhite(in[1], alpha);
                out[2] = OnWhite(in[2], alpha);
            }
        }
        progress.Advance();
    };
    if (!ReadRowsStep(decoder, header, rowDone) && !decoder.allRowsRead) {
        progress.Close();
        return Status::Failure(decoder.errors.lastMessage + ".");
    }
    // A block placed after the picture data is still read and carried, but it comes too
    // late to turn the rows.
    if (source.exifSegment.empty()) {
        source.exifSegment = ExifBlock(decoder.png, decoder.endInfo);
        if (!source.exifSegment.empty()) readExif();
    }
    sink.End();
    progress.Close();
    return {};
}

}  // namespace tiltor::imaging
