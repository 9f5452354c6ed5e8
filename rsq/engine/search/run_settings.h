// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The choices one search runs with. A front end fills a copy and hands it to
// the search, which reads nothing else the front end may change meanwhile.

#include "rsq/engine/formats/format_list.h"

#include <cstdint>
#include <string>

namespace recovery {

struct RunSettings {
    std::string destination;  // folder path followed by the base name of the recovered files
    std::string pictureChoice = "JPG";
    ThumbnailOption thumbnails = ThumbnailOption::Automatic;
    std::uint64_t MaxFileSize = 15ull * 1024 * 1024;  // a recovered file is closed when it reaches this size
    // Plain carving: every file runs from its start to the next start or
    // MaxFileSize. Otherwise a file whose structure gives its end is closed there
    // and nothing after it is written, and a JPEG whose data breaks off is put
    // back together from the clusters that continue it, once the pass is done.
    bool plainCarving = false;
    // Recovered pictures take the name, date and placement their file had on the
    // source when its file system still holds an entry for them; otherwise, or
    // when false, they keep their numbered names.
    bool originalNames = true;
};

}  // namespace recovery
