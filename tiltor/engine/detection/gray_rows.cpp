// SPDX-License-Identifier: GPL-3.0-or-later
// The gray planes of the working image: rawGray derived from pictureBits a band of rows at
// a time, grayBits expanded from rawGray when it is first shown.
#include "tiltor/engine/detection/working_image.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tiltor {

namespace {

constexpr int kMaxWeight = 1000000;
// Largest sum of |weights| for the single-precision form (see GrayFormula's constructor).
constexpr int kMaxSinglePrecisionWeights = 8191;

// On x86-64 the loop is built twice, for AVX2 and for the baseline, and the processor's
// version is chosen when the program starts.
#if defined(__x86_64__)
#define TILTOR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TILTOR_VECTOR_CLONES
#endif

// Several pixels per instruction: the compiler vectorizes the loop (this file is built
// with vectorization on).
TILTOR_VECTOR_CLONES void GrayRowSingle(const std::uint8_t* __restrict bgr, int width, std::uint8_t* __restrict gray,
                                        float red, float green, float blue, float inverseSum)
{
    for (int x = 0; x < width; ++x) {
        const float sum = static_cast<float>(bgr[3 * x + 2]) * red + static_cast<float>(bgr[3 * x + 1]) * green +
                          static_cast<float>(bgr[3 * x]) * blue;
        float value = (sum + 0.5f) * inverseSum;
        value = value < 0.0f ? 0.0f : (value > 255.5f ? 255.5f : value);
        gray[x] = static_cast<std::uint8_t>(static_cast<int>(value));
    }
}

#if defined(__SSE2__)
// Copies a 16 × 16 block of bytes from rows `rowStride` apart into columns `columnStride`
// apart: byte (row j, column i) goes to column i, position j. Four rounds of interleaving
// move each byte to its place.
void Transpose16(const std::uint8_t* rows, std::size_t rowStride, std::uint8_t* columns, std::size_t columnStride)
{
    __m128i a[16];
    for (int j = 0; j < 16; ++j) a[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + j * rowStride));
    for (int round = 0; round < 4; ++round) {
        __m128i b[16];
        for (int j = 0; j < 8; ++j) {
            b[2 * j] = _mm_unpacklo_epi8(a[j], a[j + 8]);
            b[2 * j + 1] = _mm_unpackhi_epi8(a[j], a[j + 8]);
        }
        std::copy(b, b + 16, a);
    }
    for (int i = 0; i < 16; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + i * columnStride), a[i]);
}
#endif

}  // namespace

GrayFormula::GrayFormula(int redWeight, int greenWeight, int blueWeight)
{
    const auto inRange = [](int weight) { return weight >= -kMaxWeight && weight <= kMaxWeight; };
    if (!inRange(redWeight) || !inRange(greenWeight) || !inRange(blueWeight) ||
        redWeight + greenWeight + blueWeight <= 0) {
        redWeight = 30;
        greenWeight = 59;
        blueWeight = 11;
    }
    red_ = redWeight;
    green_ = greenWeight;
    blue_ = blueWeight;
    const int divisor = redWeight + greenWeight + blueWeight;

    // Granlund and Montgomery: for 0 <= n < 2^31 and d <= 2^l, floor(n / d) equals
    // floor(n · m / 2^(31 + l)) with m = floor(2^(31 + l) / d) + 1; d < 2^22, so n · m < 2^64.
    int l = 0;
    while ((1 << l) < divisor) ++l;
    shift_ = 31 + l;
    multiplier_ = (std::uint64_t{1} << shift_) / static_cast<std::uint64_t>(divisor) + 1;

    // With sum |w| <= 8191 every product and partial sum is an integer below 2^23, so the
    // weighted sum n and n + 0.5 are exact in single precision. (n + 0.5) / d lies at least
    // 0.5 / d >= 6.1e-5 from the next integer, and the two roundings (of 1 / d and of the
    // product) move a value below 256 by at most 256 · 2^-23 = 3.1e-5, so truncating the
    // computed value gives floor(n / d) exactly; larger values are clamped to 255 anyway.
    singlePrecision_ = std::abs(redWeight) + std::abs(greenWeight) + std::abs(blueWeight) <= kMaxSinglePrecisionWeights;
    inverseSum_ = 1.0f / static_cast<float>(divisor);
}

std::uint8_t GrayFormula::operator()(int red, int green, int blue) const
{
    // |weight| <= 10^6, so the sum of three products of at most 255 stays below 2^31.
    const std::int32_t sum = red * red_ + green * green_ + blue * blue_;
    if (sum <= 0) return 0;
    const std::uint64_t value = (static_cast<std::uint64_t>(sum) * multiplier_) >> shift_;
    return value > 255 ? 255 : static_cast<std::uint8_t>(value);
}

void GrayFormula::Row(const std::uint8_t* bgr, int width, std::uint8_t* gray) const
{
    if (singlePrecision_) {
        GrayRowSingle(bgr, width, gray, static_cast<float>(red_), static_cast<float>(green_), static_cast<float>(blue_),
                      inverseSum_);
        return;
    }
    const GrayFormula formula = *this;  // a local copy keeps the weights in registers
    for (int x = 0; x < width; ++x, bgr += 3) gray[x] = formula(bgr[2], bgr[1], bgr[0]);
}

void DeriveGrayRows(WorkingImage& image, const GrayFormula& formula, int yBegin, int yEnd,
                    std::vector<std::uint8_t>& scratch)
{
    // Rows are computed into a small row-wise band first, then copied into the column-wise
    // plane in square tiles, so that neither layout is walked across the whole picture.
    constexpr int kBand = 32;
    const int w = image.width;
    image.grayBitsReady = false;
    scratch.resize(static_cast<std::size_t>(kBand) * static_cast<std::size_t>(w));
    for (int y0 = yBegin; y0 < yEnd; y0 += kBand) {
        const int rows = std::min(kBand, yEnd - y0);
        for (int j = 0; j < rows; ++j) {
            const std::size_t rowStart = static_cast<std::size_t>(image.rowOffset[y0 + j]);
            formula.Row(image.pictureBits.data() + rowStart, w, scratch.data() + static_cast<std::size_t>(j) * w);
        }
        int x0 = 0;
#if defined(__SSE2__)
        if (rows == kBand) {
            for (; x0 + 16 <= w; x0 += 16) {
                for (int j = 0; j < kBand; j += 16) {
                    Transpose16(scratch.data() + static_cast<std::size_t>(j) * w + x0, static_cast<std::size_t>(w),
                                image.rawGray.Column(x0) + y0 + j, static_cast<std::size_t>(image.height));
                }
            }
        }
#endif
        for (int x = x0; x < w; ++x) {
            std::uint8_t* column = image.rawGray.Column(x) + y0;
            for (int j = 0; j < rows; ++j) column[j] = scratch[static_cast<std::size_t>(j) * w + x];
        }
    }
}

void DeriveRawGray(WorkingImage& image, int redWeight, int greenWeight, int blueWeight)
{
    std::vector<std::uint8_t> scratch;
    DeriveGrayRows(image, GrayFormula(redWeight, greenWeight, blueWeight), 0, image.height, scratch);
}

void PrepareGrayBits(WorkingImage& image)
{
    if (image.grayBitsReady || image.grayBits.empty()) return;
    // Square tiles, so that the column-wise plane and the rows are both read and written
    // in cache-sized pieces.
    constexpr int kTile = 32;
    for (int y0 = 0; y0 < image.height; y0 += kTile) {
        const int y1 = std::min(image.height, y0 + kTile);
        for (int x0 = 0; x0 < image.width; x0 += kTile) {
            const int x1 = std::min(image.width, x0 + kTile);
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* column = image.rawGray.Column(x);
                for (int y = y0; y < y1; ++y) {
                    std::uint8_t* gray3 = image.grayBits.data() + image.PixelOffset(x, y);
                    gray3[0] = gray3[1] = gray3[2] = column[y];
                }
            }
        }
    }
    image.grayBitsReady = true;
}

}  // namespace tiltor
