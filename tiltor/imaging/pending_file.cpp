/*
 * Writes a file under a temporary name in the same folder as its final name and moves it into
 * place only on Commit. Names combine the process id with a counter, and O_EXCL refuses any
 * existing name. The destructor removes an uncommitted temporary file.
 */
#include "pending_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tiltor::imaging {

PendingFile::~PendingFile()
{
    if (!tempName_.empty() && !committed_) std::remove(tempName_.c_str());
}

int PendingFile::Create(std::string& error)
{
    // Shared by every PendingFile and atomic, so concurrent writers get distinct names; e.g.
    // "out.jpg.part4211-0".
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = finalName_ + ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempName_ = std::move(name);
            return fd;
        }
        // Only a name collision is retried, at most 100 times; any other error stops at once and
        // its errno is reported.
        if (errno != EEXIST) break;
    }
    error = "Cannot create '" + finalName_ + "': " + std::strerror(errno) + ".";
    return -1;
}

std::FILE* PendingFile::CreateStream(std::string& error)
{
    const int fd = Create(error);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = "Cannot write '" + finalName_ + "': " + std::strerror(errno) + ".";
        ::close(fd);
    }
    return file;
}

bool PendingFile::Commit(std::string& error)
{
    // The temporary file sits in the final file's folder, so on POSIX the rename replaces an
    // existing final file in a single step.
    if (std::rename(tempName_.c_str(), finalName_.c_str()) != 0) {
        error = "Cannot store '" + finalName_ + "': " + std::strerror(errno) + ".";
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace tiltor::imaging
