#pragma once

#include "tiltor/engine/session.h"

namespace tiltor {

// Estimates rotation R and keystone S from the usable lines of the list, starting from the
// session's current values, and stores them in session.correction. Iterations 1 to 4 may
// mark outlying lines Excluded. Leaves matrix 0 built for the last trial.
void EstimateCorrection(TiltorSession& session);

}  // namespace tiltor
