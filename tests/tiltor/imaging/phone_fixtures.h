// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG and HEIF pictures made in the tests: PNG files of every colour type and depth
// written with libpng, HEIF files encoded by libheif's own heif-enc from such a PNG, and
// HEIF files with rotation and mirror properties written through libheif.

#include "picture_fixtures.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tiltor::imaging::testing {

// A PNG's samples before packing: `channels` values per pixel (palette pictures: the
// index), each below 2^bitDepth, rows top-down.
struct PngPicture {
    int width = 0;
    int height = 0;
    int colourType = 2;  // 0 gray, 2 RGB, 3 palette, 4 gray and alpha, 6 RGB and alpha
    int bitDepth = 8;
    std::vector<std::uint16_t> samples;
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
    Bytes paletteAlpha;                                // the tRNS entries of a palette
    bool interlaced = false;
    Bytes exif;  // the eXIf chunk (a TIFF structure); none when empty
    bool exifAfterData = false;
    Bytes iccProfile;  // the iCCP chunk; none when empty

    int Channels() const;
};

// An 8-bit RGB PNG of the picture (3 components).
PngPicture PngFromRaw(const RawPicture& picture);

Bytes EncodePng(const PngPicture& picture);

// A small ICC profile PNG and HEIF writers accept: a 128-byte RGB display header and
// one tag, with `marker` written into the profile's creator field.
Bytes MinimalIccProfile(std::uint32_t marker);

// The TIFF structure of an EXIF block as PNG and HEIF files hold it.
Bytes ExifTiff(const Ifd& first, bool motorola = false);

// True when heif-enc can be run; HEIF tests skip with this reason otherwise.
bool HeifEncoderAvailable();
inline constexpr const char* kNoHeifEncoder =
    "heif-enc (Debian package libheif-examples) is not installed: no HEIF fixtures can be made";
// Encodes the PNG file at `pngPath` into `heifPath` with heif-enc, which carries the
// PNG's eXIf block and ICC profile along. False when heif-enc failed.
bool EncodeHeifWithTool(const std::string& pngPath, const std::string& heifPath, int quality);

// A HEIF of the 8-bit RGB picture whose rotation and mirror properties turn it as the
// EXIF orientation `orientation` (1..8) would, written through libheif's encoder (heif-enc
// writes no such properties).
bool EncodeHeifOriented(const RawPicture& picture, int orientation, const std::string& heifPath);

}  // namespace tiltor::imaging::testing
