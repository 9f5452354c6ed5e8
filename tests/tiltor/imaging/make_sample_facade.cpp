// Writes the sample picture of a building: a synthetic facade photographed from below
// with a known tilt, with camera metadata as a camera would write it.
//   tiltor_make_sample_facade OUTPUT.jpg [WIDTH HEIGHT]
#include "picture_fixtures.h"

#include <cstdio>
#include <cstdlib>

using namespace tiltor::imaging::testing;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.jpg [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    const int width = argc > 3 ? std::atoi(argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi(argv[3]) : 1200;
    // Rotation 0.02 rad and keystone 0.15 at a 28-mm (35-mm equivalent) lens.
    const RawPicture picture = FacadePicture(width, height, 0.02, 0.15, 28);

    auto exif = makeIfd();
    exif->rational(0x829A, 1, 250)  // ExposureTime
        .rational(0x829D, 80, 10)   // FNumber
        .ascii(0x9003, "2024:05:17 10:42:07")
        .rational(0x920A, 66, 10)  // FocalLength 6.6 mm
        .shortValue(0xA405, 28);   // FocalLengthIn35mmFilm
    auto first = makeIfd();
    first->ascii(0x010F, "Sample Camera Works")
        .ascii(0x0110, "Facade 1")
        .shortValue(0x0112, 1)
        .ascii(0x0132, "2024:05:17 10:42:07")
        .sub(0x8769, exif);
    const Bytes jpeg = EncodeJpeg(picture, 92, {{0xE1, exifPayload(*first, false)}});
    if (!writeFile(argv[1], jpeg)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
