// SPDX-License-Identifier: GPL-3.0-or-later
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
// The user's data folder for this program ($XDG_DATA_HOME/rsq, else ~/.local/share/rsq
// of $HOME or, without it, of the account's home folder); empty when there is none.
std::string UserDataFolder();

// The file the build puts beside the programs it makes. A program whose folder holds it
// runs from its build tree and keeps an updated format list next to itself; any other
// program is installed (under /usr, /usr/local or any other prefix) and never writes
// into its own folder, even when it could (as root): updates go to the user's data folder.
inline constexpr const char* kBuildTreeMarker = ".build-tree";
bool RunsFromBuildTree(const std::string& programFolder);

// Reads "rsq.conf" in programFolder (lines "key = value", '#' starts a comment;
// keys formatlist_passphrase, update_server, website, plainCarving).
// The environment variables RSQ_FORMATLIST_PASSPHRASE, RSQ_UPDATE_SERVER and
// RSQ_WEBSITE override it.
Configuration LoadConfiguration(const std::string& programFolder);

// The format list in use. In the build tree the one next to the program; an installed
// program reads the user's copy (written by updates) when present, else the one
// installed next to it.
std::string FormatListPath(const std::string& programFolder);

// Where a format-list update stores the new list: next to the program in the build tree,
// else in the user's data folder. Empty when an installed program finds no user folder.
std::string UpdatedFormatListPath(const std::string& programFolder);

}  // namespace recovery
