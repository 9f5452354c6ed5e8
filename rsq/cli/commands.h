#pragma once
// The subcommands of rsq-cli. Each returns the process exit code.

#include <cstdint>
#include <string>

namespace recovery::cli {

enum ExitCode {
    kOk = 0,
    kUsage = 1,       // bad command line
    kBadInput = 2,    // missing source, unreadable format list, destination not writable
    kRunFailed = 3,   // a recovered file could not be written
    kNotDone = 4,     // the user declined the intensive search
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
};

int RunScan(const ScanOptions& options);

int RunFormatListEncrypt(const std::string& plainPath, const std::string& outPath);
int RunFormatListDecrypt(const std::string& storedPath, const std::string& outPath);
int RunFormatListCheck(const std::string& path);

// Reads a whole file; false with a message on failure.
bool ReadWholeFile(const std::string& path, std::string& content, std::string& error);
// Writes a file through a temporary name, so a failure leaves no partial file.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& error);

}  // namespace recovery::cli
