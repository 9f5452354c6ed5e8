// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Walks the entries of one directory (IFD) of an EXIF block: each entry's tag, format,
// count and value, checked against the block before anyone reads the value. One walker
// serves every directory of a block, so the entry budget that stops blocks of densely
// overlapping directories counts all of them.

#include "tiltor/imaging/metadata/diagnostics.h"
#include "tiltor/imaging/metadata/exif_values.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace tiltor::imaging {

// Offsets inside an EXIF block count from the TIFF header, which follows the segment's
// length field and "Exif\0\0".
constexpr std::size_t kExifTiffBase = 8;
constexpr std::size_t kExifEntrySize = 12;

// One usable entry: its value lies wholly inside the block.
struct ExifEntry {
    unsigned tag = 0;
    int format = 0;
    std::size_t value = 0;  // position of the value in the block
    std::size_t byteCount = 0;
};

// A directory whose entries lie inside the block.
struct ExifDirectory {
    std::size_t position = 0;
    std::size_t count = 0;

    // Where the entries end: the link to the next directory, when there is one.
    std::size_t entriesEnd() const { return position + 2 + kExifEntrySize * count; }
};

class ExifDirectoryWalker {
public:
    // `values` covers a whole block whose header has been checked (at least the TIFF header).
    ExifDirectoryWalker(const ExifValues& values, Diagnostics& diagnostics) : values_(values), diagnostics_(diagnostics)
    {
    }

    const ExifValues& values() const { return values_; }
    Diagnostics& diagnostics() const { return diagnostics_; }

    // The directory at `position` (its count read there, 0 past the block's end);
    // nothing, reported, when its entries run past the block's end.
    std::optional<ExifDirectory> open(std::size_t position);

    // Hands each usable entry of `directory` to `visit`, in order; entries of an unknown
    // format, of a huge count or with a value outside the block are reported and
    // skipped. False when the block's entry budget ran out before the last entry.
    bool forEachEntry(const ExifDirectory& directory, const std::function<void(const ExifEntry&)>& visit);

private:
    bool takeEntryBudget();
    std::optional<ExifEntry> readEntry(std::size_t pos);

    const ExifValues& values_;
    Diagnostics& diagnostics_;
    // A 64 KiB block holds at most about 5460 entries that do not overlap; more work
    // than this means directories that overlap on purpose.
    std::size_t entriesLeft_ = 8192;
};

}  // namespace tiltor::imaging
