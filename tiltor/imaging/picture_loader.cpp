/*
 * Loads a picture by first clearing the per-picture state, then checking that the file opens, then
 * trying the BMP, JPEG and TIFF readers in that order. A failed load clears the working image and
 * the source values again, so no half-read picture remains. The detail helpers forward to session
 * routines with the session's settings.
 */
#include "picture_loader.h"

#include "loader_internal.h"

#include <cstdio>

namespace tiltor::imaging {

namespace detail {

void DeriveGray(TiltorSession& session)
{
    DeriveRawGray(session.image, session.settings.redWeight, session.settings.greenWeight,
                  session.settings.blueWeight);
}

bool StartWorkingImage(TiltorSession& session, int width, int height, std::string& error)
{
    return BeginPictureLoad(session, width, height, error);
}

}  // namespace detail

void ResetPictureSource(PictureSource& source)
{
    source.sourceIsJpeg = false;
    source.loadOrientation = 1;
    source.iccPresent = false;
    // Swapping with an empty vector frees the profile's memory, which clear would keep.
    std::vector<std::uint8_t>().swap(source.iccProfile);
    source.exifInfoText.clear();
    source.exifFocal35 = 0;
    source.focalOrigin = 0;
    source.damaged = false;
}

Position OrientedPosition(int orientation, int x, int t, int width, int height)
{
    // For orientation 6 the source (x, t) lands at (width-1-t, x); with width 4, source (0, 0)
    // lands at (3, 0). Values outside 2..8, including 1, leave the position as it is.
    switch (orientation) {
    case 2: return {width - 1 - x, t};
    case 3: return {width - 1 - x, height - 1 - t};
    case 4: return {x, height - 1 - t};
    case 5: return {t, x};
    case 6: return {width - 1 - t, x};
    case 7: return {width - 1 - t, height - 1 - x};
    case 8: return {t, height - 1 - x};
    default: return {x, t};
    }
}

LoadResult LoadPicture(const std::string& path, TiltorSession& session, PictureSource& source, Progress& progress,
                       const MetadataContext& context)
{
    ResetPictureSource(source);
    source.picturePath = path;
    // The default is set before decoding so that only a JPEG's metadata can replace it.
    session.settings.currentFocalLength = session.settings.defaultFocalLength;
    session.settings.focalFromExif = false;
    ReleaseWorkingImage(session);

    LoadResult result;
    // A file that cannot be opened gets one plain message instead of three reader errors.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        result.error = "Cannot open '" + path + "' for reading.";
        return result;
    }

    std::string bmpError;
    switch (DecodeBmp(path, session, progress, bmpError)) {
    case BmpStatus::Loaded:
        result.ok = true;
        result.format = PictureFormat::Bmp;
        break;
    // A bitmap the reader recognises but cannot load stops here; JPEG and TIFF are not tried.
    case BmpStatus::Failed:
        result.error = "'" + path + "': " + bmpError;
        break;
    case BmpStatus::NotBitmap: {
        std::string jpegError;
        std::string tiffError;
        // Both readers keep their own error text, so the final message shows why each of them
        // rejected the file.
        if (DecodeJpeg(path, session, source, progress, jpegError, context)) {
            result.ok = true;
            result.format = PictureFormat::Jpeg;
        } else if (DecodeTiff(path, session, progress, tiffError)) {
            result.ok = true;
            result.format = PictureFormat::Tiff;
        } else {
            result.error = "'" + path + "' could not be read as BMP (8 or 24 bits), JPEG or TIFF picture. JPEG: " +
                           jpegError + " TIFF: " + tiffError;
        }
        break;
    }
    }

    if (!result.ok) {
        // A reader that failed half way may have left rows behind; a failed load leaves
        // no picture, so nothing half-read can be corrected and saved as if it were whole.
        ReleaseWorkingImage(session);
        ResetPictureSource(source);
        session.settings.currentFocalLength = session.settings.defaultFocalLength;
        session.settings.focalFromExif = false;
        return result;
    }
    // DecodeJpeg may have filled `source` before it failed and TIFF succeeded, so a non-JPEG load
    // clears those values again.
    if (result.format != PictureFormat::Jpeg) ResetPictureSource(source);
    FinishPictureLoad(session);
    return result;
}

}  // namespace tiltor::imaging
