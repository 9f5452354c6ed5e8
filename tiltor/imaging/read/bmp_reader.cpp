// SPDX-License-Identifier: GPL-3.0-or-later
// Uncompressed Windows bitmaps with a 40-byte header and 8 or 24 bits per pixel.
#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/imaging/read/bmp_header.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace tiltor::imaging {

namespace {

// Sequential reader. A byte past the end of the file repeats the last byte read, so a
// truncated bitmap still loads with its missing part filled.
class BmpStream {
public:
    explicit BmpStream(std::FILE* file) : file_(file) {}

    std::uint8_t Byte()
    {
        if (position_ == filled_) Refill();
        if (position_ < filled_) last_ = buffer_[position_++];
        return last_;
    }
    void Skip(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) Byte();
    }
    // Copies `count` bytes; at the end of the file the rest repeats the last byte.
    void Read(std::uint8_t* out, std::size_t count)
    {
        while (count > 0) {
            if (position_ == filled_) Refill();
            if (position_ == filled_) {
                std::fill_n(out, count, last_);
                return;
            }
            const std::size_t take = std::min(count, filled_ - position_);
            std::copy_n(buffer_.data() + position_, take, out);
            position_ += take;
            last_ = out[take - 1];
            out += take;
            count -= take;
        }
    }

private:
    void Refill()
    {
        position_ = 0;
        filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    }

    std::FILE* file_;
    std::array<std::uint8_t, 65536> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::uint8_t last_ = 0;
};

long FileSize(std::FILE* file)
{
    const long here = std::ftell(file);
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return size;
}

// A header can claim a huge picture in a tiny file. Missing bytes are tolerated (a cut
// transfer still shows its first part), but not a file that holds next to nothing of
// what its header claims: that would allocate gigabytes for a few bytes of input.
Status PlausibleLength(long fileSize, const BmpInfoHeader& header)
{
    if (fileSize < 0) return {};
    const std::int64_t declared =
        static_cast<std::int64_t>(BmpRowBytes(header.width, header.bitsPerPixel)) * header.height;
    const std::int64_t available = fileSize;
    constexpr std::int64_t kSlack = 1 << 20;
    if (declared > 16 * available + kSlack) {
        return Status::Failure("The bitmap claims " + std::to_string(header.width) + " x " +
                               std::to_string(header.height) + " pixels but the file holds only " +
                               std::to_string(fileSize) + " bytes; it is damaged.");
    }
    return {};
}

}  // namespace

Status ReadBmp(std::FILE* file, PictureSink& sink, Progress& progress)
{
    const long fileSize = FileSize(file);
    BmpStream stream(file);
    std::array<std::uint8_t, kBmpFileHeaderSize + kBmpInfoHeaderSize> headerBytes{};
    stream.Read(headerBytes.data(), headerBytes.size());
    const BmpInfoHeader header = ReadBmpInfoHeader(headerBytes.data() + kBmpFileHeaderSize);
    // The file header's size and pixel offset are not used: the rows follow the palette.
    if (headerBytes[0] != 'B' || headerBytes[1] != 'M' || !header.Supported()) {
        return Status::Failure(
            "this is not a bitmap Tiltor can read: only uncompressed bitmaps of 8 or 24 bits per pixel with a "
            "40-byte header are supported.");
    }

    const std::int64_t width = header.width;
    const std::int64_t height = header.height;
    if (width < 1 || height < 1 || width * height > kMaxPicturePixels) {
        return Status::Failure(height < 0 ? "Bitmaps with top-down rows (negative height) are not supported."
                                          : "The bitmap's size " + std::to_string(width) + " x " +
                                                std::to_string(height) + " is not supported.");
    }
    if (Status plausible = PlausibleLength(fileSize, header); !plausible) return plausible;

    // Palette: blue, green, red, reserved; entries beyond the stored ones stay black.
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
    if (header.bitsPerPixel == 8) {
        for (int i = 0; i < header.PaletteEntries(); ++i) {
            std::uint8_t entry[4];
            stream.Read(entry, 4);
            palette[static_cast<std::size_t>(i)] = {entry[0], entry[1], entry[2]};
        }
    }

    const int w = header.width;
    const int h = header.height;
    if (Status begun = sink.Begin(w, h); !begun) return begun;
    const std::size_t rowBytes = BmpRowBytes(w, header.bitsPerPixel);
    std::vector<std::uint8_t> row(rowBytes);
    progress.Open(h + 1);
    progress.Advance();
    // The first row in the file is the bottom row.
    for (int y = 0; y < h; ++y) {
        stream.Read(row.data(), rowBytes);
        std::uint8_t* out = sink.Row(h - 1 - y);
        if (header.bitsPerPixel == 24) {
            std::copy_n(row.data(), 3 * static_cast<std::size_t>(w), out);
        } else {
            for (int x = 0; x < w; ++x) std::copy_n(palette[row[static_cast<std::size_t>(x)]].data(), 3, out + 3 * x);
        }
        progress.Advance();
    }
    sink.End();
    progress.Close();
    return {};
}

}  // namespace tiltor::imaging
