// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/session/preview.h"

#include "tiltor/engine/common/parallel.h"

#include <algorithm>
#include <cmath>

namespace tiltor {

void RenderPreview(TiltorSession& session, Progress& progress)
{
    WorkingImage& image = session.image;
    const int w = image.width;
    const int h = image.height;
    const Matrix3& inverse = session.matrices[1];
    const RadialDistortion distortion = session.Distortion();
    const bool distorted = std::fabs(distortion.k) > tuning::kNegligibleDistortion;
    const int stride = PreviewStride(w);

    // Every pixel is independent, so the columns of one progress step are walked row by
    // row (the buffers are stored by rows), with the rows shared among the threads.
    constexpr int kMinimumRows = 64;
    for (int x0 = 0; x0 < w; x0 += stride) {
        progress.Advance();
        const int x1 = std::min(w, x0 + stride);
        ParallelBands(session.settings.threads, h, kMinimumRows, [&](int tBegin, int tEnd) {
            for (int t = tBegin; t < tEnd; ++t) {
                std::uint8_t* out = &image.previewBits[image.PixelOffset(0, h - 1 - t)];
                for (int x = x0; x < x1; ++x) {
                    double sourceT, sourceX;
                    inverse.Apply(t, x, sourceT, sourceX);
                    std::uint8_t* pixel = out + image.columnOffset[x];
                    pixel[0] = pixel[1] = pixel[2] = 255;
                    if (!(sourceX >= 0 && sourceX <= w - 1 && sourceT >= 0 && sourceT <= h - 1)) continue;
                    double xs = sourceX;
                    double ts = sourceT;
                    if (distorted) IdealToSource(distortion, sourceX, sourceT, xs, ts);
                    // Truncation toward zero maps every position from just past −1 to just
                    // short of the width onto a column of the picture (and the same for rows).
                    if (!(xs > -1 && xs < w && ts > -1 && ts < h)) continue;
                    const int xi = static_cast<int>(xs);
                    const int ti = static_cast<int>(ts);
                    const std::uint8_t* source = &image.pictureBits[image.PixelOffset(xi, h - 1 - ti)];
                    pixel[0] = source[0];
                    pixel[1] = source[1];
                    pixel[2] = source[2];
                }
            }
        });
    }
}

}  // namespace tiltor
