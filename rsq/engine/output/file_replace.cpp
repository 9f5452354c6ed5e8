// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/output/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

// The permission bits open(O_CREAT, 0666) would give under the current umask.
// umask can only be read by setting it, so it is put straight back.
mode_t ProcessMaskMode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool WriteAll(int fd, std::string_view content)
{
    for (std::size_t done = 0; done < content.size();) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Status ReplaceFile(const std::string& path, std::string_view content, NewFileAccess access)
{
    std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    // In the target's own folder: a rename is only atomic within one file system.
    std::string pattern = (folder / (target.filename().string() + ".XXXXXX")).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return Status::Failure("Cannot write " + path + ": no temporary file can be made in " + folder.string() + " (" +
                               std::strerror(errno) + ")");

    bool ok = access == NewFileAccess::OwnerOnly || ::fchmod(fd, ProcessMaskMode()) == 0;
    if (ok) ok = WriteAll(fd, content);
    // Flushed before the rename, so that after a crash the name holds the old or
    // the complete new content, never a file of zeros.
    if (ok) ok = ::fsync(fd) == 0;
    int failure = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && std::rename(temporary.data(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.data());
        return Status::Failure("Cannot write " + path + ": " + std::strerror(failure));
    }
    return Status();
}

}  // namespace recovery
