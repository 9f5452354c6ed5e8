// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The little-endian headers of Windows bitmaps: the 14-byte file header ("BM", file size,
// offset of the pixel rows) and the 40-byte information header. Shared by the bitmap
// reader, the bitmap writer and the clipboard's device-independent bitmaps.

#include <cstddef>
#include <cstdint>

namespace tiltor::imaging {

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;
// 96 dots per inch, the resolution written into every bitmap header.
inline constexpr std::int32_t kBmpPixelsPerMetre = 3780;

struct BmpInfoHeader {
    std::uint32_t headerSize = kBmpInfoHeaderSize;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: rows stored bottom row first
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;  // bytes of all rows; may be 0 in uncompressed files
    std::int32_t xPixelsPerMetre = kBmpPixelsPerMetre;
    std::int32_t yPixelsPerMetre = kBmpPixelsPerMetre;
    std::uint32_t coloursUsed = 0;
    std::uint32_t coloursImportant = 0;

    // An uncompressed bitmap of 8 or 24 bits per pixel with a 40-byte header: the kind
    // Tiltor reads. The size is not checked here.
    bool Supported() const;
    // Palette entries stored before the rows of an 8-bit bitmap: the low byte of
    // coloursUsed, 256 when that is 0.
    int PaletteEntries() const;
};

// The header of a bottom-up 24-bit bitmap of width × height pixels.
BmpInfoHeader BmpInfoHeaderFor24Bit(int width, int height);

// Reads the 40 bytes at `bytes` (all fields, whatever they say).
BmpInfoHeader ReadBmpInfoHeader(const std::uint8_t* bytes);
// Writes the header as 40 bytes at `out`.
void WriteBmpInfoHeader(const BmpInfoHeader& header, std::uint8_t* out);
// Writes the 14-byte file header at `out`.
void WriteBmpFileHeader(std::uint32_t fileSize, std::uint32_t pixelOffset, std::uint8_t* out);

// Bytes of one stored row: whole pixels padded to a multiple of four bytes.
std::size_t BmpRowBytes(std::int64_t width, int bitsPerPixel);

}  // namespace tiltor::imaging
