#pragma once
// Small decoding helpers shared by the exFAT and NTFS entry readers and the
// partition table reader: little-endian fields, whole reads from a source, UTF-16
// names and calendar arithmetic.

#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/source/raw_source.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace recovery::entries {

inline std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Le64(const std::uint8_t* p)
{
    return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

// Reads len bytes at offset. Whatever could not be read (the end of the source, a
// read error) is left as zeros; the result says whether every byte was read.
inline bool ReadFully(RawSource& source, std::uint64_t offset, std::uint8_t* buf, std::size_t len)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = source.readAt(offset + done, buf + done, len - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done < len) std::memset(buf + done, 0, len - done);
    return done == len;
}

// Extents that reach past the end of the source cannot be read back: a card image
// cut short keeps its entries, but only their first byte.
inline void DropUnreadableExtents(std::vector<FileExtent>& extents, std::uint64_t sourceSize)
{
    for (const FileExtent& x : extents) {
        if (x.offset > sourceSize || x.length > sourceSize - x.offset) {
            extents.clear();
            return;
        }
    }
}

// Converts units UTF-16LE code units to UTF-8. A surrogate without its partner
// becomes U+FFFD; every other unit, control characters included, is kept as it is.
inline std::string Utf16ToUtf8(const std::uint8_t* p, std::size_t units)
{
    std::string out;
    out.reserve(units);
    auto put = [&out](std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t unit = Le16(p + 2 * i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            std::uint32_t low = Le16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        put(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFDu : unit);
    }
    return out;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
inline std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

inline unsigned DaysInMonth(std::int64_t year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace recovery::entries
