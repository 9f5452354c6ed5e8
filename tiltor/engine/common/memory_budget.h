// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory shared by pictures corrected side by side: each takes its share before it
// allocates its buffers and waits while the others hold too much, so that N large
// pictures do not all allocate at once.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tiltor {

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t totalBytes) : total_(totalBytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Half of the machine's memory: the rest stays for the system and the other programs.
    static std::uint64_t DefaultTotal();

    // A share held until it is destroyed or reset.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { Reset(); }
        void Reset();
        std::uint64_t Bytes() const { return budget_ ? bytes_ : 0; }

    private:
        friend class MemoryBudget;
        Lease(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        MemoryBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Waits until the share fits beside the shares held; a share larger than the whole
    // budget is granted once no other is held, so every picture gets its turn.
    Lease Acquire(std::uint64_t bytes);
    // The same without waiting: false when the share does not fit now.
    bool TryAcquire(std::uint64_t bytes, Lease& lease);

    std::uint64_t Total() const { return total_; }
    std::uint64_t InUse() const;

private:
    bool Fits(std::uint64_t bytes) const { return used_ == 0 || used_ + bytes <= total_; }
    void Release(std::uint64_t bytes);

    const std::uint64_t total_;
    std::uint64_t used_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
};

// Bytes a picture of this size takes while it is corrected and written: the working image's
// buffers and planes (about 23 per pixel) and the output picture (3 per pixel at most
// the size of the picture).
std::uint64_t PictureMemoryBytes(int width, int height);

// Bytes a picture of more than 8 bits a sample takes beyond PictureMemoryBytes: its
// full-depth copy (6 per pixel) and an output picture of 16 bits a sample in place of
// the 8-bit one (3 more per pixel).
std::uint64_t DeepPictureExtraBytes(int width, int height);

}  // namespace tiltor
