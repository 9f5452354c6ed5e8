// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cuts recovered files right after the last occurrence of their type's end
// marker, so that the unrelated data a search appends after a picture goes away.
// A JPEG (end marker FF D9, content starting with FF D8) is cut after the marker
// that closes its main image, found by walking its segments, never after the end
// marker of the thumbnail embedded in it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recovery {

// The post-check's report, one call per event. Nothing is reported for a file
// that was shortened or already ended with the marker, except through shortened().
class PostCheckListener {
public:
    virtual ~PostCheckListener() = default;
    virtual void noValidDir() {}
    virtual void noFilesFound() {}
    // The folder exists but its list of files cannot be read; reason says why.
    virtual void folderNotReadable(const std::string& /*reason*/) {}
    // forReading: opening for reading failed; false: opening for the cut failed.
    virtual void couldNotOpenFile(bool /*forReading*/, const std::string& /*fileName*/) {}
    virtual void couldNotReadFile(const std::string& /*fileName*/) {}
    virtual void couldNotWriteFile(const std::string& /*fileName*/) {}
    virtual void endStringNotFound(const std::string& /*fileName*/) {}
    // A JPEG whose main image has no end marker (it lost its tail, or its structure
    // breaks before the end); an end marker it holds belongs to an embedded
    // thumbnail or lies where the structure cannot vouch for it. Left as found.
    virtual void mainImageEndNotFound(const std::string& /*fileName*/) {}
    // A file was cut from oldSize to newSize bytes.
    virtual void shortened(const std::string& /*fileName*/, std::uint64_t /*oldSize*/, std::uint64_t /*newSize*/) {}
    // The check ended on StopPostCheck: checked files were done, left ones not touched.
    virtual void PostCheckCanceled(std::size_t /*checked*/, std::size_t /*left*/) {}
};

// Position of the last byte of the last occurrence of marker in content, or
// nullopt. Each marker entry is a byte in uppercase hexadecimal without a leading
// zero ("FF", "D9", "A", "0"); an entry in any other spelling never matches.
std::optional<std::uint64_t> FindEndString(const std::vector<std::uint8_t>& content,
                                           const std::vector<std::string>& marker);

class cPostCheck {
public:
    explicit cPostCheck(PostCheckListener* listener = nullptr);

    std::string recoFolder;       // folder whose files are checked
    std::string formatExtension;  // without the dot; letter case does not matter
    // The end marker, one byte per entry in uppercase hexadecimal without a
    // leading zero ("FF", "D9", "A"); a marker with an entry spelt otherwise is
    // never found. Read into bytes once when processFiles starts.
    std::vector<std::string> endString;
    // When not empty, only files named namePrefix + number + "." + extension are
    // checked: the files a search wrote, not the user's own pictures in the folder.
    std::string namePrefix;

    // A stop request, looked at before each file: the file in hand is always finished.
    std::atomic<bool> StopPostCheck{false};
    // When set, exactly these files of recoFolder (names without folder) are
    // checked, those with formatExtension: the files one search wrote. When not
    // set, every matching file of the folder.
    std::optional<std::vector<std::string>> onlyFiles;

    // Checks every matching file of the folder once and reports through the listener.
    void processFiles();

private:
    bool FolderIsValid() const;
    bool CollectFiles();
    bool hasFormatExtension(const std::string& name) const;
    bool selected(const std::string& name) const;
    void checkFile(const std::string& name);

    PostCheckListener silent_;
    PostCheckListener* listener_;
    std::vector<std::string> files_;
    std::string listError_;             // why the folder could not be listed
    std::vector<std::uint8_t> marker_;  // endString as bytes, read once per run
};

}  // namespace recovery
