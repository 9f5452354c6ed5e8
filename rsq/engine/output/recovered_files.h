// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Naming and writing of recovered files.

#include "rsq/engine/common/status.h"

#include <cstdint>
#include <memory>
#include <string>

namespace recovery {

// The name of a recovered file: the destination (folder and base name) followed
// by the running number, a dot and the extension ("/media/rescued/card12.jpg").
std::string RecoveredFileName(const std::string& destination, std::uint64_t n, const std::string& ext);

// The highest number among the entries of the destination folder named like
// recovered files of this destination (base name, number, ".", anything); 0 when
// there are none. A search numbers its files on after it, so that it never
// replaces a file it did not write.
std::uint64_t HighestRecoveredNumber(const std::string& destination);

// The name a recovered file takes from the name its file had on the card: the
// destination (folder and base name), "_", the card's name made safe for the
// destination, and for the nth file that would take that name "-n" before the
// extension ("/media/rescued/card_IMG_1234-2.JPG"). The card's name loses what
// could lead elsewhere or hide the file: '/', backslash, control characters and
// bytes that are not UTF-8 become '_', leading and trailing dots and spaces go;
// its extension is kept (ext is added when it has none) and the whole name stays
// within 255 bytes. Empty when nothing usable is left of the card's name.
std::string OriginalFileName(const std::string& destination, const std::string& cardName, const std::string& ext,
                             std::uint64_t n);

// Renames from to to unless something exists at to: 0 when done, EEXIST when the
// name is taken, another errno value when the rename failed otherwise.
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// The file being filled. The searches write through this interface so that tests
// can make writes fail (a full disk) without a real full disk.
class RecoveredFileWriter {
public:
    virtual ~RecoveredFileWriter() = default;
    // Creates a new, empty file at path; fails when anything exists there already.
    virtual Status begin(const std::string& path) = 0;
    virtual Status append(const std::uint8_t* data, std::size_t len) = 0;
    // False when the file was deleted (by someone else) while being filled.
    virtual bool stillExists() = 0;
    virtual std::uint64_t size() const = 0;
    virtual bool isOpen() const = 0;
    virtual Status close() = 0;
};

std::unique_ptr<RecoveredFileWriter> MakeRecoveredFileWriter();

}  // namespace recovery
