// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pictures made in the tests: JPEG streams (colour, gray, CMYK, with extra
// segments), bitmaps with chosen header fields, TIFF files, and a synthetic facade
// photographed with a known tilt.

#include "exif_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tiltor::imaging::testing {

// Interleaved samples, rows top-down: 3 (RGB), 1 (gray) or 4 (CMYK) per pixel.
struct RawPicture {
    int width = 0;
    int height = 0;
    int components = 3;
    Bytes samples;

    std::uint8_t* At(int x, int t) { return samples.data() + (static_cast<std::size_t>(t) * width + x) * components; }
    const std::uint8_t* At(int x, int t) const
    {
        return samples.data() + (static_cast<std::size_t>(t) * width + x) * components;
    }
};

RawPicture MakeRaw(int width, int height, int components);

// A JPEG of the picture, with `segments` (APP1, APP2, COM …) placed right after the
// start-of-image marker.
Bytes EncodeJpeg(const RawPicture& picture, int quality, const std::vector<Segment>& segments = {});

// A bitmap file: 54-byte header (fields as given), then `body` exactly as given.
struct BmpFields {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint32_t headerSize = 40;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t pixelOffset = 54;
};
Bytes BuildBmpFile(const BmpFields& fields, const Bytes& body);

// An uncompressed RGB TIFF (or a CMYK one when the picture has 4 components).
bool WriteTiffFile(const std::string& path, const RawPicture& picture);

// A TIFF of more than 8 bits a sample, as a raw developer might write it.
struct DeepTiff {
    int width = 0;
    int height = 0;
    int samplesPerPixel = 3;
    std::uint16_t photometric = 2;  // PHOTOMETRIC_RGB
    // The kind (EXTRASAMPLE_*) of one extra sample at the end of each pixel; -1: none.
    int extraSample = -1;
    bool separatePlanes = false;
    bool tiled = false;                  // 16 × 16 tiles, else strips of 3 rows
    int compression = 1;                 // COMPRESSION_*
    int predictor = 1;                   // PREDICTOR_*
    int bitsPerSample = 16;              // any other depth is written as zeros
    int sampleFormat = 1;                // SAMPLEFORMAT_*
    std::vector<std::uint16_t> samples;  // interleaved, rows top-down (16-bit pictures)
    Bytes iccProfile;                    // none when empty
};
bool WriteDeepTiff(const std::string& path, const DeepTiff& picture);

// The picture with every sample times 257: the same picture at 16 bits.
DeepTiff DeepCopy(const RawPicture& picture);

// A brick facade with windows, seen through a keystone `perspective` and a `rotation`
// (radians) as the correction model defines them: the correction with these values
// makes its vertical edges upright again.
RawPicture FacadePicture(int width, int height, double rotation, double perspective, int focalLength = 28);
// The same facade drawn three times as large and averaged down, so that its edges are soft
// as a camera's: hard edges that lean by less than a pixel over their length show as
// exactly upright runs of pixels, which no line finder can tell from upright edges.
RawPicture SoftFacadePicture(int width, int height, double rotation, double perspective, int focalLength = 28);

}  // namespace tiltor::imaging::testing
