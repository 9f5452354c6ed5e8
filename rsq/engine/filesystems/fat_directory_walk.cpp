// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/filesystems/fat_entries.h"
#include "rsq/engine/filesystems/fat_entry_decoding.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

namespace recovery {
namespace {

// The FAT the reader keeps in memory at most; a larger one (a volume of many
// millions of clusters) is not read and no chains are followed.
constexpr std::uint64_t kMostFatBytes = 64ull << 20;
// The largest directory FAT allows: 65536 entries of 32 bytes.
constexpr std::uint64_t kMostDirectoryBytes = 65536ull * 32;
// Entries kept at most, so that a volume full of look-alikes cannot exhaust memory.
constexpr std::size_t kMostEntries = 1u << 20;
// Directory clusters read at most, and subdirectories waiting to be read: the
// bounds of a volume whose every cluster looks like a directory.
constexpr std::size_t kMostDirectoryClusters = 1u << 20;
constexpr std::size_t kMostQueued = 1u << 20;

}  // namespace

using fat::kDeletedMark;
using fat::kDirectoryAttribute;
using fat::kLongNameAttributes;
using fat::kVolumeLabelAttribute;

FatEntryReader::FatEntryReader(RawSource& source, const BootSectorInfo& boot, EntryFilter keep)
    : source_(source), boot_(boot), keep_(std::move(keep))
{
    if (boot.fileSystem == "FAT12")
        bits_ = 12;
    else if (boot.fileSystem == "FAT16")
        bits_ = 16;
    else if (boot.fileSystem == "FAT32")
        bits_ = 32;
    usable_ = bits_ != 0 && boot.bytesPerSector != 0 && boot.sectorsPerCluster != 0;
    if (!usable_) return;
    clusterBytes_ = static_cast<std::uint64_t>(boot.bytesPerSector) * boot.sectorsPerCluster;
    if ((clusterBytes_ & (clusterBytes_ - 1)) != 0) {
        usable_ = false;
        return;
    }
    dataStart_ = boot.firstDataSector * boot.bytesPerSector;
    clusterCount_ = boot.totalClusters;
}

std::uint64_t FatEntryReader::clusterOffset(std::uint64_t cluster) const
{
    return dataStart_ + (cluster - 2) * clusterBytes_;
}

std::uint64_t FatEntryReader::next(std::uint64_t cluster) const
{
    if (bits_ == 12) {
        std::uint64_t at = cluster + cluster / 2;
        if (at + 2 > fat_.size()) return 0;
        std::uint32_t v = Le16(fat_.data() + at);
        return (cluster & 1) ? v >> 4 : v & 0xFFF;
    }
    if (bits_ == 16) {
        if (cluster * 2 + 2 > fat_.size()) return 0;
        return Le16(fat_.data() + cluster * 2);
    }
    if (cluster * 4 + 4 > fat_.size()) return 0;
    return Le32(fat_.data() + cluster * 4) & 0x0FFFFFFF;
}

bool FatEntryReader::endOfChain(std::uint64_t value) const
{
    return bits_ == 12 ? value >= 0xFF8 : bits_ == 16 ? value >= 0xFFF8 : value >= 0x0FFFFFF8;
}

// The clusters of a chain from first, at most most of them; it stops at a free
// or out-of-range cluster, at one already in the chain (a loop) and at the end mark.
std::vector<std::uint64_t> FatEntryReader::chain(std::uint64_t first, std::uint64_t most) const
{
    std::vector<std::uint64_t> clusters;
    std::unordered_set<std::uint64_t> seen;
    for (std::uint64_t c = first; clusterInRange(c) && clusters.size() < most && seen.insert(c).second; c = next(c))
        clusters.push_back(c);
    return clusters;
}

void FatEntryReader::readTree()
{
    if (!usable_) return;
    std::vector<std::uint8_t> sector(boot_.bytesPerSector);
    if (source_.readAt(0, sector.data(), sector.size()) != static_cast<ssize_t>(sector.size())) return;
    std::uint64_t fatSectors = bits_ == 32 ? Le32(sector.data() + 36) : boot_.sectorsPerFat;
    std::uint64_t fatBytes = std::min<std::uint64_t>(fatSectors * boot_.bytesPerSector,
                                                     (clusterCount_ + 2) * static_cast<std::uint64_t>(bits_) / 8 + 4);
    if (fatBytes <= kMostFatBytes) {
        fat_.resize(static_cast<std::size_t>(fatBytes));
        if (source_.readAt(static_cast<std::uint64_t>(boot_.reservedSectors) * boot_.bytesPerSector, fat_.data(),
                           fat_.size()) != static_cast<ssize_t>(fat_.size()))
            fat_.clear();
    }
    if (bits_ == 32) {
        rootCluster_ = Le32(sector.data() + 44) & 0x0FFFFFFF;
        if (clusterInRange(rootCluster_)) readDirectory(rootCluster_, true, false);
    } else {
        std::uint64_t rootOffset =
            (boot_.reservedSectors + static_cast<std::uint64_t>(boot_.fatCount) * boot_.sectorsPerFat) *
            boot_.bytesPerSector;
        std::vector<std::uint8_t> root(static_cast<std::size_t>(boot_.rootEntries) * 32);
        ssize_t got = source_.readAt(rootOffset, root.data(), root.size());
        root.resize(got > 0 ? static_cast<std::size_t>(got) / 32 * 32 : 0);
        parseDirectory(root, false);
    }
    readQueued();
}

void FatEntryReader::readQueued()
{
    while (!queue_.empty()) {
        Pending p = queue_.back();
        queue_.pop_back();
        readDirectory(p.cluster, !p.deleted, p.deleted);
    }
}

// A live directory follows its chain through the FAT. One that is deleted, or
// that nothing points to, has no chain any more: it is read from its first
// cluster on, cluster after cluster, while the bytes still read as entries.
void FatEntryReader::readDirectory(std::uint64_t firstCluster, bool followChain, bool deletedDirectory,
                                   bool continuation)
{
    const std::uint64_t mostClusters = std::max<std::uint64_t>(1, kMostDirectoryBytes / clusterBytes_);
    std::vector<std::uint64_t> clusters;
    if (followChain && !fat_.empty())
        clusters = chain(firstCluster, mostClusters);
    else
        clusters.push_back(firstCluster);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> one(static_cast<std::size_t>(clusterBytes_));
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        std::uint64_t c = clusters[i];
        if (visited_.size() >= kMostDirectoryClusters || !visited_.insert(c).second) break;
        // Every directory but the root begins with its "." entry, which names its
        // own cluster: a cluster that does not is no directory (an entry in old
        // bytes can point anywhere), and is not read further.
        if (i == 0 && !continuation && c != rootCluster_) {
            std::uint8_t dot[32];
            if (source_.readAt(clusterOffset(c), dot, sizeof dot) != static_cast<ssize_t>(sizeof dot) ||
                !fat::BeginsDirectory(dot, c, bits_ == 32))
                return;
        }
        if (source_.readAt(clusterOffset(c), one.data(), one.size()) != static_cast<ssize_t>(one.size())) break;
        if (i > 0 && !followChain && !LooksLikeDirectoryEntries(one.data(), one.size())) break;
        bytes.insert(bytes.end(), one.begin(), one.end());
        // Without a chain: on to the next cluster while this one has no end mark.
        bool ended = false;
        for (std::size_t at = 0; at < one.size() && !ended; at += 32) ended = one[at] == 0;
        if (!followChain && !ended && clusters.size() < mostClusters && clusterInRange(c + 1))
            clusters.push_back(c + 1);
    }
    parseDirectory(bytes, deletedDirectory, continuation);
}

void FatEntryReader::parseDirectory(const std::vector<std::uint8_t>& bytes, bool deletedDirectory, bool continuation)
{
    std::vector<const std::uint8_t*> longParts;     // the long-name entries since the last short entry
    bool first = continuation;                      // no short entry met yet in a continuing cluster
    std::vector<std::vector<std::uint8_t>*> taken;  // dangling parts joined to a name here
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
        const std::uint8_t* e = bytes.data() + at;
        if (e[0] == 0) break;
        if (e[11] == kLongNameAttributes) {
            if (e[0] != kDeletedMark && (e[0] & 0x40) != 0) longParts.clear();  // the last part begins a name
            if (longParts.size() < 20) longParts.push_back(e);
            continue;
        }
        std::vector<const std::uint8_t*> parts;
        parts.swap(longParts);
        if (first) joinDanglingParts(e, parts, taken);
        first = false;
        if ((e[11] & kVolumeLabelAttribute) != 0 || e[0] == '.') continue;
        addEntry(e, parts, deletedDirectory);
    }
    for (std::vector<std::uint8_t>* run : taken) run->clear();
    keepDanglingParts(longParts);
}

// Queues a subdirectory, or keeps a file's entry with the bytes its chain places.
void FatEntryReader::addEntry(const std::uint8_t* e, const std::vector<const std::uint8_t*>& parts,
                              bool deletedDirectory)
{
    const bool deleted = e[0] == kDeletedMark;
    std::uint8_t firstByte = e[0];
    const std::string longName = fat::LongName(e, parts, firstByte);
    if (deleted && firstByte == kDeletedMark) firstByte = '_';  // the first character is lost

    std::uint64_t cluster = Le16(e + 26);
    if (bits_ == 32) cluster |= static_cast<std::uint64_t>(Le16(e + 20)) << 16;
    if ((e[11] & kDirectoryAttribute) != 0) {
        if (clusterInRange(cluster) && visited_.count(cluster) == 0 && queue_.size() < kMostQueued)
            queue_.push_back({cluster, deleted || deletedDirectory});
        return;
    }
    const std::uint64_t size = Le32(e + 28);
    if (!clusterInRange(cluster) || size == 0 || entries_.size() >= kMostEntries) return;

    SurvivingEntry entry;
    entry.name = longName.empty() ? fat::ShortName(e, firstByte) : longName;
    if (entry.name.empty()) return;  // a short name of spaces only: nothing to name a file by
    entry.firstByte = clusterOffset(cluster);
    entry.size = size;
    entry.modified = fat::FatTime(Le16(e + 24), Le16(e + 22));
    entry.deleted = deleted || deletedDirectory;
    if (keep_ && !keep_(entry)) return;
    // A deleted file's clusters are free in the FAT (or belong to another file by now).
    if (!entry.deleted && !fat_.empty()) placeExtents(entry, cluster);
    entries_.push_back(std::move(entry));
}

// A live file's chain, when intact, places all its bytes.
void FatEntryReader::placeExtents(SurvivingEntry& entry, std::uint64_t cluster) const
{
    const std::uint64_t need = (entry.size + clusterBytes_ - 1) / clusterBytes_;
    std::vector<std::uint64_t> clusters = chain(cluster, need);
    if (clusters.size() != need || !endOfChain(next(clusters.back()))) return;
    std::uint64_t left = entry.size;
    for (std::uint64_t c : clusters) {
        std::uint64_t length = std::min(left, clusterBytes_);
        if (!entry.extents.empty() && entry.extents.back().offset + entry.extents.back().length == clusterOffset(c))
            entry.extents.back().length += length;
        else
            entry.extents.push_back({clusterOffset(c), length});
        left -= length;
    }
}
std::vector<SurvivingEntry> ReadFatEntries(RawSource& source, const EntryFilter& keep)
{
    std::vector<std::uint8_t> sector(512);
    if (source.readAt(0, sector.data(), sector.size()) != 512) return {};
    FatEntryReader reader(source, ParseBootSector(sector), keep);
    reader.readTree();
    return reader.take();
}

}  // namespace recovery
