// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a TIFF stores its samples, read from its header before any pixel is touched.

#include "tiltor/engine/common/status.h"

#include <cstdint>
#include <string>

#include <tiffio.h>

namespace tiltor::imaging {

struct TiffLayout {
    std::uint16_t bitsPerSample = 1;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t planarConfig = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    // The kind of the first extra sample (EXTRASAMPLE_*); none when extraSamples is 0.
    std::uint16_t extraSamples = 0;
    std::uint16_t firstExtra = EXTRASAMPLE_UNSPECIFIED;
    bool tiled = false;
};

TiffLayout ReadTiffLayout(TIFF* tiff);

// "3 samples of 16-bit unsigned integers", "1 sample of 32-bit floating point" …
std::string DescribeSamples(const TiffLayout& layout);

// Refuses samples no reader here takes (floating point, signed or complex numbers, and
// any depth but 1, 2, 4, 8 and 16 bits), naming the layout.
Status CheckSampleLayout(const TiffLayout& layout);

// Whether the picture is read at 16 bits a sample beside its 8-bit reduction: 16-bit
// RGB (3 or 4 samples, any alpha) or gray (1 or 2 samples) in its stored orientation.
// Other 16-bit layouts load at 8 bits only.
bool ReadsAtFullDepth(const TiffLayout& layout);

}  // namespace tiltor::imaging
