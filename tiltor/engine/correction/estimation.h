// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/session/session.h"

namespace tiltor {

// Estimates rotation and keystone from the usable lines of the list, starting from the
// session's current values, and stores them in session.correction. The first
// tuning::kOutlierPasses passes may mark outlying lines Excluded. Leaves matrix 0 built
// for the last trial.
void EstimateCorrection(TiltorSession& session);

}  // namespace tiltor
