// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/session/session.h"

namespace tiltor {

// Fits rotation and keystone directly to the usable lines, starting from the values in
// session.correction (normally the line estimation's result): the fit minimises the
// angle of every line from vertical after the correction, with lines that
// stay far off weighted down and finally left out. Lines along the edge of a uniform fill
// (blank corners, a frame) take no part. Uses the same model as the estimation
// (keystone coupled to the focal length and the horizontal scale). Line statuses are left
// as they are. The result replaces session.correction's rotation and keystone only when it
// fits the lines better than the start; in a picture with a long fill edge (a frame, blank
// corners) it must also stand the lines, each counted once, clearly more upright, so that
// a few long lines cannot tip the many shorter ones.
// Deterministic: one thread, a fixed order of sums.
void RefineCorrection(TiltorSession& session);

}  // namespace tiltor
