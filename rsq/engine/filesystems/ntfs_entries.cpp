// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/filesystems/ntfs_entries.h"

#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/filesystems/entry_decoding.h"
#include "rsq/engine/filesystems/utf16_names.h"
#include "rsq/engine/source/read_fully.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace recovery {
namespace {

constexpr std::uint32_t kStandardInformation = 0x10;
constexpr std::uint32_t kFileName = 0x30;
constexpr std::uint32_t kData = 0x80;
constexpr std::uint32_t kEndOfAttributes = 0xFFFFFFFF;
constexpr std::uint16_t kRecordInUse = 0x0001;
constexpr std::uint16_t kRecordIsDirectory = 0x0002;
// Compressed, encrypted or sparse data: what lies in the clusters is not the file's bytes as they are.
constexpr std::uint16_t kStoredDifferently = 0x0001 | 0x4000 | 0x8000;
// Records 0 to 15 belong to the volume's own metadata files.
constexpr std::uint64_t kFirstUserRecord = 16;
// The fix-up stride: every 512-byte block of a record ends in the update sequence number.
constexpr std::size_t kFixupStride = 512;
// Records read from the MFT at a time.
constexpr std::size_t kRecordsPerChunk = 64;
// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;

struct Run {
    std::uint64_t cluster = 0;  // first cluster on the volume; meaningless when sparse
    std::uint64_t length = 0;   // in clusters
    bool sparse = false;
};

struct Geometry {
    std::uint64_t clusterSize = 0;
    std::uint64_t totalClusters = 0;
    std::uint64_t mftCluster = 0;
    std::size_t recordSize = 0;
};

std::optional<Geometry> ReadGeometry(RawSource& source)
{
    std::array<std::uint8_t, 512> boot{};
    if (!ReadFully(source, 0, boot.data(), boot.size())) return std::nullopt;
    if (std::memcmp(boot.data() + 3, "NTFS    ", 8) != 0) return std::nullopt;
    const std::uint32_t sectorSize = Le16(boot.data() + 11);
    const std::uint32_t raw = boot[13];
    // Values above 0x80 give the cluster size as a negative power of two of sectors.
    const std::uint32_t sectorsPerCluster = raw <= 0x80 ? raw : (raw < 0xF4 ? 0u : 1u << (256 - raw));
    auto powerOfTwo = [](std::uint64_t v) { return v != 0 && (v & (v - 1)) == 0; };
    if (!powerOfTwo(sectorSize) || sectorSize < 512 || sectorSize > 4096 || !powerOfTwo(sectorsPerCluster))
        return std::nullopt;
    Geometry g;
    g.clusterSize = static_cast<std::uint64_t>(sectorSize) * sectorsPerCluster;
    g.totalClusters = Le64(boot.data() + 0x28) / sectorsPerCluster;
    g.mftCluster = Le64(boot.data() + 0x30);
    // The record size: a positive count of clusters, or a negative power of two of bytes.
    const auto perRecord = static_cast<std::int8_t>(boot[0x40]);
    std::uint64_t recordSize = 0;
    if (perRecord > 0)
        recordSize = static_cast<std::uint64_t>(perRecord) * g.clusterSize;
    else if (perRecord <= -9 && perRecord >= -16)
        recordSize = 1ull << (-perRecord);
    if (!powerOfTwo(recordSize) || recordSize < 1024 || recordSize > 65536 || g.totalClusters == 0 ||
        g.mftCluster >= g.totalClusters)
        return std::nullopt;
    g.recordSize = static_cast<std::size_t>(recordSize);
    return g;
}

// Checks the update sequence of a record and puts the bytes it displaced back.
// A record with a torn write (a block whose last two bytes are not the sequence
// number) is not trusted.
bool ApplyFixups(std::uint8_t* record, std::size_t size)
{
    if (std::memcmp(record, "FILE", 4) != 0) return false;
    const std::size_t offset = Le16(record + 4);
    const std::size_t count = Le16(record + 6);
    if (count < 2 || (count - 1) * kFixupStride != size || offset < 0x28 || offset % 2 != 0 ||
        offset + 2 * count > size)
        return false;
    const std::uint8_t* sequence = record + offset;
    for (std::size_t i = 1; i < count; ++i) {
        std::uint8_t* tail = record + i * kFixupStride - 2;
        if (tail[0] != sequence[0] || tail[1] != sequence[1]) return false;
    }
    for (std::size_t i = 1; i < count; ++i) std::memcpy(record + i * kFixupStride - 2, sequence + 2 * i, 2);
    return true;
}

// Decodes a run list that lies in bytes [at, end) of a record. Each run gives its
// length and its start relative to the previous run's start (signed); a run
// without a start is sparse. Fails on a list without its end mark, on fields
// wider than eight bytes, on empty runs and on runs outside the volume.
std::optional<std::vector<Run>> DecodeRuns(const std::uint8_t* at, const std::uint8_t* end, const Geometry& g)
{
    std::vector<Run> runs;
    std::int64_t previous = 0;
    std::uint64_t covered = 0;
    while (at < end) {
        const std::uint8_t header = *at++;
        if (header == 0) return runs;
        const std::size_t lengthBytes = header & 0x0F;
        const std::size_t offsetBytes = header >> 4;
        if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 ||
            static_cast<std::size_t>(end - at) < lengthBytes + offsetBytes)
            return std::nullopt;
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) length |= static_cast<std::uint64_t>(at[i]) << (8 * i);
        at += lengthBytes;
        if (length == 0 || length > g.totalClusters || covered + length > g.totalClusters) return std::nullopt;
        covered += length;
        Run run;
        run.length = length;
        if (offsetBytes == 0) {
            run.sparse = true;
        } else {
            std::uint64_t delta = 0;
            for (std::size_t i = 0; i < offsetBytes; ++i) delta |= static_cast<std::uint64_t>(at[i]) << (8 * i);
            at += offsetBytes;
            // Sign-extend the relative start from its stored width.
            if (offsetBytes < 8 && (delta >> (8 * offsetBytes - 1)) & 1) delta |= ~0ull << (8 * offsetBytes);
            const auto step = static_cast<std::int64_t>(delta);
            // Both values stay far inside 64 bits: the start is a cluster of the volume.
            if ((step > 0 && previous > INT64_MAX - step) || (step < 0 && previous < INT64_MIN - step))
                return std::nullopt;
            previous += step;
            if (previous < 0 || static_cast<std::uint64_t>(previous) >= g.totalClusters ||
                length > g.totalClusters - static_cast<std::uint64_t>(previous))
                return std::nullopt;
            run.cluster = static_cast<std::uint64_t>(previous);
        }
        runs.push_back(run);
    }
    return std::nullopt;
}

// Seconds since 1970 from a count of 100-ns intervals since 1601, or nothing when unset.
std::optional<std::int64_t> FileTime(std::uint64_t value)
{
    if (value == 0) return std::nullopt;
    return static_cast<std::int64_t>(value / 10000000ull) - static_cast<std::int64_t>(kSecondsFrom1601To1970);
}

// What one record tells about its file's unnamed data.
struct DataAttribute {
    bool present = false;
    bool resident = false;
    bool usable = false;  // its run list decoded and its start lies on the volume
    std::uint64_t realSize = 0;
    std::vector<Run> runs;
    bool storedDifferently = false;
    std::uint64_t lastVcn = 0;
};

// Reads one record (fix-ups already applied) into an entry, or nothing when it
// holds no file with data in clusters or is damaged.
std::optional<SurvivingEntry> ParseRecord(const std::uint8_t* record, std::size_t size, const Geometry& g)
{
    const std::uint16_t flags = Le16(record + 0x16);
    if (flags & kRecordIsDirectory) return std::nullopt;
    // Records that extend another file's record hold only part of its attributes.
    if ((Le64(record + 0x20) & 0x0000FFFFFFFFFFFFull) != 0) return std::nullopt;
    const std::size_t used = std::min<std::size_t>(Le32(record + 0x18), size);
    std::size_t at = Le16(record + 0x14);
    if (at < 0x30 || at % 8 != 0) return std::nullopt;

    std::optional<std::int64_t> modified;
    std::optional<std::int64_t> nameModified;
    std::string name;
    int namePreference = -1;
    DataAttribute data;
    while (at + 16 <= used) {
        const std::uint8_t* attribute = record + at;
        const std::uint32_t type = Le32(attribute);
        if (type == kEndOfAttributes) break;
        const std::size_t length = Le32(attribute + 4);
        if (length < 24 || length % 8 != 0 || length > used - at) return std::nullopt;
        const bool nonResident = attribute[8] != 0;
        const std::size_t nameLength = attribute[9];
        const std::size_t nameOffset = Le16(attribute + 10);
        const std::size_t header = nonResident ? 0x40 : 0x18;
        if (length < header || (nameLength > 0 && (nameOffset < header || nameOffset + 2 * nameLength > length)))
            return std::nullopt;
        const std::uint8_t* value = nullptr;
        std::size_t valueLength = 0;
        if (!nonResident) {
            valueLength = Le32(attribute + 0x10);
            const std::size_t valueOffset = Le16(attribute + 0x14);
            if (valueOffset < header || valueOffset > length || valueLength > length - valueOffset ||
                (nameLength > 0 && nameOffset + 2 * nameLength > valueOffset))
                return std::nullopt;
            value = attribute + valueOffset;
        }
        if (type == kStandardInformation && value && valueLength >= 0x20) {
            modified = FileTime(Le64(value + 0x08));
        } else if (type == kFileName && value && valueLength >= 0x42) {
            const std::size_t units = value[0x40];
            const int space = value[0x41];
            if (units > 0 && 0x42 + 2 * units <= valueLength) {
                // The long name is wanted: Win32 (1) or Win32 and DOS alike (3),
                // then POSIX (0); the DOS short name (2) only when nothing else is there.
                const int preference = space == 1 || space == 3 ? 3 : space == 0 ? 2 : space == 2 ? 1 : 0;
                if (preference > namePreference) {
                    namePreference = preference;
                    name = Utf16LeToUtf8(value + 0x42, units);
                    nameModified = FileTime(Le64(value + 0x10));
                }
            }
        } else if (type == kData && nameLength == 0 && !data.present) {
            data.present = true;
            data.resident = !nonResident;
            if (nonResident) {
                const std::uint64_t startVcn = Le64(attribute + 0x10);
                data.lastVcn = Le64(attribute + 0x18);
                const std::size_t runsOffset = Le16(attribute + 0x20);
                data.realSize = Le64(attribute + 0x30);
                data.storedDifferently = (Le16(attribute + 0x0C) & kStoredDifferently) != 0;
                if (runsOffset < header || runsOffset >= length ||
                    (nameLength > 0 && runsOffset < nameOffset + 2 * nameLength))
                    return std::nullopt;
                if (startVcn == 0) {
                    auto runs = DecodeRuns(attribute + runsOffset, attribute + length, g);
                    // A broken run list, or one that leaves the volume: nothing of
                    // it can be trusted, not even where the file began.
                    if (!runs) return std::nullopt;
                    data.runs = std::move(*runs);
                    data.usable = !data.runs.empty() && !data.runs.front().sparse;
                }
            }
        }
        at += length;
    }
    if (name.empty() || !data.present || data.resident || !data.usable || data.realSize == 0) return std::nullopt;
    // A file larger than the volume is a damaged record.
    if (data.realSize > g.totalClusters * g.clusterSize) return std::nullopt;

    SurvivingEntry entry;
    entry.name = std::move(name);
    entry.firstByte = data.runs.front().cluster * g.clusterSize;
    entry.size = data.realSize;
    entry.modified = modified ? modified : nameModified;
    entry.deleted = (flags & kRecordInUse) == 0;

    // The extents, when the runs give every cluster of the file as it is stored.
    std::uint64_t clusters = 0;
    bool whole = !data.storedDifferently;
    for (const Run& run : data.runs) {
        if (run.sparse) whole = false;
        clusters += run.length;
    }
    const std::uint64_t needed = (data.realSize + g.clusterSize - 1) / g.clusterSize;
    // The runs of this record must reach the end of the file; when the rest lives in
    // another record (through an attribute list) only the start is known.
    if (whole && clusters >= needed && data.lastVcn + 1 == clusters) {
        std::uint64_t left = data.realSize;
        for (const Run& run : data.runs) {
            if (left == 0) break;
            const std::uint64_t bytes = std::min(left, run.length * g.clusterSize);
            entry.extents.push_back({run.cluster * g.clusterSize, bytes});
            left -= bytes;
        }
    }
    return entry;
}

class MftReader {
public:
    MftReader(RawSource& source, const Geometry& g, std::vector<Run> runs)
        : source_(source), g_(g), runs_(std::move(runs))
    {
    }

    // Reads len bytes that begin at offset within the MFT, across its runs.
    bool read(std::uint64_t offset, std::uint8_t* buf, std::size_t len)
    {
        std::uint64_t runStart = 0;
        bool ok = true;
        std::size_t done = 0;
        for (const Run& run : runs_) {
            const std::uint64_t runBytes = run.length * g_.clusterSize;
            const std::uint64_t at = offset + done;
            if (done < len && at < runStart + runBytes) {
                const std::uint64_t within = at - runStart;
                const std::size_t piece =
                    static_cast<std::size_t>(std::min<std::uint64_t>(len - done, runBytes - within));
                ok = ReadFully(source_, run.cluster * g_.clusterSize + within, buf + done, piece) && ok;
                done += piece;
            }
            runStart += runBytes;
            if (done == len) break;
        }
        if (done < len) {
            std::memset(buf + done, 0, len - done);
            return false;
        }
        return ok;
    }

private:
    RawSource& source_;
    const Geometry& g_;
    std::vector<Run> runs_;
};

}  // namespace

std::vector<SurvivingEntry> ReadNtfsEntries(RawSource& source, const EntryFilter& keep)
{
    auto geometry = ReadGeometry(source);
    if (!geometry) return {};
    const Geometry& g = *geometry;

    // The MFT's own record tells where the rest of the MFT lies: it may be in pieces.
    std::vector<std::uint8_t> record(g.recordSize);
    if (!ReadFully(source, g.mftCluster * g.clusterSize, record.data(), record.size()) ||
        !ApplyFixups(record.data(), record.size()))
        return {};
    std::vector<Run> mftRuns;
    std::uint64_t mftBytes = 0;
    {
        const std::size_t used = std::min<std::size_t>(Le32(record.data() + 0x18), record.size());
        std::size_t at = Le16(record.data() + 0x14);
        while (at >= 0x30 && at + 16 <= used) {
            const std::uint8_t* attribute = record.data() + at;
            const std::uint32_t type = Le32(attribute);
            const std::size_t length = Le32(attribute + 4);
            if (type == kEndOfAttributes || length < 24 || length > used - at) break;
            if (type == kData && attribute[9] == 0 && attribute[8] != 0 && length >= 0x40 &&
                Le64(attribute + 0x10) == 0) {
                const std::size_t runsOffset = Le16(attribute + 0x20);
                if (runsOffset < 0x40 || runsOffset >= length) return {};
                auto runs = DecodeRuns(attribute + runsOffset, attribute + length, g);
                if (!runs) return {};
                for (const Run& run : *runs) {
                    if (run.sparse) break;
                    mftRuns.push_back(run);
                }
                // Records past the initialised size were never written.
                mftBytes = std::min(Le64(attribute + 0x30), Le64(attribute + 0x38));
                break;
            }
            at += length;
        }
    }
    std::uint64_t covered = 0;
    for (const Run& run : mftRuns) covered += run.length * g.clusterSize;
    mftBytes = std::min(mftBytes, covered);
    const std::uint64_t recordCount = mftBytes / g.recordSize;
    if (recordCount == 0) return {};

    MftReader mft(source, g, std::move(mftRuns));
    std::vector<SurvivingEntry> found;
    std::vector<std::uint8_t> chunk(kRecordsPerChunk * g.recordSize);
    for (std::uint64_t first = kFirstUserRecord; first < recordCount; first += kRecordsPerChunk) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kRecordsPerChunk, recordCount - first));
        if (!mft.read(first * g.recordSize, chunk.data(), count * g.recordSize)) {
            // A read error loses only the records it touches.
            for (std::size_t r = 0; r < count; ++r)
                mft.read((first + r) * g.recordSize, chunk.data() + r * g.recordSize, g.recordSize);
        }
        for (std::size_t r = 0; r < count; ++r) {
            std::uint8_t* bytes = chunk.data() + r * g.recordSize;
            if (!ApplyFixups(bytes, g.recordSize)) continue;
            auto entry = ParseRecord(bytes, g.recordSize, g);
            if (entry) entries::DropUnreadableExtents(entry->extents, source.sizeBytes());
            if (entry && (!keep || keep(*entry))) found.push_back(std::move(*entry));
        }
    }
    return found;
}

}  // namespace recovery
