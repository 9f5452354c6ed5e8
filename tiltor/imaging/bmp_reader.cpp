// Uncompressed Windows bitmaps with a 40-byte header and 8 or 24 bits per pixel.
#include "picture_loader.h"

#include "loader_internal.h"

#include <array>
#include <cstdio>
#include <memory>

namespace tiltor::imaging {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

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
    std::uint32_t U32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return value;
    }
    std::uint16_t U16()
    {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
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

struct BmpHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitsPerPixel = 0;
    int paletteEntries = 0;  // 8-bit only
};

// Reads the 54 header bytes; false when the file is no bitmap of the supported kind.
bool ReadHeader(BmpStream& stream, BmpHeader& header)
{
    const std::uint8_t b = stream.Byte();
    const std::uint8_t m = stream.Byte();
    if (b != 'B' || m != 'M') return false;
    stream.Skip(12);  // file size, reserved, pixel-data offset: not used
    const std::uint32_t headerSize = stream.U32();
    header.width = static_cast<std::int32_t>(stream.U32());
    header.height = static_cast<std::int32_t>(stream.U32());
    const int planes = stream.U16();
    header.bitsPerPixel = stream.U16();
    const std::uint32_t compression = stream.U32();
    stream.Skip(12);  // image size, resolutions
    const std::uint32_t coloursUsed = stream.U32();
    stream.Skip(4);  // important colours
    if (headerSize != 40 || planes != 1 || (header.bitsPerPixel != 8 && header.bitsPerPixel != 24) ||
        compression != 0) {
        return false;
    }
    const int low = static_cast<int>(coloursUsed & 0xFF);
    header.paletteEntries = low == 0 ? 256 : low;
    return true;
}

std::size_t FileRowBytes(std::int64_t width, int bitsPerPixel)
{
    const std::int64_t bytes = width * (bitsPerPixel / 8);
    return static_cast<std::size_t>((bytes + 3) / 4 * 4);
}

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
bool PlausibleLength(long fileSize, const BmpHeader& header, std::string& error)
{
    if (fileSize < 0) return true;
    const std::int64_t declared = static_cast<std::int64_t>(FileRowBytes(header.width, header.bitsPerPixel)) *
                                  header.height;
    const std::int64_t available = fileSize;
    constexpr std::int64_t kSlack = 1 << 20;
    if (declared > 16 * available + kSlack) {
        error = "The bitmap claims " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " pixels but the file holds only " + std::to_string(fileSize) + " bytes; it is damaged.";
        return false;
    }
    return true;
}

BmpStatus DecodeBmpFile(std::FILE* file, TiltorSession& session, Progress& progress, std::string& error)
{
    const long fileSize = FileSize(file);
    BmpStream stream(file);
    BmpHeader header;
    if (!ReadHeader(stream, header)) return BmpStatus::NotBitmap;

    const std::int64_t width = header.width;
    const std::int64_t height = header.height;
    if (width < 1 || height < 1 || width * height > kMaxPicturePixels) {
        error = height < 0 ? "Bitmaps with top-down rows (negative height) are not supported."
                           : "The bitmap's size " + std::to_string(width) + " x " + std::to_string(height) +
                                 " is not supported.";
        return BmpStatus::Failed;
    }
    if (!PlausibleLength(fileSize, header, error)) return BmpStatus::Failed;

    // Palette: blue, green, red, reserved; entries beyond the stored ones stay black.
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
    if (header.bitsPerPixel == 8) {
        for (int i = 0; i < header.paletteEntries; ++i) {
            std::uint8_t entry[4];
            stream.Read(entry, 4);
            palette[i] = {entry[0], entry[1], entry[2]};
        }
    }

    if (!detail::StartWorkingImage(session, header.width, header.height, error)) return BmpStatus::Failed;
    detail::PixelWriter writer(session);
    const int w = header.width;
    const int h = header.height;
    const std::size_t rowBytes = FileRowBytes(w, header.bitsPerPixel);
    std::vector<std::uint8_t> row(rowBytes);
    progress.Open(h + 1);
    progress.Advance();
    // The first row in the file is the bottom row, which is also row 0 of the buffers.
    for (int y = 0; y < h; ++y) {
        stream.Read(row.data(), rowBytes);
        const std::size_t start = writer.RowStart(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* bgr = header.bitsPerPixel == 24 ? &row[3 * static_cast<std::size_t>(x)]
                                                                : palette[row[x]].data();
            writer.Put(start + 3 * static_cast<std::size_t>(x), bgr[2], bgr[1], bgr[0]);
        }
        progress.Advance();
    }
    detail::DeriveGray(session);
    progress.Close();
    return BmpStatus::Loaded;
}

}  // namespace

BmpStatus DecodeBmp(const std::string& path, TiltorSession& session, Progress& progress, std::string& error)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "Cannot open '" + path + "' for reading.";
        return BmpStatus::Failed;
    }
    return DecodeBmpFile(file.get(), session, progress, error);
}

BmpStatus DecodeBmpStream(std::FILE* file, TiltorSession& session, Progress& progress, std::string& error)
{
    return DecodeBmpFile(file, session, progress, error);
}

}  // namespace tiltor::imaging
