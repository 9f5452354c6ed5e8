// TIFF pictures through libtiff's RGBA interface: whatever layout, depth and
// compression it can convert loads.
#include "picture_loader.h"

#include "loader_internal.h"

#include "tiltor/engine/memory_budget.h"
#include "tiff_file.h"

#include <memory>

namespace tiltor::imaging {

namespace {

struct RasterFree {
    void operator()(std::uint32_t* raster) const { _TIFFfree(raster); }
};

// Header fields can claim any size; a single allocation above this is refused by
// libtiff instead of being attempted.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 31;

}  // namespace

bool DecodeTiff(const std::string& path, TiltorSession& session, Progress& progress, std::string& error)
{
    TiffFile tiff(path, "r", kMaxSingleAllocation);
    if (!tiff.get()) {
        error = tiff.FirstError().empty() ? "not a TIFF file." : tiff.FirstError() + ".";
        return false;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (width < 1 || height < 1 || pixels > static_cast<std::uint64_t>(kMaxPicturePixels)) {
        error = "the picture size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported.";
        return false;
    }
    // The raster comes on top of the working image: the picture's share covers both.
    if (session.reserveMemory) {
        session.reserveMemory(PictureMemoryBytes(static_cast<int>(width), static_cast<int>(height)) + pixels * 4);
    }
    std::unique_ptr<std::uint32_t, RasterFree> raster(
        static_cast<std::uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(pixels * 4))));
    if (!raster) {
        error = "not enough memory for a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels.";
        return false;
    }
    // The conversion runs before the working image is made, so a file whose header
    // lies about its size fails here without the large allocation.
    if (TIFFReadRGBAImage(tiff.get(), width, height, raster.get(), 0) == 0) {
        error = tiff.FirstError().empty() ? "libtiff cannot convert this picture." : tiff.FirstError() + ".";
        return false;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (!detail::StartWorkingImage(session, w, h, error)) return false;
    detail::PixelWriter writer(session);
    progress.Open(h + 1);
    progress.Advance();
    // Raster row 0 is the bottom row, as in the working image.
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* packed = raster.get() + static_cast<std::size_t>(y) * width;
        const std::size_t start = writer.RowStart(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t value = packed[x];
            writer.Put(start + 3 * static_cast<std::size_t>(x), static_cast<int>(TIFFGetR(value)),
                       static_cast<int>(TIFFGetG(value)), static_cast<int>(TIFFGetB(value)));
        }
        progress.Advance();
    }
    detail::DeriveGray(session);
    progress.Close();
    return true;
}

}  // namespace tiltor::imaging
