// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/run_entries.h"

#include "rsq/engine/pictures/picture_end.h"
#include "rsq/engine/search/recovered_file_rewrite.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace recovery {

using Ending = RunPicture::Ending;

namespace {
// A live entry whose one extent begins at start and lies on the source: the file
// system places every byte of the file there, in one piece.
bool PlacesInOnePiece(const SurvivingEntry& e, std::uint64_t start, std::uint64_t sourceBytes)
{
    if (e.deleted || e.extents.size() != 1) return false;
    const FileExtent& x = e.extents.front();
    return x.offset == start && x.length == e.size && x.length != 0 && x.offset < sourceBytes &&
           x.length <= sourceBytes - x.offset;
}

// The bytes of one extent; what cannot be read stays zero, as in the written file.
std::vector<std::uint8_t> ReadExtent(RawSource& source, const FileExtent& extent)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(extent.length));
    (void)source.readAt(extent.offset, bytes.data(), bytes.size());
    return bytes;
}

// The picture's own structure does not end inside the file its entry gives: its
// data is damaged (or was cut before it was written whole). Kinds without a
// known structure cannot tell.
bool PictureDataDamaged(std::span<const std::uint8_t> file)
{
    return MakePictureEndFinder(file, file.size()) != nullptr && FindPictureEnd(file) == 0;
}
}  // namespace

EntryFilter PictureEntryFilter(const FormatTable& records, std::uint64_t sourceBytes)
{
    // Only entries named like pictures can match one: the extensions of the
    // format list, the usual longer spellings, and those of the camera raws
    // and media files that are written under the extension of their kind.
    std::vector<std::string> extensions = {"jpeg", "tiff", "jpe", "hif", "heic", "heif", "avif", "cr3", "nef",
                                           "nrw",  "arw",  "sr2", "pef", "srw",  "dng",  "iiq",  "mos", "3fr",
                                           "erf",  "mef",  "rwl", "mp4", "m4v",  "mov",  "3gp",  "3g2"};
    for (const FormatRecord& r : records) {
        std::string ext = r.ext;
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!ext.empty()) extensions.push_back(ext);
    }
    return [extensions, sourceBytes](const SurvivingEntry& e) {
        if (e.firstByte >= sourceBytes || e.size == 0) return false;
        std::size_t dot = e.name.rfind('.');
        if (dot == std::string::npos) return false;
        std::string ext = e.name.substr(dot + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
    };
}

std::vector<const SurvivingEntry*> MatchEntries(const std::vector<SurvivingEntry>& entries,
                                                const std::vector<RunPicture>& pictures, std::uint64_t sourceBytes,
                                                std::vector<bool>* sole)
{
    if (sole) sole->assign(pictures.size(), false);
    std::vector<const SurvivingEntry*> byStart;
    byStart.reserve(entries.size());
    for (const SurvivingEntry& e : entries) byStart.push_back(&e);
    auto earlier = [](const SurvivingEntry* a, const SurvivingEntry* b) { return a->firstByte < b->firstByte; };
    std::stable_sort(byStart.begin(), byStart.end(), earlier);
    std::vector<const SurvivingEntry*> matched(pictures.size(), nullptr);
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const RunPicture& picture = pictures[k];
        SurvivingEntry probe;
        probe.firstByte = picture.start;
        auto [from, to] = std::equal_range(byStart.begin(), byStart.end(), &probe, earlier);
        // Several entries can name the same cluster (a file deleted, another
        // written there later). The picture's own length rules out entries too
        // short for it: the end its structure gives, or where another picture
        // cut its data off. A size that agrees with the end decides; then a live
        // entry comes before a deleted one, and the later file before the earlier
        // (it was written over it).
        std::uint64_t atLeast = 0;
        if (picture.ending == Ending::Exact)
            atLeast = picture.end - picture.start;
        else if (picture.breakAt > picture.start)
            atLeast = picture.breakAt - picture.start;
        // A live entry that places every byte in one piece here is the file as
        // the card holds it: its size stands whatever the bytes after it made of
        // the picture's structure, and it comes before every other entry.
        const SurvivingEntry* best = nullptr;
        int bestRank = -1;
        for (auto it = from; it != to; ++it) {
            const SurvivingEntry& e = **it;
            const bool onePiece = PlacesInOnePiece(e, picture.start, sourceBytes);
            if (e.size < atLeast && !onePiece) continue;
            int rank = onePiece ? 4 : e.deleted ? 0 : 1;
            if (picture.ending == Ending::Exact && e.size == atLeast) rank += 2;
            if (rank > bestRank || (rank == bestRank && e.modified.value_or(0) > best->modified.value_or(0))) {
                best = &e;
                bestRank = rank;
            }
        }
        if (sole) (*sole)[k] = best && to - from == 1;
        matched[k] = best;
    }
    return matched;
}

Status PlaceFromEntries(RawSource& source, const std::function<std::unique_ptr<RecoveredFileWriter>()>& makeWriter,
                        std::uint64_t maxFileSize, std::vector<RunPicture>& pictures,
                        const std::vector<const SurvivingEntry*>& matched, SearchOutcome& outcome)
{
    const std::uint64_t sourceBytes = source.sizeBytes();
    for (std::size_t k = 0; k < pictures.size() && k < matched.size(); ++k) {
        RunPicture& picture = pictures[k];
        const SurvivingEntry* e = matched[k];
        if (!e || e->size == 0 || e->size > maxFileSize) continue;
        // A picture closed at its structure's end keeps it, unless a live entry
        // places it in one piece and ends it elsewhere (data after the picture's
        // end, or a file cut short).
        const bool onePiece = PlacesInOnePiece(*e, picture.start, sourceBytes);
        if (picture.ending == Ending::Exact && (!onePiece || picture.end == picture.start + e->size)) continue;
        if (!e->extents.empty()) {
            // Every byte where the entry says: the extents must begin at the
            // picture, add up to its size and lie on the source.
            std::uint64_t total = 0;
            bool onSource = e->extents.front().offset == picture.start;
            for (const FileExtent& x : e->extents) {
                onSource = onSource && x.length != 0 && x.offset < sourceBytes && x.length <= sourceBytes - x.offset;
                total += x.length;
            }
            if (!onSource || total != e->size) continue;
            std::vector<SourceExtent> pieces;
            for (const FileExtent& x : e->extents) pieces.push_back({x.offset, x.length});
            if (Status rewritten = RewriteRecoveredFile(source, *makeWriter(), outcome.files[k], pieces); !rewritten)
                return rewritten;
            if (picture.ending == Ending::Exact) --outcome.exactEnds;  // counted again below
            if (e->extents.size() > 1) {
                ++outcome.reassembled;
                outcome.states[k] = FileState::Reassembled;
            } else if (onePiece && PictureDataDamaged(ReadExtent(source, e->extents.front()))) {
                ++outcome.exactEnds;
                ++outcome.damagedPictures;
                outcome.states[k] = FileState::WholeDamaged;
            } else {
                ++outcome.exactEnds;
                outcome.states[k] = FileState::Whole;
            }
        } else if (picture.ending == Ending::Open && picture.breakAt == 0 && picture.failedAt == 0) {
            // Written in one piece up to the next start or the size limit: the
            // entry's size says where the file really ended.
            std::error_code ec;
            std::uint64_t written = std::filesystem::file_size(outcome.files[k], ec);
            if (ec || written <= e->size) continue;
            std::filesystem::resize_file(outcome.files[k], e->size, ec);
            if (ec) return Status::Failure("Cannot shorten " + outcome.files[k] + ": " + ec.message());
            ++outcome.exactEnds;
            outcome.states[k] = FileState::Whole;
        } else {
            continue;
        }
        picture.ending = Ending::Exact;
        picture.end = picture.start + e->size;
        picture.breakAt = picture.failedAt = picture.uniformAt = 0;
        picture.exact = true;
    }
    return Status();
}

void NameFromEntries(const std::string& destination, const std::vector<const SurvivingEntry*>& matched,
                     std::vector<RunPicture>& pictures, SearchOutcome& outcome)
{
    // Collisions are numbered on; a name that stays taken this often is given up.
    constexpr std::uint64_t kMostTries = 1000;
    for (std::size_t k = 0; k < outcome.files.size() && k < matched.size(); ++k) {
        const SurvivingEntry* e = matched[k];
        if (!e) continue;
        const std::string from = outcome.files[k];
        std::string ext = std::filesystem::path(from).extension().string();
        if (!ext.empty()) ext.erase(0, 1);
        for (std::uint64_t n = 1; n <= kMostTries; ++n) {
            std::string to = OriginalFileName(destination, e->name, ext, n);
            if (to.empty()) break;
            int error = RenameWithoutReplacing(from, to);
            if (error == 0) {
                outcome.files[k] = to;
                pictures[k].modified = e->modified;
                ++outcome.originalNames;
                break;
            }
            if (error != EEXIST) break;
        }
    }
}

void SetFileTimesFromEntries(const std::vector<std::string>& files, const std::vector<RunPicture>& pictures)
{
    for (std::size_t k = 0; k < files.size() && k < pictures.size(); ++k) {
        if (!pictures[k].modified) continue;
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(*pictures[k].modified);
        times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, files[k].c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

}  // namespace recovery
