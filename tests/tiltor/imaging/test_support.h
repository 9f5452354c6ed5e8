// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the metadata tests: a scratch folder and a diagnostics collector.

#include "tiltor/imaging/metadata/exif_reader.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tiltor::imaging::testing {

// Owns a fresh folder under the system temp directory and deletes it, contents included, on
// destruction. It cannot be copied, so only one owner removes the folder.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tiltor-imaging-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place, so pattern then holds the created
        // name. On failure path_ stays empty.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A context whose reports are collected instead of printed.
struct CollectedReports {
    std::vector<std::string> lines;
    // The returned context's callback captures this, so it must not be used after the collector is
    // gone. With no argument it uses the standard camera table.
    MetadataContext context(const CameraTable* table = &CameraTable::standard())
    {
        return {table, [this](const std::string& line) { lines.push_back(line); }};
    }
    // Matches text as a substring of any collected line, not as a whole line.
    bool contains(const std::string& text) const
    {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace tiltor::imaging::testing
