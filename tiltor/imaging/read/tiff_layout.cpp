// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/read/tiff_layout.h"

namespace tiltor::imaging {

// Each field takes the tag's value, or libtiff's default when the file lacks the tag.
TiffLayout ReadTiffLayout(TIFF* tiff)
{
    TiffLayout layout;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planarConfig);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    std::uint16_t* kinds = nullptr;
    // The tag gives a count and an array of kinds; only the first kind is kept. A failed call, a
    // zero count or a null array all leave extraSamples at 0.
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &layout.extraSamples, &kinds) && layout.extraSamples > 0 &&
        kinds) {
        layout.firstExtra = kinds[0];
    } else {
        layout.extraSamples = 0;
    }
    // Without the tag, three colour samples are taken as RGB and one as gray, as libtiff's
    // RGBA interface takes them.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric)) {
        // For example, 4 samples with 1 extra leave 3 colours and give RGB, while 2 samples with 1
        // extra give gray.
        layout.photometric =
            layout.samplesPerPixel - layout.extraSamples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    layout.tiled = TIFFIsTiled(tiff) != 0;
    return layout;
}

namespace {

const char* FormatName(std::uint16_t sampleFormat)
{
    // VOID is named like UINT because CheckSampleLayout accepts both as unsigned.
    switch (sampleFormat) {
        case SAMPLEFORMAT_UINT:
        case SAMPLEFORMAT_VOID:
            return "unsigned integers";
        case SAMPLEFORMAT_INT:
            return "signed integers";
        case SAMPLEFORMAT_IEEEFP:
            return "floating point";
        case SAMPLEFORMAT_COMPLEXINT:
        case SAMPLEFORMAT_COMPLEXIEEEFP:
            return "complex numbers";
        default:
            return "an unknown number format";
    }
}

}  // namespace

std::string DescribeSamples(const TiffLayout& layout)
{
    // For example, 3 samples of 16 bits in UINT give "3 samples a pixel of 16-bit unsigned
    // integers".
    return std::to_string(layout.samplesPerPixel) + (layout.samplesPerPixel == 1 ? " sample" : " samples") +
           " a pixel of " + std::to_string(layout.bitsPerSample) + "-bit " + FormatName(layout.sampleFormat);
}

Status CheckSampleLayout(const TiffLayout& layout)
{
    const bool unsignedSamples = layout.sampleFormat == SAMPLEFORMAT_UINT || layout.sampleFormat == SAMPLEFORMAT_VOID;
    const int bits = layout.bitsPerSample;
    // Any depth outside these five, such as 12 or 32, fails even for unsigned samples.
    const bool depthKnown = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    if (unsignedSamples && depthKnown) return {};
    return Status::Failure("it stores " + DescribeSamples(layout) +
                           "; only unsigned integer samples of 1, 2, 4, 8 or 16 bits can be loaded.");
}

bool ReadsAtFullDepth(const TiffLayout& layout)
{
    // Any orientation but top-left goes to the 8-bit path.
    if (layout.bitsPerSample != 16 || layout.orientation != ORIENTATION_TOPLEFT) return false;
    const int colours = layout.samplesPerPixel - layout.extraSamples;
    // Exactly 3 colours and at most 4 samples: 4 samples with 1 extra pass, while 4 samples with
    // no extra give 4 colours and fail.
    if (layout.photometric == PHOTOMETRIC_RGB) return colours == 3 && layout.samplesPerPixel <= 4;
    if (layout.photometric == PHOTOMETRIC_MINISBLACK) {
        // Gray with a second sample is taken only when the samples are interleaved; two separate
        // planes fall back to 8 bits.
        return layout.samplesPerPixel == 1 ||
               (layout.samplesPerPixel == 2 && layout.planarConfig == PLANARCONFIG_CONTIG);
    }
    // Every other photometric interpretation loads at 8 bits only.
    return false;
}

}  // namespace tiltor::imaging
