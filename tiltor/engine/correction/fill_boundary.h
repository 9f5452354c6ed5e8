// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lines along the edge between a picture and a uniform fill: the white or black corners
// of a picture warped before, the frame of a scan, the corners a correction saved without
// trimming leaves. Such an edge is the outline of an earlier picture, not a line of the
// scene, and says nothing about the scene's verticals.

#include "tiltor/engine/detection/working_image.h"

namespace tiltor {

// Whether the segment from (x1, y1) to (x2, y2) (pixels of rawGray, rows counted from the
// bottom) runs along a uniform fill: on one of its sides the gray level stays the same
// along the whole segment, and stays so all the way out to the picture's edge. False when
// the picture's gray plane is empty.
bool RunsAlongUniformFill(const WorkingImage& image, double x1, double y1, double x2, double y2);

}  // namespace tiltor
