// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Unsigned fields of 16, 32 and 64 bits stored in either byte order, read from
// bytes at any alignment. File systems and partition tables store theirs
// little-endian; PNG, JPEG and RAF big-endian; TIFF names its order in its header.

#include <cstdint>

namespace recovery {

constexpr std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
constexpr std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
constexpr std::uint64_t Le64(const std::uint8_t* p)
{
    return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

constexpr std::uint16_t Be16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
constexpr std::uint32_t Be32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
constexpr std::uint64_t Be64(const std::uint8_t* p)
{
    return (static_cast<std::uint64_t>(Be32(p)) << 32) | Be32(p + 4);
}

}  // namespace recovery
