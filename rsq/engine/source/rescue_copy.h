// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copies a failing source into an image file, the readable areas first: large reads
// over what reads well, skipping ahead past errors, then back to the skipped areas
// from both ends with smaller reads, then single sectors. Each step is recorded in a
// map (rescue_map_file.h), so that a stopped copy goes on where it stopped and an
// unreadable sector is read alone at most once per run. The source is only read.

#include "rsq/engine/common/status.h"
#include "rsq/engine/source/raw_source.h"
#include "rsq/engine/source/rescue_map.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace recovery {

struct RescueProgress {
    std::uint64_t goodBytes = 0;  // copied
    std::uint64_t badBytes = 0;   // in sectors found unreadable
    std::uint64_t leftBytes = 0;  // still to be read (untried, untrimmed, unscraped)
    std::uint64_t position = 0;   // where the last read began
    CopyPhase phase = CopyPhase::Copying;
    // Seconds still to go at the speed of the reads so far, the time unreadable
    // sectors took counted in; negative while nothing is known.
    double secondsLeft = -1;
};

class RescueListener {
public:
    virtual ~RescueListener() = default;
    virtual void rescueProgress(const RescueProgress& progress) = 0;
};

struct RescueSettings {
    std::size_t largeRead = 1 << 20;   // bytes per read over areas that read well
    std::size_t smallRead = 64 << 10;  // bytes per read in the skipped areas
    std::uint64_t firstSkip = 64 << 10;
    std::uint64_t largestSkip = 64 << 20;
    // How often the map is written while copying; it is always written at the end.
    double mapSeconds = 5;
    // The sectors left between the trimmed edges of failed reads are read one by one
    // only when that is expected to take no longer than this many seconds at the
    // time the failed reads took so far; else they stay unscraped. Negative: always.
    double scrapeWithinSeconds = -1;
};

enum class RescueEnd { Done, Stopped, Failed };

struct RescueOutcome {
    RescueEnd end = RescueEnd::Done;
    std::string error;  // when Failed
    RescueMap map;
};

// Copies source into the image file at imagePath, recording the map at mapPath.
// map is where an earlier run left off (RescueMap(source.sizeBytes()) for a new
// copy); only its untried, untrimmed and unscraped areas are read. stop is looked
// at before every read. The image is created when missing, never cut, and grown
// to the source's size with holes where nothing was read.
RescueOutcome CopyForRescue(RawSource& source, const std::string& imagePath, const std::string& mapPath, RescueMap map,
                            const RescueSettings& settings, const std::atomic<bool>* stop = nullptr,
                            RescueListener* listener = nullptr);

// The same order of reads without an image or map file: fills map with what reads
// and what does not, from map.position on (untried areas before it are read in the
// pass that comes back). The reads' data is not kept.
RescueEnd MapForRescue(RawSource& source, RescueMap& map, const RescueSettings& settings,
                       const std::atomic<bool>* stop = nullptr, RescueListener* listener = nullptr);

}  // namespace recovery
