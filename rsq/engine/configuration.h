#pragma once
// Where the program's files live and the values configured at installation:
// the format-list pass phrase and the update server.

#include <string>

namespace recovery {

struct Configuration {
    std::string passPhrase;
    std::string updateServer;
    std::string website;  // the project's page, opened from the window
    std::string source;   // the file the values came from, for messages
    // "plainCarving = 1": recovered files run to the next start or the size limit,
    // without being closed at the end their structure gives.
    bool plainCarving = false;
};

// Folder of the running executable.
std::string ProgramFolder();
// The user's data folder for this program ($XDG_DATA_HOME/rsq, else ~/.local/share/rsq).
std::string UserDataFolder();

// Reads "rsq.conf" in programFolder (lines "key = value", '#' starts a comment;
// keys formatlist_passphrase, update_server, website, plainCarving).
// The environment variables RSQ_FORMATLIST_PASSPHRASE, RSQ_UPDATE_SERVER and
// RSQ_WEBSITE override it.
Configuration LoadConfiguration(const std::string& programFolder);

// The format list in use: the user's copy (written by updates) when present,
// else the one installed next to the program.
std::string FormatListPath(const std::string& programFolder);

}  // namespace recovery
