// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/write/picture_writers.h"

#include "tiltor/engine/common/pending_file.h"
#include "tiltor/imaging/metadata/metadata_transfer.h"
#include "tiltor/imaging/read/bmp_header.h"
#include "tiltor/imaging/read/tiff_file.h"
#include "tiltor/imaging/write/output_names.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include <fcntl.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>

namespace tiltor::imaging {

// Copies only the four settings it names, turning the int flags into bools (nonzero means on);
// tiffBits and tiffProfile keep their defaults of 8 and empty until the caller sets them.
WriteOptions WriteOptions::FromSettings(const Settings& settings)
{
    WriteOptions options;
    options.sharpen = settings.sharpen != 0;
    options.sharpenParameter = settings.sharpenParameter;
    options.jpegQuality = settings.jpegQuality;
    options.useExifDate = settings.useExifDate != 0;
    return options;
}

// Three bytes per pixel rounded up to a multiple of four; for example, a width of 5 gives 15
// bytes, padded to 16.
int BmpStride(int width)
{
    return static_cast<int>(BmpRowBytes(width, 24));
}

namespace {

// Takes the record by value and returns the copy with ok cleared and the error set, so each early
// return keeps the path and type already filled in.
WrittenFile Failed(WrittenFile file, std::string error)
{
    file.ok = false;
    file.error = std::move(error);
    return file;
}

}  // namespace

// The block starts zero-filled, so the padding bytes past width × 3 in each row stay zero;
// OutputRowBgr fills only the pixel bytes.
std::vector<std::uint8_t> BuildClipboardDib(const OutputPicture& picture, const WriteOptions& options)
{
    const std::size_t stride = static_cast<std::size_t>(BmpStride(picture.width));
    std::vector<std::uint8_t> block(kBmpInfoHeaderSize + stride * static_cast<std::size_t>(picture.height), 0);
    WriteBmpInfoHeader(BmpInfoHeaderFor24Bit(picture.width, picture.height), block.data());
    // Picture row r goes into slot height − 1 − r, which puts the bottom row first. With height 3,
    // row 2 lands in slot 0 and row 0 in slot 2.
    for (int r = picture.height - 1; r >= 0; --r) {
        std::uint8_t* row =
            block.data() + kBmpInfoHeaderSize + static_cast<std::size_t>(picture.height - 1 - r) * stride;
        OutputRowBgr(picture, r, options.sharpen, options.sharpenParameter, row);
    }
    return block;
}

// Writes the two headers and then the rows bottom-up into the pending temporary file; the final
// name is touched only by the commit at the end.
WrittenFile WriteBmp(const OutputPicture& picture, const std::string& name, const WriteOptions& options,
                     Progress& progress)
{
    WrittenFile result;
    result.path = name;
    result.type = kOutputBmp;
    PendingFile pending(name);
    const Result<std::FILE*> stream = pending.CreateStream();
    if (!stream) return Failed(result, stream.error());
    std::FILE* file = stream.value();
    const std::size_t stride = static_cast<std::size_t>(BmpStride(picture.width));
    constexpr std::size_t kPixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    std::uint8_t header[kPixelOffset];
    // The file size field is both headers plus stride × height; the pixels start right after the
    // headers.
    WriteBmpFileHeader(static_cast<std::uint32_t>(kPixelOffset + stride * static_cast<std::size_t>(picture.height)),
                       kPixelOffset, header);
    WriteBmpInfoHeader(BmpInfoHeaderFor24Bit(picture.width, picture.height), header + kBmpFileHeaderSize);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    // Zero-filled once and reused for every row, so its padding bytes are written as zeros each
    // time.
    std::vector<std::uint8_t> row(stride, 0);
    // The loop stops at the first short fwrite. Progress is still advanced for the row that
    // failed.
    for (int r = picture.height - 1; r >= 0 && ok; --r) {
        OutputRowBgr(picture, r, options.sharpen, options.sharpenParameter, row.data());
        ok = std::fwrite(row.data(), 1, stride, file) == stride;
        progress.Advance();
    }
    // Saved before fclose, which may change errno; if it is zero, the message falls back to
    // whatever fclose left.
    const int savedErrno = errno;
    if (std::fclose(file) != 0) ok = false;
    if (!ok)
        return Failed(result, "Cannot write '" + name + "': " + std::strerror(savedErrno ? savedErrno : errno) + ".");
    // Runs only after a complete write and a successful close; a failed commit is reported as the
    // file's error.
    if (const Status committed = pending.Commit(); !committed) return Failed(result, committed.error());
    result.ok = true;
    return result;
}

// ----- TIFF ------------------------------------------------------------------------------

WrittenFile WriteTiff(const OutputPicture& picture, const std::string& name, const WriteOptions& options,
                      Progress& progress)
{
    WrittenFile result;
    result.path = name;
    result.type = kOutputTiff;
    PendingFile pending(name);
    // The temporary file is only reserved here. Its descriptor is closed at once, and libtiff
    // reopens it by its temporary name.
    const Result<int> fd = pending.Create();
    if (!fd) return Failed(result, fd.error());
    ::close(fd.value());

    TiffFile file(pending.TempName(), "w");
    TIFF* tiff = file.get();
    if (!tiff) return Failed(result, "Cannot write '" + name + "': " + file.FirstError() + ".");

    const auto g = static_cast<std::uint32_t>(picture.width);
    const auto r = static_cast<std::uint32_t>(picture.height);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, g);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, r);
    // The depth comes from options.tiffBits, not from picture.deep. An 8-bit picture can be
    // written at 16 bits and a deep one at 8.
    const bool sixteen = options.tiffBits == 16;
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, sixteen ? 16 : 8);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    // One row per strip matches the one-scanline-per-call loop below.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The ICC profile is stored only in 16-bit output; 8-bit output is written without one.
    if (sixteen && !options.tiffProfile.empty()) {
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(options.tiffProfile.size()),
                     options.tiffProfile.data());
    }

    // Only the buffers for the chosen depth get a size; the others stay empty.
    std::vector<std::uint8_t> bgr(sixteen ? 0 : static_cast<std::size_t>(g) * 3);
    std::vector<std::uint8_t> rgb(bgr.size());
    std::vector<std::uint16_t> rgb16(sixteen ? static_cast<std::size_t>(g) * 3 : 0);
    bool ok = true;
    for (int row = 0; row < picture.height && ok; ++row) {
        void* samples = rgb16.data();
        if (sixteen) {
            OutputRowRgb16(picture, row, options.sharpen, options.sharpenParameter, rgb16.data());
        } else {
            OutputRowBgr(picture, row, options.sharpen, options.sharpenParameter, bgr.data());
            // TIFF is written as RGB, so each BGR triple from OutputRowBgr has its first and third
            // bytes swapped.
            for (std::size_t i = 0; i < bgr.size(); i += 3) {
                rgb[i] = bgr[i + 2];
                rgb[i + 1] = bgr[i + 1];
                rgb[i + 2] = bgr[i];
            }
            samples = rgb.data();
        }
        // A failed row (a full disk) fails the file: a TIFF with missing rows is not kept.
        ok = TIFFWriteScanline(tiff, samples, static_cast<std::uint32_t>(row), 0) == 1;
        progress.Advance();
    }
    // Flushed only if every row succeeded. The file is closed in both cases before deciding, so
    // the temporary file is released either way.
    if (ok) ok = TIFFFlush(tiff) == 1;
    file.Close();
    if (!ok) {
        const std::string& why = file.FirstError();
        // FirstError may be empty, and then the message ends without a reason.
        return Failed(result, "Cannot write '" + name + "'" + (why.empty() ? "" : ": " + why) + ".");
    }
    if (const Status committed = pending.Commit(); !committed) return Failed(result, committed.error());
    result.ok = true;
    return result;
}

// ----- JPEG ------------------------------------------------------------------------------

namespace {

// base must stay the first member: libjpeg holds a pointer to base, and the handlers cast it back
// to JpegErrors.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Also installed as output_message, so a warning overwrites the buffer too; message holds the last
// text libjpeg formatted.
void KeepJpegMessage(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
}

// Replaces libjpeg's default exit: it keeps the message and jumps back to the setjmp in Compress,
// which then returns false.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    KeepJpegMessage(info);
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// created tells WriteJpeg whether jpeg_destroy_compress is needed, since an error can occur before
// or after jpeg_create_compress.
struct Compressor {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    bool created = false;
};

// libjpeg splits a profile into APP2 markers of at most 65519 bytes each and numbers
// them in one byte: a larger profile cannot be stored and is left out.
constexpr std::size_t kMaxIccProfileBytes = std::size_t{255} * 65519;

// The file starts with the carried EXIF block, or with a JFIF header at 300 dots per inch
// when there is none. libjpeg writes the header; the segments follow it in their order.
void WriteCarriedMetadata(jpeg_compress_struct& info, const CarriedMetadata& carried)
{
    // Each segment's data must be at least two bytes long; its first two bytes are not passed,
    // because jpeg_write_marker writes the marker and length itself.
    for (const JpegSection& segment : carried.segments) {
        jpeg_write_marker(&info, segment.marker, segment.data.data() + 2,
                          static_cast<unsigned>(segment.data.size() - 2));
    }
}

// Holds no objects with destructors: a compressor error leaves it by longjmp.
bool Compress(Compressor& compressor, std::FILE* file, const OutputPicture& picture, const WriteOptions& options,
              const CarriedMetadata* carried, std::span<const std::uint8_t> iccProfile, std::uint8_t* rowBuffer,
              Progress& progress)
{
    jpeg_compress_struct& info = compressor.info;
    // Returns nonzero only when JpegErrorExit jumps back; the function then gives up with whatever
    // state info has reached.
    if (setjmp(compressor.errors.jump)) return false;
    jpeg_create_compress(&info);
    compressor.created = true;
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Must come after in_color_space is set, because the defaults are chosen from it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.jpegQuality, TRUE);
    if (carried) {
        // A carried block that starts with EXIF replaces the JFIF header. Without carried
        // metadata, libjpeg's defaults decide the header.
        info.write_JFIF_header = carried->startsWithExif ? FALSE : TRUE;
        info.JFIF_major_version = 1;
        info.JFIF_minor_version = 1;
        info.density_unit = 1;  // dots per inch
        info.X_density = 300;
        info.Y_density = 300;
    }
    jpeg_start_compress(&info, TRUE);
    // Markers may only be written between jpeg_start_compress and the first scanline, so the
    // carried segments and the profile come here, in that order.
    if (carried) WriteCarriedMetadata(info, *carried);
    if (!iccProfile.empty()) {
        jpeg_write_icc_profile(&info, iccProfile.data(), static_cast<unsigned>(iccProfile.size()));
    }
    JSAMPROW row[1] = {rowBuffer};
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    for (int r = 0; r < picture.height; ++r) {
        OutputRowBgr(picture, r, options.sharpen, options.sharpenParameter, rowBuffer);
        // OutputRowBgr gives blue-green-red, and libjpeg is told JCS_RGB, so the first and third
        // bytes of each pixel are swapped in place.
        for (std::size_t i = 0; i < rowBytes; i += 3) std::swap(rowBuffer[i], rowBuffer[i + 2]);
        jpeg_write_scanlines(&info, row, 1);
        progress.Advance();
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

WrittenFile WriteJpeg(const OutputPicture& picture, const std::string& name, const WriteOptions& options,
                      const PictureSource& source, Progress& progress, const MetadataContext& context)
{
    WrittenFile result;
    result.path = name;
    result.type = kOutputJpeg;
    // Read before anything is written: the output may replace the source.
    std::vector<std::string> metadataProblems;
    std::optional<CarriedMetadata> carried;
    // Only a JPEG source is read from disk here, before the output file is created.
    if (source.sourceIsJpeg) {
        const Result<SectionList> captured = captureSourceMetadata(source.picturePath, context);
        if (captured) {
            // The pixels were turned upright at load, so an orientation tag would turn them again.
            carried = prepareCarriedMetadata(captured.value(), source.loadOrientation > 1);
        } else {
            // A capture failure is only recorded; the picture is still written, without carried
            // metadata.
            metadataProblems.push_back("copying the metadata: " + captured.error());
        }
    } else if (!source.exifSegment.empty()) {
        // A PNG or HEIF source: its EXIF block goes into the output as a JPEG's would.
        SectionList captured;
        captured.sections.push_back({kMarkerApp1, source.exifSegment});
        carried = prepareCarriedMetadata(captured, source.loadOrientation > 1 || source.orientationApplied);
    }

    PendingFile pending(name);
    const Result<std::FILE*> stream = pending.CreateStream();
    if (!stream) return Failed(result, stream.error());
    std::FILE* file = stream.value();
    std::span<const std::uint8_t> iccProfile;
    // A profile above 255 × 65519 = 16,707,345 bytes is dropped without a report; an empty span
    // writes no profile.
    if (source.iccPresent && source.iccProfile.size() <= kMaxIccProfileBytes) iccProfile = source.iccProfile;
    std::vector<std::uint8_t> rowBuffer(static_cast<std::size_t>(picture.width) * 3);

    Compressor compressor;
    // The error manager is installed before Compress, so errors from jpeg_create_compress also go
    // through JpegErrorExit.
    compressor.info.err = jpeg_std_error(&compressor.errors.base);
    compressor.errors.base.error_exit = JpegErrorExit;
    compressor.errors.base.output_message = KeepJpegMessage;
    bool ok = Compress(compressor, file, picture, options, carried ? &*carried : nullptr, iccProfile, rowBuffer.data(),
                       progress);
    if (compressor.created) jpeg_destroy_compress(&compressor.info);
    // The stream is flushed and checked before fclose so that a delayed write error is caught;
    // errno is saved before fclose can change it.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    // A compressor error is reported with libjpeg's own message rather than errno.
    if (!ok) return Failed(result, "Cannot write '" + name + "': " + compressor.errors.message + ".");
    if (!flushed || !closed) {
        return Failed(result, "Cannot write '" + name + "': " + std::strerror(savedErrno ? savedErrno : errno) + ".");
    }

    if (carried && options.useExifDate) {
        // The file time is set on the temporary file before the commit renames it; a failure here
        // only adds a metadata problem.
        const Result<MetadataChange> time = setFileTimeFromRecording(pending.TempName(), carried->info);
        if (!time) metadataProblems.push_back("setting the file time: " + time.error());
    }
    if (const Status committed = pending.Commit(); !committed) return Failed(result, committed.error());
    result.ok = true;
    // Set only on success; failed returns carry no metadata problems.
    result.metadataProblems = std::move(metadataProblems);
    return result;
}

}  // namespace tiltor::imaging
