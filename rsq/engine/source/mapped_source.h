// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The source as every stage reads it: one map of the areas that read and those
// that do not, kept while the source is open. At the first read that fails during
// a search or a media check, the rest of the source is mapped in the order a
// failing card suffers least (large reads over what reads well, skipping ahead past
// errors, then back into the skipped areas from both ends, then single sectors at
// the edges of each unreadable area). From then on a read never reaches a sector
// known to be unreadable: it fails at once.
//
// A read that fails with EIO means that its first sector cannot be read; a short
// read ends where an unreadable sector begins. So a reader goes on past an
// unreadable sector by reading again one sector further. While a run is being
// stopped, what has not been read before fails with ECANCELED.

#include "rsq/engine/source/raw_source.h"
#include "rsq/engine/source/rescue_copy.h"
#include "rsq/engine/source/rescue_map.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace recovery {

class MappedSource : public RawSource {
public:
    explicit MappedSource(std::unique_ptr<RawSource> device);

    // While armed, a failed read maps the whole source before it is answered,
    // heeding stop and telling listener how far it is. Unarmed (while a source is
    // being opened), a failed read is narrowed down to its first unreadable sector.
    void arm(const std::atomic<bool>* stop, RescueListener* listener);
    void disarm() { arm(nullptr, nullptr); }

    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override;
    std::uint64_t sizeBytes() const override { return device_->sizeBytes(); }
    std::uint32_t sectorSize() const override { return sector_; }
    bool isBlockDevice() const override { return device_->isBlockDevice(); }
    dev_t deviceId() const override { return device_->deviceId(); }
    ino_t inode() const override { return device_->inode(); }

    // The source itself, for a copy that keeps its own map.
    RawSource& device() { return *device_; }

private:
    static bool knownUnreadable(AreaState state);
    // How many bytes from offset on, up to len, are not known to be unreadable (or,
    // with finishedOnly, have been read before).
    std::size_t prefixWhere(std::uint64_t offset, std::size_t len, bool finishedOnly) const;
    bool stopRequested() const;
    ssize_t refuse(std::uint64_t offset) const;
    ssize_t readDevice(std::uint64_t offset, std::uint8_t* buf, std::size_t len);
    // Reads sector by sector up to the first that fails, which is marked unreadable.
    ssize_t narrowDown(std::uint64_t offset, std::uint8_t* buf, std::size_t len);
    void mapEverything(std::uint64_t from);

    std::unique_ptr<RawSource> device_;
    const std::uint32_t sector_;
    mutable std::mutex mutex_;
    RescueMap map_;
    bool mapped_ = false;  // the whole source has been mapped
    bool armed_ = false;
    const std::atomic<bool>* stop_ = nullptr;
    RescueListener* listener_ = nullptr;
};

}  // namespace recovery
