// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/rescue_map.h"

#include <algorithm>

namespace recovery {

RescueMap::RescueMap(std::uint64_t size) : size_(size)
{
    // A zero-sized map has no areas at all, so nextArea returns nullptr and stateAt gives Finished
    // everywhere.
    if (size > 0) areas_.push_back({0, size, AreaState::NonTried});
}

void RescueMap::mark(std::uint64_t start, std::uint64_t size, AreaState state)
{
    if (start >= size_) return;
    // Clipping through size_ - start avoids overflowing start + size: with size_ 1000, start 900
    // and size 500, end is 1000.
    const std::uint64_t end = start + std::min(size, size_ - start);
    if (end == start) return;
    std::vector<MapArea> result;
    result.reserve(areas_.size() + 2);
    // Drops empty pieces and merges a piece into the previous one when both have the same state
    // and touch, which keeps neighbouring areas of one state merged.
    auto append = [&](MapArea area) {
        if (area.size == 0) return;
        if (!result.empty() && result.back().state == area.state && result.back().end() == area.start)
            result.back().size += area.size;
        else
            result.push_back(area);
    };
    // Areas before the marked range are kept, cut where it starts and ends.
    auto first = std::upper_bound(areas_.begin(), areas_.end(), start,
                                  [](std::uint64_t at, const MapArea& a) { return at < a.end(); });
    // first is the area holding start; every area before it is copied unchanged.
    if (first != areas_.begin()) result.assign(areas_.begin(), first - 1), append(*(first - 1));
    auto it = first;
    // Keeps the part of each overlapped area that lies before start and stops at an area reaching
    // past end. For areas [0,100 ?] and mark(40, 20, +), this keeps [0,40 ?].
    for (; it != areas_.end() && it->start < end; ++it) {
        if (it->start < start) append({it->start, start - it->start, it->state});
        if (it->end() > end) break;
    }
    // The marked range itself, merged into a left neighbour of the same state.
    append({start, end - start, state});
    // The area straddling end keeps only [end, its end), giving [60,100 ?] in the example; the
    // rest are appended whole and may merge with the new area.
    for (; it != areas_.end(); ++it) {
        if (it->start < end)
            append({end, it->end() - end, it->state});
        else
            append(*it);
    }
    areas_ = std::move(result);
}

// upper_bound finds the first area ending after offset, which is the one holding it.
AreaState RescueMap::stateAt(std::uint64_t offset) const
{
    auto it = std::upper_bound(areas_.begin(), areas_.end(), offset,
                               [](std::uint64_t at, const MapArea& a) { return at < a.end(); });
    return it == areas_.end() ? AreaState::Finished : it->state;
}

// The search begins at the area holding offset, so the area returned may start before offset;
// copyPass clips with max(position, start).
const MapArea* RescueMap::nextArea(std::uint64_t offset, AreaState state) const
{
    auto it = std::upper_bound(areas_.begin(), areas_.end(), offset,
                               [](std::uint64_t at, const MapArea& a) { return at < a.end(); });
    for (; it != areas_.end(); ++it)
        if (it->state == state) return &*it;
    return nullptr;
}

std::uint64_t RescueMap::bytesIn(AreaState state) const
{
    std::uint64_t total = 0;
    for (const auto& a : areas_)
        if (a.state == state) total += a.size;
    return total;
}

}  // namespace recovery
