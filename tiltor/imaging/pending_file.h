#pragma once
// Files that appear under their name only once they are complete.

#include <cstdio>
#include <string>

namespace tiltor::imaging {

// A file written under a temporary name beside its final name. Commit renames it into
// place; otherwise the destructor removes it, so a failed write leaves nothing behind and
// an existing file of the final name stays as it was.
class PendingFile {
public:
    explicit PendingFile(std::string finalName) : finalName_(std::move(finalName)) {}
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file (mode 0666 less the umask) and returns its descriptor,
    // or -1 with a readable `error`.
    int Create(std::string& error);
    // The temporary file as a stdio stream for the writers that use one; nullptr on failure.
    std::FILE* CreateStream(std::string& error);
    const std::string& TempName() const { return tempName_; }

    // Renames the (closed) temporary file to the final name.
    bool Commit(std::string& error);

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

}  // namespace tiltor::imaging
