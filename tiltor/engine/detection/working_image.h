// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/large_buffer.h"
#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/engine/common/status.h"
#include "tiltor/engine/detection/line_list.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tiltor {

// A plane of one value per pixel, addressed (x, y): the values of one column lie next to
// each other, as the region growing walks columns. Allocate zero-fills it.
template <typename T>
class Plane {
public:
    void Allocate(int width, int height)
    {
        width_ = width;
        height_ = height;
        values_.Allocate(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
    void Release()
    {
        values_.Release();
        width_ = height_ = 0;
    }
    void Fill(T value) { std::fill(values_.begin(), values_.end(), value); }

    T* Column(int x) { return values_.data() + static_cast<std::size_t>(x) * height_; }
    const T* Column(int x) const { return values_.data() + static_cast<std::size_t>(x) * height_; }
    T& operator()(int x, int y) { return Column(x)[y]; }
    const T& operator()(int x, int y) const { return Column(x)[y]; }

    bool Empty() const { return values_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    LargeBuffer<T> values_;
    int width_ = 0;
    int height_ = 0;
};

using BytePlane = Plane<std::uint8_t>;
using IntPlane = Plane<std::int32_t>;

// Everything the engine knows about the one loaded picture. Buffers hold 24-bit pixels
// (B, G, R) with rows bottom-up and each row padded to a multiple of four bytes, so a
// view can hand them to the display unchanged.
struct WorkingImage {
    std::int32_t width = 0;   // pixels per row
    std::int32_t height = 0;  // rows
    std::int32_t stride = 0;  // bytes per buffer row

    LargeBuffer<std::uint8_t> pictureBits;
    // The picture at its source's full depth, for pictures of more than 8 bits a sample
    // only (empty otherwise): 16 bits a sample, blue, green, red, rows bottom-up like
    // pictureBits but unpadded (3 × width samples a row). Detection and display use
    // pictureBits; the output is resampled from this one when it is there.
    LargeBuffer<std::uint16_t> deepBits;
    // Shown only while lines are displayed, so it is filled from rawGray on first use
    // (PrepareGrayBits) rather than with every load: most pictures never need it.
    LargeBuffer<std::uint8_t> grayBits;
    bool grayBitsReady = false;
    LargeBuffer<std::uint8_t> previewBits;
    std::vector<std::int32_t> columnOffset;  // byte offset of column x within a row: 3 bytes per pixel
    std::vector<std::int32_t> rowOffset;     // byte offset of row y within a buffer

    BytePlane labelPlaneA;
    BytePlane labelPlaneB;
    BytePlane growPlaneA;
    BytePlane growPlaneB;
    BytePlane analysisGray;
    BytePlane rawGray;
    IntPlane extentPlaneA;
    IntPlane extentPlaneB;
    // Both extent planes hold only zeros: set when they are allocated or cleared, reset when
    // the line extraction writes them, so that the extraction need not clear them again.
    bool extentsZero = true;

    // The detected lines; empty when there is no detection.
    LineList lineList;

    std::size_t PixelOffset(int x, int y) const
    {
        return static_cast<std::size_t>(rowOffset[y]) + static_cast<std::size_t>(columnOffset[x]);
    }
    bool HasDeepBits() const { return !deepBits.empty(); }
    // Buffer row y (bottom-up) of deepBits.
    std::uint16_t* DeepRow(int y) { return deepBits.data() + static_cast<std::size_t>(y) * 3 * width; }
};

// Checks that a picture of this size can be held: at least 1 × 1, at most
// kMaxPicturePixels pixels, and small enough for every position to fit a PixelIndex.
Status CheckPictureSize(int width, int height);

// Allocates all buffers, tables and planes zero-filled for a picture of this size.
// Refuses sizes CheckPictureSize refuses; reports running out of memory as an error.
Status AllocateWorkingImage(WorkingImage& image, int width, int height);

// Allocates deepBits, zero-filled, for the picture already allocated.
Status AllocateDeepBits(WorkingImage& image);

// Frees every buffer, plane and the line list, and sets the size to 0 × 0.
void FreeWorkingImage(WorkingImage& image);

constexpr int Clamp255(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Weighted gray value of a pixel, in integers with truncating division, clamped to 0..255.
// The weights must have a positive sum (the settings reader guarantees it).
int GrayValue(int r, int g, int b, int redWeight, int greenWeight, int blueWeight);

// The gray formula with its weights fixed, for whole rows: the same values as GrayValue,
// without a division per pixel. Weights whose sum is not positive, or of which one lies
// beyond ±1,000,000 (the range the settings accept), are replaced by 30, 59, 11.
class GrayFormula {
public:
    GrayFormula(int redWeight, int greenWeight, int blueWeight);

    std::uint8_t operator()(int red, int green, int blue) const;

    // Gray values of `width` pixels stored blue, green, red.
    void Row(const std::uint8_t* bgr, int width, std::uint8_t* gray) const;

private:
    std::int32_t red_;
    std::int32_t green_;
    std::int32_t blue_;
    // Exact integer division: floor(n / sum) = n · multiplier_ >> shift_ for 0 <= n < 2^31.
    std::uint64_t multiplier_;
    int shift_;
    // Small weights (the usual case) allow a single-precision form that is exact as well
    // and runs several pixels per instruction.
    bool singlePrecision_;
    float inverseSum_;
};

// Fills rows [yBegin, yEnd) of rawGray from the same rows of pictureBits. Loaders call it
// on bands of rows just decoded, while those rows are still in the cache; `scratch` is
// reused between calls.
void DeriveGrayRows(WorkingImage& image, const GrayFormula& formula, int yBegin, int yEnd,
                    std::vector<std::uint8_t>& scratch);

// Fills rawGray from the whole of pictureBits (see GrayFormula for the weights).
void DeriveRawGray(WorkingImage& image, int redWeight, int greenWeight, int blueWeight);

// Makes grayBits hold each rawGray value in all three bytes of its pixel, unless it
// already does; call before reading grayBits.
void PrepareGrayBits(WorkingImage& image);

// Fills analysisGray from rawGray: a copy, or with preprocessing a 4-2-1 weighted
// 3 × 3 mean over the neighbours that lie inside the picture. Columns are shared among
// `threads` threads (0: one per core); the result is the same for every count.
void DeriveAnalysisGray(WorkingImage& image, int preprocessing, int threads = 0);

}  // namespace tiltor
