// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF pictures: 16-bit RGB and gray at full depth (tiff_deep_reader), every other
// layout, depth and compression libtiff's RGBA interface can convert at 8 bits.
#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/read/tiff_deep_reader.h"
#include "tiltor/imaging/read/tiff_file.h"
#include "tiltor/imaging/read/tiff_layout.h"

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

Status ReadTiff(const std::string& path, PictureSink& sink, Progress& progress)
{
    TiffFile tiff(path, "r", kMaxSingleAllocation);
    if (!tiff.get()) {
        return Status::Failure(tiff.FirstError().empty() ? "not a TIFF file." : tiff.FirstError() + ".");
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (width < 1 || height < 1 || pixels > static_cast<std::uint64_t>(kMaxPicturePixels)) {
        return Status::Failure("the picture size " + std::to_string(width) + " x " + std::to_string(height) +
                               " is not supported.");
    }
    // Samples no reader takes are refused before anything is allocated for them.
    const TiffLayout layout = ReadTiffLayout(tiff.get());
    if (Status samples = CheckSampleLayout(layout); !samples) return samples;
    if (ReadsAtFullDepth(layout)) {
        return ReadTiffAtFullDepth(tiff, layout, static_cast<int>(width), static_cast<int>(height), sink, progress);
    }
    // The raster comes on top of the picture itself.
    sink.Reserve(static_cast<int>(width), static_cast<int>(height), pixels * 4);
    std::unique_ptr<std::uint32_t, RasterFree> raster(
        static_cast<std::uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(pixels * 4))));
    if (!raster) {
        return Status::Failure("not enough memory for a picture of " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels.");
    }
    // The conversion runs before the picture's own buffers are made, so a file whose
    // header lies about its size fails here without the large allocation.
    if (TIFFReadRGBAImage(tiff.get(), width, height, raster.get(), 0) == 0) {
        return Status::Failure(tiff.FirstError().empty() ? "libtiff cannot convert this picture."
                                                         : tiff.FirstError() + ".");
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (Status begun = sink.Begin(w, h); !begun) return begun;
    progress.Open(h + 1);
    progress.Advance();
    // Raster row 0 is the bottom row.
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* packed = raster.get() + static_cast<std::size_t>(y) * width;
        std::uint8_t* out = sink.Row(h - 1 - y);
        for (int x = 0; x < w; ++x, out += 3) {
            const std::uint32_t value = packed[x];
            out[0] = static_cast<std::uint8_t>(TIFFGetB(value));
            out[1] = static_cast<std::uint8_t>(TIFFGetG(value));
            out[2] = static_cast<std::uint8_t>(TIFFGetR(value));
        }
        progress.Advance();
    }
    sink.End();
    progress.Close();
    return {};
}

void ReadTiffProfile(const std::string& path, PictureSource& source)
{
    TiffFile tiff(path, "r", kMaxSingleAllocation);
    if (!tiff.get()) return;
    std::uint32_t length = 0;
    const std::uint8_t* profile = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &length, &profile) && profile && length > 0) {
        source.iccProfile.assign(profile, profile + length);
        source.iccPresent = true;
    }
}

}  // namespace tiltor::imaging
