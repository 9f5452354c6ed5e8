// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small PNG, GIF or TIFF picture whose structure is complete (chunk
// CRCs, data sub-blocks, directories, strips) and whose contents come from a
// seed, for the card-image tests.
//
//   rsq-sample-picture png|gif|tiff-intel|tiff-motorola OUT [--seed N] [--bytes B]

#include "picture_builders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    using namespace recovery::testing;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s png|gif|tiff-intel|tiff-motorola OUT [--seed N] [--bytes B]\n", argv[0]);
        return 1;
    }
    std::string kind = argv[1];
    unsigned seed = 1;
    std::size_t bytes = 20000;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--bytes") == 0)
            bytes = std::strtoul(argv[i + 1], nullptr, 10);
    }
    Bytes8 picture;
    if (kind == "png")
        picture = Png(bytes, seed);
    else if (kind == "gif")
        picture = Gif(bytes, seed);
    else if (kind == "tiff-intel")
        picture = Tiff(false, bytes, seed);
    else if (kind == "tiff-motorola")
        picture = Tiff(true, bytes, seed);
    else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(picture.data(), 1, picture.size(), out) != picture.size() || std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    return 0;
}
