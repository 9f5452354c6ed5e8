// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds small EXIF blocks and JPEG streams for tests and fuzzing seeds, in either
// byte order, with room for deliberately broken offsets and counts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tiltor::imaging::testing {

using Bytes = std::vector<std::uint8_t>;

enum ExifFormat : std::uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
};

struct Ifd;

struct IfdEntry {
    std::uint16_t tag = 0;
    std::uint16_t format = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> words;    // numeric components (rationals as two words)
    Bytes raw;                           // byte-sized values, written as they stand
    std::shared_ptr<Ifd> child;          // sub-directory written after this directory
    std::optional<std::uint32_t> field;  // the 4-byte value field, written as is
};

struct Ifd {
    std::vector<IfdEntry> entries;
    std::shared_ptr<Ifd> next;
    std::optional<std::uint32_t> nextOffset;  // overrides the link to the next directory
    std::optional<std::uint16_t> countOverride;

    Ifd& ascii(std::uint16_t tag, const std::string& text);  // with its terminating zero
    Ifd& bytes(std::uint16_t tag, std::uint16_t format, const Bytes& value);
    Ifd& number(std::uint16_t tag, std::uint16_t format, std::vector<std::uint32_t> values);
    Ifd& shortValue(std::uint16_t tag, std::uint16_t value) { return number(tag, kShort, {value}); }
    Ifd& longValue(std::uint16_t tag, std::uint32_t value) { return number(tag, kLong, {value}); }
    Ifd& rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator)
    {
        return number(tag, kRational, {numerator, denominator});
    }
    Ifd& sub(std::uint16_t tag, std::shared_ptr<Ifd> child);
    // An entry whose count and value field are written exactly as given.
    Ifd& rawEntry(std::uint16_t tag, std::uint16_t format, std::uint32_t count, std::uint32_t field);
};

std::shared_ptr<Ifd> makeIfd();

// The TIFF structure (header and directories), offsets counted from its start.
Bytes buildTiff(const Ifd& first, bool motorola);
// "Exif\0\0" followed by the TIFF structure: an APP1 payload.
Bytes exifPayload(const Ifd& first, bool motorola);

struct Segment {
    int marker;
    Bytes payload;  // without the length field
};

// SOI, the segments (length fields added), a minimal frame header, SOS, some
// entropy-coded bytes and EOI.
Bytes buildJpeg(const std::vector<Segment>& segments, int frameMarker = 0xC0, int components = 3, int width = 640,
                int height = 480);

Bytes comPayload(const std::string& text);
Bytes jfifPayload();

// Writes bytes to a file; false on failure.
bool writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

}  // namespace tiltor::imaging::testing
