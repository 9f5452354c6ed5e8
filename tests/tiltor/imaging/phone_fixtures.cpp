// SPDX-License-Identifier: GPL-3.0-or-later
#include "phone_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <libheif/heif.h>
#include <png.h>

namespace tiltor::imaging::testing {

// Builds the test fixture files: PNG bytes written in memory with libpng, a small ICC profile, an
// EXIF TIFF block, and HEIF files made either by running heif-enc or through libheif's encoder.
// EncodePng relies on Channels to know how many samples each pixel holds, spreads them into byte
// rows, then writes the chunks in this order: the header, palette and transparency, profile, eXIf
// (before or after the data), the rows, the end. HeifEncoderAvailable should be checked before
// EncodeHeifWithTool, and EncodeHeifOriented returns false when libheif has no HEVC encoder.
int PngPicture::Channels() const
{
    // Gray (0) and palette (3) fall to the default of one sample per pixel, the palette's being
    // the index.
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

PngPicture PngFromRaw(const RawPicture& picture)
{
    // The defaults of colour type 2 and depth 8 make the copied bytes 8-bit RGB, each widened to
    // 16 bits.
    PngPicture png;
    png.width = picture.width;
    png.height = picture.height;
    png.samples.assign(picture.samples.begin(), picture.samples.end());
    return png;
}

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the Bytes handed to png_set_write_fn, so every block libpng emits is
    // appended to it.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector, so flushing has nothing to do.
void NoFlush(png_structp) {}

}  // namespace

Bytes EncodePng(const PngPicture& picture)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Rows packed as the file stores them: one byte per sample up to 8 bits (libpng packs
    // smaller depths), two big-endian bytes per sample at 16 bits.
    const int channels = picture.Channels();
    // Example: 13 pixels of 16-bit RGB give 13 × 3 × 2 = 78 bytes a row; below 8 bits each sample
    // still takes a byte here, and png_set_packing squeezes them later.
    const std::size_t bytesPerSample = picture.bitDepth == 16 ? 2 : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * channels * bytesPerSample;
    std::vector<Bytes> rows(static_cast<std::size_t>(picture.height), Bytes(rowBytes));
    for (int t = 0; t < picture.height; ++t) {
        for (int i = 0; i < picture.width * channels; ++i) {
            // samples must hold width × height × channels values, row by row.
            const std::uint16_t value = picture.samples[static_cast<std::size_t>(t) * picture.width * channels + i];
            Bytes& row = rows[static_cast<std::size_t>(t)];
            if (bytesPerSample == 2) {
                row[2 * i] = static_cast<std::uint8_t>(value >> 8);
                row[2 * i + 1] = static_cast<std::uint8_t>(value & 0xFF);
            } else {
                row[i] = static_cast<std::uint8_t>(value);
            }
        }
    }
    std::vector<png_bytep> rowPointers;
    for (Bytes& row : rows) rowPointers.push_back(row.data());
    // libpng jumps back here on any error, and the caller then gets empty bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 picture.bitDepth, picture.colourType, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette;
        // A tRNS list shorter than the palette leaves the remaining entries opaque, as PNG defines
        // it.
        for (const auto& entry : picture.palette) palette.push_back({entry[0], entry[1], entry[2]});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (!picture.paletteAlpha.empty()) {
            png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()),
                         nullptr);
        }
    }
    if (!picture.iccProfile.empty()) {
        png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE, picture.iccProfile.data(),
                     static_cast<png_uint_32>(picture.iccProfile.size()));
    }
    Bytes exif = picture.exif;
    // Set before png_write_info, the eXIf chunk goes out with the header chunks, ahead of the
    // picture data.
    if (!exif.empty() && !picture.exifAfterData) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
    }
    png_write_info(png, info);
    // Must follow png_write_info: libpng then packs the one-byte samples into 1, 2 or 4 bits.
    if (picture.bitDepth < 8) png_set_packing(png);
    png_write_image(png, rowPointers.data());
    // Set only now, the chunk is written by png_write_end after the data, since info is passed to
    // it.
    if (!exif.empty() && picture.exifAfterData) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
    }
    // The end chunks: the eXIf block again only when it is to follow the data.
    png_write_end(png, picture.exifAfterData ? info : nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes MinimalIccProfile(std::uint32_t marker)
{
    // A header, a table of one tag and the tag's bytes. libpng refuses a profile whose
    // compressed chunk is shorter than its keyword buffer, so the tag holds bytes that
    // do not compress.
    constexpr std::uint32_t kSize = 400;
    Bytes profile(kSize, 0);
    // Writes value big-endian, most significant byte first, as ICC headers store numbers.
    const auto put32 = [&profile](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    const auto put4 = [&profile](std::size_t at, const char* text) {
        for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<std::uint8_t>(text[i]);
    };
    put32(0, kSize);
    put32(8, 0x02100000);  // version 2.1
    put4(12, "mntr");
    put4(16, "RGB ");
    put4(20, "XYZ ");
    put4(36, "acsp");
    // The D50 white point of the connection space.
    put32(68, 0x0000F6D6);
    put32(72, 0x00010000);
    put32(76, 0x0000D32D);
    put32(80, marker);  // creator
    put32(128, 1);      // one tag: a copyright text
    put4(132, "cprt");
    put32(136, 144);
    put32(140, kSize - 144);
    put4(144, "text");
    // A linear congruential sequence seeded by marker fills the tag, so each marker gives
    // different bytes.
    std::uint32_t noise = marker;
    for (std::size_t i = 152; i < kSize; ++i) {
        noise = noise * 1664525u + 1013904223u;
        profile[i] = static_cast<std::uint8_t>(noise >> 24);
    }
    return profile;
}

Bytes ExifTiff(const Ifd& first, bool motorola)
{
    return buildTiff(first, motorola);
}

bool HeifEncoderAvailable()
{
    // True when either the help run or the shell's command lookup exits with status 0.
    return std::system("heif-enc --help >/dev/null 2>&1") == 0 ||
           std::system("command -v heif-enc >/dev/null 2>&1") == 0;
}

bool EncodeHeifWithTool(const std::string& pngPath, const std::string& heifPath, int quality)
{
    // Output is silenced; success is judged only by heif-enc's exit status.
    const std::string command =
        "heif-enc -q " + std::to_string(quality) + " -o '" + heifPath + "' '" + pngPath + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool EncodeHeifOriented(const RawPicture& picture, int orientation, const std::string& heifPath)
{
    struct Free {
        // The overloads pick the matching libheif release function by pointer type, so every early
        // return frees what was made.
        void operator()(heif_context* p) const { heif_context_free(p); }
        void operator()(heif_encoder* p) const { heif_encoder_release(p); }
        void operator()(heif_image* p) const { heif_image_release(p); }
        void operator()(heif_encoding_options* p) const { heif_encoding_options_free(p); }
    };
    std::unique_ptr<heif_context, Free> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok) {
        return false;
    }
    std::unique_ptr<heif_encoder, Free> encoder(rawEncoder);
    // The quality is fixed at 95 whatever the picture.
    heif_encoder_set_lossy_quality(encoder.get(), 95);
    heif_image* rawImage = nullptr;
    if (heif_image_create(picture.width, picture.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage)
            .code != heif_error_Ok) {
        return false;
    }
    std::unique_ptr<heif_image, Free> image(rawImage);
    // One interleaved plane of 8 bits per component, matching the 3-channel samples.
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, picture.width, picture.height, 8).code !=
        heif_error_Ok) {
        return false;
    }
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Copied row by row because libheif's stride may be wider than width × 3.
    for (int t = 0; t < picture.height; ++t) {
        std::copy_n(picture.samples.data() + static_cast<std::size_t>(t) * picture.width * 3, picture.width * 3,
                    plane + static_cast<std::size_t>(t) * stride);
    }
    std::unique_ptr<heif_encoding_options, Free> options(heif_encoding_options_alloc());
    // orientation is cast straight to heif_orientation, whose values 1..8 follow the EXIF
    // numbering.
    options->image_orientation = static_cast<heif_orientation>(orientation);
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr).code !=
        heif_error_Ok) {
        return false;
    }
    return heif_context_write_to_file(context.get(), heifPath.c_str()).code == heif_error_Ok;
}

}  // namespace tiltor::imaging::testing
