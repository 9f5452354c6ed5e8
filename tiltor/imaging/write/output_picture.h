// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rendered picture handed to the writers, and the sharpening they apply.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tiltor::imaging {

// The rendered picture: rows top-down, three samples per pixel (blue, green, red), no
// row padding; 8 bits a sample in `bgr`, or with `deep` 16 bits a sample in `samples16`
// (a picture rendered from a source of more than 8 bits a sample).
struct OutputPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
    bool deep = false;
    std::vector<std::uint16_t> samples16;

    void Allocate(int w, int h)
    {
        width = w;
        height = h;
        bgr.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
    }
    std::uint8_t* Pixel(int row, int column)
    {
        return bgr.data() + (static_cast<std::size_t>(row) * width + column) * 3;
    }
    const std::uint8_t* Pixel(int row, int column) const
    {
        return bgr.data() + (static_cast<std::size_t>(row) * width + column) * 3;
    }
    std::uint16_t* DeepPixel(int row, int column)
    {
        return samples16.data() + (static_cast<std::size_t>(row) * width + column) * 3;
    }
    const std::uint16_t* DeepPixel(int row, int column) const
    {
        return samples16.data() + (static_cast<std::size_t>(row) * width + column) * 3;
    }
};

// The 8-bit level nearest to a 16-bit sample.
constexpr std::uint8_t NearestEightBit(std::uint16_t sample)
{
    return static_cast<std::uint8_t>((sample + 128) / 257);
}

// One channel of an output pixel after unsharp masking: the pixel is pushed away from
// the blurred value of its 3 × 3 neighbourhood (weights 1-2-1 in each direction) by
// `parameter` times their difference, limited to 0.1 … 255.9 and truncated. Pixels of the
// first and last row and column are returned unchanged. Depends only on unsharpened
// neighbours, so rows can be sharpened in any order.
std::uint8_t SharpenPixel(const OutputPicture& picture, int row, int column, int channel, double parameter);

// Sharpens the whole picture in place, as SharpenPixel does pixel by pixel (a 16-bit
// picture on its own scale, limited to 0 … 65535 and rounded), with bands of rows shared
// among `threads` threads (0: one per core). The samples are the same for every count.
void SharpenOutput(OutputPicture& picture, double parameter, int threads);

// One output row as blue, green, red bytes, sharpened when `sharpen` is set; a 16-bit
// picture's samples are rounded to the nearest 8-bit level.
void OutputRowBgr(const OutputPicture& picture, int row, bool sharpen, double parameter, std::uint8_t* out);

// One output row as red, green, blue samples of 16 bits, sharpened when `sharpen` is set;
// an 8-bit picture's samples are stretched to the 16-bit scale (times 257).
void OutputRowRgb16(const OutputPicture& picture, int row, bool sharpen, double parameter, std::uint16_t* out);

}  // namespace tiltor::imaging
