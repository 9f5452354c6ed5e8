// SPDX-License-Identifier: GPL-3.0-or-later
// The partition tables of whole disks and disk images: MBR primary entries and
// GUID partition tables, and what is not a table.
#include "rsq/engine/source/partition_table.h"

#include "fs_entry_builders.h"
#include "synthetic_source.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace recovery::testing {
namespace {

// The source is 64 MiB, which is 131072 sectors of 512 bytes, so every sector number here fits the
// 32-bit fields of an MBR entry.
constexpr std::uint64_t kSource = 64ull << 20;  // bytes

// One primary entry as this test writes it: the status byte, the partition type, the first sector
// and the count of sectors.
struct MbrEntry {
    std::uint8_t status, type;
    std::uint32_t first, sectors;
};

// Each entry takes 16 bytes from byte 446, with the status at +0, the type at +4 and the
// little-endian first sector and count at +8 and +12. A fourth entry ends at byte 510, where the
// 0x55 0xAA end mark begins.
std::vector<std::uint8_t> Mbr(const std::vector<MbrEntry>& entries)
{
    std::vector<std::uint8_t> sector(512, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = 446 + 16 * i;
        sector[at] = entries[i].status;
        sector[at + 4] = entries[i].type;
        PutLe(sector, at + 8, entries[i].first, 4);
        PutLe(sector, at + 12, entries[i].sectors, 4);
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;  // offset, length in bytes

// Turns the spans into offset and length pairs so that EXPECT_EQ can compare them with the
// expected Spans.
Spans Read(SyntheticSource& source)
{
    Spans spans;
    for (const PartitionSpan& span : ReadPartitionTable(source)) spans.emplace_back(span.offset, span.length);
    return spans;
}

TEST(PartitionTable, MbrPrimaryEntries)
{
    const std::uint32_t sectors = kSource / 512;
    struct Case {
        std::string what;
        std::vector<MbrEntry> entries;
        Spans expected;
    };
    // Example of the cut case: the entry starts at sector 130972 and claims 1000 sectors, but only
    // 100 remain before the source's end, so the span is 51200 bytes. In the next case the two
    // entries at sector 2048 give one span, with the 10 sectors of the first.
    const std::vector<Case> cases = {
        {"one FAT32 partition as a card has it",
         {{0x00, 0x0C, 8192, sectors - 8192}},
         {{8192 * 512, kSource - 8192 * 512}}},
        {"two partitions, the bootable one second",
         {{0x00, 0x07, 2048, 4096}, {0x80, 0x0C, 8192, 8192}},
         {{2048 * 512, 4096 * 512}, {8192 * 512, 8192 * 512}}},
        {"extended and empty entries are skipped", {{0x00, 0x05, 2048, 4096}, {0x00, 0x00, 0, 0}}, {}},
        {"a partition running past the source is cut at its end",
         {{0x00, 0x0C, sectors - 100, 1000}},
         {{std::uint64_t(sectors - 100) * 512, 100 * 512}}},
        {"entries starting on the table, past the source or twice are left out",
         {{0x00, 0x0C, 0, 100}, {0x00, 0x0C, sectors + 5, 10}, {0x00, 0x0C, 2048, 10}, {0x00, 0x06, 2048, 20}},
         {{2048 * 512, 10 * 512}}},
        {"a status byte that is no status: boot code, not a table", {{0x12, 0x0C, 2048, 4096}}, {}},
    };
    for (const Case& c : cases) {
        // The 0xA5 fill makes every byte outside the planted sector non-zero.
        SyntheticSource source(kSource, 0xA5);
        source.plant(0, Mbr(c.entries));
        EXPECT_EQ(Read(source), c.expected) << c.what;
    }

    SyntheticSource unmarked(kSource, 0xA5);
    std::vector<std::uint8_t> sector = Mbr({{0x00, 0x0C, 2048, 4096}});
    // Clearing byte 511 removes the 0xAA of the end mark and leaves the entry intact.
    sector[511] = 0;
    unmarked.plant(0, sector);
    EXPECT_TRUE(Read(unmarked).empty()) << "no end mark, no table";
}

TEST(PartitionTable, GuidPartitionTableBehindAProtectiveMbr)
{
    SyntheticSource source(kSource, 0);
    // Type 0xEE marks a protective MBR. The GUID table's header is planted in sector 1, at byte
    // 512.
    source.plant(0, Mbr({{0x00, 0xEE, 1, kSource / 512 - 1}}));
    std::vector<std::uint8_t> header(512, 0);
    std::memcpy(header.data(), "EFI PART", 8);
    PutLe(header, 72, 2, 8);    // entries from sector 2
    PutLe(header, 80, 128, 4);  // entries
    PutLe(header, 84, 128, 4);  // bytes each
    source.plant(512, header);
    // There are 128 entries of 128 bytes each, planted at byte 1024, which is sector 2 as the
    // header says.
    std::vector<std::uint8_t> entries(128 * 128, 0);
    auto entry = [&](int i, std::uint64_t first, std::uint64_t last) {
        entries[i * 128] = 0xAF;  // a type GUID: any non-zero one is in use
        PutLe(entries, i * 128 + 32, first, 8);
        PutLe(entries, i * 128 + 40, last, 8);
    };
    entry(0, 2048, 10239);
    entry(2, 10240, 20479);  // the slot between is unused
    entry(3, 30000, 29999);  // ends before it starts
    entry(4, 16, 100);       // on the table itself
    source.plant(1024, entries);
    // First and last sectors are inclusive: 2048 to 10239 gives 8192 sectors, and 10240 to 20479
    // gives 10240 sectors.
    EXPECT_EQ(Read(source), (Spans{{2048 * 512, 8192 * 512}, {10240 * 512, 10240 * 512}}));

    // Spoiling the "EFI PART" signature leaves only the protective MBR.
    header[0] = 'X';
    source.plant(512, header);
    EXPECT_TRUE(Read(source).empty()) << "a protective MBR without a GUID table header";
}

TEST(PartitionTable, ViewReadsThePartitionAlone)
{
    SyntheticSource source(kSource, 0);
    source.plant(1 << 20, {1, 2, 3});
    // This byte lies just past the view's 4096 bytes and must not be reachable through it.
    source.plant((1 << 20) + 4096, {9});
    std::unique_ptr<RawSource> view = PartitionView(source, {1 << 20, 4096});
    EXPECT_EQ(view->sizeBytes(), 4096u);
    std::uint8_t bytes[8] = {};
    EXPECT_EQ(view->readAt(0, bytes, 3), 3);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(view->readAt(4094, bytes, 8), 2) << "reads stop at the partition's end";
    EXPECT_EQ(view->readAt(4096, bytes, 8), 0);
}

}  // namespace
}  // namespace recovery::testing
