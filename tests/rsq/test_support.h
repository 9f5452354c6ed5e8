// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small builders shared by the recovery engine tests.

#include "rsq/engine/common/status.h"
#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/output/recovered_files.h"
#include "rsq/engine/source/raw_source.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace recovery::testing {

// A format element in list syntax; bytes are "FF", "??" (position left out) etc.
inline std::string FormatXml(const std::string& name, const std::string& ext, const std::vector<std::string>& bytes,
                             int strlength, bool selectable = true, bool dummy = false,
                             const std::vector<std::string>& endMarker = {})
{
    std::string x = "<format><name>" + name + "</name><dummy>" + (dummy ? "true" : "false") + "</dummy><ext>" + ext +
                    "</ext><arrlength>" + std::to_string(bytes.size()) + "</arrlength><strlength>" +
                    std::to_string(strlength) + "</strlength><selectable>" + (selectable ? "1" : "0") +
                    "</selectable><postCheck>" + (endMarker.empty() ? "false" : "true") + "</postCheck><string>";
    for (std::size_t p = 0; p < bytes.size(); ++p)
        if (bytes[p] != "??") x += "<val pos=\"" + std::to_string(p) + "\">" + bytes[p] + "</val>";
    x += "</string>";
    if (!endMarker.empty()) {
        // endStringLength is one less than the marker's byte count, so the two-byte FF D9 marker
        // gives 1. postCheck above is true exactly when a marker is given.
        x += "<endStringLength>" + std::to_string(endMarker.size() - 1) + "</endStringLength><endString>";
        for (std::size_t p = 0; p < endMarker.size(); ++p)
            x += "<val pos=\"" + std::to_string(p) + "\">" + endMarker[p] + "</val>";
        x += "</endString>";
    }
    return x + "</format>";
}

inline std::string ListXml(const std::vector<std::string>& formats)
{
    std::string x =
        "<?xml version=\"1.0\"?><formatlist><formatlistversion>3</formatlistversion>"
        "<appversion>45</appversion><formats>";
    // Format elements are concatenated in the order given, inside a fixed header carrying the list
    // and app version numbers.
    for (const auto& f : formats) x += f;
    return x + "</formats></formatlist>";
}

// The usual photographer's list in miniature: Auto, JPG, EXIF, TIFF variants, GIF variants.
inline std::string SmallListXml()
{
    // Each dummy entry (Auto, TIFF, GIF) has no signature bytes and arrlength 0, and its concrete
    // variants follow it and are marked not selectable. Only JPG and EXIF get the FF D9 end
    // marker.
    return ListXml({
        FormatXml("Auto", "dat", {}, 0, true, true),
        FormatXml("JPG", "jpg", {"FF", "D8", "FF"}, 3, true, false, {"FF", "D9"}),
        FormatXml("EXIF", "jpg", {"FF", "D8", "FF", "E1", "??", "??", "45", "78", "69", "66"}, 8, false, false,
                  {"FF", "D9"}),
        FormatXml("TIFF", "tif", {}, 0, true, true),
        FormatXml("TIFF (Big Endian)", "tif", {"4D", "4D", "00", "2A"}, 4, false),
        FormatXml("TIFF (Little Endian)", "tif", {"49", "49", "2A", "00"}, 4, false),
        FormatXml("GIF", "gif", {}, 0, true, true),
        FormatXml("GIF89a", "gif", {"47", "49", "46", "38", "39", "61"}, 6, false),
        FormatXml("GIF87a", "gif", {"47", "49", "46", "38", "37", "61"}, 6, false),
    });
}

inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> values, std::size_t size = 512)
{
    std::vector<std::uint8_t> b(size, 0x11);
    std::size_t i = 0;
    // The values fill positions from index 0, and every other byte stays 0x11. For example,
    // Bytes({0xFF, 0xD8}) is 512 bytes starting FF D8.
    for (int v : values) b[i++] = static_cast<std::uint8_t>(v);
    return b;
}

// An in-memory source; reads of the sectors in badSectors fail with EIO.
class MemorySource : public RawSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> data, std::set<std::uint64_t> badSectors = {})
        : data_(std::move(data)), bad_(std::move(badSectors))
    {
    }
    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        // Counts every call, including reads at or past the end and reads that fail.
        ++reads;
        if (offset >= data_.size()) return 0;
        len = std::min<std::size_t>(len, data_.size() - offset);
        // A read fails with EIO if any 512-byte sector in its clipped range is bad, and in that
        // case nothing is copied. Offset 1000 with length 100 covers sectors 1 and 2, since 1024 <
        // 1100 but 1536 is not.
        for (std::uint64_t s = offset / 512; s * 512 < offset + len; ++s) {
            if (bad_.count(s)) {
                errno = EIO;
                return -1;
            }
        }
        std::memcpy(buf, data_.data() + offset, len);
        return static_cast<ssize_t>(len);
    }
    std::uint64_t sizeBytes() const override { return data_.size(); }
    std::uint32_t sectorSize() const override { return 512; }
    bool isBlockDevice() const override { return false; }
    dev_t deviceId() const override { return 0; }
    ino_t inode() const override { return 0; }
    int reads = 0;

private:
    std::vector<std::uint8_t> data_;
    std::set<std::uint64_t> bad_;
};

// A MemorySource that records the reads touching its bad sectors, whole and alone;
// sets stop once stopAfter reads have been made.
class LoggedSource : public MemorySource {
public:
    // The bad-sector set goes to the base class, which makes reads fail, and is also kept here to
    // drive the per-sector tallies.
    LoggedSource(std::vector<std::uint8_t> data, std::set<std::uint64_t> bad)
        : MemorySource(std::move(data), bad), bad_(std::move(bad))
    {
    }
    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        // The stop flag is raised on exactly the stopAfter-th call, before that read runs.
        // failedReadsAtStop records only the failures from earlier calls. With stopAfter 0 or a
        // null stop, this never fires, because count is already 1 on the first call.
        if (++count == stopAfter && stop) {
            stop->store(true);
            failedReadsAtStop = failedReads;
        }
        ssize_t n = MemorySource::readAt(offset, buf, len);
        if (n < 0) ++failedReads;
        // This loop uses the caller's unclipped length, unlike the base class. Each bad sector the
        // range touches is tallied in failedReadsOf. A request of at most 512 bytes also counts in
        // aloneReadsOf, for every bad sector it touches.
        for (std::uint64_t s = offset / 512; s * 512 < offset + len; ++s) {
            if (!bad_.count(s)) continue;
            ++failedReadsOf[s];
            if (len <= 512) ++aloneReadsOf[s];
        }
        return n;
    }
    int count = 0;
    int failedReads = 0;
    int failedReadsAtStop = 0;
    int stopAfter = 0;
    // Not owned; it must stay valid for as long as reads can reach stopAfter.
    std::atomic<bool>* stop = nullptr;
    std::map<std::uint64_t, int> failedReadsOf, aloneReadsOf;

private:
    std::set<std::uint64_t> bad_;
};

// A FAT boot sector with the given layout.
inline std::vector<std::uint8_t> FatBootSector(int spc, int reserved, int fats, int rootEntries, int fatSize16,
                                               std::uint32_t totalSectors, int fatSize32 = 0)
{
    std::vector<std::uint8_t> b(512, 0);
    // The boot jump bytes EB 3C 90 come first, bytes per sector is fixed at 512, and 55 AA at
    // offsets 510–511 closes the sector.
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    // Both helpers store values little-endian, least significant byte first.
    auto put16 = [&](int at, int v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put16(11, 512);
    b[13] = static_cast<std::uint8_t>(spc);
    put16(14, reserved);
    b[16] = static_cast<std::uint8_t>(fats);
    put16(17, rootEntries);
    // Below 65536 the total goes into the 16-bit field at 19, otherwise into the 32-bit field at
    // 32, and the unused field stays zero. For example, 70000 lands at offset 32.
    if (totalSectors < 65536)
        put16(19, static_cast<int>(totalSectors));
    else
        put32(32, totalSectors);
    put16(22, fatSize16);
    // The 32-bit FAT size at 36 is always written, as zero unless fatSize32 is given.
    put32(36, static_cast<std::uint32_t>(fatSize32));
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

// Writes real files until a byte budget is spent, then fails like a full disk.
struct FillingWriter : RecoveredFileWriter {
    std::unique_ptr<RecoveredFileWriter> real = MakeRecoveredFileWriter();
    // The budget is shared through a pointer and not owned, so several writers can draw down one
    // budget across files.
    std::uint64_t* budget;
    explicit FillingWriter(std::uint64_t* b) : budget(b) {}
    Status begin(const std::string& p) override { return real->begin(p); }
    Status append(const std::uint8_t* d, std::size_t n) override
    {
        // An append larger than the remaining budget fails whole, writes nothing and leaves the
        // budget unchanged. With 100 left, an append of 150 fails, an append of 100 succeeds and
        // leaves 0, and after that any nonzero append fails.
        if (n > *budget) return Status::Failure("Cannot write rec: No space left on device");
        *budget -= n;
        return real->append(d, n);
    }
    bool stillExists() override { return real->stillExists(); }
    std::uint64_t size() const override { return real->size(); }
    bool isOpen() const override { return real->isOpen(); }
    Status close() override { return real->close(); }
};

// A fresh, empty folder under the test's temporary directory.
// For ASSERT_TRUE: a failed status shows its message.
inline ::testing::AssertionResult Succeeded(const Status& status)
{
    if (status.ok()) return ::testing::AssertionSuccess();
    // The failure carries the status's error text, so the assertion output shows it.
    return ::testing::AssertionFailure() << status.error();
}

inline std::filesystem::path FreshFolder(const std::string& name)
{
    // The process id in the name keeps separate test processes apart. remove_all first clears any
    // leftover from a run with the same name and pid. These filesystem calls throw on error rather
    // than returning a status.
    auto dir = std::filesystem::temp_directory_path() / ("rsq-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace recovery::testing
