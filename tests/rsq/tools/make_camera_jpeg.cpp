// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a JPEG laid out as cameras write them: SOI, an Exif APP1 segment with
// make, model and an embedded thumbnail JPEG, then the picture itself. The picture
// content comes from a seed, so every file is different and reproducible.
//
//   rsq-sample-jpeg OUT.JPG [--seed N] [--width W] [--height H]

#include "tests/support/jpeg_encoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Makes a picture that differs from seed to seed but is the same for a given seed. Each pixel is a
// horizontal red ramp, a vertical green ramp and an x XOR y blue pattern, each with noise added.
// The result is encoded as a JPEG at quality 92. The exif bytes become the APP1 segment only when
// withExif is set, so the thumbnail itself carries no Exif.
std::vector<std::uint8_t> Encode(int width, int height, std::uint32_t seed, bool withExif,
                                 const std::vector<std::uint8_t>& exif)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // Multiplying by 2654435761 spreads neighbouring seeds far apart before the first step. All
    // arithmetic wraps modulo 2^32.
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One linear congruential step per pixel. The noise therefore depends on the pixel's
            // position in row-major order as well as on the seed.
            state = state * 1664525u + 1013904223u;
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // The top 4 bits add 0..15 to red, the top 8 bits 0..255 to green and the top 6 bits
            // 0..63 to blue. For example, x = 512 of width 1024 gives a red base of 512*255/1024 =
            // 127. The & 0xFF wraps any sum above 255.
            p[0] = static_cast<std::uint8_t>((x * 255 / width + (state >> 28)) & 0xFF);
            p[1] = static_cast<std::uint8_t>((y * 255 / height + (state >> 24)) & 0xFF);
            p[2] = static_cast<std::uint8_t>(((x ^ y) + seed * 37 + (state >> 26)) & 0xFF);
        }
    }
    test_support::JpegOptions options;
    options.quality = 92;
    if (withExif) options.app1 = exif;
    return test_support::EncodeJpeg(rgb, width, height, options);
}

// Little-endian: the low byte comes first, matching the "II" byte order of the TIFF header. Only
// the low 16 bits of v are written.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half, then high half, which gives four bytes in little-endian order.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// One 12-byte IFD entry: tag, field type, count, and then the value itself or the offset of the
// value.
void entry(std::vector<std::uint8_t>& b, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
           std::uint32_t value)
{
    put16(b, tag);
    put16(b, type);
    put32(b, count);
    put32(b, value);
}

// "Exif\0\0" + little-endian TIFF: IFD0 (Make, Model), IFD1 (thumbnail offset and length).
std::vector<std::uint8_t> ExifBlock(const std::vector<std::uint8_t>& thumbnail)
{
    const std::string make = "SAMPLECAM";
    const std::string model = "SAMPLECAM S1";
    // TIFF header: "II", the number 42 and the offset of IFD0. Every offset here counts from the
    // "II" and not from the "Exif" prefix.
    std::vector<std::uint8_t> t = {'I', 'I', 0x2A, 0x00};
    put32(t, 8);
    // Each IFD takes 2 bytes for the entry count, 12 bytes per entry and 4 bytes for the next-IFD
    // link: 2 + 24 + 4 = 30. That gives makeAt = 38, modelAt = 38 + 10 = 48, ifd1 = 48 + 13 = 61
    // and thumbAt = 61 + 30 = 91. Adding an entry means changing these sums as well as the bytes
    // written.
    const std::uint32_t ifd0 = 8, ifd0Size = 2 + 2 * 12 + 4;
    const std::uint32_t makeAt = ifd0 + ifd0Size;
    const std::uint32_t modelAt = makeAt + static_cast<std::uint32_t>(make.size() + 1);
    const std::uint32_t ifd1 = modelAt + static_cast<std::uint32_t>(model.size() + 1);
    const std::uint32_t thumbAt = ifd1 + 2 + 2 * 12 + 4;
    put16(t, 2);
    // Type 2 is ASCII, and the count includes the NUL. Both strings are longer than 4 bytes, so
    // the value field holds their offset.
    entry(t, 0x010F, 2, static_cast<std::uint32_t>(make.size() + 1), makeAt);
    entry(t, 0x0110, 2, static_cast<std::uint32_t>(model.size() + 1), modelAt);
    // Links IFD0 to IFD1. The bytes after it must be appended in exactly the order the offsets
    // above assume.
    put32(t, ifd1);
    t.insert(t.end(), make.begin(), make.end());
    t.push_back(0);
    t.insert(t.end(), model.begin(), model.end());
    t.push_back(0);
    put16(t, 2);
    // Offset and length of the embedded thumbnail JPEG, each as a type-4 (LONG) value. The zero
    // link that follows ends the IFD chain.
    entry(t, 0x0201, 4, 1, thumbAt);
    entry(t, 0x0202, 4, 1, static_cast<std::uint32_t>(thumbnail.size()));
    put32(t, 0);
    t.insert(t.end(), thumbnail.begin(), thumbnail.end());
    std::vector<std::uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), t.begin(), t.end());
    return block;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.JPG [--seed N] [--width W] [--height H]\n", argv[0]);
        return 1;
    }
    std::string out = argv[1];
    std::uint32_t seed = 1;
    int width = 1024, height = 768;
    // Options are read in pairs, so a final option without a value is ignored. Unknown options are
    // skipped. A value that is not a number reads as 0, which the range check then rejects for
    // width and height.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        long v = std::strtol(argv[i + 1], nullptr, 10);
        if (opt == "--seed")
            seed = static_cast<std::uint32_t>(v);
        else if (opt == "--width")
            width = static_cast<int>(v);
        else if (opt == "--height")
            height = static_cast<int>(v);
    }
    if (width < 16 || height < 16 || width > 8000 || height > 8000) {
        std::fprintf(stderr, "width and height must lie between 16 and 8000\n");
        return 1;
    }
    // A 160×120 thumbnail with a shifted seed, so that its content differs from the main picture.
    std::vector<std::uint8_t> thumb = Encode(160, 120, seed + 1000, false, {});
    std::vector<std::uint8_t> jpeg = Encode(width, height, seed, true, ExifBlock(thumb));
    FILE* f = std::fopen(out.c_str(), "wb");
    // Failing to open, write all bytes or close the file is reported with the same message and
    // exit code 1.
    if (!f || std::fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
