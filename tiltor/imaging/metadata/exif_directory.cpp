// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/exif_directory.h"

#include <cstdint>

namespace tiltor::imaging {

namespace {

// Checks directory and entry headers of an EXIF block before any value is read. open reads a
// directory's 16-bit entry count and rejects a directory whose entries would end past the block.
// forEachEntry then steps through the 12-byte entries, spending one unit of the walker-wide budget
// per entry and passing on only what readEntry accepts. readEntry rejects unknown formats,
// component counts above kMaxComponents and value pointers outside the block. It resolves each
// value to a block position: inline at pos + 8 when it fits in four bytes, otherwise the stored
// offset plus kExifTiffBase.
constexpr std::uint32_t kMaxComponents = 65536;

}  // namespace

std::optional<ExifDirectory> ExifDirectoryWalker::open(std::size_t position)
{
    ExifDirectory directory;
    directory.position = position;
    // A position within two bytes of the end gives count 0 instead of reading past the block. For
    // a 100-byte block and position 99, count is 0 and entriesEnd is 101, which the next check
    // still rejects.
    directory.count = position + 2 <= values_.size() ? values_.get16(position) : 0;
    if (directory.entriesEnd() > values_.size()) {
        diagnostics_.nonfatal("Illegally sized directory");
        return std::nullopt;
    }
    return directory;
}

bool ExifDirectoryWalker::forEachEntry(const ExifDirectory& directory,
                                       const std::function<void(const ExifEntry&)>& visit)
{
    for (std::size_t i = 0; i < directory.count; ++i) {
        // The budget is taken before the entry is read, so entries that are rejected still count
        // against it.
        if (!takeEntryBudget()) {
            return false;
        }
        if (const std::optional<ExifEntry> entry = readEntry(directory.position + 2 + kExifEntrySize * i)) {
            visit(*entry);
        }
    }
    return true;
}

bool ExifDirectoryWalker::takeEntryBudget()
{
    if (entriesLeft_ == 0) {
        return false;
    }
    // The entry that spends the last unit is still visited and the report appears once; only later
    // entries are refused, without a new message.
    if (--entriesLeft_ == 0) {
        diagnostics_.nonfatal("Too many directory entries (corrupt exif header)");
    }
    return true;
}

std::optional<ExifEntry> ExifDirectoryWalker::readEntry(std::size_t pos)
{
    ExifEntry entry;
    entry.tag = values_.get16(pos);
    entry.format = values_.get16(pos + 2);
    const std::uint32_t components = values_.get32(pos + 4);
    if (entry.format > kExifLargestFormat) {
        diagnostics_.nonfatal("Illegal number format %d for tag %04x", entry.format, entry.tag);
        return std::nullopt;
    }
    if (components > kMaxComponents) {
        diagnostics_.nonfatal("Illegal number of components %d for tag %04x", static_cast<int>(components), entry.tag);
        return std::nullopt;
    }
    entry.byteCount = components * exifFormatSize(entry.format);
    // Values of four bytes or less sit in the entry's own offset field; larger ones are found
    // through the offset.
    if (entry.byteCount > 4) {
        const std::uint64_t offset = values_.get32(pos + 8);
        // The offset is widened to 64 bits so offset + byteCount cannot wrap. The limit subtracts
        // kExifTiffBase because offsets count from the TIFF header: in a 1000-byte block, a value
        // may end at offset 992 at most.
        if (offset + entry.byteCount > values_.size() - kExifTiffBase) {
            diagnostics_.nonfatal("Illegal value pointer for tag %04x", entry.tag);
            return std::nullopt;
        }
        entry.value = kExifTiffBase + static_cast<std::size_t>(offset);
    } else {
        entry.value = pos + 8;
    }
    return entry;
}

}  // namespace tiltor::imaging
