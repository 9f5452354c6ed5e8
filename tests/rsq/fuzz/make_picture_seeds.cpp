// Writes a small seed corpus for the picture-end fuzzer: a camera JPEG, a
// progressive JPEG, a PNG, a GIF and TIFFs in both byte orders. The first byte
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
        {"camera.jpg", CameraJpeg(300)}, {"progressive.jpg", ProgressiveJpeg(400)}, {"small.png", Png(300)},
        {"small.gif", Gif(300)},         {"intel.tif", Tiff(false, 200)},           {"motorola.tif", Tiff(true, 200)},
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
