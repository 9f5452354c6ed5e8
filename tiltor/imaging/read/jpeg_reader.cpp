// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG pictures through libjpeg, with the ICC profile from the APP2 markers and the
// metadata orientation applied while the rows are stored.
#include "tiltor/imaging/metadata/focal_length.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>
#include <sys/stat.h>

namespace tiltor::imaging {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it
// jumps back to the setjmp in DecodeRows. Messages go to the context's sink.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    const MetadataContext* context;
    std::string path;
    std::string lastMessage;
    void (*standardEmit)(j_common_ptr, int) = nullptr;
    bool damaged = false;  // picture data went missing before the last row was decoded
};

void OutputMessage(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    manager->lastMessage = text;
    if (manager->context->sink) manager->context->sink("JPEG '" + manager->path + "': " + text + "\n");
}

// Warnings leave the load going: libjpeg fills what it could not read with gray. The
// ones that mean picture data was needed but missing or corrupt, seen before the last
// row is out, mark the picture as damaged. The end of the file alone is no damage: a
// file that lacks only its end marker still holds every pixel.
void EmitMessage(j_common_ptr info, int level)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    const int code = info->err->msg_code;
    if (level < 0 && info->is_decompressor && (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)) {
        const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        if (decompress->output_scanline < decompress->output_height) {
            manager->damaged = true;
        }
    }
    manager->standardEmit(info, level);
}

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

struct Decoder {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    std::FILE* file = nullptr;
    bool created = false;
    bool allRowsRead = false;
    // Owned here, outside the functions a libjpeg error leaves by longjmp.
    std::vector<std::uint8_t*> rows;  // the sink's rows, top-down
    JOCTET* iccProfile = nullptr;     // the joined APP2 profile chunks, allocated by libjpeg with malloc
    unsigned iccLength = 0;

    ~Decoder()
    {
        std::free(iccProfile);
        if (created) jpeg_destroy_decompress(&info);
        if (file) std::fclose(file);
    }
};

// The functions that call libjpeg hold no objects with destructors of their own, as
// a fatal error leaves them by longjmp; the decoder is cleaned up by its owner.
bool ReadHeader(Decoder& decoder)
{
    jpeg_decompress_struct& info = decoder.info;
    if (setjmp(decoder.errors.jump)) return false;
    jpeg_create_decompress(&info);
    decoder.created = true;
    jpeg_stdio_src(&info, decoder.file);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // A profile whose chunks are incomplete or inconsistent is left out.
    if (!jpeg_read_icc_profile(&info, &decoder.iccProfile, &decoder.iccLength)) {
        decoder.iccProfile = nullptr;
        decoder.iccLength = 0;
    }
    return true;
}

bool StartDecompress(Decoder& decoder)
{
    if (setjmp(decoder.errors.jump)) return false;
    jpeg_start_decompress(&decoder.info);
    return true;
}

std::int64_t FileSize(std::FILE* file)
{
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return status.st_size;
}

// A header can claim any size up to 65535 x 65535, and the buffers are made for the
// claimed size before a single row is decoded. The smallest complete JPEG pictures libjpeg
// writes are flat gray ones with optimised tables: 1 byte per 255 pixels (colour 1 per
// 170, standard tables 1 per 64); real photographs keep 1 byte per 3 to 10 pixels even at
// low quality. A picture cut short loads with its missing rows gray, so a photograph that
// kept only 1 % of its bytes still has about 1 byte per 300 to 1000 pixels. A header that
// claims more than 2048 pixels per byte of the whole file (metadata included) belongs to
// no picture worth loading: it is refused before anything is allocated.
constexpr std::int64_t kMaxPixelsPerFileByte = 2048;

bool PlausibleSize(const Decoder& decoder)
{
    const std::int64_t size = FileSize(decoder.file);
    if (size < 0) return true;  // not a regular file: nothing to measure against
    const std::int64_t pixels =
        static_cast<std::int64_t>(decoder.info.image_width) * static_cast<std::int64_t>(decoder.info.image_height);
    return pixels <= size * kMaxPixelsPerFileByte;
}

// Upright colour pictures: libjpeg writes blue, green, red straight into the sink's rows,
// a band at a time, and each band is reported while its rows are still in the cache.
bool DecodeUprightColour(jpeg_decompress_struct& info, const std::vector<std::uint8_t*>& rows, PictureSink& sink,
                         Progress& progress)
{
    constexpr int kBand = 32;
    const int h = static_cast<int>(rows.size());
    auto* band = static_cast<JSAMPARRAY>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, kBand * sizeof(JSAMPROW)));
    while (info.output_scanline < info.output_height) {
        const int first = static_cast<int>(info.output_scanline);
        const int count = std::min(kBand, h - first);
        for (int j = 0; j < count; ++j) band[j] = rows[static_cast<std::size_t>(first + j)];
        int done = 0;
        while (done < count) {
            const auto got = jpeg_read_scanlines(&info, band + done, static_cast<JDIMENSION>(count - done));
            if (got == 0) return false;  // only a suspending source returns no row; never loop on it
            done += static_cast<int>(got);
        }
        sink.RowsDone(first, count);
        for (int j = 0; j < count; ++j) progress.Advance();
    }
    return true;
}

// Grayscale or turned pictures: bands of rows through a scratch band, each pixel placed
// where its orientation puts it. For quarter turns a source row becomes a destination
// column, so the band is walked column by column: the pixels of one column of the band
// land next to each other in one destination row.
bool DecodeOriented(jpeg_decompress_struct& info, const std::vector<std::uint8_t*>& rows, int width, int orientation,
                    Progress& progress)
{
    constexpr int kBand = 32;
    const int height = static_cast<int>(rows.size());
    const int components = info.output_components;
    const int sourceWidth = static_cast<int>(info.output_width);
    const int sourceHeight = static_cast<int>(info.output_height);
    JSAMPARRAY band = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * static_cast<JDIMENSION>(components), kBand);
    while (info.output_scanline < info.output_height) {
        const int first = static_cast<int>(info.output_scanline);
        const int count = std::min(kBand, sourceHeight - first);
        int done = 0;
        while (done < count) {
            const auto got = jpeg_read_scanlines(&info, band + done, static_cast<JDIMENSION>(count - done));
            if (got == 0) return false;  // only a suspending source returns no row; never loop on it
            done += static_cast<int>(got);
        }
        const auto place = [&](int x, int j) {
            const JSAMPLE* sample = band[j] + static_cast<std::size_t>(x) * components;
            const Position at = OrientedPosition(orientation, x, first + j, width, height);
            std::uint8_t* out = rows[static_cast<std::size_t>(at.t)] + 3 * static_cast<std::size_t>(at.x);
            // Colour rows arrive as blue, green, red.
            if (components == 3) {
                out[0] = sample[0];
                out[1] = sample[1];
                out[2] = sample[2];
            } else {
                out[0] = out[1] = out[2] = sample[0];
            }
        };
        if (orientation >= 5) {
            for (int x = 0; x < sourceWidth; ++x) {
                for (int j = 0; j < count; ++j) place(x, j);
            }
        } else {
            for (int j = 0; j < count; ++j) {
                for (int x = 0; x < sourceWidth; ++x) place(x, j);
            }
        }
        for (int j = 0; j < count; ++j) progress.Advance();
    }
    return true;
}

bool DecodeRows(Decoder& decoder, PictureSink& sink, int width, int orientation, Progress& progress)
{
    jpeg_decompress_struct& info = decoder.info;
    if (setjmp(decoder.errors.jump)) return false;
    if (orientation == 1 && info.output_components == 3) {
        if (!DecodeUprightColour(info, decoder.rows, sink, progress)) return false;
    } else {
        if (!DecodeOriented(info, decoder.rows, width, orientation, progress)) return false;
    }
    // Every row is in place: an error while reading what follows the last row (a broken
    // marker before the end) no longer costs any pixel, so it does not fail the load.
    decoder.allRowsRead = true;
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

Status ReadJpeg(const std::string& path, PictureSink& sink, PictureSource& source, bool applyOrientation,
                Progress& progress, const MetadataContext& context)
{
    Decoder decoder;
    decoder.file = std::fopen(path.c_str(), "rb");
    if (!decoder.file) return Status::Failure("cannot open the file.");
    decoder.info.err = jpeg_std_error(&decoder.errors.base);
    decoder.errors.base.error_exit = ErrorExit;
    decoder.errors.base.output_message = OutputMessage;
    decoder.errors.standardEmit = decoder.errors.base.emit_message;
    decoder.errors.base.emit_message = EmitMessage;
    decoder.errors.context = &context;
    decoder.errors.path = path;

    if (!ReadHeader(decoder)) return Status::Failure(decoder.errors.lastMessage + ".");
    if (!PlausibleSize(decoder)) {
        return Status::Failure("the header claims " + std::to_string(decoder.info.image_width) + " x " +
                               std::to_string(decoder.info.image_height) + " pixels, far more than the file's " +
                               std::to_string(FileSize(decoder.file)) + " bytes can hold.");
    }
    // Progressive and multi-scan pictures keep every coefficient (2 bytes per sample)
    // while they are decoded: the picture's share covers them beside the working image.
    {
        const auto width = static_cast<int>(std::min<JDIMENSION>(decoder.info.image_width, 65535));
        const auto height = static_cast<int>(std::min<JDIMENSION>(decoder.info.image_height, 65535));
        const std::uint64_t coefficients = decoder.info.progressive_mode || decoder.info.buffered_image
                                               ? static_cast<std::uint64_t>(width) *
                                                     static_cast<std::uint64_t>(height) * 2 *
                                                     static_cast<std::uint64_t>(decoder.info.num_components)
                                               : 0;
        sink.Reserve(width, height, coefficients);
    }
    // Colour rows in the buffers' own byte order, so that they need no reordering.
    if (decoder.info.out_color_space == JCS_RGB) decoder.info.out_color_space = JCS_EXT_BGR;
    if (!StartDecompress(decoder)) return Status::Failure(decoder.errors.lastMessage + ".");
    const jpeg_decompress_struct& info = decoder.info;
    if (info.output_components != 3 && info.output_components != 1) {
        return Status::Failure("only colour (3 components) and grayscale JPEG pictures can be read, this one has " +
                               std::to_string(info.output_components) + " components.");
    }
    const std::int64_t sourceWidth = info.output_width;
    const std::int64_t sourceHeight = info.output_height;
    if (sourceWidth < 1 || sourceHeight < 1 || sourceWidth * sourceHeight > kMaxPicturePixels) {
        return Status::Failure("the picture size " + std::to_string(sourceWidth) + " x " +
                               std::to_string(sourceHeight) + " is not supported.");
    }

    if (decoder.iccProfile) {
        source.iccProfile.assign(decoder.iccProfile, decoder.iccProfile + decoder.iccLength);
        source.iccPresent = true;
    }
    source.sourceIsJpeg = true;
    const PictureMetadata metadata = readPictureMetadata(path, context);
    KeepMetadata(source, metadata);
    int orientation = metadata.loadOrientation;
    if (orientation < 1 || orientation > 8 || !applyOrientation) orientation = 1;
    source.loadOrientation = orientation;

    const bool turned = orientation >= 5;
    const int width = static_cast<int>(turned ? sourceHeight : sourceWidth);
    const int height = static_cast<int>(turned ? sourceWidth : sourceHeight);
    if (Status begun = sink.Begin(width, height); !begun) return begun;
    decoder.rows.resize(static_cast<std::size_t>(height));
    for (int t = 0; t < height; ++t) decoder.rows[static_cast<std::size_t>(t)] = sink.Row(t);

    progress.Open(static_cast<int>(sourceHeight) + 1);
    progress.Advance();
    const bool decoded = DecodeRows(decoder, sink, width, orientation, progress);
    if (!decoded && !decoder.allRowsRead) {
        progress.Close();
        const std::string& reason = decoder.errors.lastMessage;
        return Status::Failure((reason.empty() ? std::string("the decoder stopped") : reason) + " (after " +
                               std::to_string(info.output_scanline) + " of " + std::to_string(sourceHeight) +
                               " rows).");
    }
    sink.End();
    progress.Close();
    source.damaged = decoder.errors.damaged;
    return {};
}

}  // namespace tiltor::imaging
