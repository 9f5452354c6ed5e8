// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rewrites a recovered file from pieces of the source, once the search knows
// where all of the picture's bytes lie.

#include "rsq/engine/common/status.h"
#include "rsq/engine/output/recovered_files.h"
#include "rsq/engine/source/raw_source.h"
#include "rsq/engine/source/source_pieces.h"

#include <string>
#include <vector>

namespace recovery {

// Writes the whole picture beside the file as found (with writer), then puts
// it in its place: a failure leaves the file as found, never a half-written one.
Status RewriteRecoveredFile(RawSource& source, RecoveredFileWriter& writer, const std::string& path,
                            const std::vector<SourceExtent>& pieces);

}  // namespace recovery
