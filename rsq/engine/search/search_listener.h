// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the engine talks to its front end during a search: counters, questions,
// messages and the stop event. Every method has a harmless default so that a
// front end implements only what it shows.

#include "rsq/engine/source/rescue_copy.h"

#include <cstdint>

namespace recovery {

// Questions a search asks before it goes on with the intensive search instead
// of the fast one; the front end words them.
enum class SearchQuestion {
    NtfsFastUnavailable,  // the fast search cannot walk an NTFS volume
    TooDamaged,           // no FAT or exFAT volume, on the source itself or in its partitions
};

// What a search tells the user without asking.
enum class SearchNotice {
    NoFilesFound,  // the fast search found nothing; the intensive search follows
};

class SearchListener {
public:
    virtual ~SearchListener() = default;
    virtual void totalSectors(std::uint64_t /*sectors*/) {}
    // Called at most once per chunk: the sector reached and the percentage done.
    virtual void progress(std::uint64_t /*sector*/, int /*percent*/) {}
    virtual void picturesFound(std::uint64_t /*count*/) {}
    // After the pass, while the broken pictures it found are being mended:
    // done of total have been tried (0 when the stage begins, total at its
    // end), and percent of the stage is behind (it moves on also while a hard
    // picture is tried again and again).
    virtual void repairProgress(std::uint64_t /*done*/, std::uint64_t /*total*/, int /*percent*/) {}
    virtual void readErrors(std::uint64_t /*sectors*/) {}
    // After a read failed: the source is being mapped, its readable areas first,
    // before the search goes on; how much is read, unreadable and left, and the
    // time left with the failing reads counted in.
    virtual void mappingSource(const RescueProgress& /*progress*/) {}
    // A question with OK and Cancel; true for OK.
    virtual bool confirm(SearchQuestion /*question*/) { return false; }
    // An information message the user acknowledges.
    virtual void inform(SearchNotice /*notice*/) {}
    // A search ended on the stop request.
    virtual void RecoCanceled() {}
};

}  // namespace recovery
