// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/dib.h"

#include "tiltor/engine/detection/working_image.h"
#include "tiltor/imaging/read/bmp_header.h"

#include <array>
#include <cstring>
#include <new>

namespace tiltor::ui {
namespace {

using imaging::BmpInfoHeader;
using imaging::BmpRowBytes;
using imaging::ReadBmpInfoHeader;
constexpr std::size_t kHeaderSize = imaging::kBmpInfoHeaderSize;
constexpr std::size_t kFileHeaderSize = imaging::kBmpFileHeaderSize;
constexpr std::int64_t kMaxPixels = 134217727;

}  // namespace

// The previous picture and source are cleared first, so every error return leaves the session with
// no picture. The checks run before any allocation: header support, then size, then the length of
// the block.
DibStatus ReadDib(std::span<const std::uint8_t> block, TiltorSession& session, imaging::PictureSource& source,
                  Progress& progress, std::string& error)
{
    ReleaseWorkingImage(session);
    imaging::ResetPictureSource(source);
    session.settings.currentFocalLength = session.settings.defaultFocalLength;

    if (block.size() < kHeaderSize || !ReadBmpInfoHeader(block.data()).Supported()) {
        error = "the clipboard holds no uncompressed 8- or 24-bit bitmap";
        return DibStatus::FormatError;
    }
    const BmpInfoHeader header = ReadBmpInfoHeader(block.data());
    const std::int32_t width = header.width;
    const std::int32_t height = header.height;
    // The product is taken in 64 bits so it cannot overflow; 20000 x 20000 = 400,000,000 exceeds
    // the cap. Heights must be positive, so top-down bitmaps are refused.
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels) {
        error = "the clipboard bitmap has an unusable size";
        return DibStatus::SizeError;
    }
    const int bits = header.bitsPerPixel;
    // Only 8-bit bitmaps carry a palette, at 4 bytes per entry, between the header and the pixels.
    const std::size_t colours = bits == 8 ? static_cast<std::size_t>(header.PaletteEntries()) : 0;
    const std::size_t rowBytes = BmpRowBytes(width, bits);
    const std::size_t pixelsAt = kHeaderSize + 4 * colours;
    // Dividing instead of multiplying rowBytes by height keeps this test from overflowing.
    // rowBytes is non-zero because width is positive.
    if (block.size() < pixelsAt || (block.size() - pixelsAt) / rowBytes < static_cast<std::size_t>(height)) {
        error = "the clipboard bitmap is shorter than its header says";
        return DibStatus::FormatError;
    }
    if (const Status begun = BeginPictureLoad(session, width, height); !begun) {
        error = begun.error();
        return DibStatus::SizeError;
    }

    // The palette is zero-initialized with 256 entries, so any byte can index it, and indices past
    // the declared colours read as black.
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
    for (std::size_t c = 0; c < colours; ++c) {
        const std::uint8_t* entry = block.data() + kHeaderSize + 4 * c;
        palette[c] = {entry[0], entry[1], entry[2]};
    }

    WorkingImage& image = session.image;
    // One progress step for the start, plus one per row.
    progress.Open(height + 1);
    progress.Advance();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = block.data() + pixelsAt + rowBytes * static_cast<std::size_t>(y);
        std::uint8_t* out = image.pictureBits.data() + image.rowOffset[y];
        for (int x = 0; x < width; ++x) {
            // 24-bit rows are copied as stored; 8-bit pixels go through the palette. Both come out
            // as 3 bytes per pixel.
            const std::uint8_t* bgr = bits == 8 ? palette[row[x]].data() : row + 3 * x;
            std::memcpy(out + 3 * x, bgr, 3);
        }
        progress.Advance();
    }
    const Settings& s = session.settings;
    DeriveRawGray(image, s.redWeight, s.greenWeight, s.blueWeight);
    FinishPictureLoad(session);
    DeriveAnalysisGray(image, s.preprocessing);
    progress.Close();
    return DibStatus::Loaded;
}

std::vector<std::uint8_t> DibFromImage(const QImage& image)
{
    // Writes a 24-bit bottom-up DIB: image row r goes to stored row height-1-r, and red and blue
    // are swapped in each pixel. Padding bytes past 3*width stay zero from the vector's
    // initialization.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    const std::size_t rowBytes = BmpRowBytes(width, 24);
    std::vector<std::uint8_t> dib(kHeaderSize + rowBytes * static_cast<std::size_t>(height), 0);
    imaging::WriteBmpInfoHeader(imaging::BmpInfoHeaderFor24Bit(width, height), dib.data());
    for (int r = 0; r < height; ++r) {
        const uchar* src = rgb.constScanLine(r);
        std::uint8_t* out = dib.data() + kHeaderSize + rowBytes * static_cast<std::size_t>(height - 1 - r);
        for (int x = 0; x < width; ++x) {
            out[3 * x] = src[3 * x + 2];
            out[3 * x + 1] = src[3 * x + 1];
            out[3 * x + 2] = src[3 * x];
        }
    }
    return dib;
}

QByteArray BmpFileFromDib(std::span<const std::uint8_t> dib)
{
    QByteArray file(static_cast<qsizetype>(kFileHeaderSize + dib.size()), '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(file.data());
    // Pixel data starts after both headers, plus 4 bytes per palette entry for an 8-bit DIB. A
    // block shorter than the info header keeps the plain offset and is copied as it is.
    std::uint32_t offset = kFileHeaderSize + kHeaderSize;
    if (dib.size() >= kHeaderSize) {
        const BmpInfoHeader header = ReadBmpInfoHeader(dib.data());
        if (header.bitsPerPixel == 8) offset += 4 * static_cast<std::uint32_t>(header.PaletteEntries());
    }
    imaging::WriteBmpFileHeader(static_cast<std::uint32_t>(file.size()), offset, out);
    if (!dib.empty()) std::memcpy(out + kFileHeaderSize, dib.data(), dib.size());
    return file;
}

std::span<const std::uint8_t> DibFromBmpFile(const QByteArray& data)
{
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                        static_cast<std::size_t>(data.size()));
    // A block that starts with "BM" and is long enough for both headers is taken as a file, and
    // its file header is skipped. Anything else is returned as a DIB. The span points into data,
    // so it stays valid only while data lives unchanged.
    if (bytes.size() >= kFileHeaderSize + kHeaderSize && bytes[0] == 'B' && bytes[1] == 'M') {
        return bytes.subspan(kFileHeaderSize);
    }
    return bytes;
}

QImage ImageFromDib(std::span<const std::uint8_t> dib)
{
    // Only 24-bit DIBs with a positive size and enough bytes for all rows are decoded; any other
    // block gives a null QImage. Rows are flipped and red and blue swapped back, which undoes
    // DibFromImage.
    if (dib.size() < kHeaderSize) return {};
    const BmpInfoHeader header = ReadBmpInfoHeader(dib.data());
    if (header.bitsPerPixel != 24) return {};
    const std::int32_t width = header.width;
    const std::int32_t height = header.height;
    if (width <= 0 || height <= 0) return {};
    const std::size_t rowBytes = BmpRowBytes(width, 24);
    if ((dib.size() - kHeaderSize) / rowBytes < static_cast<std::size_t>(height)) return {};
    QImage image(width, height, QImage::Format_RGB888);
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* src = dib.data() + kHeaderSize + rowBytes * static_cast<std::size_t>(height - 1 - r);
        uchar* out = image.scanLine(r);
        for (int x = 0; x < width; ++x) {
            out[3 * x] = src[3 * x + 2];
            out[3 * x + 1] = src[3 * x + 1];
            out[3 * x + 2] = src[3 * x];
        }
    }
    return image;
}

}  // namespace tiltor::ui
