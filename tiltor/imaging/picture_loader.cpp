#include "picture_loader.h"

#include "loader_internal.h"

#include <cstdio>

namespace tiltor::imaging {

namespace detail {

PixelWriter::PixelWriter(TiltorSession& session)
    : picture_(session.image.pictureBits.data()),
      gray_(session.image.grayBits.data()),
      height_(session.image.height),
      stride_(static_cast<std::size_t>(session.image.stride)),
      redWeight_(session.settings.redWeight),
      greenWeight_(session.settings.greenWeight),
      blueWeight_(session.settings.blueWeight),
      weightSum_(0)
{
    if (static_cast<long long>(redWeight_) + greenWeight_ + blueWeight_ <= 0) {
        redWeight_ = 30;
        greenWeight_ = 59;
        blueWeight_ = 11;
    }
    weightSum_ = redWeight_ + greenWeight_ + blueWeight_;
}

void FinishGray(WorkingImage& image)
{
    constexpr int kTile = 64;
    const int w = image.width;
    const int h = image.height;
    for (int y0 = 0; y0 < h; y0 += kTile) {
        const int y1 = std::min(h, y0 + kTile);
        for (int x0 = 0; x0 < w; x0 += kTile) {
            const int x1 = std::min(w, x0 + kTile);
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* column = image.rawGray.Column(x);
                for (int y = y0; y < y1; ++y) column[y] = image.grayBits[image.PixelOffset(x, y)];
            }
        }
    }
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
    std::vector<std::uint8_t>().swap(source.iccProfile);
    source.exifInfoText.clear();
    source.exifFocal35 = 0;
    source.focalOrigin = 0;
}

Position OrientedPosition(int orientation, int x, int t, int width, int height)
{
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
    session.settings.currentFocalLength = session.settings.defaultFocalLength;
    session.settings.focalFromExif = false;
    ReleaseWorkingImage(session);

    LoadResult result;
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
    case BmpStatus::Failed:
        result.error = "'" + path + "': " + bmpError;
        break;
    case BmpStatus::NotBitmap: {
        std::string jpegError;
        std::string tiffError;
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
    if (result.format != PictureFormat::Jpeg) ResetPictureSource(source);
    detail::FinishGray(session.image);
    FinishPictureLoad(session);
    return result;
}

}  // namespace tiltor::imaging
