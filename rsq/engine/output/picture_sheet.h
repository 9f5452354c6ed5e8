// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page that shows what a run brought back: one tile per recovered file with
// its preview, its name (a link to the file), its size and how it ended, and
// the run's counts above them. The page stands on its own: no script, no
// network, its style inline, the previews small JPEG files in a folder beside
// it, every link relative, so that it opens from the folder in any browser.

#include "rsq/engine/common/status.h"
#include "rsq/engine/output/run_outcome.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recovery {

struct SheetRun {
    std::vector<std::string> files;  // paths of the run's files, in order
    std::vector<FileState> states;   // per file; missing entries count as unchecked
    std::uint64_t exactEnds = 0, reassembled = 0, incomplete = 0, endNotFound = 0;
    bool plainCarving = false;
    // Files that took their name and date from the source's file system; unset when
    // the run kept numbered names.
    std::optional<std::uint64_t> originalNames;
};

struct SheetWritten {
    std::string page;               // the page's path
    std::string thumbnailFolder;    // the previews' folder
    std::uint64_t previews = 0;     // files shown with a preview
    std::uint64_t broken = 0;       // files that could not be decoded
    std::uint64_t unsupported = 0;  // files of a type without previews here
    std::uint64_t clips = 0;        // video clips, shown with their running time
};

// The page's name in folder: "index.html", or "index-2.html", "index-3.html", …
// when the user already has one; the previews' folder is named after it
// ("index-thumbnails"). Neither replaces anything that is there.
struct SheetPlace {
    std::string page;
    std::string thumbnailFolder;
};
Result<SheetPlace> ChooseSheetPlace(const std::string& folder);

// Writes the page for run into folder (the folder the files were written to).
// Reads one file at a time. On failure nothing of the page is left behind: the
// previews written so far are removed, and the page, written last, never
// appears half written. stop, when set, ends it early the same way.
Result<SheetWritten> WritePictureSheet(const std::string& folder, const SheetRun& run,
                                       const std::atomic<bool>* stop = nullptr);

// The parts of the page, for the tests: text made safe inside HTML, and a file
// name made safe inside a relative link.
std::string EscapeHtml(const std::string& text);
std::string EscapeLinkName(const std::string& name);

}  // namespace recovery
