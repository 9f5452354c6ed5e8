// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the depth benchmark's pictures: a synthetic brick facade with windows, seen with
// a keystone and a slight turn, as an 8-bit TIFF and as a 16-bit TIFF holding the same
// picture with fine levels between the 8-bit ones (as a raw developer's output has them).
//   tiltor_make_building_tiffs WIDTH HEIGHT EIGHT.tif SIXTEEN.tif

#include "picture_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tiltor::imaging::testing;

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tiltor_make_building_tiffs WIDTH HEIGHT EIGHT.tif SIXTEEN.tif\n");
        return EXIT_FAILURE;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width < 64 || height < 64) {
        std::fprintf(stderr, "tiltor_make_building_tiffs: the picture must be at least 64 x 64\n");
        return EXIT_FAILURE;
    }
    const RawPicture facade = FacadePicture(width, height, 0.02, 0.15);
    if (!WriteTiffFile(argv[3], facade)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return EXIT_FAILURE;
    }
    DeepTiff deep = DeepCopy(facade);
    std::uint32_t state = 1;
    for (std::uint16_t& sample : deep.samples) {
        state = state * 1103515245u + 12345u;
        sample =
            static_cast<std::uint16_t>(std::clamp<int>(sample + static_cast<int>((state >> 16) % 255) - 127, 0, 65535));
    }
    if (!WriteDeepTiff(argv[4], deep)) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
