// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/scan_data_runs.h"

namespace recovery {

// Each event is computed for a window from first up to limit and on work's time budget; all
// walking that eventFrom does goes through feed, so each byte fed is charged to work.
ScanDataRuns::ScanDataRuns(SourceCache& cache, const ClusterGrid& grid, const ClaimedRanges& claimed,
                           std::uint64_t first, std::uint64_t limit, MendWork& work)
    : cache_(cache), grid_(grid), claimed_(claimed), first_(first), limit_(limit), work_(work)
{
    // One slot per cluster boundary from first_; the +1 keeps index(pos) in range for the last,
    // partial cluster: first 0, limit 10000, 4096-byte clusters give 2 + 1 = 3 slots, for 0, 4096
    // and 8192. An empty window keeps the table empty.
    if (limit_ > first_) eventOf_.assign(static_cast<std::size_t>((limit_ - first_) / grid_.bytes + 1), -1);
}

bool ScanDataRuns::feed(StructureWalk& walk, std::uint64_t from, std::uint64_t to)
{
    // bytesAt may give less than asked, so the loop takes what comes until the range is done or
    // the walk has ended or broken.
    while (from < to && walk.walker.status() == WalkStatus::Walking) {
        if (work_.over()) return false;
        std::span<const std::uint8_t> bytes = cache_.bytesAt(from, to);
        if (bytes.empty()) break;
        walk.walker.feed(bytes);
        // Kept so that inPlainScanData can tell a walk standing after FF, halfway through a
        // marker.
        walk.lastByte = bytes.back();
        work_.handled(bytes.size());
        from += bytes.size();
    }
    // False also when the last chunk used up the work.
    return !work_.over();
}

bool ScanDataRuns::eventFrom(StructureWalk walk, std::uint64_t at, RunEvent& event)
{
    // Outside the window there is nothing to walk: a WindowEnd event, not stored.
    if (at < first_ || at >= limit_) {
        event = {};
        return true;
    }
    if (std::int32_t known = eventOf_[index(at)]; known >= 0) {
        event = events_[static_cast<std::size_t>(known)];
        return true;
    }
    // The walk's own offsets, turned into offsets on the source.
    const std::uint64_t taken = walk.walker.consumed();
    // The walk had taken `taken` bytes before it stood at `at`. With taken 5000 and an end at
    // walker offset 5300, the end lies at at + 300; offsets from before `at` are clamped to `at`.
    auto onSource = [&](std::uint64_t offset) { return offset >= taken ? at + (offset - taken) : at; };
    std::vector<std::uint64_t> passed{at};  // boundaries passed in plain scan data, whose walks end alike
    for (std::uint64_t pos = at;;) {
        if (!feed(walk, pos, clusterEnd(pos))) return false;
        if (walk.walker.status() == WalkStatus::Ended) {
            event = {RunEvent::Kind::Ended, onSource(walk.walker.end()), 0};
            break;
        }
        if (walk.walker.status() == WalkStatus::Malformed) {
            event = {RunEvent::Kind::Broke, onSource(walk.walker.failedAt()), onSource(walk.walker.brokenFrom())};
            break;
        }
        pos = clusterEnd(pos);
        if (pos >= limit_) {
            event = {};
            break;
        }
        // Checked from the second cluster on; the caller guarantees the first is unclaimed.
        if (claimed_.claimed(pos)) {
            event = {RunEvent::Kind::Claimed, pos, 0};
            break;
        }
        if (!walk.inPlainScanData()) continue;
        if (std::int32_t known = eventOf_[index(pos)]; known >= 0) {
            event = events_[static_cast<std::size_t>(known)];
            break;
        }
        // Only boundaries met in plain scan data share the event; a walk standing there elsewhere
        // could go on differently.
        passed.push_back(pos);
    }
    // The walk was taken by value, so the caller's walk is unchanged.
    events_.push_back(event);
    const auto id = static_cast<std::int32_t>(events_.size() - 1);
    for (std::uint64_t pos : passed) eventOf_[index(pos)] = id;
    return true;
}

}  // namespace recovery
