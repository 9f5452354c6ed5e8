// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory for the picture-sized buffers of the working image.
//
// A 12-megapixel picture needs close to 300 MB of buffers. Faulting that in as ordinary
// 4 KiB pages costs more than decoding the picture, so blocks of 2 MiB and more are
// mapped on their own, 2 MiB aligned, and the kernel is asked to back them with huge
// pages. Such a mapping arrives zero-filled, so a LargeBuffer does not write zeros into
// it: pages the engine never touches are never faulted in at all.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tiltor {

// Allocations of at least this many bytes get a mapping of their own.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

namespace detail {

// Maps `bytes` (a multiple of kLargeBlockBytes) of zero-filled anonymous memory starting
// on a kLargeBlockBytes boundary and asks for huge pages; nullptr when the kernel refuses.
void* MapLargeBlock(std::size_t bytes) noexcept;
void UnmapLargeBlock(void* block, std::size_t bytes) noexcept;

constexpr std::size_t RoundUpToLargeBlock(std::size_t bytes)
{
    return (bytes + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
}

}  // namespace detail

// A standard allocator: large blocks from their own huge-page mapping, small ones from
// std::allocator. Stateless, so every instance can free what another one allocated.
template <typename T>
class LargeBufferAllocator {
public:
    using value_type = T;

    LargeBufferAllocator() noexcept = default;
    template <typename U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept
    {
    }

    // True when n values get a mapping of their own (and so arrive zero-filled).
    static constexpr bool IsMapped(std::size_t n) noexcept
    {
        return n >= (kLargeBlockBytes + sizeof(T) - 1) / sizeof(T);
    }

    T* allocate(std::size_t n)
    {
        if (!IsMapped(n)) return std::allocator<T>().allocate(n);
        if (n > (std::numeric_limits<std::size_t>::max() - kLargeBlockBytes) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* block = detail::MapLargeBlock(detail::RoundUpToLargeBlock(n * sizeof(T)));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* values, std::size_t n) noexcept
    {
        if (IsMapped(n)) {
            detail::UnmapLargeBlock(values, detail::RoundUpToLargeBlock(n * sizeof(T)));
        } else {
            std::allocator<T>().deallocate(values, n);
        }
    }

    friend bool operator==(const LargeBufferAllocator&, const LargeBufferAllocator&) noexcept { return true; }
};

// A fixed-length array of numbers that starts zero-filled. It has no resize on purpose:
// every Allocate takes fresh memory, so a mapped block that skipped the zero-fill can
// never hand back values an earlier user left in it.
template <typename T>
class LargeBuffer {
    static_assert(std::is_arithmetic_v<T>, "all-zero bytes must be the value 0");
    using Allocator = LargeBufferAllocator<T>;

public:
    LargeBuffer() = default;
    LargeBuffer(const LargeBuffer& other)
    {
        Allocate(other.size_);
        std::copy_n(other.data_, other.size_, data_);
    }
    LargeBuffer(LargeBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
    {
    }
    LargeBuffer& operator=(LargeBuffer other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~LargeBuffer() { Release(); }

    // Frees the old contents, then holds n zero values. Throws std::bad_alloc when
    // memory runs out (the buffer is then empty).
    void Allocate(std::size_t n)
    {
        Release();
        if (n == 0) return;
        T* values = Allocator().allocate(n);
        if (!Allocator::IsMapped(n)) std::memset(values, 0, n * sizeof(T));
        data_ = values;
        size_ = n;
    }

    void Release() noexcept
    {
        if (data_ != nullptr) Allocator().deallocate(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }

    friend bool operator==(const LargeBuffer& a, const LargeBuffer& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tiltor
