// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/detection/gradient_labels.h"

#include "tiltor/engine/common/parallel.h"
#include "tiltor/engine/detection/detection_tuning.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tiltor {
namespace {

constexpr double kPi = std::numbers::pi;

double WrapAngle(double theta)
{
    while (theta >= kPi) theta -= 2 * kPi;
    while (theta < -kPi) theta += 2 * kPi;
    return theta;
}

// Bucket bounds accumulated one addition at a time, as the bucket scan does.
struct BucketBounds {
    std::vector<double> lower;
    std::vector<double> upper;

    explicit BucketBounds(int segments)
    {
        const double width = 2.0 * kPi / segments;
        double a = -kPi;
        for (int k = 1; k <= segments; ++k) {
            lower.push_back(a);
            upper.push_back(a + width);
            a = a + width;
        }
    }

    int Find(double phi) const
    {
        for (std::size_t k = 0; k < lower.size(); ++k) {
            if (phi >= lower[k] && phi < upper[k]) return static_cast<int>(k) + 1;
        }
        return 0;
    }
};

struct Labeller {
    BucketBounds bounds;
    double halfBucket;  // partition B's buckets are shifted by this angle
    // A block's gradient sums two pixel differences in each direction, twice the gradient
    // per pixel; its squared size is compared with four times the squared threshold.
    double squaredThreshold;

    Labeller(int segments, double minGradientMagnitude)
        : bounds(segments),
          halfBucket(kPi / segments),
          squaredThreshold(4 * minGradientMagnitude * minGradientMagnitude)
    {
    }

    // Returns false for a gradient below the threshold.
    bool Label(int gx, int gy, int& labelA, int& labelB) const
    {
        const double squaredMagnitude = static_cast<double>(gx * gx + gy * gy);
        if (squaredMagnitude < squaredThreshold) return false;
        const double theta = WrapAngle(std::atan2(static_cast<double>(gx), static_cast<double>(gy)));
        const double thetaB = WrapAngle(theta + halfBucket);
        labelA = Clamp255(2 * bounds.Find(theta) - 1);
        labelB = Clamp255(2 * bounds.Find(thetaB));
        return true;
    }
};

}  // namespace

int Bucket(double phi, int segments)
{
    return BucketBounds(segments).Find(phi);
}

void LabelBlock(int bottomLeft, int bottomRight, int topLeft, int topRight, int segments, double minGradientMagnitude,
                int& labelA, int& labelB)
{
    const Labeller labeller(segments, minGradientMagnitude);
    const int gradientX = bottomRight + topRight - bottomLeft - topLeft;
    const int gradientY = topLeft + topRight - bottomLeft - bottomRight;
    if (!labeller.Label(gradientX, gradientY, labelA, labelB)) labelA = labelB = 0;
}

void LabelGradients(WorkingImage& image, int segments, double minGradientMagnitude, int threads)
{
    // Labels must stay below 255, the mark of a queued pixel during region growing.
    segments = std::clamp(segments, 1, kMaxOrientationSegments);
    const int w = image.width;
    const int h = image.height;
    const Labeller labeller(segments, minGradientMagnitude);
    // The labels depend only on (Gx, Gy), each in −510 … 510: remember each pair once
    // computed, so a large picture pays for each arc tangent only once. Each thread keeps
    // a table of its own.
    constexpr int kSpan = 1021;
    constexpr std::uint16_t kUnknown = 0xFFFF;
    const int blockColumns = std::max(0, w - 1);
    const int workers = std::max(1, std::min(ThreadCount(threads), blockColumns));
    const std::int64_t blocksPerWorker = static_cast<std::int64_t>(w) * h / workers;
    const bool useCache = blocksPerWorker > tuning::kBlocksPerCacheEntry * kSpan * kSpan;

    ParallelFor(workers, workers, [&](int worker) {
        const int xBegin = static_cast<int>(static_cast<std::int64_t>(blockColumns) * worker / workers);
        const int xEnd = static_cast<int>(static_cast<std::int64_t>(blockColumns) * (worker + 1) / workers);
        std::vector<std::uint16_t> cache;
        if (useCache) cache.assign(static_cast<std::size_t>(kSpan) * kSpan, kUnknown);
        for (int x = xBegin; x < xEnd; ++x) {
            const std::uint8_t* left = image.analysisGray.Column(x);
            const std::uint8_t* right = image.analysisGray.Column(x + 1);
            std::uint8_t* labelA = image.labelPlaneA.Column(x);
            std::uint8_t* labelB = image.labelPlaneB.Column(x);
            std::uint8_t* growA = image.growPlaneA.Column(x);
            std::uint8_t* growB = image.growPlaneB.Column(x);
            for (int y = 0; y + 1 < h; ++y) {
                const int a = left[y];
                const int b = right[y];
                const int c = left[y + 1];
                const int d = right[y + 1];
                const int gx = b + d - a - c;
                const int gy = c + d - a - b;
                int valueA = 0;
                int valueB = 0;
                if (useCache) {
                    std::uint16_t& entry =
                        cache[static_cast<std::size_t>(gx + 510) * kSpan + static_cast<std::size_t>(gy + 510)];
                    if (entry == kUnknown) {
                        if (!labeller.Label(gx, gy, valueA, valueB)) valueA = valueB = 0;
                        entry = static_cast<std::uint16_t>(valueA << 8 | valueB);
                    }
                    valueA = entry >> 8;
                    valueB = entry & 0xFF;
                } else if (!labeller.Label(gx, gy, valueA, valueB)) {
                    valueA = valueB = 0;
                }
                labelA[y] = growA[y] = static_cast<std::uint8_t>(valueA);
                labelB[y] = growB[y] = static_cast<std::uint8_t>(valueB);
            }
        }
    });
}

}  // namespace tiltor
