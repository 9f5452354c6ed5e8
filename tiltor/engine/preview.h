#pragma once

#include "tiltor/engine/progress.h"
#include "tiltor/engine/session.h"
#include "tiltor/engine/tuning.h"

namespace tiltor {

// Progress stride of the preview: one step before every K-th column, K = W/7 + 1.
inline int PreviewStride(int width) { return width / tuning::kPreviewProgressStepsAcross + 1; }
// Number of steps RenderPreview advances: (W − 1)/K + 1.
inline int PreviewSteps(int width) { return (width - 1) / PreviewStride(width) + 1; }

// Fills previewBits from pictureBits through matrix 1 and the lens distortion in force,
// nearest neighbour; positions that map outside the picture are white.
void RenderPreview(TiltorSession& session, Progress& progress);

}  // namespace tiltor
