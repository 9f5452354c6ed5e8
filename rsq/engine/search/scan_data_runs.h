// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a walk through the clusters of the source meets first, once it stands
// inside a JPEG scan's entropy-coded data at a cluster boundary.
//
// Inside entropy-coded data the structure walk carries nothing of what came
// before but where it stands: two walks that stand there at the same boundary
// go on alike, byte for byte, whatever picture they began with. Mending tries
// every cluster after a break as the start of the continuation; without this,
// each try would walk on over the same clusters again, which costs the square
// of the look-ahead on bytes that pass for scan data. Here each boundary's walk
// is made once, and every boundary it passes inside scan data shares its end.

#include "rsq/engine/pictures/jpeg_structure.h"
#include "rsq/engine/search/fragment_mend.h"
#include "rsq/engine/source/source_cache.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace recovery {

// A structure walk with the last byte it took: a walk inside scan data whose
// last byte was FF is halfway through a marker.
struct StructureWalk {
    JpegWalker walker;
    std::uint8_t lastByte = 0;

    // Inside entropy-coded data, not halfway through a marker.
    bool inPlainScanData() const
    {
        return walker.status() == WalkStatus::Walking && walker.inScanData() && lastByte != 0xFF;
    }
};

// What the walk from a boundary meets first, in offsets on the source.
struct RunEvent {
    enum class Kind : std::uint8_t {
        Ended,      // the picture ends: at is just after its end marker
        Broke,      // the structure broke at `at`; the foreign bytes most likely begin at brokenFrom
        Claimed,    // the cluster at `at` belongs to another picture
        WindowEnd,  // the look-ahead ended first
    };
    Kind kind = Kind::WindowEnd;
    std::uint64_t at = 0;
    std::uint64_t brokenFrom = 0;
};

class ScanDataRuns {
public:
    // The clusters of grid from first (a cluster start) up to limit, walked
    // on work's time.
    ScanDataRuns(SourceCache& cache, const ClusterGrid& grid, const ClaimedRanges& claimed, std::uint64_t first,
                 std::uint64_t limit, MendWork& work);

    // Feeds the source's bytes [from, to) to walk. False when work ran out.
    bool feed(StructureWalk& walk, std::uint64_t from, std::uint64_t to);
    // The end of the cluster at pos within the look-ahead.
    std::uint64_t clusterEnd(std::uint64_t pos) const { return std::min(pos + grid_.bytes, limit_); }

    // What walk, standing in plain scan data at the cluster boundary at (not a
    // claimed cluster), meets first. False when work ran out.
    bool eventFrom(StructureWalk walk, std::uint64_t at, RunEvent& event);

private:
    std::size_t index(std::uint64_t pos) const { return static_cast<std::size_t>((pos - first_) / grid_.bytes); }

    SourceCache& cache_;
    const ClusterGrid& grid_;
    const ClaimedRanges& claimed_;
    const std::uint64_t first_;
    const std::uint64_t limit_;
    MendWork& work_;
    std::vector<std::int32_t> eventOf_;  // per cluster from first: index into events_, or -1
    std::vector<RunEvent> events_;
};

}  // namespace recovery
