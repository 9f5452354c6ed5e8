// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/detection/working_image.h"

namespace tiltor {

// Index 1..segments of the orientation bucket holding angle phi in [−π, π), with the bucket
// bounds accumulated from −π one width at a time; 0 when no bucket matches.
int Bucket(double phi, int segments);

// Labels of the 2 × 2 block of these gray values: labelA (odd, partition A) and labelB
// (even, partition B), both 0 for a weak gradient. Partition B's buckets are shifted by
// half a bucket, so an edge on a bucket bound of one partition lies mid-bucket in the other.
void LabelBlock(int bottomLeft, int bottomRight, int topLeft, int topRight, int segments, double minGradientMagnitude,
                int& labelA, int& labelB);

inline constexpr int kMaxOrientationSegments = 127;

// Labels every 2 × 2 block of analysisGray into the label and grow planes of both
// partitions. The last column and row keep 0. segments is limited to 1 … 127. Columns are
// shared among `threads` threads (0: one per core); the labels are the same for every count.
void LabelGradients(WorkingImage& image, int segments, double minGradientMagnitude, int threads = 0);

}  // namespace tiltor
