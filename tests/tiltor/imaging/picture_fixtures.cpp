// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_fixtures.h"

#include "tiltor/engine/correction/correction_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <tiffio.h>

namespace tiltor::imaging::testing {

// Allocates width × height × components samples, all zero, with the product formed in std::size_t
// after the first cast; a 45 × 70 RGB picture gets 9450 bytes.
RawPicture MakeRaw(int width, int height, int components)
{
    RawPicture picture;
    picture.width = width;
    picture.height = height;
    picture.components = components;
    picture.samples.assign(static_cast<std::size_t>(width) * height * components, 0);
    return picture;
}

// Compresses the picture into a memory buffer with libjpeg, then rebuilds the stream with the
// caller's segments spliced in after the first two bytes. The colour space follows the component
// count: 1 is gray, 4 is CMYK and anything else is RGB.
Bytes EncodeJpeg(const RawPicture& picture, int quality, const std::vector<Segment>& segments)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer itself and sets buffer and size at finish, which
    // is why the bytes are copied out and the buffer released with std::free further down.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = picture.components;
    info.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : (picture.components == 4 ? JCS_CMYK : JCS_RGB);
    // jpeg_set_defaults reads in_color_space to choose the stored colour space, so the input
    // fields above must be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * picture.components;
    while (info.next_scanline < info.image_height) {
        // next_scanline advances with each written row, so it indexes the top-down source rows;
        // the const_cast is there only because libjpeg takes a non-const row pointer.
        JSAMPROW row = const_cast<JSAMPROW>(picture.samples.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes encoded(buffer, buffer + size);
    std::free(buffer);

    // Keeps only the start-of-image marker, so the added segments come before libjpeg's own header
    // segments.
    Bytes out(encoded.begin(), encoded.begin() + 2);
    for (const Segment& segment : segments) {
        // A JPEG segment length counts its two length bytes but not the marker. A 10-byte payload
        // gives 12, written big-endian as 00 0C after FF and the marker byte.
        const std::size_t length = segment.payload.size() + 2;
        out.push_back(0xFF);
        out.push_back(static_cast<std::uint8_t>(segment.marker));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), segment.payload.begin(), segment.payload.end());
    }
    // The rest of libjpeg's stream, its own segments and scan data, follows unchanged.
    out.insert(out.end(), encoded.begin() + 2, encoded.end());
    return out;
}

namespace {
// Writes the low `size` bytes of value least significant first, the little-endian order of bitmap
// headers: 0x0102 with size 2 becomes 02 01 at `at` and `at + 1`.
void Put(Bytes& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
}  // namespace

Bytes BuildBmpFile(const BmpFields& fields, const Bytes& body)
{
    // A 14-byte file header plus a 40-byte info header; every field not set below stays zero.
    Bytes bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The file size field is always 54 plus the body, whatever pixelOffset or headerSize claim, so
    // headers that lie about their layout still report the true length.
    Put(bytes, 2, static_cast<std::uint32_t>(54 + body.size()), 4);
    Put(bytes, 10, fields.pixelOffset, 4);
    Put(bytes, 14, fields.headerSize, 4);
    Put(bytes, 18, static_cast<std::uint32_t>(fields.width), 4);
    // Negative heights keep their two's-complement bits through the unsigned cast, so -2 is stored
    // as FE FF FF FF.
    Put(bytes, 22, static_cast<std::uint32_t>(fields.height), 4);
    Put(bytes, 26, fields.planes, 2);
    Put(bytes, 28, fields.bitsPerPixel, 2);
    Put(bytes, 30, fields.compression, 4);
    Put(bytes, 46, fields.coloursUsed, 4);
    // The body always starts at byte 54, even when pixelOffset names another place.
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Writes 8-bit, interleaved rows, one row per strip. Four components are tagged as separated
// (CMYK), and any other count as RGB.
bool WriteTiffFile(const std::string& path, const RawPicture& picture)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, picture.components);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, picture.components == 4 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    bool ok = true;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * picture.components;
    // Stops at the first row libtiff refuses, since TIFFWriteScanline returns 1 only on success;
    // TIFFClose still runs on that path, so the handle is always released.
    for (int t = 0; t < picture.height && ok; ++t) {
        ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(picture.samples.data() + t * rowBytes),
                               static_cast<std::uint32_t>(t), 0) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

// Writes the picture in pieces, 3-row strips or 16 × 16 tiles, one pass per plane when planes are
// separate. Each piece starts zeroed and is filled from samples only for 16-bit pictures with
// samples, so other depths come out all zero.
bool WriteDeepTiff(const std::string& path, const DeepTiff& picture)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return false;
    const int spp = picture.samplesPerPixel;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, picture.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, picture.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, picture.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, picture.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, picture.compression);
    // The predictor tag is written only when one is asked for.
    if (picture.predictor != PREDICTOR_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, picture.predictor);
    if (!picture.iccProfile.empty()) {
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(picture.iccProfile.size()),
                     picture.iccProfile.data());
    }
    if (picture.extraSample >= 0) {
        const std::uint16_t kind = static_cast<std::uint16_t>(picture.extraSample);
        // One extra-sample entry: the count 1, then a pointer to its kind.
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (picture.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
    }
    const bool deep = picture.bitsPerSample == 16 && !picture.samples.empty();
    // Contiguous pixels take one pass carrying every sample. Separate planes take samplesPerPixel
    // passes of one sample each, and the plane number picks the channel.
    const int planes = picture.separatePlanes ? spp : 1;
    const int pieceSpp = picture.separatePlanes ? 1 : spp;
    // Every piece is cut from the picture whole, with samples outside it left zero.
    const int pieceWidth = picture.tiled ? 16 : picture.width;
    const int pieceRows = picture.tiled ? 16 : 3;
    // Asked of libtiff only after every tag above is set, so the size matches the layout: a full
    // 16 × 16 tile, or 3 scanlines for a strip. A size of zero stops the write before any piece.
    const tmsize_t pieceBytes = picture.tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    bool ok = pieceBytes > 0;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(pieceBytes));
    for (int plane = 0; plane < planes && ok; ++plane) {
        for (int y0 = 0; y0 < picture.height && ok; y0 += pieceRows) {
            for (int x0 = 0; x0 < picture.width && ok; x0 += pieceWidth) {
                std::fill(piece.begin(), piece.end(), 0);
                // The last strip can be short: a height of 10 gives strips at rows 0, 3, 6 and 9,
                // the last holding 1 row.
                const int rows = std::min(pieceRows, picture.height - y0);
                for (int r = 0; r < rows && deep; ++r) {
                    for (int x = 0; x < pieceWidth && x0 + x < picture.width; ++x) {
                        for (int c = 0; c < pieceSpp; ++c) {
                            // Interleaved index of the wanted sample. In width 4 with 3 samples a
                            // pixel, plane 2 of the pixel at x 1, row 2 is (2·4 + 1)·3 + 2 = 29.
                            const std::size_t source =
                                (static_cast<std::size_t>(y0 + r) * picture.width + x0 + x) * spp + plane + c;
                            const std::uint16_t value = picture.samples[source];
                            // Copies the two bytes of the sample in host order into the piece's
                            // row-major layout.
                            std::memcpy(
                                piece.data() + ((static_cast<std::size_t>(r) * pieceWidth + x) * pieceSpp + c) * 2,
                                &value, 2);
                        }
                    }
                }
                // Strips write only the rows present, while tiles always write their full size,
                // with the zero padding past the picture's right and bottom edges.
                const tmsize_t bytes =
                    picture.tiled ? pieceBytes : static_cast<tmsize_t>(rows) * TIFFScanlineSize(tiff);
                // The plane index doubles as the sample number that TIFFComputeTile and
                // TIFFComputeStrip use to address separate planes; for contiguous pictures it
                // stays 0.
                const auto sample = static_cast<std::uint16_t>(plane);
                // Both encoded writers return -1 on failure, which ends every loop through ok.
                ok = picture.tiled
                         ? TIFFWriteEncodedTile(tiff,
                                                TIFFComputeTile(tiff, static_cast<std::uint32_t>(x0),
                                                                static_cast<std::uint32_t>(y0), 0, sample),
                                                piece.data(), bytes) >= 0
                         : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, static_cast<std::uint32_t>(y0), sample),
                                                 piece.data(), bytes) >= 0;
            }
        }
    }
    TIFFClose(tiff);
    return ok;
}

// Widens each 8-bit sample by 257, which maps 0..255 exactly onto 0..65535: 128 becomes 32896 and
// 255 becomes 65535. One component is tagged min-is-black and any other count RGB. The other
// fields keep their defaults, so the result is 16 bits and uncompressed.
DeepTiff DeepCopy(const RawPicture& picture)
{
    DeepTiff deep;
    deep.width = picture.width;
    deep.height = picture.height;
    deep.samplesPerPixel = picture.components;
    deep.photometric = picture.components == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    deep.samples.assign(picture.samples.begin(), picture.samples.end());
    for (std::uint16_t& sample : deep.samples) sample = static_cast<std::uint16_t>(sample * 257);
    return deep;
}

namespace {

// Brickwork with a grid of windows; (x, t) in the upright facade's coordinates.
void FacadeColour(double x, double t, int width, int height, std::uint8_t rgb[3])
{
    // Sky outside the side margins (6% each) and above the top margin (8%); there is no bottom
    // margin. At width 160 the sky is x < 9.6 or x > 150.4.
    const double marginX = width * 0.06;
    const double marginTop = height * 0.08;
    if (x < marginX || x > width - marginX || t < marginTop) {
        rgb[0] = 150;
        rgb[1] = 185;
        rgb[2] = 225;  // sky
        return;
    }
    // Brick courses scale with the picture, so small test pictures look like large ones.
    const int courseHeight = std::max(4, height / 100);
    const int brickWidth = 3 * courseHeight;
    const int course = static_cast<int>(t) / courseHeight;
    // Mortar is the top 2 rows of each course and 2 columns at each brick joint, with odd courses
    // shifted by half a brick.
    const bool mortar = static_cast<int>(t) % courseHeight < 2 ||
                        (static_cast<int>(x) + (course % 2) * brickWidth / 2) % brickWidth < 2;
    int red = mortar ? 190 : 160;
    int green = mortar ? 180 : 95;
    int blue = mortar ? 170 : 70;
    // The facade inside the margins is cut into 11 × 8 cells. A window fills the middle half of a
    // cell's width and the middle 60% of its height, and the earlier return keeps both fmod
    // arguments non-negative.
    const double cellW = width / 11.0;
    const double cellH = height / 8.0;
    const double cx = std::fmod(x - marginX, cellW);
    const double ct = std::fmod(t - marginTop, cellH);
    if (cx > cellW * 0.25 && cx < cellW * 0.75 && ct > cellH * 0.2 && ct < cellH * 0.8) {
        // The shade differs from cell to cell, (column·5 + row·3) mod 7 steps of 12 above 40, so
        // 40 to 112. Column 1, row 0 gives 5·12 + 40 = 100, with blue 20 higher.
        const int shade = 40 + (static_cast<int>((x - marginX) / cellW) * 5 + static_cast<int>(t / cellH) * 3) % 7 * 12;
        red = green = shade;
        blue = shade + 20;
        // A vertical bar 4% of a cell wide through the window's middle.
        if (cx > cellW * 0.48 && cx < cellW * 0.52) red = green = blue = 235;  // window bar
    }
    rgb[0] = static_cast<std::uint8_t>(red);
    rgb[1] = static_cast<std::uint8_t>(green);
    rgb[2] = static_cast<std::uint8_t>(blue);
}

}  // namespace

// Colours each pixel of the photographed picture by mapping its (row, column) through matrices[0]
// into facade coordinates. The correction built from these same values therefore straightens the
// facade's edges.
RawPicture FacadePicture(int width, int height, double rotation, double perspective, int focalLength)
{
    RawPicture picture = MakeRaw(width, height, 3);
    ModelInputs inputs;
    inputs.width = width;
    inputs.height = height;
    inputs.focalLength = focalLength;
    CorrectionMatrices matrices;
    BuildCorrection(matrices, inputs, rotation, perspective);
    // Each photographed pixel shows the upright facade point the correction moves it to.
    for (int t = 0; t < height; ++t) {
        for (int x = 0; x < width; ++x) {
            double tc;
            double xc;
            // Apply takes the row first and returns the row first, t then x.
            matrices[0].Apply(t, x, tc, xc);
            FacadeColour(xc, tc, width, height, picture.At(x, t));
        }
    }
    return picture;
}

// Renders the facade at three times the size and box-averages each 3 × 3 block, rounding to
// nearest: a block sum of 1000 gives (1000 + 4) / 9 = 111.
RawPicture SoftFacadePicture(int width, int height, double rotation, double perspective, int focalLength)
{
    constexpr int kScale = 3;
    const RawPicture large = FacadePicture(width * kScale, height * kScale, rotation, perspective, focalLength);
    RawPicture picture = MakeRaw(width, height, 3);
    for (int t = 0; t < height; ++t) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int j = 0; j < kScale; ++j) {
                    for (int i = 0; i < kScale; ++i) sum += large.At(x * kScale + i, t * kScale + j)[c];
                }
                picture.At(x, t)[c] = static_cast<std::uint8_t>((sum + kScale * kScale / 2) / (kScale * kScale));
            }
        }
    }
    return picture;
}

}  // namespace tiltor::imaging::testing
