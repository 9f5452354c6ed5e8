// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/exif_values.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tiltor::imaging {

namespace {

// Indexed directly by format code, hence kExifLargestFormat + 1 entries; entry 0 is never read, as
// exifFormatSize only looks up 1..12.
constexpr std::array<std::size_t, kExifLargestFormat + 1> kFormatSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

}  // namespace

std::size_t exifFormatSize(int format)
{
    // Unknown codes give 0, which number() reads as "nothing to bounds-check" before reporting the
    // code.
    return format > 0 && format <= kExifLargestFormat ? kFormatSizes[static_cast<std::size_t>(format)] : 0;
}

std::uint16_t ExifValues::get16(std::size_t pos) const
{
    if (pos + 2 > block_.size()) {
        return 0;
    }
    const std::uint8_t* p = block_.data() + pos;
    // Assembles the bytes in the block's order: bytes 12 34 give 0x1234 big-endian and 0x3412
    // little-endian.
    return bigEndian_ ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>((p[1] << 8) | p[0]);
}

std::uint32_t ExifValues::get32(std::size_t pos) const
{
    if (pos + 4 > block_.size()) {
        return 0;
    }
    const std::uint32_t first = get16(pos);
    const std::uint32_t second = get16(pos + 2);
    // Each half is already in the block's order, so only the halves are placed: the first is high
    // when big-endian, low otherwise.
    return bigEndian_ ? (first << 16) | second : (second << 16) | first;
}

std::uint64_t ExifValues::get64(std::size_t pos) const
{
    if (pos + 8 > block_.size()) {
        return 0;
    }
    const std::uint64_t first = get32(pos);
    const std::uint64_t second = get32(pos + 4);
    return bigEndian_ ? (first << 32) | second : (second << 32) | first;
}

double ExifValues::number(std::size_t pos, int format) const
{
    const std::size_t size = exifFormatSize(format);
    // Checked for the whole component, so a rational or double straddling the block's end gives 0
    // as a whole; unknown codes skip this check and reach the report below.
    if (size != 0 && pos + size > block_.size()) {
        return 0;
    }
    switch (format) {
        case kExifUnsignedByte:
            return block_[pos];
        case kExifSignedByte:
            // Two's complement reading: byte 0xFF gives -1.
            return static_cast<std::int8_t>(block_[pos]);
        case kExifUnsignedShort:
            return get16(pos);
        case kExifSignedShort:
            return static_cast<std::int16_t>(get16(pos));
        case kExifUnsignedLong:
            return get32(pos);
        case kExifSignedLong:
            return static_cast<std::int32_t>(get32(pos));
        case kExifUnsignedRational: {
            // The denominator is the 32-bit value 4 bytes after the numerator; 1 over 3 gives
            // 0.333..., and 1 over 0 gives 0.
            const double denominator = get32(pos + 4);
            return denominator == 0 ? 0 : get32(pos) / denominator;
        }
        case kExifSignedRational: {
            const double denominator = static_cast<std::int32_t>(get32(pos + 4));
            return denominator == 0 ? 0 : static_cast<std::int32_t>(get32(pos)) / denominator;
        }
        case kExifFloat: {
            const std::uint32_t bits = get32(pos);
            float value = 0;
            // Copies the bits, not the integer's value, so the stored floating-point pattern is
            // kept.
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case kExifDouble: {
            const std::uint64_t bits = get64(pos);
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        default:
            diagnostics_->nonfatal("Illegal format code %d", format);
            return 0;
    }
}

std::string ExifValues::text(std::size_t pos, std::size_t count) const
{
    if (pos >= block_.size()) {
        return {};
    }
    const std::uint8_t* begin = block_.data() + pos;
    // Clamps the span at the block's end, so an overlong count only gets the bytes that exist.
    const std::uint8_t* end = begin + std::min(count, block_.size() - pos);
    return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

std::string ExifValues::trimmedText(std::size_t pos, std::size_t count) const
{
    std::string value = text(pos, count);
    // When the text is all blanks, npos + 1 wraps to 0 and the whole string is erased; "AB  "
    // becomes "AB".
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

}  // namespace tiltor::imaging
