// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the bitmap reader's fuzzer: 24-bit and 8-bit
// bitmaps with padding and palettes, a truncated one and an unsupported header.
//
//   tiltor_bmp_fuzz_seeds DIRECTORY

#include "picture_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tiltor::imaging::testing;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiltor_bmp_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];
    Bytes rgb(3 * 12, 0x40);  // 3 × 3 pixels, rows of 9 + 3 padding bytes
    Bytes palette;
    for (int i = 0; i < 4; ++i) palette.insert(palette.end(), {std::uint8_t(60 * i), std::uint8_t(i), 7, 0});
    Bytes indexed = palette;
    indexed.insert(indexed.end(), {0, 1, 2, 0, 3, 2, 1, 0});
    bool ok = writeFile(dir + "/rgb24.bmp", BuildBmpFile({.width = 3, .height = 3}, rgb));
    ok = writeFile(dir + "/palette8.bmp",
                   BuildBmpFile({.width = 3, .height = 2, .bitsPerPixel = 8, .coloursUsed = 4}, indexed)) &&
         ok;
    ok = writeFile(dir + "/truncated.bmp", BuildBmpFile({.width = 40, .height = 30}, Bytes(50, 9))) && ok;
    ok = writeFile(dir + "/v5header.bmp", BuildBmpFile({.width = 2, .height = 2, .headerSize = 124}, Bytes(16, 1))) &&
         ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
