// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a search brought back: the counts and files of the run, and the record
// the search keeps of each file it wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recovery {

enum class SearchStatus {
    Finished,  // ran to the end of the volume
    Stopped,   // ended on the stop request
    Declined,  // the user did not accept the change to the intensive search
    Failed,    // a recovered file could not be written; error says which and why
};

enum class SearchMethod { Fast, Intensive };

// How one written file ended, as the end-of-run counts count it.
enum class FileState {
    Whole,         // closed at the end its structure gives (or its live entry, when it places it in one piece)
    WholeDamaged,  // whole as its live entry places it in one piece, but its picture data is damaged
    Reassembled,   // a JPEG put back together from the clusters that continue it
    Incomplete,    // a JPEG whose continuation was not found, written as found
    EndNotFound,   // structure broken, or the size limit or the next start came first
    Unchecked,     // plain carving: the file runs to the next start or the size limit
};

struct SearchOutcome {
    SearchStatus status = SearchStatus::Finished;
    SearchMethod method = SearchMethod::Fast;  // the search that produced the result
    std::uint64_t found = 0;                   // pictures begun
    std::uint64_t readErrors = 0;              // sectors that could not be read and were taken as zeros
    std::string error;                         // for Failed: which file and why
    std::vector<std::string> files;            // paths of the files this search wrote, in order
    // Unless the carving is plain: files closed at the end their structure gives;
    // JPEGs whose data broke off at a cluster boundary and that were put back
    // together from the clusters that continue them; such JPEGs that could not
    // be completed (no continuation found, or the source ended first), written
    // as found; and the other files whose end was not found (broken structure,
    // the size limit or the next start came first, or a kind without a known
    // structure). Together they make up the files written.
    std::uint64_t exactEnds = 0;
    std::uint64_t reassembled = 0;
    std::uint64_t incomplete = 0;
    std::uint64_t endNotFound = 0;
    // Of exactEnds: files whole as their live entry gives them whose picture
    // structure does not end inside them (FileState::WholeDamaged).
    std::uint64_t damagedPictures = 0;
    std::vector<FileState> states;  // per entry of files
    // Files that took their original name (and date, when the card kept one)
    // from what survives of the source's file system.
    std::uint64_t originalNames = 0;
};

// The search's record of one file of the run: where its picture lies on the
// source and how the pass, the repair and the naming left it.
struct RunPicture {
    // How the file ended in the pass over the source.
    enum class Ending {
        Open,    // still being written, or closed at the size limit or the next start
        Exact,   // closed at the end its structure gives
        Broken,  // a JPEG whose data broke off (see breakAt, failedAt)
        CutOff,  // a JPEG still being walked when the source ended, or an ISO media
                 // file (a clip, a HEIC) still in its boxes when the source ended or
                 // another picture began: kept as found, counted incomplete
    };
    std::uint64_t start = 0;  // where it begins on the source
    bool jpeg = false;
    // Built on TIFF: after the run it takes the extension of the raw type its
    // first directory shows.
    bool tiff = false;
    bool iso = false;  // an ISO base media file: a clip, a HEIF/AVIF photo, a CR3
    Ending ending = Ending::Open;
    std::uint64_t end = 0;        // where it ends on the source (Exact)
    std::uint64_t breakAt = 0;    // where its data was cut off (another picture's start, a uniform unit), or 0
    std::uint64_t failedAt = 0;   // where on the source the bytes that broke its structure begin, or 0
    std::uint64_t uniformAt = 0;  // the first unit of one byte value over and over inside it, or 0
    // Closed at its structure's end, or written whole from its entry or its
    // continuation: the post-check leaves it alone.
    bool exact = false;
    // The modification time of the surviving entry whose name it took.
    std::optional<std::int64_t> modified;
};

}  // namespace recovery
