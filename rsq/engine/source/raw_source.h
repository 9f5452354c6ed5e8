// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The raw bytes of a source: a block device or a disk-image file, opened read-only.

#include "rsq/engine/common/status.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

namespace recovery {

// What the volume layer reads from. The production implementation wraps a file
// descriptor; tests substitute one that fails on chosen sectors.
class RawSource {
public:
    virtual ~RawSource() = default;
    // Reads up to len bytes at offset. Returns the number of bytes read (0 at the
    // end), or -1 with errno set on a read error.
    virtual ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) = 0;
    virtual std::uint64_t sizeBytes() const = 0;
    // Logical sector size of the device; 512 for an image file.
    virtual std::uint32_t sectorSize() const = 0;
    virtual bool isBlockDevice() const = 0;
    // Device number of the block device, or of the file system holding an image file.
    virtual dev_t deviceId() const = 0;
    // Inode of an image file (0 for a block device).
    virtual ino_t inode() const = 0;
};

// Opens path read-only.
Result<std::unique_ptr<RawSource>> OpenRawSource(const std::string& path);

// Takes over a descriptor opened elsewhere (a privileged helper hands out a
// read-only descriptor of a device the program may not open itself). path only
// names the source in messages. The descriptor is closed on failure too.
Result<std::unique_ptr<RawSource>> RawSourceFromDescriptor(int fd, const std::string& path);

}  // namespace recovery
