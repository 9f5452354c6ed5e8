// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/filesystems/fat_entries.h"
#include "rsq/engine/filesystems/fat_entry_decoding.h"

#include <algorithm>
#include <cctype>

namespace recovery {

void FatEntryReader::readSpotted()
{
    if (!usable_) return;
    // Directories that begin with "." and ".." first, so that the clusters that
    // continue them are read with them; then the continuations that lie elsewhere.
    for (std::uint64_t offset : spotted_) {
        if (offset < dataStart_ || (offset - dataStart_) % clusterBytes_ != 0) continue;
        std::uint64_t cluster = (offset - dataStart_) / clusterBytes_ + 2;
        if (!clusterInRange(cluster) || visited_.count(cluster) != 0) continue;
        readDirectory(cluster, false, true);
        readQueued();
    }
    std::vector<std::uint8_t> one(static_cast<std::size_t>(clusterBytes_));
    for (std::uint64_t offset : continued_) {
        if (offset < dataStart_ || (offset - dataStart_) % clusterBytes_ != 0) continue;
        std::uint64_t cluster = (offset - dataStart_) / clusterBytes_ + 2;
        if (!clusterInRange(cluster) || visited_.count(cluster) != 0) continue;
        if (source_.readAt(offset, one.data(), one.size()) != static_cast<ssize_t>(one.size()) ||
            !LooksLikeDirectoryEntries(one.data(), one.size()))
            continue;
        readDirectory(cluster, false, true, true);
    }
    spotted_.clear();
    spotted_.shrink_to_fit();
    continued_.clear();
    continued_.shrink_to_fit();
}

// A cluster of a directory whose chain is gone may end in the first parts of a
// long name whose short entry (with the last parts) opens another cluster found on
// its own. Those first parts are kept, and such a short entry takes them when
// their checksum fits it: a live short entry's checksum must match; a deleted
// one's, with its lost first character put back as the long name's first letter.
std::vector<std::uint8_t>* FatEntryReader::danglingPartsFor(const std::uint8_t* shortEntry,
                                                            const std::vector<const std::uint8_t*>& leading)
{
    const bool deleted = shortEntry[0] == fat::kDeletedMark;
    for (std::vector<std::uint8_t>& run : dangling_) {
        if (run.empty()) continue;  // taken already
        const std::uint8_t sum = run[run.size() - 32 + 13];
        if (!leading.empty() && leading.front()[13] != sum) continue;
        std::uint8_t name[11];
        std::copy(shortEntry, shortEntry + 11, name);
        if (deleted) {
            // The name's first characters are in the part next to the short entry.
            const std::uint8_t* opening = leading.empty() ? run.data() + run.size() - 32 : leading.back();
            std::vector<std::uint16_t> units;
            bool ended = false;
            fat::LongNameUnits(opening, units, ended);
            if (units.empty() || units[0] > 0x7F) continue;
            name[0] = static_cast<std::uint8_t>(std::toupper(units[0]));
        }
        if (fat::ShortNameChecksum(name) == sum) return &run;
    }
    return nullptr;
}

// The long-name parts a cluster found on its own opens with may be the end of a
// name whose first parts were left dangling at the end of another.
void FatEntryReader::joinDanglingParts(const std::uint8_t* shortEntry, std::vector<const std::uint8_t*>& parts,
                                       std::vector<std::vector<std::uint8_t>*>& taken)
{
    if (std::vector<std::uint8_t>* run = danglingPartsFor(shortEntry, parts)) {
        std::vector<const std::uint8_t*> joined;
        for (std::size_t i = 0; i < run->size(); i += 32) joined.push_back(run->data() + i);
        joined.insert(joined.end(), parts.begin(), parts.end());
        parts.swap(joined);
        taken.push_back(run);
    } else if (shortEntry[0] == fat::kDeletedMark && !parts.empty() && !fat::EndsName(parts.front())) {
        // The parts this cluster opens with do not hold the end of the name,
        // so its beginning lies elsewhere: they would give a deleted file the
        // first part of its name alone, and its short name says more. (A live
        // name's part numbers show a missing beginning by themselves.)
        parts.clear();
    }
}

// Parts left at the end of a directory's bytes without their short entry: the
// name goes on elsewhere.
void FatEntryReader::keepDanglingParts(const std::vector<const std::uint8_t*>& parts)
{
    if (parts.empty() || dangling_.size() >= kMostDangling) return;
    std::vector<std::uint8_t> run;
    for (const std::uint8_t* part : parts) run.insert(run.end(), part, part + 32);
    dangling_.push_back(std::move(run));
}

}  // namespace recovery
