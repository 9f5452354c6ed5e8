// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The numbers and texts of an EXIF block, read in the block's byte order. Every read
// past the block's end gives 0 (or an empty text) instead of touching memory beyond it.

#include "tiltor/imaging/metadata/diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tiltor::imaging {

// EXIF number formats (the codes 2, ASCII, and 7, undefined, are bytes read as text).
enum ExifFormat : int {
    kExifUnsignedByte = 1,
    kExifUnsignedShort = 3,
    kExifUnsignedLong = 4,
    kExifUnsignedRational = 5,
    kExifSignedByte = 6,
    kExifSignedShort = 8,
    kExifSignedLong = 9,
    kExifSignedRational = 10,
    kExifFloat = 11,
    kExifDouble = 12,
};

constexpr int kExifLargestFormat = 12;

// Bytes of one component of `format`; 0 for codes outside 1..12.
std::size_t exifFormatSize(int format);

class ExifValues {
public:
    // `diagnostics` receives the report of a value of unknown format; it must outlive this.
    ExifValues(std::span<const std::uint8_t> block, bool bigEndian, Diagnostics& diagnostics)
        : block_(block), bigEndian_(bigEndian), diagnostics_(&diagnostics)
    {
    }

    std::size_t size() const { return block_.size(); }

    std::uint8_t byte(std::size_t pos) const { return pos < block_.size() ? block_[pos] : 0; }
    std::uint16_t get16(std::size_t pos) const;
    std::uint32_t get32(std::size_t pos) const;
    std::uint64_t get64(std::size_t pos) const;

    // The value at `pos` as a number; rationals with a zero denominator give 0. An
    // unknown format is reported and gives 0.
    double number(std::size_t pos, int format) const;

    // Up to `count` characters from `pos`, stopping at a zero byte.
    std::string text(std::size_t pos, std::size_t count) const;
    // The text without the blanks some cameras pad their fields with.
    std::string trimmedText(std::size_t pos, std::size_t count) const;

private:
    std::span<const std::uint8_t> block_;
    bool bigEndian_;
    Diagnostics* diagnostics_;
};

}  // namespace tiltor::imaging
