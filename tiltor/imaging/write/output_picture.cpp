// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/write/output_picture.h"

#include "tiltor/engine/common/parallel.h"

#include <algorithm>
#include <vector>

namespace tiltor::imaging {

// The blur is a 3×3 kernel weighted 1-2-1, 2-4-2, 1-2-1 over 16, and the result moves away from it
// by `parameter`: 1 returns the value unchanged, and 2 turns value 120 with blur 100 into 140.
std::uint8_t SharpenPixel(const OutputPicture& picture, int r, int j, int channel, double parameter)
{
    const auto q = [&](int row, int column) { return static_cast<double>(picture.Pixel(row, column)[channel]); };
    const double value = q(r, j);
    // The border has no full neighbourhood, so those pixels are returned as they are.
    if (r == 0 || j == 0 || r == picture.height - 1 || j == picture.width - 1) {
        return static_cast<std::uint8_t>(value);
    }
    const double blur = (q(r - 1, j - 1) + 2 * q(r - 1, j) + q(r - 1, j + 1) + 2 * q(r, j - 1) + 4 * value +
                         2 * q(r, j + 1) + q(r + 1, j - 1) + 2 * q(r + 1, j) + q(r + 1, j + 1)) /
                        16;
    double sharpened = blur + parameter * (value - blur);
    // The limits [0.1, 255.9] keep the truncated result within 0…255. The negated test also turns
    // a NaN into 0.1.
    if (sharpened > 255.9) sharpened = 255.9;
    if (!(sharpened >= 0.1)) sharpened = 0.1;
    return static_cast<std::uint8_t>(sharpened);
}

namespace {

// Sharpens the inner pixels of the row between `above` and `below` into `out`; the
// same arithmetic as SharpenPixel. `out` keeps the first and last pixel as they are.
void SharpenRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int width,
                double parameter, std::uint8_t* out)
{
    // k walks the samples of pixels 1 … width − 2, and k − 3 and k + 3 are the same channel in the
    // neighbouring pixels. Width 4 gives k = 3 … 8.
    for (int k = 3; k < 3 * (width - 1); ++k) {
        // The weights add up to 16, so the sum is at most 16 × 65535 and fits in an int.
        const int sum = above[k - 3] + 2 * above[k] + above[k + 3] + 2 * row[k - 3] + 4 * row[k] + 2 * row[k + 3] +
                        below[k - 3] + 2 * below[k] + below[k + 3];
        const double value = row[k];
        const double blur = static_cast<double>(sum) / 16;
        double sharpened = blur + parameter * (value - blur);
        if (sharpened > 255.9) sharpened = 255.9;
        if (!(sharpened >= 0.1)) sharpened = 0.1;
        out[k] = static_cast<std::uint8_t>(sharpened);
    }
}

// The same on 16-bit samples: limited to the scale and rounded rather than truncated.
void SharpenRow(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below, int width,
                double parameter, std::uint16_t* out)
{
    for (int k = 3; k < 3 * (width - 1); ++k) {
        const int sum = above[k - 3] + 2 * above[k] + above[k + 3] + 2 * row[k - 3] + 4 * row[k] + 2 * row[k + 3] +
                        below[k - 3] + 2 * below[k] + below[k + 3];
        const double value = row[k];
        const double blur = static_cast<double>(sum) / 16;
        const double sharpened = blur + parameter * (value - blur);
        // Clamping, then adding 0.5 before the cast, rounds: 1000.6 becomes 1001 and −3 becomes 0.
        out[k] = static_cast<std::uint16_t>(std::clamp(sharpened, 0.0, 65535.0) + 0.5);
    }
}

// The unused pointer's type picks the overload, so SharpenSamples reaches 8-bit or 16-bit rows
// with the same code.
std::uint8_t* RowStart(OutputPicture& picture, std::uint8_t*, int row)
{
    return picture.Pixel(row, 0);
}

std::uint16_t* RowStart(OutputPicture& picture, std::uint16_t*, int row)
{
    return picture.DeepPixel(row, 0);
}

template <typename Sample>
void SharpenSamples(OutputPicture& picture, double parameter, int threads)
{
    const int rows = picture.height;
    const int width = picture.width;
    const std::size_t rowSamples = static_cast<std::size_t>(width) * 3;
    const auto rowStart = [&](int row) { return RowStart(picture, static_cast<Sample*>(nullptr), row); };
    // Rows 1 … rows − 2 change, in bands. A band's first and last rows need the unsharpened
    // rows next to them, which neighbouring bands overwrite: those are copied first.
    const int inner = rows - 2;
    const int workers = tiltor::ThreadCount(threads);
    // No more bands than inner rows, so each band has at least one row; a single worker gets one
    // band.
    const int bands = std::min(inner, workers == 1 ? 1 : workers * 4);
    // For example, 12 rows give inner 10, and 4 bands start at 1, 3, 6 and 8, with bandStart(4) =
    // 11, the last row, which stays unsharpened.
    const auto bandStart = [&](int band) { return 1 + static_cast<int>(static_cast<long long>(inner) * band / bands); };
    // For each band, the row above its first and the row below its last are saved before any
    // thread writes.
    std::vector<Sample> edges(static_cast<std::size_t>(bands) * 2 * rowSamples);
    for (int band = 0; band < bands; ++band) {
        std::copy_n(rowStart(bandStart(band) - 1), rowSamples,
                    edges.data() + static_cast<std::size_t>(2 * band) * rowSamples);
        std::copy_n(rowStart(bandStart(band + 1)), rowSamples,
                    edges.data() + static_cast<std::size_t>(2 * band + 1) * rowSamples);
    }
    // Bands run in parallel, and each writes only its own rows, reading rows outside it from the
    // saved copies.
    tiltor::ParallelFor(threads, bands, [&](int band) {
        const int first = bandStart(band);
        const int end = bandStart(band + 1);
        // The unsharpened row above the one being sharpened, and the row being sharpened.
        std::vector<Sample> above(edges.data() + static_cast<std::size_t>(2 * band) * rowSamples,
                                  edges.data() + static_cast<std::size_t>(2 * band + 1) * rowSamples);
        std::vector<Sample> current(rowSamples);
        const Sample* lastBelow = edges.data() + static_cast<std::size_t>(2 * band + 1) * rowSamples;
        // Rows go top-down: `current` keeps row r unsharpened before it is overwritten, and the
        // swap makes it the next row's `above`. Row r + 1 inside the band is still unsharpened
        // when it is read.
        for (int r = first; r < end; ++r) {
            Sample* row = rowStart(r);
            std::copy_n(row, rowSamples, current.data());
            // The row after the band's last belongs to the next band and may already be sharpened,
            // so its saved copy is used.
            const Sample* below = r + 1 == end ? lastBelow : rowStart(r + 1);
            SharpenRow(above.data(), current.data(), below, width, parameter, row);
            above.swap(current);
        }
    });
}

// Row r of a 16-bit picture, sharpened into `out` when asked (the rows next to it are
// read unsharpened).
void SharpenedDeepRow(const OutputPicture& picture, int r, bool sharpen, double parameter, std::uint16_t* out)
{
    // The neighbours are read from the picture, so this gives correct results only on a picture
    // not already sharpened in place.
    const std::size_t rowSamples = static_cast<std::size_t>(picture.width) * 3;
    const std::uint16_t* row = picture.DeepPixel(r, 0);
    std::copy_n(row, rowSamples, out);
    // Edge rows and pictures narrower than 3 are copied unchanged.
    if (!sharpen || r == 0 || r == picture.height - 1 || picture.width < 3) return;
    SharpenRow(picture.DeepPixel(r - 1, 0), row, picture.DeepPixel(r + 1, 0), picture.width, parameter, out);
}

}  // namespace

void SharpenOutput(OutputPicture& picture, double parameter, int threads)
{
    // A picture with fewer than 3 rows or columns has no inner pixel to sharpen.
    if (picture.height < 3 || picture.width < 3) return;
    if (picture.deep) {
        SharpenSamples<std::uint16_t>(picture, parameter, threads);
    } else {
        SharpenSamples<std::uint8_t>(picture, parameter, threads);
    }
}

void OutputRowBgr(const OutputPicture& picture, int r, bool sharpen, double parameter, std::uint8_t* out)
{
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    if (picture.deep) {
        std::vector<std::uint16_t> samples(rowBytes);
        SharpenedDeepRow(picture, r, sharpen, parameter, samples.data());
        // Sharpening runs at 16 bits and only the result is reduced to 8, so the reduction happens
        // once.
        for (std::size_t i = 0; i < rowBytes; ++i) out[i] = NearestEightBit(samples[i]);
        return;
    }
    const std::uint8_t* row = picture.Pixel(r, 0);
    std::copy_n(row, rowBytes, out);
    // Shallow rows go through SharpenPixel pixel by pixel, with truncation rather than rounding,
    // as in the 8-bit SharpenRow.
    if (!sharpen || r == 0 || r == picture.height - 1) return;
    for (int j = 1; j < picture.width - 1; ++j) {
        for (int channel = 0; channel < 3; ++channel) {
            out[3 * static_cast<std::size_t>(j) + channel] = SharpenPixel(picture, r, j, channel, parameter);
        }
    }
}

void OutputRowRgb16(const OutputPicture& picture, int r, bool sharpen, double parameter, std::uint16_t* out)
{
    const std::size_t rowSamples = static_cast<std::size_t>(picture.width) * 3;
    if (picture.deep) {
        SharpenedDeepRow(picture, r, sharpen, parameter, out);
    } else {
        std::vector<std::uint8_t> bytes(rowSamples);
        OutputRowBgr(picture, r, sharpen, parameter, bytes.data());
        // Multiplying by 257 maps 0…255 onto 0…65535 exactly: 255 gives 65535 and 128 gives 32896.
        for (std::size_t i = 0; i < rowSamples; ++i) out[i] = static_cast<std::uint16_t>(bytes[i] * 257);
    }
    // The rows are stored blue, green, red; swapping each pixel's first and third sample gives
    // red, green, blue.
    for (std::size_t i = 0; i < rowSamples; i += 3) std::swap(out[i], out[i + 2]);
}

}  // namespace tiltor::imaging
