// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-16 names, as FAT long names, exFAT and NTFS store them, turned into UTF-8.

#include "rsq/engine/common/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace recovery {

namespace utf16 {

inline void AppendUtf8(std::string& out, std::uint32_t c)
{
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
}

// count code units, the i-th given by unitAt(i).
template <typename UnitAt>
std::string ToUtf8(std::size_t count, UnitAt unitAt)
{
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const std::uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFDu : unit);
    }
    return out;
}

}  // namespace utf16

// Converts UTF-16 code units to UTF-8. A surrogate without its partner becomes
// U+FFFD; every other unit, control characters included, is kept as it is.
inline std::string Utf16ToUtf8(std::span<const std::uint16_t> units)
{
    return utf16::ToUtf8(units.size(), [units](std::size_t i) { return units[i]; });
}

// The same for units stored little-endian, two bytes each, from p.
inline std::string Utf16LeToUtf8(const std::uint8_t* p, std::size_t units)
{
    return utf16::ToUtf8(units, [p](std::size_t i) { return Le16(p + 2 * i); });
}

}  // namespace recovery
