// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the picture-end fuzzer: a camera JPEG, a
// progressive JPEG, a PNG, a GIF, TIFFs in both byte orders, a HEIC and an MP4
// clip whose media data box has a 64-bit size. The first byte
// of each seed chooses the size of the pieces the fuzzer feeds.
//
//   rsq_picture_fuzz_seeds DIRECTORY

#include "picture_builders.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace recovery::testing;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rsq_picture_fuzz_seeds DIRECTORY\n");
        return 1;
    }
    const std::pair<const char*, Bytes8> seeds[] = {
        {"camera.jpg", CameraJpeg(300)},
        {"progressive.jpg", ProgressiveJpeg(400)},
        {"small.png", Png(300)},
        {"small.gif", Gif(300)},
        {"intel.tif", Tiff(false, 200)},
        {"motorola.tif", Tiff(true, 200)},
        {"still.heic",
         Concat({IsoFtyp("heic", {"mif1", "heic"}), IsoBox("meta", Bytes8(60, 1)), IsoBox("mdat", Bytes8(200, 2))})},
        {"clip.mp4", Concat({IsoFtyp("isom", {"isom", "avc1"}), IsoLargeBox("mdat", Bytes8(300, 3)),
                             IsoBox("moov", IsoBox("trak", Bytes8(40, 4))), Bytes8(16, 0)})},
    };
    std::uint8_t piece = 0;
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(piece++ * 3));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::perror(name);
            return 2;
        }
    }
    return 0;
}
