// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/common/memory_budget.h"

#include <unistd.h>

namespace tiltor {

std::uint64_t MemoryBudget::DefaultTotal()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // When sysconf cannot tell, 4 GiB is assumed.
    if (pages <= 0 || pageSize <= 0) return std::uint64_t{4} << 30;
    // Half of the physical memory: 16 GiB of RAM gives a budget of 8 GiB.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

MemoryBudget::Lease& MemoryBudget::Lease::operator=(Lease&& other) noexcept
{
    // Without this check, a self-move would release the share and then lose it.
    if (this != &other) {
        Reset();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        // This is cleared so that the moved-from lease does not release the same share a second
        // time.
        other.budget_ = nullptr;
    }
    return *this;
}

void MemoryBudget::Lease::Reset()
{
    if (budget_) budget_->Release(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

MemoryBudget::Lease MemoryBudget::Acquire(std::uint64_t bytes)
{
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return Fits(bytes); });
    used_ += bytes;
    return Lease(this, bytes);
}

bool MemoryBudget::TryAcquire(std::uint64_t bytes, Lease& lease)
{
    // This is done before locking, because Reset may call Release, which takes the same mutex.
    lease.Reset();
    const std::lock_guard lock(mutex_);
    if (!Fits(bytes)) return false;
    used_ += bytes;
    lease = Lease(this, bytes);
    return true;
}

std::uint64_t MemoryBudget::InUse() const
{
    const std::lock_guard lock(mutex_);
    return used_;
}

void MemoryBudget::Release(std::uint64_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        used_ -= bytes;
    }
    // Every waiter is woken, since freeing one share may let several smaller ones fit.
    released_.notify_all();
}

namespace {

std::uint64_t Pixels(int width, int height)
{
    // Negative sizes count as zero, and the product is taken in 64 bits.
    return static_cast<std::uint64_t>(width > 0 ? width : 0) * static_cast<std::uint64_t>(height > 0 ? height : 0);
}

}  // namespace

std::uint64_t PictureMemoryBytes(int width, int height)
{
    // At 26 bytes a pixel, a 4000 x 3000 picture needs 312,000,000 bytes.
    constexpr std::uint64_t kBytesPerPixel = 26;
    return Pixels(width, height) * kBytesPerPixel;
}

std::uint64_t DeepPictureExtraBytes(int width, int height)
{
    constexpr std::uint64_t kBytesPerPixel = 9;
    return Pixels(width, height) * kBytesPerPixel;
}

}  // namespace tiltor
