#pragma once
// Naming and writing of recovered files.

#include "rsq/engine/status.h"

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
