// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the TIFF reader's fuzzer: 16-bit colour and gray in
// strips and tiles, planes contiguous and separate, with alpha of each kind, compressed
// and not; an 8-bit picture, floating-point samples, and a file cut short.
//
//   tiltor_tiff_fuzz_seeds DIRECTORY

#include "picture_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <tiffio.h>

using namespace tiltor::imaging::testing;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiltor_tiff_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];
    // A seed gives the photometric kind, samples per pixel, the kind of extra alpha sample, plane
    // layout, tiling, compression, bits per sample and sample format.
    struct Seed {
        const char* name;
        std::uint16_t photometric;
        int samplesPerPixel, extraSample;
        bool separate, tiled;
        int compression, bits, format;
    };
    // Seeds with 3 or 1 samples per pixel use -1 as their extra sample. Those with 4 or 2 samples
    // name an unassociated or associated alpha.
    const Seed seeds[] = {
        {"rgb16-lzw", PHOTOMETRIC_RGB, 3, -1, false, false, COMPRESSION_LZW, 16, SAMPLEFORMAT_UINT},
        {"rgb16-separate-tiles", PHOTOMETRIC_RGB, 3, -1, true, true, COMPRESSION_ADOBE_DEFLATE, 16, SAMPLEFORMAT_UINT},
        {"rgba16-unassociated", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, false, false, COMPRESSION_NONE, 16,
         SAMPLEFORMAT_UINT},
        {"gray16-tiles", PHOTOMETRIC_MINISBLACK, 1, -1, false, true, COMPRESSION_NONE, 16, SAMPLEFORMAT_UINT},
        {"graya16", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_ASSOCALPHA, false, false, COMPRESSION_LZW, 16,
         SAMPLEFORMAT_UINT},
        {"float32", PHOTOMETRIC_RGB, 3, -1, false, false, COMPRESSION_NONE, 32, SAMPLEFORMAT_IEEEFP},
    };
    bool ok = true;
    for (const Seed& s : seeds) {
        DeepTiff picture;
        picture.width = 19;
        picture.height = 11;
        picture.photometric = s.photometric;
        picture.samplesPerPixel = s.samplesPerPixel;
        picture.extraSample = s.extraSample;
        picture.separatePlanes = s.separate;
        picture.tiled = s.tiled;
        picture.compression = s.compression;
        picture.bitsPerSample = s.bits;
        picture.sampleFormat = s.format;
        // The sample count is width × height × samples per pixel, for example 19 × 11 × 3 = 627
        // for the colour seeds.
        for (int i = 0; i < picture.width * picture.height * picture.samplesPerPixel; ++i) {
            // The cast wraps the product modulo 65536, spreading values across the 16-bit range: i
            // = 24 gives 65784, stored as 248.
            picture.samples.push_back(static_cast<std::uint16_t>(i * 2741));
        }
        ok = WriteDeepTiff(dir + "/" + s.name + ".tif", picture) && ok;
    }
    // An 8-bit 13 × 9 colour picture whose samples are i × 11, wrapped modulo 256.
    RawPicture eight = MakeRaw(13, 9, 3);
    for (std::size_t i = 0; i < eight.samples.size(); ++i) eight.samples[i] = static_cast<std::uint8_t>(i * 11);
    ok = WriteTiffFile(dir + "/rgb8.tif", eight) && ok;
    // Reads back the first seed written above. If that file is missing the bytes are empty and
    // cut.tif is written empty.
    std::ifstream whole(dir + "/rgb16-lzw.tif", std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // Keeping half the file keeps the header but loses part of the data, so the reader meets a
    // file that ends too early.
    bytes.resize(bytes.size() / 2);
    ok = writeFile(dir + "/cut.tif", bytes) && ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
