// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/mapped_source.h"

#include <algorithm>
#include <cerrno>

namespace recovery {

namespace {

// Reads of 64 KiB over what reads well: small enough that a failed read is not read
// again whole (only its edges are), large enough for the speed of good areas.
RescueSettings MappingSettings()
{
    RescueSettings settings;
    settings.largeRead = 64 << 10;
    settings.smallRead = 64 << 10;
    // Reading every sector between the edges of an unreadable area costs a failing
    // read each; on a card whose failing reads are slow that is left out.
    settings.scrapeWithinSeconds = 10;
    return settings;
}

}  // namespace

MappedSource::MappedSource(std::unique_ptr<RawSource> device)
    : device_(std::move(device)),
      sector_(device_->sectorSize() > 0 ? device_->sectorSize() : 512),
      map_(device_->sizeBytes())
{
}

void MappedSource::arm(const std::atomic<bool>* stop, RescueListener* listener)
{
    std::lock_guard lock(mutex_);
    armed_ = stop != nullptr;
    stop_ = stop;
    listener_ = listener;
}

// A failed read's area whose edges are not read yet (a mapping that was stopped)
// may still hold readable sectors: it is read again, and mapped when it fails.
bool MappedSource::knownUnreadable(AreaState state)
{
    return state == AreaState::BadSector || state == AreaState::NonScraped;
}

std::size_t MappedSource::prefixWhere(std::uint64_t offset, std::size_t len, bool finishedOnly) const
{
    const auto& areas = map_.areas();
    auto it = std::upper_bound(areas.begin(), areas.end(), offset,
                               [](std::uint64_t at, const MapArea& a) { return at < a.end(); });
    std::uint64_t end = offset;
    for (; it != areas.end() && end < offset + len; ++it) {
        const bool usable = finishedOnly ? it->state == AreaState::Finished : !knownUnreadable(it->state);
        if (!usable) break;
        end = it->end();
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(end, offset + len) - offset);
}

bool MappedSource::stopRequested() const
{
    return armed_ && stop_->load();
}

ssize_t MappedSource::readAt(std::uint64_t offset, void* buf, std::size_t len)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t size = device_->sizeBytes();
    if (offset >= size || len == 0) return 0;
    len = static_cast<std::size_t>(std::min<std::uint64_t>(len, size - offset));
    auto* out = static_cast<std::uint8_t*>(buf);

    // A stopped run reads nothing it has not read before: a stop must not wait for
    // failing reads.
    std::size_t readable = prefixWhere(offset, len, stopRequested());
    if (readable == 0) return refuse(offset);
    if (ssize_t n = readDevice(offset, out, readable); n >= 0) return n;
    if (armed_ && !mapped_) {
        mapEverything(offset);
        readable = prefixWhere(offset, len, stopRequested());
        if (readable == 0) return refuse(offset);
        if (ssize_t n = readDevice(offset, out, readable); n >= 0) return n;
    }
    if (offset % sector_ + readable <= sector_) {  // the failed read was one sector's
        map_.mark(offset / sector_ * sector_, sector_, AreaState::BadSector);
        errno = EIO;
        return -1;
    }
    return narrowDown(offset, out, readable);
}

// A known unreadable sector fails as the device would; one not read because the
// run is being stopped fails as cancelled, so that it is not counted unreadable.
ssize_t MappedSource::refuse(std::uint64_t offset) const
{
    errno = knownUnreadable(map_.stateAt(offset)) ? EIO : ECANCELED;
    return -1;
}

// One read of the device, repeated only for what a short read left; a failure
// after some sectors gives those.
ssize_t MappedSource::readDevice(std::uint64_t offset, std::uint8_t* buf, std::size_t len)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = device_->readAt(offset + done, buf + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool atEnd = offset + done >= device_->sizeBytes();
    if (done < len && !atEnd) {
        // Only whole sectors before the failure count as read.
        const std::uint64_t end = (offset + done) / sector_ * sector_;
        done = end > offset ? static_cast<std::size_t>(end - offset) : 0;
    }
    if (done > 0) map_.mark(offset, done, AreaState::Finished);
    if (done > 0 || atEnd) return static_cast<ssize_t>(done);
    errno = EIO;
    return -1;
}

ssize_t MappedSource::narrowDown(std::uint64_t offset, std::uint8_t* buf, std::size_t len)
{
    std::size_t done = 0;
    while (done < len) {
        const std::uint64_t at = offset + done;
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>((at / sector_ + 1) * sector_ - at, len - done));
        ssize_t n = device_->readAt(at, buf + done, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) map_.mark(at / sector_ * sector_, sector_, AreaState::BadSector);
            break;
        }
        map_.mark(at, static_cast<std::size_t>(n), AreaState::Finished);
        done += static_cast<std::size_t>(n);
    }
    if (done > 0) return static_cast<ssize_t>(done);
    errno = EIO;
    return -1;
}

void MappedSource::mapEverything(std::uint64_t from)
{
    map_.position = from / sector_ * sector_;
    if (MapForRescue(*device_, map_, MappingSettings(), stop_, listener_) == RescueEnd::Done) mapped_ = true;
}

}  // namespace recovery
