// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replacing a whole file so that a reader, or a crash, never meets it half
// written: the content goes to a new file in the same folder, is flushed to the
// disk, and only then renamed over the target. On any failure the temporary file
// is removed and the target is left exactly as it was.

#include "rsq/engine/common/status.h"

#include <string>
#include <string_view>

namespace recovery {

enum class NewFileAccess {
    OwnerOnly,    // read and write for the owner alone (the user's own copy of a list)
    ProcessMask,  // what a newly created file gets under the process's umask
};

Status ReplaceFile(const std::string& path, std::string_view content,
                   NewFileAccess access = NewFileAccess::ProcessMask);

}  // namespace recovery
