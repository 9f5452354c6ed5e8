// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/common/pending_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tiltor {

namespace {

// Temporary names in progress, readable from a signal handler: a slot's name is complete
// before its state becomes kInUse, and the handler reads only slots in that state.
constexpr int kSlots = 64;
enum SlotState : int { kFree = 0, kFilling = 1, kInUse = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char name[PATH_MAX] = {};
};

Slot gSlots[kSlots];
std::atomic<bool> gRemoving{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

int TakeSlot(const std::string& name)
{
    if (name.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (gSlots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(gSlots[i].name, name.c_str(), name.size() + 1);
            gSlots[i].state.store(kInUse);
            return i;
        }
    }
    return -1;  // more writers than slots: this file is just not covered
}

void FreeSlot(int slot)
{
    if (slot >= 0) gSlots[slot].state.store(kFree);
}

}  // namespace

void RemovePendingFilesNow() noexcept
{
    gRemoving.store(true);
    for (Slot& slot : gSlots) {
        if (slot.state.load() == kInUse) ::unlink(slot.name);
    }
}

PendingFile::~PendingFile()
{
    if (!tempName_.empty() && !committed_) std::remove(tempName_.c_str());
    FreeSlot(slot_);
}

Result<int> PendingFile::Create()
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = finalName_ + ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // The name is listed before the file exists, so that an interrupt at any moment
        // finds it.
        const int slot = TakeSlot(name);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempName_ = std::move(name);
            slot_ = slot;
            if (gRemoving.load()) ::unlink(tempName_.c_str());
            return fd;
        }
        const int reason = errno;
        FreeSlot(slot);
        errno = reason;
        if (errno != EEXIST) break;
    }
    return Status::Failure("Cannot create '" + finalName_ + "': " + std::strerror(errno) + ".");
}

Result<std::FILE*> PendingFile::CreateStream()
{
    const Result<int> fd = Create();
    if (!fd) return fd.status();
    std::FILE* file = ::fdopen(fd.value(), "wb");
    if (!file) {
        const std::string reason = std::strerror(errno);
        ::close(fd.value());
        return Status::Failure("Cannot write '" + finalName_ + "': " + reason + ".");
    }
    return file;
}

Status PendingFile::Commit()
{
    // On the disk before it takes the final name, so that a crash right after the rename
    // cannot leave an empty or partial file under that name.
    const int fd = ::open(tempName_.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int syncErrno = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) return Status::Failure("Cannot write '" + finalName_ + "': " + std::strerror(syncErrno) + ".");
    if (std::rename(tempName_.c_str(), finalName_.c_str()) != 0) {
        return Status::Failure("Cannot store '" + finalName_ + "': " + std::strerror(errno) + ".");
    }
    committed_ = true;
    FreeSlot(slot_);
    slot_ = -1;
    return {};
}

}  // namespace tiltor
