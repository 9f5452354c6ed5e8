// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tiltor {

// A pixel position packed into one 32-bit word: x·16384 + y, rows counted from the bottom.
using PixelIndex = std::int32_t;

inline constexpr int kMaxPictureRows = 16384;
inline constexpr int kMaxPictureColumns = 131072;
// The loader's limit on the number of pixels of a picture.
inline constexpr std::int64_t kMaxPicturePixels = 134217727;

constexpr PixelIndex MakePixelIndex(int x, int y)
{
    return x * 16384 + y;
}
constexpr int PixelX(PixelIndex index)
{
    return index >> 14;
}
constexpr int PixelY(PixelIndex index)
{
    return index & 16383;
}

}  // namespace tiltor
