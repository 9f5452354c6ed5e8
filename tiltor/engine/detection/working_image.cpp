// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/detection/working_image.h"

#include "tiltor/engine/common/parallel.h"

#include <new>

namespace tiltor {

// Runs three checks in order (no pixels, a side over its limit, too many pixels) and returns the
// first failure with its message; an empty Status means the size is accepted.
Status CheckPictureSize(int width, int height)
{
    if (width < 1 || height < 1) {
        return Status::Failure("The picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) +
                               ").");
    }
    if (height > kMaxPictureRows || width > kMaxPictureColumns) {
        return Status::Failure("The picture is too large to correct: " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels; at most " + std::to_string(kMaxPictureColumns) +
                               " columns and " + std::to_string(kMaxPictureRows) + " rows are supported.");
    }
    // The product is taken in 64 bits because two sides that each pass their own limit can
    // multiply past the int range.
    if (static_cast<std::int64_t>(width) * height > kMaxPicturePixels) {
        return Status::Failure("The picture is too large to correct: " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels; at most " + std::to_string(kMaxPicturePixels) +
                               " pixels are supported.");
    }
    return {};
}

Status AllocateWorkingImage(WorkingImage& image, int width, int height)
{
    // The size is checked before anything is freed, so a refused size leaves the current picture
    // and its buffers as they were.
    if (Status size = CheckPictureSize(width, height); !size) return size;
    FreeWorkingImage(image);
    try {
        // Rounds the 3 bytes a pixel up to a multiple of four; for width 5, 15 bytes become (15 +
        // 3) / 4 * 4 = 16.
        const std::int32_t stride = (3 * width + 3) / 4 * 4;
        const std::size_t bufferSize = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
        image.pictureBits.Allocate(bufferSize);
        image.grayBits.Allocate(bufferSize);
        image.previewBits.Allocate(bufferSize);
        // The offset tables let PixelOffset add two lookups; with width 5 (stride 16), pixel (2,
        // 3) lies at 3 * 16 + 3 * 2 = 54.
        image.columnOffset.resize(width);
        for (int x = 0; x < width; ++x) image.columnOffset[x] = 3 * x;
        image.rowOffset.resize(height);
        for (int y = 0; y < height; ++y) image.rowOffset[y] = y * stride;
        for (BytePlane* plane : {&image.labelPlaneA, &image.labelPlaneB, &image.growPlaneA, &image.growPlaneB,
                                 &image.analysisGray, &image.rawGray}) {
            plane->Allocate(width, height);
        }
        image.extentPlaneA.Allocate(width, height);
        image.extentPlaneB.Allocate(width, height);
        // Freshly allocated planes are zero-filled, so the extent planes need no clearing before
        // the first extraction.
        image.extentsZero = true;
        // The size is set only after every allocation has succeeded, so a failed allocation never
        // leaves an image whose size claims buffers it lacks.
        image.width = width;
        image.height = height;
        image.stride = stride;
    } catch (const std::bad_alloc&) {
        // Frees whatever was allocated before the failure, leaving a 0 × 0 image.
        FreeWorkingImage(image);
        return Status::Failure("Not enough memory for a picture of " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels.");
    }
    return {};
}

Status AllocateDeepBits(WorkingImage& image)
{
    try {
        // Uses the width and height of the picture already allocated, with 3 × width unpadded
        // samples a row.
        image.deepBits.Allocate(static_cast<std::size_t>(image.width) * 3 * static_cast<std::size_t>(image.height));
    } catch (const std::bad_alloc&) {
        return Status::Failure("Not enough memory for a picture of " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " pixels at 16 bits a sample.");
    }
    return {};
}

namespace {
template <typename T>
void FreeVector(std::vector<T>& values)
{
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<T>().swap(values);
}
}  // namespace

void FreeWorkingImage(WorkingImage& image)
{
    image.pictureBits.Release();
    image.deepBits.Release();
    image.grayBits.Release();
    image.previewBits.Release();
    FreeVector(image.columnOffset);
    FreeVector(image.rowOffset);
    for (BytePlane* plane : {&image.labelPlaneA, &image.labelPlaneB, &image.growPlaneA, &image.growPlaneB,
                             &image.analysisGray, &image.rawGray}) {
        plane->Release();
    }
    image.extentPlaneA.Release();
    image.extentPlaneB.Release();
    image.lineList.Release();
    // A later PrepareGrayBits then refills grayBits rather than trusting stale content.
    image.grayBitsReady = false;
    image.width = image.height = image.stride = 0;
}

int GrayValue(int r, int g, int b, int redWeight, int greenWeight, int blueWeight)
{
    // For r, g, b = 200, 100, 50 with weights 30, 59, 11, the sum 12450 divided by 100 truncates
    // to 124.
    return Clamp255((r * redWeight + g * greenWeight + b * blueWeight) / (redWeight + greenWeight + blueWeight));
}

namespace {

// The 4-2-1 weighted mean at (x, y) over the neighbours inside the picture.
std::uint8_t SmoothedAtEdge(const BytePlane& gray, int x, int y)
{
    static constexpr int kWeight[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    const int w = gray.Width();
    const int h = gray.Height();
    // Only neighbours inside the picture add their weight, and the divisor is their summed weight;
    // at corner (0, 0) the weights are 4, 2, 2 and 1, so the divisor is 9.
    int sum = 0;
    int weights = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx;
        if (nx < 0 || nx >= w) continue;
        const std::uint8_t* column = gray.Column(nx);
        for (int dy = -1; dy <= 1; ++dy) {
            const int ny = y + dy;
            if (ny < 0 || ny >= h) continue;
            const int weight = kWeight[dx + 1][dy + 1];
            sum += weight * column[ny];
            weights += weight;
        }
    }
    return static_cast<std::uint8_t>(Clamp255(sum / weights));
}

// Smooths columns [xBegin, xEnd): inside the picture all nine weights take part and sum to
// 16, so the mean is the weighted sum shifted right by four.
void SmoothColumns(const BytePlane& raw, BytePlane& smoothed, int xBegin, int xEnd)
{
    const int w = raw.Width();
    const int h = raw.Height();
    for (int x = xBegin; x < xEnd; ++x) {
        std::uint8_t* out = smoothed.Column(x);
        // Edge columns, and pictures under 3 rows, take the per-pixel edge path because a
        // neighbour column or row is missing.
        if (x == 0 || x == w - 1 || h < 3) {
            for (int y = 0; y < h; ++y) out[y] = SmoothedAtEdge(raw, x, y);
            continue;
        }
        const std::uint8_t* left = raw.Column(x - 1);
        const std::uint8_t* centre = raw.Column(x);
        const std::uint8_t* right = raw.Column(x + 1);
        // The first and last pixel of an inner column still lack a neighbour row.
        out[0] = SmoothedAtEdge(raw, x, 0);
        for (int y = 1; y < h - 1; ++y) {
            // Each neighbour column's vertical 1-2-1 sum, combined 1-2-1 across the columns, gives
            // the 4-2-1 weights totalling 16; the largest total, 255 × 16 = 4080, still shifts
            // down to 255.
            const int l = left[y - 1] + 2 * left[y] + left[y + 1];
            const int c = centre[y - 1] + 2 * centre[y] + centre[y + 1];
            const int r = right[y - 1] + 2 * right[y] + right[y + 1];
            out[y] = static_cast<std::uint8_t>((l + 2 * c + r) >> 4);
        }
        out[h - 1] = SmoothedAtEdge(raw, x, h - 1);
    }
}

}  // namespace

void DeriveAnalysisGray(WorkingImage& image, int preprocessing, int threads)
{
    const int w = image.width;
    const int h = image.height;
    constexpr int kMinimumColumns = 64;
    // A preprocessing value of 0 copies rawGray; any other value smooths.
    if (preprocessing == 0) {
        // Each band reads only rawGray and writes only its own columns of analysisGray, so the
        // bands never touch each other's output and the result does not depend on how the columns
        // are split.
        ParallelBands(threads, w, kMinimumColumns, [&](int begin, int end) {
            for (int x = begin; x < end; ++x) std::copy_n(image.rawGray.Column(x), h, image.analysisGray.Column(x));
        });
        return;
    }
    ParallelBands(threads, w, kMinimumColumns,
                  [&](int begin, int end) { SmoothColumns(image.rawGray, image.analysisGray, begin, end); });
}

}  // namespace tiltor
