// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What is known about each byte of a source being copied: not tried yet, copied, or
// unreadable, with the steps in between. Neighbouring areas in the same state merge.

#include <cstdint>
#include <vector>

namespace recovery {

// The characters are those of the map file.
enum class AreaState : char {
    NonTried = '?',
    NonTrimmed = '*',  // a failed large read: its edges are still to be read sector by sector
    NonScraped = '/',  // between the trimmed edges: every sector still to be read alone
    BadSector = '-',
    Finished = '+',
};

// Where a copy stands; the characters are those of the map file.
enum class CopyPhase : char {
    Copying = '?',
    Trimming = '*',
    Scraping = '/',
    Retrying = '-',
    Filling = 'F',
    Generating = 'G',
    Finished = '+',
};

struct MapArea {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    AreaState state = AreaState::NonTried;
    std::uint64_t end() const { return start + size; }
    bool operator==(const MapArea&) const = default;
};

class RescueMap {
public:
    RescueMap() = default;
    // A source of size bytes, none of them tried.
    explicit RescueMap(std::uint64_t size);

    std::uint64_t size() const { return size_; }
    const std::vector<MapArea>& areas() const { return areas_; }
    // Sets the state of [start, start + size), clipped to the source.
    void mark(std::uint64_t start, std::uint64_t size, AreaState state);
    // The state of the byte at offset (Finished past the end).
    AreaState stateAt(std::uint64_t offset) const;
    // The first area in state at or after offset, or nullptr.
    const MapArea* nextArea(std::uint64_t offset, AreaState state) const;
    std::uint64_t bytesIn(AreaState state) const;

    std::uint64_t position = 0;
    CopyPhase phase = CopyPhase::Copying;

    bool operator==(const RescueMap&) const = default;

private:
    std::uint64_t size_ = 0;
    std::vector<MapArea> areas_;  // in order, without gaps, covering [0, size_)
};

}  // namespace recovery
