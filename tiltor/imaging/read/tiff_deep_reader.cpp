// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/read/tiff_deep_reader.h"

#include "tiltor/engine/common/memory_budget.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace tiltor::imaging {

namespace {

// Neither a strip, a tile nor a band of rows may take more than this.
constexpr std::uint64_t kMaxBandBytes = std::uint64_t{1} << 30;

// The 8-bit level nearest to a 16-bit sample, as libtiff's RGBA interface rounds.
constexpr std::uint8_t Nearest8(std::uint32_t sample)
{
    return static_cast<std::uint8_t>((sample + 128) / 257);
}

enum class Alpha { None, Associated, Unassociated };

Alpha AlphaOf(const TiffLayout& layout)
{
    if (layout.extraSamples == 0) return Alpha::None;
    if (layout.firstExtra == EXTRASAMPLE_UNASSALPHA) return Alpha::Unassociated;
    if (layout.firstExtra == EXTRASAMPLE_ASSOCALPHA) return Alpha::Associated;
    // An alpha sample of unspecified kind is taken as associated, as libtiff does.
    return layout.samplesPerPixel > 3 ? Alpha::Associated : Alpha::None;
}

// Turns one row of interleaved 16-bit samples into blue, green, red at both depths.
void ConvertRow(const TiffLayout& layout, Alpha alpha, const std::uint16_t* in, int width, std::uint8_t* out8,
                std::uint16_t* out16)
{
    const int step = layout.samplesPerPixel;
    if (layout.photometric == PHOTOMETRIC_MINISBLACK) {
        // Gray keeps its high byte, and an alpha sample beside it is not applied.
        for (int x = 0; x < width; ++x, in += step, out8 += 3, out16 += 3) {
            out8[0] = out8[1] = out8[2] = static_cast<std::uint8_t>(in[0] >> 8);
            out16[0] = out16[1] = out16[2] = in[0];
        }
        return;
    }
    for (int x = 0; x < width; ++x, in += step, out8 += 3, out16 += 3) {
        if (alpha == Alpha::Unassociated) {
            const std::uint32_t a = in[3];
            const std::uint32_t a8 = Nearest8(a);
            for (int c = 0; c < 3; ++c) {
                out8[2 - c] = static_cast<std::uint8_t>((Nearest8(in[c]) * a8 + 127) / 255);
                out16[2 - c] = static_cast<std::uint16_t>((in[c] * a + 32767) / 65535);
            }
        } else {
            for (int c = 0; c < 3; ++c) {
                out8[2 - c] = Nearest8(in[c]);
                out16[2 - c] = in[c];
            }
        }
    }
}

// Fills bands of rows, each `Rows()` rows high (the last one may be lower), with the
// picture's samples interleaved, whatever the file's strips, tiles and planes.
class BandReader {
public:
    BandReader(TIFF* tiff, const TiffLayout& layout, int width, int height)
        : tiff_(tiff), layout_(layout), width_(width), height_(height)
    {
        separate_ = layout.planarConfig == PLANARCONFIG_SEPARATE && layout.samplesPerPixel > 1;
        planes_ = separate_ ? layout.samplesPerPixel : 1;
        const int piecePixelSamples = separate_ ? 1 : layout.samplesPerPixel;
        if (layout.tiled) {
            std::uint32_t tileWidth = 0;
            std::uint32_t tileLength = 0;
            TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
            pieceWidth_ = tileWidth;
            rows_ = tileLength;
        } else {
            std::uint32_t rowsPerStrip = 0;
            TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
            pieceWidth_ = static_cast<std::uint32_t>(width);
            rows_ = std::min<std::uint32_t>(rowsPerStrip, static_cast<std::uint32_t>(height));
        }
        pieceSamples_ = static_cast<std::uint64_t>(pieceWidth_) * rows_ * piecePixelSamples;
        // Strips of contiguous samples are the band itself: they are read straight into it.
        direct_ = !layout.tiled && !separate_;
    }

    // Bytes the band and the piece buffer take; 0 when the file's pieces are unusable.
    std::uint64_t BufferBytes() const
    {
        if (pieceWidth_ == 0 || rows_ == 0) return 0;
        const std::uint64_t band = static_cast<std::uint64_t>(width_) * rows_ * layout_.samplesPerPixel * 2;
        const std::uint64_t piece = pieceSamples_ * 2;
        if (band > kMaxBandBytes || piece > kMaxBandBytes) return 0;
        return direct_ ? band : band + piece;
    }

    void Allocate()
    {
        band_.resize(static_cast<std::size_t>(width_) * rows_ * layout_.samplesPerPixel);
        if (!direct_) piece_.resize(static_cast<std::size_t>(pieceSamples_));
    }

    int Rows() const { return static_cast<int>(rows_); }
    const std::uint16_t* Row(int inBand) const
    {
        return band_.data() + static_cast<std::size_t>(inBand) * width_ * layout_.samplesPerPixel;
    }

    // Reads the band starting at picture row `first`; false when a piece cannot be decoded.
    bool Read(int first)
    {
        const int rows = std::min(Rows(), height_ - first);
        for (int plane = 0; plane < planes_; ++plane) {
            for (int x0 = 0; x0 < width_; x0 += static_cast<int>(pieceWidth_)) {
                if (!ReadPiece(plane, x0, first)) return false;
                if (!direct_) Place(plane, x0, rows);
            }
        }
        return true;
    }

private:
    bool ReadPiece(int plane, int x0, int first)
    {
        std::vector<std::uint16_t>& into = direct_ ? band_ : piece_;
        const tmsize_t bytes = static_cast<tmsize_t>(into.size() * 2);
        const auto sample = static_cast<std::uint16_t>(plane);
        if (layout_.tiled) {
            const std::uint32_t tile =
                TIFFComputeTile(tiff_, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(first), 0, sample);
            return TIFFReadEncodedTile(tiff_, tile, into.data(), bytes) >= 0;
        }
        const std::uint32_t strip = TIFFComputeStrip(tiff_, static_cast<std::uint32_t>(first), sample);
        // The last strip may hold fewer rows; every strip must hold the rows that are used.
        const int rows = std::min(Rows(), height_ - first);
        const tmsize_t needed = static_cast<tmsize_t>(rows) * width_ * (separate_ ? 1 : layout_.samplesPerPixel) * 2;
        return TIFFReadEncodedStrip(tiff_, strip, into.data(), bytes) >= needed;
    }

    // Copies the piece's columns from x0 into the band, interleaving a separate plane.
    void Place(int plane, int x0, int rows)
    {
        const int spp = layout_.samplesPerPixel;
        const int columns = std::min(static_cast<int>(pieceWidth_), width_ - x0);
        for (int r = 0; r < rows; ++r) {
            std::uint16_t* out = band_.data() + (static_cast<std::size_t>(r) * width_ + x0) * spp;
            if (!separate_) {
                const std::uint16_t* in = piece_.data() + static_cast<std::size_t>(r) * pieceWidth_ * spp;
                std::memcpy(out, in, static_cast<std::size_t>(columns) * spp * 2);
                continue;
            }
            const std::uint16_t* in = piece_.data() + static_cast<std::size_t>(r) * pieceWidth_;
            for (int x = 0; x < columns; ++x) out[static_cast<std::size_t>(x) * spp + plane] = in[x];
        }
    }

    TIFF* tiff_;
    const TiffLayout& layout_;
    int width_;
    int height_;
    bool separate_ = false;
    bool direct_ = false;
    int planes_ = 1;
    std::uint32_t pieceWidth_ = 0;
    std::uint32_t rows_ = 0;
    std::uint64_t pieceSamples_ = 0;
    std::vector<std::uint16_t> band_;
    std::vector<std::uint16_t> piece_;
};

Status ReadFailure(const TiffFile& file)
{
    return Status::Failure(file.FirstError().empty() ? "the picture data cannot be decoded." : file.FirstError() + ".");
}

}  // namespace

Status ReadTiffAtFullDepth(TiffFile& file, const TiffLayout& layout, int width, int height, PictureSink& sink,
                           Progress& progress)
{
    BandReader bands(file.get(), layout, width, height);
    const std::uint64_t bufferBytes = bands.BufferBytes();
    if (bufferBytes == 0) return Status::Failure("its strips or tiles have sizes that cannot be read.");
    sink.Reserve(width, height, bufferBytes + DeepPictureExtraBytes(width, height));
    try {
        bands.Allocate();
    } catch (const std::bad_alloc&) {
        return Status::Failure("not enough memory for a picture of " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels.");
    }
    if (Status begun = sink.Begin(width, height); !begun) return begun;
    if (Status deep = sink.BeginDeep(); !deep) return deep;
    const Alpha alpha = AlphaOf(layout);
    std::vector<std::uint16_t> discarded;
    progress.Open(height + 1);
    progress.Advance();
    for (int first = 0; first < height; first += bands.Rows()) {
        if (!bands.Read(first)) return ReadFailure(file);
        const int rows = std::min(bands.Rows(), height - first);
        for (int r = 0; r < rows; ++r) {
            std::uint16_t* deep = sink.DeepRow(first + r);
            if (!deep) {
                discarded.resize(static_cast<std::size_t>(width) * 3);
                deep = discarded.data();
            }
            ConvertRow(layout, alpha, bands.Row(r), width, sink.Row(first + r), deep);
            progress.Advance();
        }
        sink.RowsDone(first, rows);
    }
    sink.End();
    progress.Close();
    return {};
}

}  // namespace tiltor::imaging
