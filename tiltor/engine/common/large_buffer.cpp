// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/common/large_buffer.h"

#include <cstdint>

#include <sys/mman.h>

namespace tiltor::detail {

void* MapLargeBlock(std::size_t bytes) noexcept
{
    // Huge pages only back 2 MiB aligned ranges, and mmap promises 4 KiB alignment only:
    // map one block more and give back the unaligned head and the rest of the tail.
    const std::size_t mapped = bytes + kLargeBlockBytes;
    if (mapped < bytes) return nullptr;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
    const std::size_t head = aligned - start;
    const std::size_t tail = mapped - head - bytes;
    if (head != 0) ::munmap(raw, head);
    if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Without huge pages (a kernel that has them off) the block still works, only slower.
    static_cast<void>(::madvise(block, bytes, MADV_HUGEPAGE));
    return block;
}

void UnmapLargeBlock(void* block, std::size_t bytes) noexcept
{
    ::munmap(block, bytes);
}

}  // namespace tiltor::detail
