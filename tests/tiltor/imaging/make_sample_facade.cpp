// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the sample picture of a building: a synthetic facade photographed from below
// with a known tilt, with camera metadata as a camera would write it. With an orientation
// of 2 to 8 the picture is stored the way a phone stores it: turned or mirrored, with the
// orientation tag that puts it upright again.
//   tiltor_make_sample_facade OUTPUT.jpg [WIDTH HEIGHT [ORIENTATION]]
#include "picture_fixtures.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace tiltor::imaging::testing;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.jpg [WIDTH HEIGHT [ORIENTATION]]\n", argv[0]);
        return 2;
    }
    const int width = argc > 3 ? std::atoi(argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi(argv[3]) : 1200;
    // Rotation 0.02 rad and keystone 0.15 at a 28-mm (35-mm equivalent) lens.
    const RawPicture upright = FacadePicture(width, height, 0.02, 0.15, 28);
    const int orientation = argc > 4 ? std::atoi(argv[4]) : 1;
    if (orientation < 1 || orientation > 8) {
        std::fprintf(stderr, "the orientation must lie between 1 and 8\n");
        return 2;
    }
    // Each stored pixel is the upright pixel the orientation puts in its place.
    const bool turned = orientation >= 5;
    RawPicture picture = MakeRaw(turned ? height : width, turned ? width : height, 3);
    for (int t = 0; t < picture.height; ++t) {
        for (int x = 0; x < picture.width; ++x) {
            const tiltor::imaging::Position at = tiltor::imaging::OrientedPosition(orientation, x, t, width, height);
            const std::uint8_t* from = upright.samples.data() + (static_cast<std::size_t>(at.t) * width + at.x) * 3;
            std::copy_n(from, 3, picture.At(x, t));
        }
    }

    auto exif = makeIfd();
    exif->rational(0x829A, 1, 250)  // ExposureTime
        .rational(0x829D, 80, 10)   // FNumber
        .ascii(0x9003, "2024:05:17 10:42:07")
        .rational(0x920A, 66, 10)  // FocalLength 6.6 mm
        .shortValue(0xA405, 28);   // FocalLengthIn35mmFilm
    auto first = makeIfd();
    first->ascii(0x010F, "Sample Camera Works")
        .ascii(0x0110, "Facade 1")
        .shortValue(0x0112, static_cast<std::uint16_t>(orientation))
        .ascii(0x0132, "2024:05:17 10:42:07")
        .sub(0x8769, exif);
    const Bytes jpeg = EncodeJpeg(picture, 92, {{0xE1, exifPayload(*first, false)}});
    if (!writeFile(argv[1], jpeg)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
