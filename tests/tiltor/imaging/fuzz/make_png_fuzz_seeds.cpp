// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the PNG reader's fuzzer: colour, palette with
// transparency, 16-bit gray interlaced, 16-bit colour with and without alpha, low-depth
// gray, alpha, an eXIf block before and after the data, a profile, and a file cut short.
//
//   tiltor_png_fuzz_seeds DIRECTORY

#include "phone_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tiltor::imaging::testing;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiltor_png_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];
    auto tag = makeIfd();
    tag->ascii(0x010F, "Seed").shortValue(0x0112, 6);
    struct Seed {
        const char* name;
        int colourType, bitDepth;
        bool interlaced, exif, exifAfterData, profile;
    };
    const Seed seeds[] = {
        {"rgb8", 2, 8, false, true, false, true},      {"palette4", 3, 4, false, false, false, false},
        {"gray16i", 0, 16, true, false, false, false}, {"gray1", 0, 1, false, true, true, false},
        {"rgba8i", 6, 8, true, false, false, false},   {"graya16", 4, 16, false, false, false, false},
        {"rgb16", 2, 16, false, true, false, true},    {"rgba16i", 6, 16, true, false, false, false},
    };
    bool ok = true;
    Bytes last;
    for (const Seed& s : seeds) {
        PngPicture png;
        png.width = 9;
        png.height = 7;
        png.colourType = s.colourType;
        png.bitDepth = s.bitDepth;
        png.interlaced = s.interlaced;
        const int top = (1 << s.bitDepth) - 1;
        if (s.colourType == 3) {
            for (int i = 0; i <= top; ++i) png.palette.push_back({std::uint8_t(i * 16), std::uint8_t(i), 9});
            png.paletteAlpha = {0, 200};
        }
        for (int i = 0; i < png.width * png.height * png.Channels(); ++i) {
            png.samples.push_back(static_cast<std::uint16_t>((i * 37) % (top + 1)));
        }
        if (s.exif) png.exif = ExifTiff(*tag);
        png.exifAfterData = s.exifAfterData;
        if (s.profile) png.iccProfile = MinimalIccProfile(1);
        last = EncodePng(png);
        ok = writeFile(dir + "/" + s.name + ".png", last) && ok;
    }
    last.resize(last.size() / 2);
    ok = writeFile(dir + "/cut.png", last) && ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
