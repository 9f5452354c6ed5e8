// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/partition_table.h"

#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/source/read_fully.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace recovery {
namespace {

// Table entries read at most: an MBR has four; a GUID table usually 128.
constexpr std::uint32_t kMostGptEntries = 1024;
constexpr std::uint8_t kProtectiveMbr = 0xEE;

bool IsExtended(std::uint8_t type)
{
    return type == 0x05 || type == 0x0F || type == 0x85;
}

// Adds a partition of first sector and sector count when it lies after the table,
// starts inside the source and is not listed yet.
void Add(std::vector<PartitionSpan>& spans, std::uint64_t firstSector, std::uint64_t sectors, std::uint64_t sectorBytes,
         std::uint64_t tableEnd, std::uint64_t sourceBytes)
{
    if (sectors == 0 || firstSector == 0 || firstSector > sourceBytes / sectorBytes) return;
    const std::uint64_t offset = firstSector * sectorBytes;
    if (offset < tableEnd || offset >= sourceBytes) return;
    const std::uint64_t length = std::min(sectors, (sourceBytes - offset) / sectorBytes) * sectorBytes;
    if (length == 0) return;
    for (const PartitionSpan& known : spans)
        if (known.offset == offset) return;
    spans.push_back({offset, length});
}

std::vector<PartitionSpan> ReadGpt(RawSource& source, std::uint64_t sectorBytes)
{
    std::vector<PartitionSpan> spans;
    std::vector<std::uint8_t> header(sectorBytes);
    if (!ReadFully(source, sectorBytes, header.data(), header.size())) return spans;
    if (std::memcmp(header.data(), "EFI PART", 8) != 0) return spans;
    const std::uint64_t entriesLba = Le64(&header[72]);
    const std::uint32_t count = std::min(Le32(&header[80]), kMostGptEntries);
    const std::uint32_t entryBytes = Le32(&header[84]);
    if (entryBytes < 128 || entryBytes > 4096 || entriesLba < 2 || entriesLba > source.sizeBytes() / sectorBytes)
        return spans;
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * entryBytes);
    if (entries.empty() || !ReadFully(source, entriesLba * sectorBytes, entries.data(), entries.size())) return spans;
    const std::uint64_t tableEnd = entriesLba * sectorBytes + entries.size();
    static const std::array<std::uint8_t, 16> kUnused{};
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &entries[static_cast<std::size_t>(i) * entryBytes];
        if (std::memcmp(entry, kUnused.data(), kUnused.size()) == 0) continue;
        const std::uint64_t first = Le64(entry + 32);
        const std::uint64_t last = Le64(entry + 40);
        if (last < first) continue;
        Add(spans, first, last - first + 1, sectorBytes, tableEnd, source.sizeBytes());
    }
    return spans;
}

// A view of [start, start + length) of a source.
class OffsetSource final : public RawSource {
public:
    OffsetSource(RawSource& source, const PartitionSpan& span) : source_(source), span_(span) {}

    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        if (offset >= span_.length) return 0;
        len = static_cast<std::size_t>(std::min<std::uint64_t>(len, span_.length - offset));
        return source_.readAt(span_.offset + offset, buf, len);
    }
    std::uint64_t sizeBytes() const override { return span_.length; }
    std::uint32_t sectorSize() const override { return source_.sectorSize(); }
    bool isBlockDevice() const override { return source_.isBlockDevice(); }
    dev_t deviceId() const override { return source_.deviceId(); }
    ino_t inode() const override { return source_.inode(); }

private:
    RawSource& source_;
    PartitionSpan span_;
};

}  // namespace

std::vector<PartitionSpan> ReadPartitionTable(RawSource& source)
{
    const std::uint64_t sectorBytes = std::max<std::uint32_t>(source.sectorSize(), 512);
    std::vector<std::uint8_t> mbr(sectorBytes);
    if (source.sizeBytes() < 2 * sectorBytes || !ReadFully(source, 0, mbr.data(), mbr.size())) return {};
    if (mbr[510] != 0x55 || mbr[511] != 0xAA) return {};
    std::vector<PartitionSpan> spans;
    bool protective = false;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* entry = &mbr[446 + 16 * i];
        const std::uint8_t status = entry[0];
        const std::uint8_t type = entry[4];
        if (status != 0x00 && status != 0x80) return {};  // not a partition table
        if (type == 0 || IsExtended(type)) continue;
        if (type == kProtectiveMbr) {
            protective = true;
            continue;
        }
        Add(spans, Le32(entry + 8), Le32(entry + 12), sectorBytes, sectorBytes, source.sizeBytes());
    }
    if (protective) return ReadGpt(source, sectorBytes);
    return spans;
}

std::unique_ptr<RawSource> PartitionView(RawSource& source, const PartitionSpan& span)
{
    return std::make_unique<OffsetSource>(source, span);
}

}  // namespace recovery
