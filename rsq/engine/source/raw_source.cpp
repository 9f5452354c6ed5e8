// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/raw_source.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {
namespace {

// Owns the descriptor and closes it on destruction; copying is deleted so that two objects never
// close the same descriptor. Size, sector size and identity are fixed when the object is built.
class FileSource final : public RawSource {
public:
    FileSource(int fd, std::uint64_t size, std::uint32_t sector, bool block, dev_t dev, ino_t ino)
        : fd_(fd), size_(size), sector_(sector), block_(block), dev_(dev), ino_(ino)
    {
    }
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Loops on pread until len bytes are in, the end of the source is reached (pread returns 0),
    // or a read fails; EINTR is retried.
    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        auto* out = static_cast<unsigned char*>(buf);
        std::size_t done = 0;
        while (done < len) {
            ssize_t n = ::pread(fd_, out + done, len - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                // Bytes read before an error are reported as a short count so the caller keeps
                // them; a later call at the failing offset then returns -1.
                return done > 0 ? static_cast<ssize_t>(done) : -1;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }
    std::uint64_t sizeBytes() const override { return size_; }
    std::uint32_t sectorSize() const override { return sector_; }
    bool isBlockDevice() const override { return block_; }
    dev_t deviceId() const override { return dev_; }
    ino_t inode() const override { return ino_; }

private:
    int fd_;
    std::uint64_t size_;
    std::uint32_t sector_;
    bool block_;
    dev_t dev_;
    ino_t ino_;
};

}  // namespace

Result<std::unique_ptr<RawSource>> OpenRawSource(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::Failure("Cannot open " + path + ": " + std::strerror(errno));
    return RawSourceFromDescriptor(fd, path);
}

Result<std::unique_ptr<RawSource>> RawSourceFromDescriptor(int fd, const std::string& path)
{
    // The caller hands the descriptor over, so every failure path closes it before returning.
    auto fail = [fd](std::string why) {
        ::close(fd);
        return Status::Failure(std::move(why));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail("Cannot examine " + path + ": " + std::strerror(errno));
    if (S_ISBLK(st.st_mode)) {
        std::uint64_t size = 0;
        int sector = 0;
        // BLKGETSIZE64 gives the device size in bytes and BLKSSZGET its logical sector size; a
        // non-positive sector size is rejected so sectorSize() never returns 0.
        if (::ioctl(fd, BLKGETSIZE64, &size) != 0 || ::ioctl(fd, BLKSSZGET, &sector) != 0 || sector <= 0)
            return fail("Cannot query the size of " + path + ": " + std::strerror(errno));
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        // A block device is identified by st_rdev, its own device number, with inode 0.
        return std::unique_ptr<RawSource>(
            std::make_unique<FileSource>(fd, size, static_cast<std::uint32_t>(sector), true, st.st_rdev, 0));
    }
    if (S_ISREG(st.st_mode)) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        // An image file is identified by st_dev (the file system holding it) and st_ino together,
        // with 512-byte sectors.
        return std::unique_ptr<RawSource>(
            std::make_unique<FileSource>(fd, static_cast<std::uint64_t>(st.st_size), 512, false, st.st_dev, st.st_ino));
    }
    // Character devices, directories, pipes and sockets all end here.
    return fail(path + " is neither a block device nor a disk-image file");
}

}  // namespace recovery
