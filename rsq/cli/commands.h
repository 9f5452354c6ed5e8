// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The subcommands of rsq-cli. Each returns the process exit code.

#include <cstdint>
#include <string>
#include <vector>

namespace recovery::cli {

enum ExitCode {
    kOk = 0,
    kUsage = 1,      // bad command line
    kBadInput = 2,   // missing source, unreadable format list, destination not writable
    kRunFailed = 3,  // a recovered file could not be written
    kNotDone = 4,    // the user declined the intensive search
    kInterrupted = 130,
};

struct ScanOptions {
    std::string source;
    std::string destination;
    std::string type = "JPG";
    std::string thumbnails = "auto";
    std::string method = "fast";
    double maxSizeMb = 15;
    bool yes = false;
    bool no = false;
    std::string formatList;  // empty: the installed list
    bool noPostcheck = false;
    bool plain = false;              // plain carving: no file is closed at the end its structure gives
    std::string names = "original";  // "original": names and dates from the source's file system; "numbered"
    bool sheet = false;              // a page with a preview of every recovered file, beside them
};

int RunScan(const ScanOptions& options);

// The media check of a source: empty sectors, sectors with data, share in use.
int RunMediaCheck(const std::string& source);
// Type, capacity, readiness, file system and cluster figures of a source.
int RunInfo(const std::string& source);
// Cuts the files with extension ext in folder after their last end marker
// (one hexadecimal byte per entry of endMarker).
int RunPostCheck(const std::string& folder, const std::string& ext, const std::vector<std::string>& endMarker);

struct ImageOptions {
    std::string source;
    std::string image;
    std::string map;  // empty: image + ".map"
};

// Copies a failing source into an image file, readable areas first, recording what
// was read in a map file; an existing map makes it go on where it stopped.
int RunImage(ImageOptions options);

int RunFormatListEncrypt(const std::string& plainPath, const std::string& outPath);
int RunFormatListDecrypt(const std::string& storedPath, const std::string& outPath);
int RunFormatListCheck(const std::string& path);

}  // namespace recovery::cli
