#include "rsq/engine/filesystems/fat_entries.h"

#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/filesystems/utf16_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <string_view>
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
constexpr std::uint8_t kDeletedMark = 0xE5;
constexpr std::uint8_t kLongNameAttributes = 0x0F;
constexpr std::uint8_t kDirectoryAttribute = 0x10;
constexpr std::uint8_t kVolumeLabelAttribute = 0x08;

// The checksum of an 11-byte short name that its long-name entries carry.
std::uint8_t ShortNameChecksum(const std::uint8_t* name)
{
    std::uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
    return sum;
}

// The 13 UTF-16 units of a long-name entry, in their three places.
void LongNameUnits(const std::uint8_t* entry, std::vector<std::uint16_t>& out, bool& ended)
{
    static constexpr int kPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int at : kPlaces) {
        if (ended) return;
        auto unit = static_cast<std::uint16_t>(Le16(entry + at));
        if (unit == 0) {
            ended = true;
            return;
        }
        out.push_back(unit);
    }
}

// Whether a long-name entry holds the name's end (its terminating zero). Only the
// last part of a name of 13, 26, ... characters has none.
bool EndsName(const std::uint8_t* entry)
{
    std::vector<std::uint16_t> units;
    bool ended = false;
    LongNameUnits(entry, units, ended);
    return ended;
}

// The short name as text: base and extension without their padding, in lower
// case where the entry's flags say so. Bytes outside ASCII (a code page this
// reader does not know) become '_'.
std::string ShortName(const std::uint8_t* entry, std::uint8_t firstByte)
{
    auto text = [&](int from, int to, bool lower) {
        std::string s;
        for (int i = from; i < to; ++i) {
            std::uint8_t c = i == 0 ? firstByte : entry[i];
            if (i == 0 && c == 0x05) c = kDeletedMark;  // a name really beginning with 0xE5
            char ch = c < 0x20 || c >= 0x7F ? '_' : static_cast<char>(c);
            if (lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            s += ch;
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::string base = text(0, 8, (entry[12] & 0x08) != 0);
    std::string ext = text(8, 11, (entry[12] & 0x10) != 0);
    return ext.empty() ? base : base + "." + ext;
}

// FAT keeps the time as the camera's clock showed it, with no time zone. It is
// taken as local time on this computer (mktime with daylight saving left to the
// C library), so a listing here shows the same date and clock time the card
// recorded. Two-second steps; an impossible date gives no time.
std::optional<std::int64_t> FatTime(std::uint32_t date, std::uint32_t time)
{
    if (date == 0) return std::nullopt;
    std::tm tm{};
    tm.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((time & 0x1F) * 2);
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday == 0 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return std::nullopt;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

// A character a short name can hold: upper-case letters, digits, the allowed
// punctuation, the padding space and the bytes of a code page.
constexpr std::array<bool, 256> kShortNameCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0x80; c < 0x100; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (char c : std::string_view(" !#$%&'()-@^_`{}~")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool ShortNameCharacter(std::uint8_t c)
{
    return kShortNameCharacters[c];
}

}  // namespace

bool LooksLikeDirectoryEntries(const std::uint8_t* bytes, std::size_t length)
{
    if (length < 32 || bytes[0] == 0) return false;
    for (std::size_t at = 0; at + 32 <= length; at += 32) {
        const std::uint8_t* e = bytes + at;
        if (e[0] == 0) return true;
        if (e[11] == kLongNameAttributes) {
            std::uint8_t order = e[0] & 0xBF;
            if (e[12] != 0 || Le16(e + 26) != 0 || (e[0] != kDeletedMark && (order == 0 || order > 20))) return false;
            continue;
        }
        if ((e[11] & 0xC0) != 0 || e[0] == ' ') return false;
        if (e[0] == '.') {
            if (at >= 64) return false;
            continue;
        }
        if (e[0] != kDeletedMark && e[0] != 0x05 && !ShortNameCharacter(e[0])) return false;
        for (int i = 1; i < 11; ++i)
            if (!ShortNameCharacter(e[i])) return false;
    }
    return true;
}

namespace {
// Whether a cluster begins with the "." entry of the directory at cluster.
bool BeginsDirectory(const std::uint8_t* bytes, std::uint64_t cluster, bool fat32)
{
    if (std::string_view(reinterpret_cast<const char*>(bytes), 11) != ".          ") return false;
    if ((bytes[11] & kDirectoryAttribute) == 0) return false;
    std::uint64_t self = Le16(bytes + 26) | (fat32 ? static_cast<std::uint64_t>(Le16(bytes + 20)) << 16 : 0);
    return self == cluster;
}

}  // namespace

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
    while (!queue_.empty()) {
        Pending p = queue_.back();
        queue_.pop_back();
        readDirectory(p.cluster, !p.deleted, p.deleted);
    }
}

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
        while (!queue_.empty()) {
            Pending p = queue_.back();
            queue_.pop_back();
            readDirectory(p.cluster, !p.deleted, p.deleted);
        }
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
                !BeginsDirectory(dot, c, bits_ == 32))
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

// A cluster of a directory whose chain is gone may end in the first parts of a
// long name whose short entry (with the last parts) opens another cluster found on
// its own. Those first parts are kept, and such a short entry takes them when
// their checksum fits it: a live short entry's checksum must match; a deleted
// one's, with its lost first character put back as the long name's first letter.
std::vector<std::uint8_t>* FatEntryReader::danglingPartsFor(const std::uint8_t* shortEntry,
                                                            const std::vector<const std::uint8_t*>& leading)
{
    const bool deleted = shortEntry[0] == kDeletedMark;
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
            LongNameUnits(opening, units, ended);
            if (units.empty() || units[0] > 0x7F) continue;
            name[0] = static_cast<std::uint8_t>(std::toupper(units[0]));
        }
        if (ShortNameChecksum(name) == sum) return &run;
    }
    return nullptr;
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
        if (first) {
            // The parts this cluster opens with may be the end of a name begun elsewhere.
            if (std::vector<std::uint8_t>* run = danglingPartsFor(e, parts)) {
                std::vector<const std::uint8_t*> joined;
                for (std::size_t i = 0; i < run->size(); i += 32) joined.push_back(run->data() + i);
                joined.insert(joined.end(), parts.begin(), parts.end());
                parts.swap(joined);
                taken.push_back(run);
            } else if (e[0] == kDeletedMark && !parts.empty() && !EndsName(parts.front())) {
                // The parts this cluster opens with do not hold the end of the name,
                // so its beginning lies elsewhere: they would give a deleted file the
                // first part of its name alone, and its short name says more. (A live
                // name's part numbers show a missing beginning by themselves.)
                parts.clear();
            }
        }
        first = false;
        if ((e[11] & kVolumeLabelAttribute) != 0 || e[0] == '.') continue;
        const bool deleted = e[0] == kDeletedMark;

        // The long name's parts: those right before the short entry with the same
        // checksum. A live name's parts carry their numbers (1 next to the short
        // entry, the last one marked) and the short name's checksum; a deleted
        // name's numbers are overwritten, and its checksum gives back the first
        // character of the short name the deletion overwrote.
        std::uint8_t firstByte = e[0];
        std::string longName;
        if (!parts.empty()) {
            const std::uint8_t sum = parts.back()[13];
            std::size_t from = parts.size();
            while (from > 0 && parts[from - 1][13] == sum && parts[from - 1][12] == 0 &&
                   Le16(parts[from - 1] + 26) == 0)
                --from;
            bool sound = from < parts.size();
            if (deleted) {
                std::uint8_t name[11];
                std::copy(e, e + 11, name);
                for (int c = 0; c < 256; ++c) {
                    name[0] = static_cast<std::uint8_t>(c);
                    if (ShortNameChecksum(name) == sum) {
                        firstByte = static_cast<std::uint8_t>(c);
                        break;
                    }
                }
            } else {
                sound = sound && from == 0 && ShortNameChecksum(e) == sum;
                for (std::size_t i = 0; sound && i < parts.size(); ++i) {
                    std::uint8_t expected = static_cast<std::uint8_t>(parts.size() - i);
                    if ((parts[i][0] & 0x1F) != expected || ((parts[i][0] & 0x40) != 0) != (i == 0)) sound = false;
                }
            }
            if (sound) {
                std::vector<std::uint16_t> units;
                bool ended = false;
                for (std::size_t i = parts.size(); i-- > from;) LongNameUnits(parts[i], units, ended);
                longName = Utf16ToUtf8(units);
            }
        }
        if (deleted && firstByte == kDeletedMark) firstByte = '_';  // the first character is lost

        std::uint64_t cluster = Le16(e + 26);
        if (bits_ == 32) cluster |= static_cast<std::uint64_t>(Le16(e + 20)) << 16;
        if ((e[11] & kDirectoryAttribute) != 0) {
            if (clusterInRange(cluster) && visited_.count(cluster) == 0 && queue_.size() < kMostQueued)
                queue_.push_back({cluster, deleted || deletedDirectory});
            continue;
        }
        const std::uint64_t size = Le32(e + 28);
        if (!clusterInRange(cluster) || size == 0 || entries_.size() >= kMostEntries) continue;

        SurvivingEntry entry;
        entry.name = longName.empty() ? ShortName(e, firstByte) : longName;
        if (entry.name.empty()) continue;  // a short name of spaces only: nothing to name a file by
        entry.firstByte = clusterOffset(cluster);
        entry.size = size;
        entry.modified = FatTime(Le16(e + 24), Le16(e + 22));
        entry.deleted = deleted || deletedDirectory;
        if (keep_ && !keep_(entry)) continue;
        // A live file's chain, when intact, places all its bytes. A deleted file's
        // clusters are free in the FAT (or belong to another file by now).
        if (!entry.deleted && !fat_.empty()) {
            const std::uint64_t need = (size + clusterBytes_ - 1) / clusterBytes_;
            std::vector<std::uint64_t> clusters = chain(cluster, need);
            if (clusters.size() == need && endOfChain(next(clusters.back()))) {
                std::uint64_t left = size;
                for (std::uint64_t c : clusters) {
                    std::uint64_t length = std::min(left, clusterBytes_);
                    if (!entry.extents.empty() &&
                        entry.extents.back().offset + entry.extents.back().length == clusterOffset(c))
                        entry.extents.back().length += length;
                    else
                        entry.extents.push_back({clusterOffset(c), length});
                    left -= length;
                }
            }
        }
        entries_.push_back(std::move(entry));
    }
    for (std::vector<std::uint8_t>* run : taken) run->clear();
    // Parts left at the end without their short entry: the name goes on elsewhere.
    if (!longParts.empty() && dangling_.size() < kMostDangling) {
        std::vector<std::uint8_t> run;
        for (const std::uint8_t* part : longParts) run.insert(run.end(), part, part + 32);
        dangling_.push_back(std::move(run));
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
