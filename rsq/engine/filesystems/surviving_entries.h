// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What survives of a volume's file system: directory entries (live or deleted)
// with a file's name, size, time and where its data lies. The searches use them
// to give recovered pictures their original names and dates.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace recovery {

// A run of a file's bytes on the volume, in bytes from the start of the source.
struct FileExtent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct SurvivingEntry {
    std::string name;             // UTF-8 as stored on the volume; not yet made safe for a destination
    std::uint64_t firstByte = 0;  // where the file's first cluster lies, in bytes from the start of the source
    std::uint64_t size = 0;       // the file's length in bytes
    // Last modification, in seconds since 1970-01-01 UTC, when the entry gives one.
    std::optional<std::int64_t> modified;
    bool deleted = false;
    // The file's whole placement when the entry gives it (NTFS data runs, an
    // exFAT file without a cluster chain, a FAT chain still intact); empty when
    // only the first cluster is known.
    std::vector<FileExtent> extents;
};

// Decides which entries a reader keeps, so that the memory a large volume's
// directories take stays bounded by what can match a picture.
using EntryFilter = std::function<bool(const SurvivingEntry&)>;

}  // namespace recovery
