#include "tiltor/imaging/write/output_picture.h"

#include "tiltor/engine/common/parallel.h"

#include <algorithm>
#include <vector>

namespace tiltor::imaging {

std::uint8_t SharpenPixel(const OutputPicture& picture, int r, int j, int channel, double parameter)
{
    const auto q = [&](int row, int column) { return static_cast<double>(picture.Pixel(row, column)[channel]); };
    const double value = q(r, j);
    if (r == 0 || j == 0 || r == picture.height - 1 || j == picture.width - 1) {
        return static_cast<std::uint8_t>(value);
    }
    const double blur = (q(r - 1, j - 1) + 2 * q(r - 1, j) + q(r - 1, j + 1) + 2 * q(r, j - 1) + 4 * value +
                         2 * q(r, j + 1) + q(r + 1, j - 1) + 2 * q(r + 1, j) + q(r + 1, j + 1)) /
                        16;
    double sharpened = blur + parameter * (value - blur);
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
    for (int k = 3; k < 3 * (width - 1); ++k) {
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

}  // namespace

void SharpenOutput(OutputPicture& picture, double parameter, int threads)
{
    const int rows = picture.height;
    const int width = picture.width;
    if (rows < 3 || width < 3) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // Rows 1 … rows − 2 change, in bands. A band's first and last rows need the unsharpened
    // rows next to them, which neighbouring bands overwrite: those are copied first.
    const int inner = rows - 2;
    const int workers = tiltor::ThreadCount(threads);
    const int bands = std::min(inner, workers == 1 ? 1 : workers * 4);
    const auto bandStart = [&](int band) { return 1 + static_cast<int>(static_cast<long long>(inner) * band / bands); };
    std::vector<std::uint8_t> edges(static_cast<std::size_t>(bands) * 2 * rowBytes);
    for (int band = 0; band < bands; ++band) {
        const std::uint8_t* above = picture.Pixel(bandStart(band) - 1, 0);
        const std::uint8_t* below = picture.Pixel(bandStart(band + 1), 0);
        std::copy_n(above, rowBytes, edges.data() + static_cast<std::size_t>(2 * band) * rowBytes);
        std::copy_n(below, rowBytes, edges.data() + static_cast<std::size_t>(2 * band + 1) * rowBytes);
    }
    tiltor::ParallelFor(threads, bands, [&](int band) {
        const int first = bandStart(band);
        const int end = bandStart(band + 1);
        // The unsharpened row above the one being sharpened, and the row being sharpened.
        std::vector<std::uint8_t> above(edges.data() + static_cast<std::size_t>(2 * band) * rowBytes,
                                        edges.data() + static_cast<std::size_t>(2 * band + 1) * rowBytes);
        std::vector<std::uint8_t> current(rowBytes);
        const std::uint8_t* lastBelow = edges.data() + static_cast<std::size_t>(2 * band + 1) * rowBytes;
        for (int r = first; r < end; ++r) {
            std::uint8_t* row = picture.Pixel(r, 0);
            std::copy_n(row, rowBytes, current.data());
            const std::uint8_t* below = r + 1 == end ? lastBelow : picture.Pixel(r + 1, 0);
            SharpenRow(above.data(), current.data(), below, width, parameter, row);
            above.swap(current);
        }
    });
}

void OutputRowBgr(const OutputPicture& picture, int r, bool sharpen, double parameter, std::uint8_t* out)
{
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    const std::uint8_t* row = picture.Pixel(r, 0);
    std::copy_n(row, rowBytes, out);
    if (!sharpen || r == 0 || r == picture.height - 1) return;
    for (int j = 1; j < picture.width - 1; ++j) {
        for (int channel = 0; channel < 3; ++channel) {
            out[3 * static_cast<std::size_t>(j) + channel] = SharpenPixel(picture, r, j, channel, parameter);
        }
    }
}

}  // namespace tiltor::imaging
