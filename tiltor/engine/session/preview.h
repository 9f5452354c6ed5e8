// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/correction/tuning.h"
#include "tiltor/engine/session/session.h"

namespace tiltor {

// Columns of the preview rendered per progress step; the preview advances its progress
// once before each such band of columns.
inline int PreviewStride(int width)
{
    return width / tuning::kPreviewProgressStepsAcross + 1;
}
// Number of progress steps RenderPreview takes: one per band of columns, the last band
// possibly narrower.
inline int PreviewSteps(int width)
{
    return (width - 1) / PreviewStride(width) + 1;
}

// Fills previewBits with the corrected picture: each pixel takes the nearest picture pixel
// that the inverse correction (matrix 1) and the lens distortion in force map it to;
// pixels that map outside the picture are white.
void RenderPreview(TiltorSession& session, Progress& progress);

}  // namespace tiltor
