// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files that appear under their name only once they are complete.

#include "tiltor/engine/common/status.h"

#include <cstdio>
#include <string>

namespace tiltor {

// A file written under a temporary name beside its final name. Commit flushes it to the
// disk and renames it into place; otherwise the destructor removes it, so a failed write
// leaves nothing behind and an existing file of the final name stays as it was. Every
// file Tiltor writes (pictures, settings, a picture changed in place) goes through one.
class PendingFile {
public:
    explicit PendingFile(std::string finalName) : finalName_(std::move(finalName)) {}
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file (mode 0666 less the umask) and returns its descriptor,
    // or the reason it could not be made.
    Result<int> Create();
    // The temporary file as a stdio stream for the writers that use one.
    Result<std::FILE*> CreateStream();
    const std::string& TempName() const { return tempName_; }

    // Flushes the (closed) temporary file to the disk and renames it to the final name.
    Status Commit();

private:
    std::string finalName_;
    std::string tempName_;
    int slot_ = -1;  // entry in the table of temporary files in progress, -1 for none
    bool committed_ = false;
};

// Removes every temporary file that is being written at this moment. Safe to call from a
// signal handler (it only reads a fixed table and calls unlink), so that a program
// stopped by Ctrl+C leaves no half-written file behind. Files created after the call
// remove themselves at once.
void RemovePendingFilesNow() noexcept;

}  // namespace tiltor
