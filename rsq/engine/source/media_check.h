// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The media check: how much of a medium holds data. A sector that is byte for
// byte identical to the one before it counts as empty (erased or never-written
// areas repeat one fill pattern); any other sector counts as holding data.

#include "rsq/engine/source/rescue_copy.h"
#include "rsq/engine/source/volume.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace recovery {

// What the media-check panel shows.
struct MediaCheckFigures {
    std::uint64_t sector = 0;        // sectors read so far
    int percent = 0;                 // of the way through the medium
    std::uint64_t emptySectors = 0;  // identical to the sector before
    std::uint64_t dataSectors = 0;   // different from the sector before
    std::string usedShare;           // data sectors per total in percent, "12,5 %"
};

class MediaCheckListener {
public:
    virtual ~MediaCheckListener() = default;
    virtual void totalSectors(std::uint64_t /*sectors*/) {}
    // Called at most once per chunk of sectors, and once at the end.
    virtual void mediaProgress(const MediaCheckFigures& /*figures*/) {}
    virtual void readErrors(std::uint64_t /*sectors*/) {}
    // After a read failed: the source is being mapped before the check goes on.
    virtual void mappingSource(const RescueProgress& /*progress*/) {}
    virtual void MediaCheckCanceled() {}
};

enum class MediaCheckStatus { Finished, Stopped, Failed };

struct MediaCheckOutcome {
    MediaCheckStatus status = MediaCheckStatus::Finished;
    std::uint64_t totalSectors = 0;
    MediaCheckFigures figures;  // as last shown
    std::uint64_t readErrors = 0;
    std::string error;
};

// Share of the way done, 0..100, for the sector reached of total.
int PercentDone(std::uint64_t sector, std::uint64_t total);

// "12,5 %": dataSectors per totalSectors in percent with two decimals at most.
std::string UsedShareText(std::uint64_t dataSectors, std::uint64_t totalSectors, char separator);

// Reads every sector of the open source, sequentially from sector 0 in chunks of
// 1,024 sectors, and counts empty and data sectors. stop is looked at once per chunk.
MediaCheckOutcome CheckMedia(Volume& volume, const std::atomic<bool>& stop, MediaCheckListener& listener,
                             char separator);

}  // namespace recovery
