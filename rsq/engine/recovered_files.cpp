/*
 * Recovered files are named from the destination, a running number and an extension. A new run
 * counts on from the highest number already present in the destination folder. Files are written
 * through a POSIX writer that keeps appends in a buffer. begin closes any previous file and
 * creates the new one exclusively. append flushes once 1 MiB has gathered, and close, or the
 * destructor, flushes the rest before closing.
 */
#include "rsq/engine/recovered_files.h"

#include "rsq/engine/drive_info.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

std::string RecoveredFileName(const std::string& destination, std::uint64_t n, const std::string& ext)
{
    // The destination is pasted as it stands, so it must hold the folder and the base name,
    // without a trailing separator.
    return destination + std::to_string(n) + "." + ext;
}

std::uint64_t HighestRecoveredNumber(const std::string& destination)
{
    namespace fs = std::filesystem;
    // For base "card", "card12.jpg" counts as 12. "card.jpg" (no digits), "card12" (no dot) and
    // "cards1.jpg" do not count.
    std::string base = fs::path(destination).filename().string();
    fs::path folder = DestinationFolder(destination);
    std::uint64_t highest = 0;
    std::error_code ec;
    // An error opening or walking the folder ends the loop, so a missing folder gives 0.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
        std::size_t at = base.size(), digits = at;
        std::uint64_t number = 0;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
            unsigned digit = static_cast<unsigned>(name[digits] - '0');
            // A number too long to count on from: no room after it either.
            number = number > (UINT64_MAX - digit) / 10 ? UINT64_MAX / 2 : number * 10 + digit;
            ++digits;
        }
        if (digits > at && digits < name.size() && name[digits] == '.') highest = std::max(highest, number);
    }
    return highest;
}

namespace {

// Buffers appends so that sector-sized pieces do not each cost a system call.
class PosixFileWriter final : public RecoveredFileWriter {
public:
    // A failure to close is dropped here, so callers that need the error call close() themselves.
    ~PosixFileWriter() override { static_cast<void>(close()); }

    Status begin(const std::string& path) override
    {
        // When the previous file cannot be flushed, begin fails before creating anything.
        if (Status closed = close(); !closed) return closed;
        // Created exclusively: an existing file is never replaced, and a symbolic
        // link planted under the name is never followed.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // fd_ stays -1 on failure, so append does nothing and isOpen gives false.
        if (fd_ < 0) return fail("Cannot create", path);
        path_ = path;
        written_ = 0;
        buffer_.clear();
        return Status::Success();
    }

    Status append(const std::uint8_t* data, std::size_t len) override
    {
        // Appending with no file open succeeds and writes nothing.
        if (fd_ < 0) return Status::Success();
        buffer_.insert(buffer_.end(), data, data + len);
        if (buffer_.size() >= kFlushBytes) return flush();
        return Status::Success();
    }

    bool stillExists() override
    {
        struct stat st {};
        // st_nlink falls to 0 once the file's last name is removed while the descriptor is still
        // open.
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
    }

    // This includes buffered bytes, so it equals the file's length after the next flush.
    std::uint64_t size() const override { return written_ + buffer_.size(); }
    bool isOpen() const override { return fd_ >= 0; }

    Status close() override
    {
        if (fd_ < 0) return Status::Success();
        Status flushed = flush();
        // A close error is reported only when the flush succeeded, so the first error is the one
        // kept. fd_ is reset either way.
        if (::close(fd_) != 0 && flushed) flushed = fail("Cannot finish writing", path_);
        fd_ = -1;
        return flushed;
    }

private:
    static constexpr std::size_t kFlushBytes = 1 << 20;

    Status flush()
    {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of 0 bytes is reported as "no space".
                if (n == 0) errno = ENOSPC;
                // The part already written leaves the buffer and is added to written_, so size()
                // stays exact and the rest waits for a later flush.
                buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(done));
                written_ += done;
                return fail("Cannot write", path_);
            }
            done += static_cast<std::size_t>(n);
        }
        written_ += done;
        buffer_.clear();
        return Status::Success();
    }

    static Status fail(const char* what, const std::string& path)
    {
        // errno must still hold the failing call's code when this runs.
        return Status::Failure(std::string(what) + " " + path + ": " + std::strerror(errno));
    }

    int fd_ = -1;
    std::string path_;
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

std::unique_ptr<RecoveredFileWriter> MakeRecoveredFileWriter()
{
    return std::make_unique<PosixFileWriter>();
}

}  // namespace recovery
