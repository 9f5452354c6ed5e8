// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/formats/configuration.h"

#include "rsq/engine/common/trim.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <pwd.h>
#include <unistd.h>

namespace recovery {
namespace fs = std::filesystem;

// The folder comes from the /proc/self/exe link. When that cannot be read, "." is returned, so the
// files beside the program are looked for in the working directory.
std::string ProgramFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

namespace {
// $HOME, else the home folder of the account (a program started by a service may have no $HOME).
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir)
        return account->pw_dir;
    return {};
}
}  // namespace

// An empty result means there is no user folder; the format-list paths below then fall back to the
// program folder or to nothing.
std::string UserDataFolder()
{
    // XDG folders are used only when given as absolute paths; a relative one is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return (fs::path(xdg) / "rsq").string();
    std::string home = HomeFolder();
    if (!home.empty()) return (fs::path(home) / ".local" / "share" / "rsq").string();
    return {};
}

bool RunsFromBuildTree(const std::string& programFolder)
{
    std::error_code ec;
    // An error while checking counts as no marker, because exists with an error code returns
    // false.
    return fs::exists(fs::path(programFolder) / kBuildTreeMarker, ec);
}

// The file is optional, and source is set only when it opens. Blank lines, lines starting with '#'
// and lines without '=' are skipped. Each line is split at its first '=', so a value may itself
// contain '='. A key given twice keeps its last value, and unknown keys are ignored. Non-empty
// environment variables then override the file.
Configuration LoadConfiguration(const std::string& programFolder)
{
    Configuration config;
    fs::path file = fs::path(programFolder) / "rsq.conf";
    std::ifstream in(file);
    if (in) {
        config.source = file.string();
        std::string line;
        while (std::getline(in, line)) {
            line = Trim(line);
            if (line.empty() || line[0] == '#') continue;
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = Trim(line.substr(0, eq));
            std::string value = Trim(line.substr(eq + 1));
            if (key == "formatlist_passphrase") config.passPhrase = value;
            if (key == "update_server") config.updateServer = value;
            if (key == "website") config.website = value;
            // Only "1", "true" or "yes" exactly turn this on; any other value, "True" included,
            // turns it off.
            if (key == "plainCarving") config.plainCarving = value == "1" || value == "true" || value == "yes";
        }
    }
    if (const char* p = std::getenv("RSQ_FORMATLIST_PASSPHRASE"); p && *p) config.passPhrase = p;
    if (const char* s = std::getenv("RSQ_UPDATE_SERVER"); s && *s) config.updateServer = s;
    if (const char* w = std::getenv("RSQ_WEBSITE"); w && *w) config.website = w;
    return config;
}

std::string FormatListPath(const std::string& programFolder)
{
    // Inside the build tree the user's copy is skipped, so the list beside the program is always
    // used there.
    std::string user = RunsFromBuildTree(programFolder) ? std::string() : UserDataFolder();
    if (!user.empty()) {
        fs::path candidate = fs::path(user) / "formatlist.xml";
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return (fs::path(programFolder) / "formatlist.xml").string();
}

std::string UpdatedFormatListPath(const std::string& programFolder)
{
    // This is where an updated list is written. Outside the build tree it is empty when there is
    // no user folder, so no update has a place to go.
    if (RunsFromBuildTree(programFolder)) return (fs::path(programFolder) / "formatlist.xml").string();
    std::string user = UserDataFolder();
    if (user.empty()) return {};
    return (fs::path(user) / "formatlist.xml").string();
}

}  // namespace recovery
