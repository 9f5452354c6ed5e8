/*
 * Copies a picture row as three bytes per pixel and can sharpen it by unsharp masking against a
 * 3×3 blur. The outermost rows and columns are copied as they are, because the blur needs all
 * eight neighbours of a pixel.
 */
#include "tiltor/imaging/output_picture.h"

#include <algorithm>

namespace tiltor::imaging {

std::uint8_t SharpenPixel(const OutputPicture& picture, int r, int j, int channel, double parameter)
{
    const auto q = [&](int row, int column) { return static_cast<double>(picture.Pixel(row, column)[channel]); };
    const double value = q(r, j);
    if (r == 0 || j == 0 || r == picture.height - 1 || j == picture.width - 1) {
        return static_cast<std::uint8_t>(value);
    }
    // A 1-2-1 by 1-2-1 binomial kernel whose weights sum to 16, so a flat area blurs to its own
    // value.
    const double blur = (q(r - 1, j - 1) + 2 * q(r - 1, j) + q(r - 1, j + 1) + 2 * q(r, j - 1) + 4 * value +
                         2 * q(r, j + 1) + q(r + 1, j - 1) + 2 * q(r + 1, j) + q(r + 1, j + 1)) /
                        16;
    // With parameter 1 the value comes back unchanged. For value 100, blur 90 and parameter 2 the
    // result is 110; the clamp to 0.1..255.9 keeps the truncating cast within 0..255.
    double sharpened = blur + parameter * (value - blur);
    if (sharpened > 255.9) sharpened = 255.9;
    // Written as a negated comparison so that a NaN result is also clamped.
    if (!(sharpened >= 0.1)) sharpened = 0.1;
    return static_cast<std::uint8_t>(sharpened);
}

void OutputRowBgr(const OutputPicture& picture, int r, bool sharpen, double parameter, std::uint8_t* out)
{
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    const std::uint8_t* row = picture.Pixel(r, 0);
    std::copy_n(row, rowBytes, out);
    // `out` already holds the plain copy, so border rows need nothing more and the loop skips the
    // first and last columns.
    if (!sharpen || r == 0 || r == picture.height - 1) return;
    for (int j = 1; j < picture.width - 1; ++j) {
        for (int channel = 0; channel < 3; ++channel) {
            out[3 * static_cast<std::size_t>(j) + channel] = SharpenPixel(picture, r, j, channel, parameter);
        }
    }
}

}  // namespace tiltor::imaging
