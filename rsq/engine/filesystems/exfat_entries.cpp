// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/filesystems/exfat_entries.h"

#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/filesystems/entry_decoding.h"
#include "rsq/engine/filesystems/utf16_names.h"
#include "rsq/engine/source/read_fully.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <unordered_set>

namespace recovery {
namespace {

constexpr std::size_t kEntrySize = 32;
constexpr std::uint8_t kInUse = 0x80;
constexpr std::uint8_t kFileEntry = 0x85;
constexpr std::uint8_t kStreamEntry = 0xC0;
constexpr std::uint8_t kNameEntry = 0xC1;
constexpr std::uint8_t kEndOfDirectory = 0x00;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFF;
constexpr std::uint16_t kDirectoryAttribute = 0x10;
constexpr std::uint8_t kNoFatChain = 0x02;
// A directory holds at most 256 MiB of entries.
constexpr std::uint64_t kMaxDirectoryBytes = 256ull << 20;
// Directory bytes read over the whole volume; a damaged volume whose directories
// point everywhere ends here instead of reading the whole card.
constexpr std::uint64_t kMaxAllDirectoryBytes = 512ull << 20;
// A file's cluster chain is given as extents only while it stays this short.
constexpr std::size_t kMaxExtents = 4096;

struct Layout {
    std::uint32_t clusterSize = 0;
    std::uint64_t fatStart = 0;  // bytes from the start of the source
    std::uint64_t fatBytes = 0;
    std::uint64_t heapStart = 0;
    std::uint32_t clusterCount = 0;
    std::uint32_t rootCluster = 0;

    bool validCluster(std::uint32_t cluster) const { return cluster >= 2 && cluster - 2 < clusterCount; }
    std::uint64_t clusterOffset(std::uint32_t cluster) const
    {
        return heapStart + static_cast<std::uint64_t>(cluster - 2) * clusterSize;
    }
    // Clusters a run of length bytes takes.
    std::uint64_t clustersFor(std::uint64_t length) const { return (length + clusterSize - 1) / clusterSize; }
};

std::optional<Layout> ReadLayout(RawSource& source)
{
    std::array<std::uint8_t, 512> boot{};
    if (!ReadFully(source, 0, boot.data(), boot.size())) return std::nullopt;
    if (std::memcmp(boot.data() + 3, "EXFAT   ", 8) != 0) return std::nullopt;
    const unsigned sectorShift = boot[108];
    const unsigned clusterShift = boot[109];
    if (sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25) return std::nullopt;
    const std::uint64_t sector = 1ull << sectorShift;
    const std::uint64_t volumeSectors = Le64(boot.data() + 72);
    const std::uint64_t fatOffset = Le32(boot.data() + 80);
    const std::uint64_t fatLength = Le32(boot.data() + 84);
    const std::uint64_t heapOffset = Le32(boot.data() + 88);
    const std::uint32_t clusterCount = Le32(boot.data() + 92);
    Layout layout;
    layout.clusterSize = static_cast<std::uint32_t>(sector << clusterShift);
    layout.fatStart = fatOffset * sector;
    layout.fatBytes = fatLength * sector;
    layout.heapStart = heapOffset * sector;
    layout.clusterCount = clusterCount;
    layout.rootCluster = Le32(boot.data() + 96);
    // The FAT must lie before the cluster heap and hold an entry for every cluster,
    // and the heap must fit in the volume.
    if (clusterCount == 0 || clusterCount > 0xFFFFFFF5u || fatOffset == 0 || fatLength == 0 ||
        fatOffset + fatLength > heapOffset || layout.fatBytes < (static_cast<std::uint64_t>(clusterCount) + 2) * 4 ||
        heapOffset + (static_cast<std::uint64_t>(clusterCount) << clusterShift) > volumeSectors ||
        !layout.validCluster(layout.rootCluster))
        return std::nullopt;
    return layout;
}

// The FAT, read a block at a time.
class FatTable {
public:
    FatTable(RawSource& source, const Layout& layout) : source_(source), layout_(layout) {}

    // The cluster that follows cluster in its chain, or nothing when the chain
    // ends there or the entry cannot be read.
    std::optional<std::uint32_t> next(std::uint32_t cluster)
    {
        const std::uint64_t at = static_cast<std::uint64_t>(cluster) * 4;
        if (at + 4 > layout_.fatBytes) return std::nullopt;
        const std::uint64_t blockStart = at / kBlock * kBlock;
        if (blockStart != loaded_) {
            const std::uint64_t len = std::min<std::uint64_t>(kBlock, layout_.fatBytes - blockStart);
            if (!ReadFully(source_, layout_.fatStart + blockStart, block_.data(), static_cast<std::size_t>(len))) {
                loaded_ = kNone;
                return std::nullopt;
            }
            loaded_ = blockStart;
        }
        const std::uint32_t value = Le32(block_.data() + (at - blockStart));
        if (value == kEndOfChain || !layout_.validCluster(value)) return std::nullopt;
        return value;
    }

private:
    static constexpr std::uint64_t kBlock = 4096;
    static constexpr std::uint64_t kNone = ~0ull;
    RawSource& source_;
    const Layout& layout_;
    std::array<std::uint8_t, kBlock> block_{};
    std::uint64_t loaded_ = kNone;
};

// A directory to walk: where it starts, how its clusters follow each other, how long it is.
struct DirectoryPlace {
    std::uint32_t firstCluster = 0;
    bool contiguous = false;
    std::uint64_t clusters = 0;  // how many clusters to read at most
};

// The entries of one directory as a stream of 32-byte records, read a cluster at a
// time. A window of a few clusters lets an entry set run over a cluster boundary.
class DirectoryStream {
public:
    DirectoryStream(RawSource& source, const Layout& layout, FatTable& fat, std::unordered_set<std::uint32_t>& seen,
                    std::uint64_t& budget, const DirectoryPlace& place)
        : source_(source), layout_(layout), fat_(fat), seen_(seen), budget_(budget), place_(place)
    {
    }

    // Makes up to count entries from the current one on available; returns how many are.
    std::size_t available(std::size_t count)
    {
        while ((window_.size() - position_) / kEntrySize < count && loadCluster()) {}
        return std::min(count, (window_.size() - position_) / kEntrySize);
    }
    const std::uint8_t* entry(std::size_t index) const { return window_.data() + position_ + index * kEntrySize; }
    void advance(std::size_t count) { position_ += count * kEntrySize; }

private:
    bool loadCluster()
    {
        if (read_ >= place_.clusters || budget_ == 0) return false;
        std::uint32_t cluster;
        if (read_ == 0) {
            cluster = place_.firstCluster;
        } else if (place_.contiguous) {
            cluster = current_ + 1;
        } else {
            auto next = fat_.next(current_);
            if (!next) return false;
            cluster = *next;
        }
        // A cluster already read as a directory, here or elsewhere, means a loop
        // or a cross-linked chain: the walk stops.
        if (!layout_.validCluster(cluster) || !seen_.insert(cluster).second) return false;
        current_ = cluster;
        ++read_;
        --budget_;
        // Drop what has been consumed before growing the window.
        window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(position_));
        position_ = 0;
        const std::size_t old = window_.size();
        window_.resize(old + layout_.clusterSize);
        return ReadFully(source_, layout_.clusterOffset(cluster), window_.data() + old, layout_.clusterSize);
    }

    RawSource& source_;
    const Layout& layout_;
    FatTable& fat_;
    std::unordered_set<std::uint32_t>& seen_;
    std::uint64_t& budget_;
    DirectoryPlace place_;
    std::vector<std::uint8_t> window_;
    std::size_t position_ = 0;
    std::uint64_t read_ = 0;
    std::uint32_t current_ = 0;
};

// The checksum over a whole entry set, leaving out the checksum field itself.
std::uint16_t SetChecksum(DirectoryStream& stream, std::size_t entries)
{
    std::uint16_t sum = 0;
    for (std::size_t e = 0; e < entries; ++e) {
        const std::uint8_t* p = stream.entry(e);
        for (std::size_t i = 0; i < kEntrySize; ++i) {
            if (e == 0 && (i == 2 || i == 3)) continue;
            sum = static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + p[i]);
        }
    }
    return sum;
}

// A timestamp field with its 10-ms increment and its UTC offset, in seconds since
// 1970 UTC. Without a valid offset the time is the local time of the device that
// wrote it, taken as this computer's local time.
std::optional<std::int64_t> Timestamp(std::uint32_t stamp, std::uint8_t tenMs, std::uint8_t utcOffset)
{
    const std::int64_t year = 1980 + (stamp >> 25);
    const unsigned month = (stamp >> 21) & 0x0F;
    const unsigned day = (stamp >> 16) & 0x1F;
    const unsigned hour = (stamp >> 11) & 0x1F;
    const unsigned minute = (stamp >> 5) & 0x3F;
    unsigned second = (stamp & 0x1F) * 2;
    if (month < 1 || month > 12 || day < 1 || day > entries::DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 58)
        return std::nullopt;
    // The increment adds up to 1.99 s to the two-second resolution.
    if (tenMs <= 199) second += tenMs / 100u;
    if (utcOffset & 0x80) {
        // Seven-bit signed count of 15-minute steps east of UTC.
        int steps = utcOffset & 0x7F;
        if (steps >= 64) steps -= 128;
        const std::int64_t local =
            entries::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
        return local - static_cast<std::int64_t>(steps) * 15 * 60;
    }
    std::tm t{};
    t.tm_year = static_cast<int>(year - 1900);
    t.tm_mon = static_cast<int>(month - 1);
    t.tm_mday = static_cast<int>(day);
    t.tm_hour = static_cast<int>(hour);
    t.tm_min = static_cast<int>(minute);
    t.tm_sec = static_cast<int>(second);
    t.tm_isdst = -1;
    const std::time_t converted = std::mktime(&t);
    if (converted == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(converted);
}

class Reader {
public:
    Reader(RawSource& source, const Layout& layout, const EntryFilter& keep)
        : source_(source), layout_(layout), fat_(source, layout), keep_(keep)
    {
    }

    std::vector<SurvivingEntry> run()
    {
        // The root directory always follows its FAT chain, as far as it goes.
        pending_.push_back({layout_.rootCluster, false, kMaxDirectoryBytes / layout_.clusterSize});
        while (!pending_.empty() && budget_ > 0) {
            DirectoryPlace place = pending_.front();
            pending_.pop_front();
            walk(place);
        }
        return std::move(found_);
    }

private:
    void walk(const DirectoryPlace& place)
    {
        DirectoryStream stream(source_, layout_, fat_, seen_, budget_, place);
        while (stream.available(1) == 1) {
            const std::uint8_t type = stream.entry(0)[0];
            if (type == kEndOfDirectory) return;
            if ((type | kInUse) == kFileEntry) {
                const std::size_t consumed = entrySet(stream);
                stream.advance(consumed);
            } else {
                stream.advance(1);
            }
        }
    }

    // Reads the entry set that begins at the stream's current entry. Returns how
    // many entries to step over: the whole set when it holds together, else one.
    std::size_t entrySet(DirectoryStream& stream)
    {
        const std::size_t secondaries = stream.entry(0)[1];
        // A file entry is followed by a stream extension, 1 to 17 name entries and
        // possibly entries of other kinds that this reader steps over.
        if (secondaries < 2) return 1;
        const std::size_t total = secondaries + 1;
        // Making the whole set available may move the window: entries are looked
        // up only after this.
        if (stream.available(total) < total) return 1;
        const std::uint8_t* file = stream.entry(0);
        const bool inUse = (file[0] & kInUse) != 0;
        // Every entry of a set shares the in-use state of its first one; a secondary
        // in use after a deleted file entry belongs to a newer set written over it.
        auto typeIs = [&](std::size_t index, std::uint8_t live) {
            const std::uint8_t t = stream.entry(index)[0];
            return t == (inUse ? live : static_cast<std::uint8_t>(live & ~kInUse));
        };
        if (!typeIs(1, kStreamEntry)) return 1;
        const std::uint8_t* streamExt = stream.entry(1);
        const std::size_t nameLength = streamExt[3];
        const std::size_t nameEntries = (nameLength + 14) / 15;
        if (nameLength == 0 || nameEntries + 1 > secondaries) return 1;
        for (std::size_t n = 0; n < nameEntries; ++n)
            if (!typeIs(2 + n, kNameEntry)) return 1;
        // A set in use must be whole. A deleted set is kept even when its checksum
        // does not agree: nothing is rewriting it any more, and a partial overwrite
        // by a newer set already shows in the types checked above; what is left is
        // the only trace of the file, and the picture found at its first cluster
        // confirms or refutes it.
        if (inUse && SetChecksum(stream, total) != Le16(file + 2)) return 1;
        // A set in use is stepped over whole. Of a deleted set only the entries
        // checked above are certain: a newer set may have taken the slots after them.
        const std::size_t span = inUse ? total : 2 + nameEntries;

        std::array<std::uint8_t, 255 * 2> units{};
        for (std::size_t i = 0; i < nameLength; ++i) {
            const std::uint8_t* nameEntry = stream.entry(2 + i / 15);
            std::memcpy(units.data() + 2 * i, nameEntry + 2 + 2 * (i % 15), 2);
        }

        const std::uint16_t attributes = Le16(file + 4);
        const bool contiguous = (streamExt[1] & kNoFatChain) != 0;
        const std::uint32_t firstCluster = Le32(streamExt + 20);
        const std::uint64_t dataLength = Le64(streamExt + 24);
        const bool fits = layout_.validCluster(firstCluster) && dataLength > 0 &&
                          dataLength <= static_cast<std::uint64_t>(layout_.clusterCount) * layout_.clusterSize &&
                          layout_.clustersFor(dataLength) <= layout_.clusterCount - (firstCluster - 2);

        if (attributes & kDirectoryAttribute) {
            if (!fits) return span;
            DirectoryPlace place{firstCluster, contiguous,
                                 layout_.clustersFor(std::min(dataLength, kMaxDirectoryBytes))};
            // A chained directory is followed to the end of its chain (some cameras
            // stop updating its length); a deleted one's chain may be gone, so only
            // its first cluster is certain.
            if (!contiguous) place.clusters = inUse ? kMaxDirectoryBytes / layout_.clusterSize : 1;
            pending_.push_back(place);
            return span;
        }
        if (!fits) return span;

        SurvivingEntry entry;
        entry.name = Utf16LeToUtf8(units.data(), nameLength);
        entry.firstByte = layout_.clusterOffset(firstCluster);
        // The data length is the file's length; the valid data length only says how
        // much of it was written, the rest reading as zeros. The file a user copied
        // off the card had the data length, so that is what a picture must agree with.
        entry.size = dataLength;
        entry.modified = Timestamp(Le32(file + 12), file[21], file[23]);
        entry.deleted = !inUse;
        if (contiguous) {
            entry.extents.push_back({entry.firstByte, dataLength});
        } else if (inUse) {
            entry.extents = chainExtents(firstCluster, dataLength);
        }
        // A deleted file with a FAT chain keeps only its first cluster: exFAT does
        // not promise the chain of a freed file survives, and its clusters may
        // already be linked into another file.
        entries::DropUnreadableExtents(entry.extents, source_.sizeBytes());
        if (!keep_ || keep_(entry)) found_.push_back(std::move(entry));
        return span;
    }

    // The extents of a file that follows its FAT chain, or none when the chain
    // breaks, loops or runs into another file before the file's length is covered.
    std::vector<FileExtent> chainExtents(std::uint32_t first, std::uint64_t length)
    {
        std::vector<FileExtent> extents;
        const std::uint64_t needed = layout_.clustersFor(length);
        std::uint32_t cluster = first;
        for (std::uint64_t i = 0; i < needed; ++i) {
            if (i > 0) {
                auto next = fat_.next(cluster);
                if (!next) return {};
                cluster = *next;
            }
            const std::uint64_t at = layout_.clusterOffset(cluster);
            if (!extents.empty() && extents.back().offset + extents.back().length == at) {
                extents.back().length += layout_.clusterSize;
            } else {
                if (extents.size() == kMaxExtents) return {};
                extents.push_back({at, layout_.clusterSize});
            }
        }
        // A loop shows as extents that overlap.
        std::vector<FileExtent> sorted = extents;
        std::sort(sorted.begin(), sorted.end(),
                  [](const FileExtent& a, const FileExtent& b) { return a.offset < b.offset; });
        for (std::size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i - 1].offset + sorted[i - 1].length > sorted[i].offset) return {};
        extents.back().length -= needed * layout_.clusterSize - length;
        return extents;
    }

    RawSource& source_;
    const Layout& layout_;
    FatTable fat_;
    const EntryFilter& keep_;
    std::unordered_set<std::uint32_t> seen_;
    std::uint64_t budget_ = kMaxAllDirectoryBytes / layout_.clusterSize;
    std::deque<DirectoryPlace> pending_;
    std::vector<SurvivingEntry> found_;
};

}  // namespace

std::vector<SurvivingEntry> ReadExfatEntries(RawSource& source, const EntryFilter& keep)
{
    auto layout = ReadLayout(source);
    if (!layout) return {};
    Reader reader(source, *layout, keep);
    return reader.run();
}

}  // namespace recovery
