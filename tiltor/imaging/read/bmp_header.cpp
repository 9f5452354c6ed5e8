// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/read/bmp_header.h"

#include <cstring>

namespace tiltor::imaging {

namespace {

// BMP stores every field little-endian; `at` must have two readable bytes.
std::uint16_t Get16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Each byte is widened before shifting, so at[3] << 24 cannot overflow a signed int.
std::uint32_t Get32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void Put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool BmpInfoHeader::Supported() const
{
    // Accepts only uncompressed pictures of 8 or 24 bits in one plane with an info header of
    // exactly kBmpInfoHeaderSize bytes.
    return headerSize == kBmpInfoHeaderSize && planes == 1 && (bitsPerPixel == 8 || bitsPerPixel == 24) &&
           compression == 0;
}

int BmpInfoHeader::PaletteEntries() const
{
    // Only the low byte of coloursUsed counts, so a palette never exceeds 256 entries: 16 gives
    // 16, while 0 and 0x100 both give 256.
    const int low = static_cast<int>(coloursUsed & 0xFF);
    return low == 0 ? 256 : low;
}

BmpInfoHeader BmpInfoHeaderFor24Bit(int width, int height)
{
    BmpInfoHeader header;
    header.width = width;
    header.height = height;
    // The image size counts the padded rows: width 3 needs 9 bytes, padded to 12, so height 2
    // gives 24.
    header.imageSize = static_cast<std::uint32_t>(BmpRowBytes(width, 24) * static_cast<std::size_t>(height));
    return header;
}

BmpInfoHeader ReadBmpInfoHeader(const std::uint8_t* bytes)
{
    BmpInfoHeader header;
    header.headerSize = Get32(bytes);
    // Width and height are read as signed values, as BMP stores them; `bytes` must hold all forty
    // bytes read here.
    header.width = static_cast<std::int32_t>(Get32(bytes + 4));
    header.height = static_cast<std::int32_t>(Get32(bytes + 8));
    header.planes = Get16(bytes + 12);
    header.bitsPerPixel = Get16(bytes + 14);
    header.compression = Get32(bytes + 16);
    header.imageSize = Get32(bytes + 20);
    header.xPixelsPerMetre = static_cast<std::int32_t>(Get32(bytes + 24));
    header.yPixelsPerMetre = static_cast<std::int32_t>(Get32(bytes + 28));
    header.coloursUsed = Get32(bytes + 32);
    header.coloursImportant = Get32(bytes + 36);
    return header;
}

void WriteBmpInfoHeader(const BmpInfoHeader& header, std::uint8_t* out)
{
    Put32(out, header.headerSize);
    Put32(out + 4, static_cast<std::uint32_t>(header.width));
    Put32(out + 8, static_cast<std::uint32_t>(header.height));
    Put16(out + 12, header.planes);
    Put16(out + 14, header.bitsPerPixel);
    Put32(out + 16, header.compression);
    Put32(out + 20, header.imageSize);
    Put32(out + 24, static_cast<std::uint32_t>(header.xPixelsPerMetre));
    Put32(out + 28, static_cast<std::uint32_t>(header.yPixelsPerMetre));
    Put32(out + 32, header.coloursUsed);
    Put32(out + 36, header.coloursImportant);
}

void WriteBmpFileHeader(std::uint32_t fileSize, std::uint32_t pixelOffset, std::uint8_t* out)
{
    // The 14-byte file header: "BM", the file size, four reserved zero bytes, then the offset of
    // the pixel data.
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, fileSize);
    std::memset(out + 6, 0, 4);  // reserved
    Put32(out + 10, pixelOffset);
}

std::size_t BmpRowBytes(std::int64_t width, int bitsPerPixel)
{
    // Rows are padded to a multiple of four bytes: width 5 at 24 bits is 15 bytes, giving 16, and
    // at 8 bits 5 bytes, giving 8. The 64-bit width keeps the multiplication from overflowing.
    const std::int64_t bytes = width * (bitsPerPixel / 8);
    return static_cast<std::size_t>((bytes + 3) / 4 * 4);
}

}  // namespace tiltor::imaging
