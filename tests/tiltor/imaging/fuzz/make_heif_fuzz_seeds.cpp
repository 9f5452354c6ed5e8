// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the HEIF reader's fuzzer: small pictures encoded
// through libheif with and without rotation and mirror properties, and a 10-bit one
// (heif-enc from a 16-bit PNG) when heif-enc is there.
//
//   tiltor_heif_fuzz_seeds DIRECTORY

#include "phone_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tiltor::imaging::testing;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiltor_heif_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];
    RawPicture picture = MakeRaw(16, 8, 3);
    for (std::size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = static_cast<std::uint8_t>(i * 7);
    bool ok = true;
    for (int orientation : {1, 4, 6}) {
        ok = EncodeHeifOriented(picture, orientation, dir + "/turned" + std::to_string(orientation) + ".heic") && ok;
    }
    if (HeifEncoderAvailable()) {
        PngPicture png = PngFromRaw(picture);
        png.bitDepth = 16;
        for (std::uint16_t& sample : png.samples) sample = static_cast<std::uint16_t>(sample * 257 + 100);
        const std::string pngPath = dir + "/deep-source.png";
        ok = writeFile(pngPath, EncodePng(png)) && EncodeHeifWithTool(pngPath, dir + "/deep10.heic", 90) && ok;
        std::remove(pngPath.c_str());
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
