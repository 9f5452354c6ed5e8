// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the metadata reader's fuzzer: JPEG streams with
// EXIF blocks in both byte orders, GPS, maker note, comments, a bare EXIF payload, and a
// block naming a camera and lens the lens database knows.
//
//   tiltor_imaging_fuzz_seeds DIRECTORY

#include "exif_builder.h"
#include "lens_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tiltor::imaging::testing;

namespace {

// IFD0 carries maker, model and orientation 6, points to an EXIF and a GPS sub-IFD, and chains a
// thumbnail IFD as its next. The EXIF IFD holds a 7.4 mm focal length (74/10), a focal-plane
// resolution of 4000 with unit 3, a pixel width of 2304, a maker note and a user comment with an
// ASCII prefix.
std::shared_ptr<Ifd> seedIfd()
{
    auto note = makeIfd();
    note->number(1, kShort, std::vector<std::uint32_t>(17, 18)).number(4, kShort, std::vector<std::uint32_t>(8, 3));
    auto gps = makeIfd();
    // The latitude is "N" at 52/1, 22/1, 3012/100 (degrees, minutes, seconds: 52° 22' 30.12"),
    // followed by an altitude reference byte of 0 and an altitude of 12/1.
    gps->ascii(1, "N").number(2, kRational, {52, 1, 22, 1, 3012, 100}).bytes(5, kByte, {0}).rational(6, 12, 1);
    auto exif = makeIfd();
    exif->ascii(0x9003, "2005:06:07 08:09:10")
        .rational(0x920A, 74, 10)
        .rational(0xA20E, 4000, 1)
        .shortValue(0xA210, 3)
        .longValue(0xA002, 2304)
        .sub(0x927C, note)
        .bytes(0x9286, kUndefined, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'i', ' '});
    auto thumbnail = makeIfd();
    // The thumbnail IFD gives an offset of 8 and a length of 100 for the thumbnail data.
    thumbnail->longValue(0x0201, 8).longValue(0x0202, 100);
    auto ifd0 = makeIfd();
    ifd0->ascii(0x010F, "Canon")
        .ascii(0x0110, "Canon EOS 10D")
        .shortValue(0x0112, 6)
        .sub(0x8769, exif)
        .sub(0x8825, gps);
    ifd0->next = thumbnail;
    return ifd0;
}

// Reports a failed write on stderr so a failing seed can be named, then returns false.
bool writeSeed(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    if (!writeFile(dir + "/" + name, bytes)) {
        std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiltor_imaging_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];
    const auto ifd = seedIfd();
    // The same IFD is written in both byte orders: false here for the little-endian seed, true for
    // the big-endian one below.
    bool ok = writeSeed(dir, "intel.jpg", buildJpeg({{0xE1, exifPayload(*ifd, false)}}));
    ok = writeSeed(dir, "motorola.jpg", buildJpeg({{0xE1, exifPayload(*ifd, true)}, {0xFE, comPayload("a\r\nb")}})) &&
         ok;
    // No EXIF block here, only a comment, with frame type 0xC2 and one component, matching the
    // test's "Progressive" process and black-and-white line.
    ok = writeSeed(dir, "progressive-gray.jpg", buildJpeg({{0xFE, comPayload("gray")}}, 0xC2, 1)) && ok;
    ok = writeSeed(dir, "exif-payload.bin", exifPayload(*ifd, true)) && ok;
    ok = writeSeed(dir, "lens.jpg",
                   buildJpeg({{0xE1, LensExif("Canon", "Canon EOS 550D", "EF-S18-55mm f/3.5-5.6 IS II", 18)}})) &&
         ok;
    // Each write sits before "&& ok", so every seed is still attempted after an earlier failure.
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
