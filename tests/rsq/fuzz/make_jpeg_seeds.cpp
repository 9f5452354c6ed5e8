// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the JPEG walker's fuzzer: a camera picture with an
// Exif thumbnail, one that lost its end, a progressive one, and one whose scan holds
// stuffed bytes and restart markers. The first byte of each seed chooses the size of
// the pieces the fuzzer feeds.
//
//   rsq_jpeg_fuzz_seeds DIRECTORY

#include "jpeg_builder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace recovery::testing;

namespace {

bool WriteSeed(const std::string& path, std::uint8_t piece, const Bytes8& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(piece));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rsq_jpeg_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];
    Bytes8 progressive = Concat({Soi(), Tables(0xC2)});
    for (int k = 0; k < 3; ++k)
        progressive = Concat({progressive, Segment(0xC4, Bytes8(12, 1)), Scan(EntropyData(40, k))});
    Bytes8 restarts = Concat(
        {Soi(), Tables(), Scan(EntropyData(30)), {0xFF, 0x00, 0x01, 0xFF, 0xD2}, EntropyData(20), {0xFF, 0xFF, 0xD9}});
    bool ok = WriteSeed(dir + "/camera", 0, Concat({CameraJpeg(300), Bytes8(20, 0xFF)}));
    ok = WriteSeed(dir + "/lost-end", 3,
                   Concat({Soi(), ExifSegment(ThumbnailJpeg()), Tables(), Scan(EntropyData(200))})) &&
         ok;
    ok = WriteSeed(dir + "/progressive", 6, Concat({progressive, Eoi()})) && ok;
    ok = WriteSeed(dir + "/restarts", 1, restarts) && ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
