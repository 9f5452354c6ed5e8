// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The format-list update: asks the update server for its version file, and
// installs a newer list when the program itself is recent enough. A downloaded
// list replaces the user's copy only after it has been deciphered, parsed and
// found to offer picture types, and the replacement is a rename, so a failed or
// tampered download leaves the list in use untouched. Plain C++ over libcurl.

#include "rsq/engine/common/status.h"

#include <cstdint>
#include <optional>
#include <string>

namespace recovery::ui {

struct UpdateSettings {
    std::string server;  // "https://updates.example.org"; the paths /update/... are appended
    std::string passPhrase;
    std::string installedListVersion;  // FormatListVersion of the list in use
    std::string installedAppVersion;   // ListAppVersion of the list in use
    std::string targetPath;            // where a new list is written
    long connectTimeoutSeconds = 10;
    long timeoutSeconds = 60;
};

enum class UpdateResult {
    NewAppVersion,       // the server offers a newer program; nothing was downloaded
    ListInstalled,       // a newer list was checked and installed
    NoUpdate,            // everything is current
    VersionFileInvalid,  // update.xml is not well-formed or lacks the versions; nothing changes
    DownloadFailed,      // the server could not be reached, answered with an error or timed out
    ListRejected,        // the downloaded list failed to decipher or to parse
    SaveFailed,          // the checked list could not be written
};

struct UpdateOutcome {
    UpdateResult result = UpdateResult::NoUpdate;
    std::string error;  // for DownloadFailed, ListRejected, SaveFailed
};

UpdateOutcome RunFormatListUpdate(const UpdateSettings& settings);

// A version text as a 16-bit integer; nothing for text that is not a whole
// number in range.
std::optional<std::int16_t> VersionNumber(const std::string& text);

// Fetches url (http or https; https is verified against the system's
// certificates) and gives the body. Bodies above maxBytes are refused.
recovery::Result<std::string> HttpGet(const std::string& url, long connectTimeoutSeconds, long timeoutSeconds,
                                      std::size_t maxBytes = 8u << 20);

// Writes text followed by CR LF to a new file beside path and renames it over
// path, so that path holds either the old or the complete new list.
recovery::Status SaveFormatList(const std::string& path, const std::string& text);

}  // namespace recovery::ui
