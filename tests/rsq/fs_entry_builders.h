// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builders for the file-system entry tests: exFAT entry sets, a small exFAT
// volume in memory, edits of NTFS file records, and running the real
// formatting tools on image files.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace recovery::testing {

using Bytes16 = std::vector<std::uint16_t>;

inline Bytes16 Utf16(const std::string& ascii)
{
    return Bytes16(ascii.begin(), ascii.end());
}

inline void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint64_t GetLe(const std::vector<std::uint8_t>& b, std::size_t at, int width)
{
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

// An exFAT timestamp field: local date and time, two-second resolution.
inline std::uint32_t ExfatStamp(int year, int month, int day, int hour, int minute, int second)
{
    return static_cast<std::uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 |
                                      second / 2);
}

struct ExfatFile {
    Bytes16 name{};
    std::uint32_t firstCluster = 0;
    std::uint64_t length = 0;
    bool contiguous = true;
    bool directory = false;
    bool deleted = false;
    std::uint32_t modified = ExfatStamp(2021, 6, 15, 14, 30, 20);
    std::uint8_t tenMs = 0;
    std::uint8_t utcOffset = 0x80;  // valid, UTC
    bool spoilChecksum = false;
    std::size_t otherEntries = 0;  // secondary entries of a kind the reader does not know
};

// The entry set of one file: file entry, stream extension and name entries, with
// its checksum; a deleted set has the in-use bit of every entry cleared.
inline std::vector<std::uint8_t> ExfatEntrySet(const ExfatFile& f)
{
    const std::size_t nameEntries = (f.name.size() + 14) / 15;
    std::vector<std::uint8_t> set(32 * (2 + nameEntries + f.otherEntries), 0);
    set[0] = 0x85;
    set[1] = static_cast<std::uint8_t>(1 + nameEntries + f.otherEntries);
    PutLe(set, 4, f.directory ? 0x10 : 0x20, 2);
    PutLe(set, 8, f.modified, 4);
    PutLe(set, 12, f.modified, 4);
    PutLe(set, 16, f.modified, 4);
    set[21] = f.tenMs;
    set[23] = f.utcOffset;
    set[32] = 0xC0;
    set[33] = static_cast<std::uint8_t>(0x01 | (f.contiguous ? 0x02 : 0));
    set[35] = static_cast<std::uint8_t>(f.name.size());
    PutLe(set, 40, f.length, 8);
    PutLe(set, 52, f.firstCluster, 4);
    PutLe(set, 56, f.length, 8);
    for (std::size_t i = 0; i < nameEntries; ++i) set[64 + 32 * i] = 0xC1;
    for (std::size_t i = 0; i < f.otherEntries; ++i) set[64 + 32 * (nameEntries + i)] = 0xE0;
    for (std::size_t i = 0; i < f.name.size(); ++i) PutLe(set, 64 + 32 * (i / 15) + 2 + 2 * (i % 15), f.name[i], 2);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i == 2 || i == 3) continue;
        sum = static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
    }
    if (f.spoilChecksum) sum ^= 0x5A5A;
    PutLe(set, 2, sum, 2);
    if (f.deleted)
        for (std::size_t i = 0; i < set.size(); i += 32) set[i] &= 0x7F;
    return set;
}

// A small exFAT volume in memory: 512-byte clusters, FAT at sector 24, root
// directory in cluster 2 (one cluster, end of chain).
struct MiniExfat {
    static constexpr std::uint32_t kClusterSize = 512;
    static constexpr std::uint32_t kFatSector = 24;
    static constexpr std::uint32_t kFatSectors = 8;  // room for 1022 clusters
    static constexpr std::uint32_t kHeapSector = 32;
    static constexpr std::uint32_t kClusters = 1000;
    std::vector<std::uint8_t> image;

    MiniExfat() : image((kHeapSector + kClusters) * 512, 0)
    {
        std::memcpy(image.data() + 3, "EXFAT   ", 8);
        PutLe(image, 72, kHeapSector + kClusters, 8);
        PutLe(image, 80, kFatSector, 4);
        PutLe(image, 84, kFatSectors, 4);
        PutLe(image, 88, kHeapSector, 4);
        PutLe(image, 92, kClusters, 4);
        PutLe(image, 96, 2, 4);
        image[108] = 9;
        image[109] = 0;
        image[510] = 0x55;
        image[511] = 0xAA;
        link(0, 0xFFFFFFF8);
        link(1, 0xFFFFFFFF);
        link(2, 0xFFFFFFFF);
    }
    std::uint64_t clusterOffset(std::uint32_t cluster) const
    {
        return kHeapSector * 512ull + (cluster - 2ull) * kClusterSize;
    }
    void link(std::uint32_t cluster, std::uint32_t next) { PutLe(image, kFatSector * 512 + cluster * 4ull, next, 4); }
    void put(std::uint64_t at, const std::vector<std::uint8_t>& bytes)
    {
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Writes an entry set at entry slot index of the directory that starts at cluster
    // (slots run on into the following clusters of a contiguous directory).
    void entry(std::uint32_t directoryCluster, std::size_t slot, const ExfatFile& f)
    {
        put(clusterOffset(directoryCluster) + 32 * slot, ExfatEntrySet(f));
    }
};

// A small NTFS volume in memory: 512-byte clusters, 1024-byte records, the MFT of
// 64 records from cluster 8. Records 16 and on hold the files added.
struct MiniNtfs {
    static constexpr std::uint64_t kMftCluster = 8;
    static constexpr std::uint64_t kRecords = 64;
    static constexpr std::uint64_t kClusters = 32768;  // 16 MiB
    std::vector<std::uint8_t> image;

    struct File {
        Bytes16 name{};
        int nameSpace = 1;    // Win32
        Bytes16 shortName{};  // a DOS name written before the long one, when given
        bool deleted = false;
        std::vector<std::uint8_t> runs{};  // the encoded run list, end mark included
        std::uint64_t realSize = 0;
        std::uint64_t modified = 132000000000000000ull;  // 100-ns steps since 1601
    };

    MiniNtfs() : image(kClusters * 512, 0)
    {
        std::memcpy(image.data() + 3, "NTFS    ", 8);
        PutLe(image, 11, 512, 2);
        image[13] = 1;
        PutLe(image, 0x28, kClusters, 8);
        PutLe(image, 0x30, kMftCluster, 8);
        image[0x40] = 0xF6;  // 2^10-byte records
        image[510] = 0x55;
        image[511] = 0xAA;
        // The MFT's own record: its data is the 128 clusters of the MFT.
        put(0, {.name = Utf16("$MFT"), .runs = {0x12, 0x80, 0x00, 0x08, 0x00}, .realSize = kRecords * 1024});
    }

    // Writes the record of a file, with its update sequence applied.
    void put(std::size_t number, const File& f)
    {
        std::vector<std::uint8_t> r(1024, 0);
        std::memcpy(r.data(), "FILE", 4);
        PutLe(r, 4, 0x30, 2);  // update sequence at 0x30, three entries
        PutLe(r, 6, 3, 2);
        PutLe(r, 0x10, 1, 2);
        PutLe(r, 0x12, 1, 2);
        PutLe(r, 0x14, 0x38, 2);
        PutLe(r, 0x16, f.deleted ? 0 : 1, 2);
        PutLe(r, 0x1C, 1024, 4);
        std::size_t at = 0x38;
        auto attribute = [&](std::uint32_t type, std::size_t length) {
            length = (length + 7) / 8 * 8;
            PutLe(r, at, type, 4);
            PutLe(r, at + 4, length, 4);
            const std::size_t start = at;
            at += length;
            return start;
        };
        std::size_t si = attribute(0x10, 0x18 + 0x30);
        PutLe(r, si + 0x10, 0x30, 4);
        PutLe(r, si + 0x14, 0x18, 2);
        for (int i = 0; i < 4; ++i) PutLe(r, si + 0x18 + 8 * static_cast<std::size_t>(i), f.modified, 8);
        auto fileName = [&](const Bytes16& name, int nameSpace) {
            const std::size_t nameValue = 0x42 + 2 * name.size();
            std::size_t fn = attribute(0x30, 0x18 + nameValue);
            PutLe(r, fn + 0x10, nameValue, 4);
            PutLe(r, fn + 0x14, 0x18, 2);
            PutLe(r, fn + 0x18, 5, 8);  // parent: the root directory
            PutLe(r, fn + 0x18 + 0x10, f.modified, 8);
            r[fn + 0x18 + 0x40] = static_cast<std::uint8_t>(name.size());
            r[fn + 0x18 + 0x41] = static_cast<std::uint8_t>(nameSpace);
            for (std::size_t i = 0; i < name.size(); ++i) PutLe(r, fn + 0x18 + 0x42 + 2 * i, name[i], 2);
        };
        if (!f.shortName.empty()) fileName(f.shortName, 2);
        fileName(f.name, f.nameSpace);
        std::size_t data = attribute(0x80, 0x40 + f.runs.size());
        r[data + 8] = 1;
        const std::uint64_t clusters = (f.realSize + 511) / 512;
        PutLe(r, data + 0x18, clusters == 0 ? 0 : clusters - 1, 8);
        PutLe(r, data + 0x20, 0x40, 2);
        PutLe(r, data + 0x28, clusters * 512, 8);
        PutLe(r, data + 0x30, f.realSize, 8);
        PutLe(r, data + 0x38, f.realSize, 8);
        std::copy(f.runs.begin(), f.runs.end(), r.begin() + static_cast<std::ptrdiff_t>(data + 0x40));
        PutLe(r, at, 0xFFFFFFFF, 4);
        PutLe(r, 0x18, at + 8, 4);
        // The update sequence: the last two bytes of each 512-byte block move into
        // the array and the sequence number takes their place.
        PutLe(r, 0x30, 1, 2);
        for (std::size_t block = 1; block <= 2; ++block) {
            r[0x30 + 2 * block] = r[block * 512 - 2];
            r[0x30 + 2 * block + 1] = r[block * 512 - 1];
            r[block * 512 - 2] = 1;
            r[block * 512 - 1] = 0;
        }
        std::copy(r.begin(), r.end(), image.begin() + static_cast<std::ptrdiff_t>(kMftCluster * 512 + number * 1024));
    }
};

// The UTF-16 name of an NTFS $FILE_NAME attribute and the record holding it.
inline bool HasUtf16(const std::uint8_t* p, std::size_t n, const std::string& ascii)
{
    std::vector<std::uint8_t> needle;
    for (char c : ascii) {
        needle.push_back(static_cast<std::uint8_t>(c));
        needle.push_back(0);
    }
    return std::search(p, p + n, needle.begin(), needle.end()) != p + n;
}

// An NTFS file record inside an image, edited as the volume holds it: a byte at
// the end of a 512-byte block lives in the record's update sequence array.
struct NtfsRecordEdit {
    std::vector<std::uint8_t>& image;
    std::size_t start;  // the record's first byte in the image

    std::size_t where(std::size_t at) const
    {
        if (at % 512 == 510 || at % 512 == 511) {
            const std::size_t usa = GetLe(image, start + 4, 2);
            return start + usa + 2 * (at / 512 + 1) + at % 2;
        }
        return start + at;
    }
    std::uint8_t get(std::size_t at) const { return image[where(at)]; }
    void set(std::size_t at, std::uint8_t v) { image[where(at)] = v; }
    std::uint64_t le(std::size_t at, int width) const
    {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(get(at + static_cast<std::size_t>(i))) << (8 * i);
        return v;
    }
    void setLe(std::size_t at, std::uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i) set(at + static_cast<std::size_t>(i), static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The offset within the record of the first attribute of the given type.
    std::size_t attribute(std::uint32_t type) const
    {
        std::size_t at = le(0x14, 2);
        while (at + 8 < 1024) {
            const auto t = static_cast<std::uint32_t>(le(at, 4));
            if (t == type) return at;
            if (t == 0xFFFFFFFF) break;
            at += le(at + 4, 4);
        }
        return 0;
    }
};

// The records of an image's MFT when it lies in one piece from the MFT cluster
// (as on a fresh small volume): the offset of the record whose name is given.
inline std::size_t NtfsRecordOf(const std::vector<std::uint8_t>& image, const std::string& name)
{
    const std::uint64_t clusterSize = GetLe(image, 11, 2) * image[13];
    const std::uint64_t mft = GetLe(image, 0x30, 8) * clusterSize;
    for (std::size_t r = 16; r < 256; ++r) {
        const std::size_t at = static_cast<std::size_t>(mft + r * 1024);
        if (std::memcmp(image.data() + at, "FILE", 4) == 0 && HasUtf16(image.data() + at, 1024, name)) return at;
    }
    return 0;
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command with the system tool folders on the path; true on success.
inline bool RunTool(const std::string& command)
{
    const std::string line = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

inline bool HaveTool(const std::string& tool)
{
    return RunTool("command -v " + tool);
}

}  // namespace recovery::testing
