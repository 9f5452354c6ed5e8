// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/read/picture_loader.h"

#include "tiltor/engine/session/session_picture_sink.h"
#include "tiltor/imaging/metadata/focal_length.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <memory>

namespace tiltor::imaging {

namespace {

// Deleter for FilePtr, so the stream is closed whenever the pointer goes out of scope, on the
// early returns of LoadPicture and when ReadPicture resets it before a reader that opens the file
// by name.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix)
{
    // False whenever fewer bytes were read than the prefix holds, so a file shorter than
    // kSniffBytes is never compared past what fread delivered.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

// The checks run in order and the first match wins; each one guards its own length, so an empty or
// short span simply falls through to None.
PictureFormat SniffPictureFormat(std::span<const std::uint8_t> firstBytes)
{
    if (StartsWith(firstBytes, {'B', 'M'})) return PictureFormat::Bmp;
    if (StartsWith(firstBytes, {0xFF, 0xD8, 0xFF})) return PictureFormat::Jpeg;
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (StartsWith(firstBytes, {'I', 'I', 42, 0}) || StartsWith(firstBytes, {'M', 'M', 0, 42}) ||
        StartsWith(firstBytes, {'I', 'I', 43, 0}) || StartsWith(firstBytes, {'M', 'M', 0, 43})) {
        return PictureFormat::Tiff;
    }
    if (StartsWith(firstBytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PictureFormat::Png;
    // An ISO file-type box ("ftyp" after its four-byte size) whose major brand is one of
    // the HEIF still-picture brands.
    if (firstBytes.size() >= 12 && std::equal(firstBytes.begin() + 4, firstBytes.begin() + 8, "ftyp")) {
        // std::equal compares only the four bytes of the brand's range, never the literal's
        // terminating zero; bytes 8..11 reading "mif1", for example, give Heif.
        static constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "mif1", "msf1"};
        for (const char* brand : kBrands) {
            if (std::equal(firstBytes.begin() + 8, firstBytes.begin() + 12, brand)) return PictureFormat::Heif;
        }
    }
    return PictureFormat::None;
}

// Swapping with an empty vector frees the buffers' capacity rather than only emptying them;
// picturePath is left as it is, and LoadPicture sets it right after.
void ResetPictureSource(PictureSource& source)
{
    source.sourceIsJpeg = false;
    source.loadOrientation = 1;
    source.iccPresent = false;
    std::vector<std::uint8_t>().swap(source.iccProfile);
    source.exifInfoText.clear();
    source.exifFocal35 = 0;
    source.focalOrigin = 0;
    source.lens = LensFacts{};
    source.damaged = false;
    std::vector<std::uint8_t>().swap(source.exifSegment);
    source.orientationApplied = false;
}

// Copies only the summary, focal and lens fields; loadOrientation, the profile, exifSegment and
// sourceIsJpeg are the caller's to set.
void KeepMetadata(PictureSource& source, const PictureMetadata& metadata)
{
    source.exifInfoText = metadata.exifInfoText;
    source.exifFocal35 = metadata.exifFocal35;
    source.focalOrigin = metadata.info.focal35Origin;
    source.lens.cameraMake = metadata.info.cameraMake;
    source.lens.cameraModel = metadata.info.cameraModel;
    source.lens.lensMake = metadata.info.lensMake;
    source.lens.lensModel = metadata.info.lensModel;
    source.lens.focalLength = metadata.info.focalLength;
}

// Orientations 5..8 swap the axes, so width and height are the source's swapped. Example: a 4 x 3
// source under orientation 6 becomes 3 wide and 4 high, and source (0, 0) lands at (3 - 1 - 0, 0)
// = (2, 0). Any value outside 2..8 leaves the position unchanged.
Position OrientedPosition(int orientation, int x, int t, int width, int height)
{
    switch (orientation) {
        case 2:
            return {width - 1 - x, t};
        case 3:
            return {width - 1 - x, height - 1 - t};
        case 4:
            return {x, height - 1 - t};
        case 5:
            return {t, x};
        case 6:
            return {width - 1 - t, x};
        case 7:
            return {width - 1 - t, height - 1 - x};
        case 8:
            return {t, height - 1 - x};
        default:
            return {x, t};
    }
}

namespace {

// libheif works on the whole file in memory. Phone pictures take a few megabytes; a file
// far beyond any picture is refused before it is read.
constexpr long kMaxHeifFileBytes = 1L << 30;

Result<std::vector<std::uint8_t>> ReadWholeFile(std::FILE* file)
{
    // The size is measured by seeking to the end, so the stream must be rewound before it is read;
    // a short read fails rather than handing on a truncated file.
    if (std::fseek(file, 0, SEEK_END) != 0) return Status::Failure("cannot read the file.");
    const long size = std::ftell(file);
    if (size < 0) return Status::Failure("cannot read the file.");
    // kMaxHeifFileBytes is 1 << 30, i.e. 1073741824 bytes; a zero-length file passes and yields an
    // empty vector.
    if (size > kMaxHeifFileBytes) return Status::Failure("the file is larger than any picture Tiltor can correct.");
    std::rewind(file);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return Status::Failure("cannot read the file.");
    return bytes;
}

// Runs the reader the file's first bytes call for; the file is closed before readers
// that open it by name.
Status ReadPicture(const std::string& path, PictureFormat format, FilePtr file, PictureSink& sink,
                   PictureSource& source, bool applyOrientation, Progress& progress, const MetadataContext& context)
{
    switch (format) {
        case PictureFormat::Bmp: {
            // LoadPicture has already read up to kSniffBytes bytes for sniffing, and ReadBmp
            // expects the stream at the start of the file.
            std::rewind(file.get());
            const Status status = ReadBmp(file.get(), sink, progress);
            return status ? status : Status::Failure("'" + path + "': " + status.error());
        }
        case PictureFormat::Jpeg: {
            // Closing the stream first means the file is not held open twice while ReadJpeg opens
            // it by path; the same holds for TIFF below.
            file.reset();
            const Status status = ReadJpeg(path, sink, source, applyOrientation, progress, context);
            return status ? status
                          : Status::Failure("'" + path + "' could not be read as a JPEG picture: " + status.error());
        }
        case PictureFormat::Tiff: {
            file.reset();
            const Status status = ReadTiff(path, sink, progress);
            return status ? status
                          : Status::Failure("'" + path + "' could not be read as a TIFF picture: " + status.error());
        }
        case PictureFormat::Png: {
            std::rewind(file.get());
            const Status status = ReadPng(file.get(), path, sink, source, applyOrientation, progress, context);
            return status ? status
                          : Status::Failure("'" + path + "' could not be read as a PNG picture: " + status.error());
        }
        case PictureFormat::Heif: {
            // ReadWholeFile seeks for itself, so no rewind is needed; the stream is closed once
            // the bytes are in memory.
            const Result<std::vector<std::uint8_t>> bytes = ReadWholeFile(file.get());
            file.reset();
            if (!bytes) return Status::Failure("'" + path + "' could not be read as a HEIF picture: " + bytes.error());
            const Status status = ReadHeif(bytes.value(), path, sink, source, progress, context);
            return status ? status
                          : Status::Failure("'" + path + "' could not be read as a HEIF picture: " + status.error());
        }
        case PictureFormat::None:
            break;
    }
    // Reached only for None, which breaks out of the switch.
    return Status::Failure("'" + path +
                           "' is not a picture Tiltor can read: only BMP (8 or 24 bits), JPEG, TIFF, PNG "
                           "and HEIF files can be loaded.");
}

// The lens database's distortion for the picture's lens, when the metadata names a camera
// and a focal length (the database is only read for such pictures); it is in force from
// the load on when the session uses it.
void LookUpLens(TiltorSession& session, const LensFacts& facts, const MetadataContext& context)
{
    // A picture whose metadata names no camera model or no positive focal length keeps whatever
    // lens values the session already has.
    if (facts.cameraModel.empty() || !(facts.focalLength > 0)) return;
    const LensDatabase& database = context.lensDatabase ? *context.lensDatabase : LensDatabase::standard();
    const std::optional<LensDistortion> found = database.Distortion(facts, session.image.width, session.image.height);
    if (!found) return;
    session.lensDistortion = found->coefficient;
    session.lensName = found->lensName;
    // The found coefficient becomes the current distortion only when DistortionForCorrection, now
    // that lensDistortion is set, yields that same value.
    if (session.DistortionForCorrection() == found->coefficient) {
        session.correction.currentDistortion = found->coefficient;
    }
}

}  // namespace

Result<PictureFormat> LoadPicture(const std::string& path, TiltorSession& session, PictureSource& source,
                                  Progress& progress, const MetadataContext& context)
{
    // Cleared before anything can fail, so an unopenable file leaves no values from the previous
    // picture.
    ResetPictureSource(source);
    source.picturePath = path;
    // The previous picture's lens does not carry over to this one; a distortion set by
    // hand does, as it always has.
    const bool previousLensInForce =
        session.lensDistortion && session.correction.currentDistortion == *session.lensDistortion;
    // The focal length goes back to the default up front; only a successful JPEG, PNG or HEIF load
    // sets it from the metadata.
    session.settings.currentFocalLength = session.settings.defaultFocalLength;
    session.settings.focalFromExif = false;
    ReleaseWorkingImage(session);
    // previousLensInForce was taken before the release, while the old lens values could still be
    // compared.
    if (previousLensInForce) session.correction.currentDistortion = session.DistortionForCorrection();

    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return Status::Failure("Cannot open '" + path + "' for reading.");
    std::array<std::uint8_t, kSniffBytes> firstBytes{};
    // got may be smaller than kSniffBytes for a tiny file, and the span is cut to it so that
    // zero-filled bytes never take part in sniffing.
    const std::size_t got = std::fread(firstBytes.data(), 1, firstBytes.size(), file.get());
    const PictureFormat format = SniffPictureFormat(std::span(firstBytes).first(got));

    SessionPictureSink sink(session);
    // The stream is moved in: ReadPicture closes it, either before the readers that open by name
    // or when it returns.
    const Status status = ReadPicture(path, format, std::move(file), sink, source,
                                      session.settings.useExifOrientation != 0, progress, context);
    // The same resets as at the start are repeated, because a reader may already have filled
    // source or set focal values.
    if (!status) {
        // A reader that failed half way may have left rows behind; a failed load leaves
        // no picture, so nothing half-read can be corrected and saved as if it were whole.
        ReleaseWorkingImage(session);
        ResetPictureSource(source);
        session.settings.currentFocalLength = session.settings.defaultFocalLength;
        session.settings.focalFromExif = false;
        return status;
    }
    // Only these three readers fill metadata; an exifFocal35 of 0 stands for no focal length in
    // the metadata.
    if (format == PictureFormat::Jpeg || format == PictureFormat::Png || format == PictureFormat::Heif) {
        const FocalChoice focal = chooseFocalLength(source.exifFocal35, session.settings.defaultFocalLength);
        session.settings.currentFocalLength = focal.currentFocalLength;
        session.settings.focalFromExif = focal.focalFromExif;
        LookUpLens(session, source.lens, context);
    } else {
        // BMP and TIFF readers take no source, so it is cleared again; picturePath stays. A TIFF
        // loaded at full depth gets its profile read separately.
        ResetPictureSource(source);
        if (format == PictureFormat::Tiff && session.image.HasDeepBits()) ReadTiffProfile(path, source);
    }
    // Runs last, after the focal length and lens values are settled.
    FinishPictureLoad(session);
    return format;
}

}  // namespace tiltor::imaging
