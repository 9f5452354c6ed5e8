// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The surviving file entries of a FAT12/16/32 volume: the directory tree from the
// root, and directory clusters nothing points to any more (a quick format leaves
// the old subdirectories in the data area) recognised as the search streams past.

#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/source/boot_sector.h"
#include "rsq/engine/source/raw_source.h"

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace recovery {

// Whether bytes read as FAT directory entries up to their end mark: long-name
// parts and short entries whose names hold only what a short name can.
bool LooksLikeDirectoryEntries(const std::uint8_t* bytes, std::size_t length);

class FatEntryReader {
public:
    // A reader for the FAT volume that begins at the start of source; boot is its
    // parsed boot sector. Reads nothing yet.
    FatEntryReader(RawSource& source, const BootSectorInfo& boot, EntryFilter keep);

    // Whether boot describes a FAT volume this reader can walk.
    bool usable() const { return usable_; }

    // Reads the FAT and walks the root directory and every directory reachable
    // from it, live or deleted. Read-only; a damaged volume gives fewer entries.
    void readTree();

    // Called with each unit the search reads (a cluster or a sector, at byte
    // offset on the source): notes a unit that begins a directory (its first two
    // entries are "." and "..") and one that reads as directory entries (a later
    // cluster of a directory). Most units fail the first compare or two.
    void look(std::span<const std::uint8_t> unit, std::uint64_t offset)
    {
        // Only a unit at the start of a cluster can begin one (the intensive
        // search reads sector by sector); cluster sizes are powers of two.
        if (!usable_ || unit.size() < 64 || unit[0] == 0 || offset < dataStart_ ||
            ((offset - dataStart_) & (clusterBytes_ - 1)) != 0)
            return;
        if (spotted_.size() + continued_.size() >= kMostSpotted) return;
        if (unit[0] == '.' && unit[32] == '.' && unit[33] == '.' && (unit[11] & 0x10) != 0 && (unit[43] & 0x10) != 0)
            spotted_.push_back(offset);
        else if (LooksLikeDirectoryEntries(unit.data(), unit.size()))
            continued_.push_back(offset);
    }

    // Reads the directory clusters noted by look that the tree did not reach.
    void readSpotted();

    // The entries kept so far; the reader keeps at most a fixed number.
    std::vector<SurvivingEntry> take() { return std::move(entries_); }

private:
    static constexpr std::size_t kMostSpotted = 1u << 20;  // directory clusters noted at most
    static constexpr std::size_t kMostDangling = 4096;     // names cut at a cluster's end kept at most
    std::uint64_t clusterOffset(std::uint64_t cluster) const;
    bool clusterInRange(std::uint64_t cluster) const { return cluster >= 2 && cluster < clusterCount_ + 2; }
    std::uint64_t next(std::uint64_t cluster) const;
    bool endOfChain(std::uint64_t value) const;
    std::vector<std::uint64_t> chain(std::uint64_t first, std::uint64_t most) const;
    // Parses one directory's bytes; subdirectories found are queued. continuation:
    // the bytes are a later cluster of a directory, found on their own.
    void parseDirectory(const std::vector<std::uint8_t>& bytes, bool deletedDirectory, bool continuation = false);
    // The short entry e with the long-name parts before it: a subdirectory is
    // queued, a file kept.
    void addEntry(const std::uint8_t* e, const std::vector<const std::uint8_t*>& parts, bool deletedDirectory);
    void placeExtents(SurvivingEntry& entry, std::uint64_t cluster) const;
    // Long-name parts left at the end of a directory cluster that fit the short
    // entry opening another (after the parts leading there); null when none do.
    std::vector<std::uint8_t>* danglingPartsFor(const std::uint8_t* shortEntry,
                                                const std::vector<const std::uint8_t*>& leading);
    // Puts the dangling parts that fit before the parts a continuing cluster
    // opens with; those joined go to taken.
    void joinDanglingParts(const std::uint8_t* shortEntry, std::vector<const std::uint8_t*>& parts,
                           std::vector<std::vector<std::uint8_t>*>& taken);
    void keepDanglingParts(const std::vector<const std::uint8_t*>& parts);
    // continuation: a later cluster of a directory, found on its own (no "." entry).
    void readDirectory(std::uint64_t firstCluster, bool followChain, bool deletedDirectory, bool continuation = false);
    // Reads the subdirectories queued, and those they queue in turn.
    void readQueued();

    RawSource& source_;
    BootSectorInfo boot_;
    EntryFilter keep_;
    bool usable_ = false;
    int bits_ = 0;  // 12, 16 or 32
    std::uint64_t clusterBytes_ = 0;
    std::uint64_t dataStart_ = 0;  // in bytes
    std::uint64_t clusterCount_ = 0;
    std::uint32_t rootCluster_ = 0;              // FAT32
    std::vector<std::uint8_t> fat_;              // the first FAT; empty when too large or unreadable
    std::unordered_set<std::uint64_t> visited_;  // directory clusters read
    struct Pending {
        std::uint64_t cluster;
        bool deleted;
    };
    std::vector<Pending> queue_;
    std::vector<std::uint64_t> spotted_;
    std::vector<std::uint64_t> continued_;
    std::vector<SurvivingEntry> entries_;
    std::vector<std::vector<std::uint8_t>> dangling_;  // long-name parts without their short entry
};

// Convenience for tests and tools: the tree of the FAT volume at the start of
// source (not the orphan clusters, which need the search's pass).
std::vector<SurvivingEntry> ReadFatEntries(RawSource& source, const EntryFilter& keep);

}  // namespace recovery
