#pragma once
// The recovery engine: the format list, the open volume, the searches and the
// state that carries from one run to the next. One object per open source.

#include "rsq/engine/common/status.h"
#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/output/recovered_files.h"
#include "rsq/engine/search/fragment_mend.h"
#include "rsq/engine/search/post_check.h"
#include "rsq/engine/search/search_listener.h"
#include "rsq/engine/source/drive_info.h"
#include "rsq/engine/source/media_check.h"
#include "rsq/engine/source/volume.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

class rsq {
public:
    explicit rsq(SearchListener* listener = nullptr);

    void setListener(SearchListener* listener) { listener_ = listener ? listener : &silent_; }

    // Reads, deciphers and parses the format list at path. On failure the table
    // stays as it was and the error names the file and says why.
    Status ReadFormatList(const std::string& path, const std::string& passPhrase);
    // Parses a deciphered list (also used by the maintainer command and tests).
    Status ApplyFormatList(const std::string& xml);
    const FormatTable& formatTable() const { return list_.records; }
    const FormatList& formatList() const { return list_; }
    // The picture-type list entries.
    std::vector<std::string> pictureTypes() const { return PictureTypeNames(list_.records); }
    // The user picks a picture type: it becomes CurrentFormat. False when no record has that name.
    bool SelectPictureType(const std::string& name);

    Status OpenVolume(const std::string& path) { return volume.OpenVolume(path); }
    Volume volume;

    // Run settings, set by the front end before a search.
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

    // Set from any thread to end the search or the media check at its next chunk
    // of sectors; what was written so far is kept.
    std::atomic<bool> StopReco{false};
    std::atomic<bool> StopMediaCheck{false};

    // Resets the per-run decision state; call before each search.
    void PrepareRun();
    std::vector<std::string> CandidateNames() const
    {
        return BuildCandidateNames(list_.records, pictureChoice, thumbnails);
    }

    // The fast search, cluster by cluster over the data area of the source's FAT
    // or exFAT volume (on a whole card, of the one in its partitions);
    // FormatType holds the candidate names. Without such a volume it asks the
    // listener whether to run the intensive search instead; when it finds
    // nothing it tells the listener and runs the intensive search.
    SearchOutcome ClusterSearch(const std::vector<std::string>& FormatType);
    // The intensive search, sector by sector. Steps by the source's own logical sector size (512 for an image file),
    // whatever the boot sector claims, and reads the source to its last byte.
    SearchOutcome SectorSearch(const std::vector<std::string>& FormatType);
    // The files the last search wrote (paths, in the order they were begun). A
    // search numbers its files on after the highest number already in the
    // destination for the base name, so it never replaces a file it did not write.
    const std::vector<std::string>& RunFiles() const { return runFiles_; }
    // Gives the files of the last search that took an original name their
    // original modification time. Call after the post-check, which rewrites
    // files; what cannot be set is passed over.
    void SetRecoveredFileTimes();

    MatchState match;  // the signature matching's state, carried from one unit to the next
    const FormatRecord& CurrentFormat() const { return match.CurrentFormat; }

    // The media check over the whole source; progress goes to the media-check listener.
    void setMediaCheckListener(MediaCheckListener* listener) { mediaListener_ = listener ? listener : &silentMedia_; }
    MediaCheckOutcome MediaCheck();

    // The kind of drive the source is: absent without a source, fixed for an image file.
    DriveKind DriveType() const;
    // Capacity with a unit: the file system's size, else the size from the geometry.
    std::string DriveSpace();
    std::uint64_t SourceCapacity();
    // The sector size of the source can be determined, so its first sector can be read.
    bool DriveReady();
    // The destination's file system has more free bytes than the source's capacity.
    // False for an empty destination.
    bool checkFreeDiskSpace();
    // Writing to destination could overwrite what is being recovered (the front
    // ends refuse such a destination); why says how.
    bool DestinationOnSource(std::string& why) const;
    std::string sysfsRoot = "/sys";  // tests point it at a made-up tree

    // After a search: whether CurrentFormat asks for the post-check, and the
    // post-check set up for the destination folder, the current extension and
    // end marker, limited to the files the search wrote (RunFiles) whose end was
    // not found from their structure: a file closed at its true end is left alone.
    bool PostCheckDue() const { return match.CurrentFormat.postCheck; }
    void PreparePostCheck(cPostCheck& check) const;

    // Tests replace the file writer to simulate a full destination.
    void setFileWriterFactory(std::function<std::unique_ptr<RecoveredFileWriter>()> factory)
    {
        writerFactory_ = std::move(factory);
    }

private:
    struct ScanPlan {
        std::uint64_t firstSector = 0;
        std::uint64_t endSector = 0;  // exclusive
        std::uint32_t sectorBytes = 512;
        std::uint32_t unitSectors = 1;  // a cluster or a sector
        SearchMethod method = SearchMethod::Fast;
    };
    SearchOutcome scan(const ScanPlan& plan, const std::vector<std::string>& FormatType);
    // The fast search's plan over the volume's clusters; none when it has no cluster area.
    std::optional<ScanPlan> clusterPlan(const PictureVolume& pictures) const;

    // How a file of the run ended in the pass over the source.
    enum class Ending {
        Open,    // still being written, or closed at the size limit or the next start
        Exact,   // closed at the end its structure gives
        Broken,  // a JPEG whose data broke off (see breakAt, failedAt)
        CutOff,  // a JPEG still being walked when the source ended
    };
    struct RunPicture {
        std::uint64_t start = 0;  // where it begins on the source
        bool jpeg = false;
        Ending ending = Ending::Open;
        std::uint64_t end = 0;        // where it ends on the source (Exact)
        std::uint64_t breakAt = 0;    // where its data was cut off (another picture's start, a uniform unit), or 0
        std::uint64_t failedAt = 0;   // where on the source the bytes that broke its structure begin, or 0
        std::uint64_t uniformAt = 0;  // the first unit of one byte value over and over inside it, or 0
    };
    // After the pass: puts the broken JPEGs of the run back together and
    // rewrites their files; counts those mended and those left incomplete.
    // Reports its progress, heeds StopReco, and takes no more processor time
    // in all than a share of the pass's: what it cannot mend in time stays as found.
    // entries: the surviving entry of each picture, when known; where it was the
    // only one at the picture's start (sole), its size bounds the picture.
    // passNs: the processor time the pass took.
    Status mendBrokenPictures(const ScanPlan& plan, std::uint64_t passNs, std::vector<RunPicture>& pictures,
                              SearchOutcome& outcome, const std::vector<const SurvivingEntry*>& entries,
                              const std::vector<bool>& sole);
    // Looks for the continuation of one broken picture on grid (then on
    // fallback), its size bounded by its entry's (entrySize, or 0), within work.
    std::optional<MendedPicture> mendPicture(SourceCache& cache, const RunPicture& picture, std::uint64_t entrySize,
                                             const ClusterGrid& grid, const std::optional<ClusterGrid>& fallback,
                                             const ClaimedRanges& claimed, MendWork& work);
    // Rewrites the file at path with the pieces of the source, in order.
    Status rewriteRecoveredFile(const std::string& path, const std::vector<SourceExtent>& pieces);
    // The surviving entry for each picture of the run (or none), by where it
    // begins; sole tells, per picture, whether it was the only entry there.
    std::vector<const SurvivingEntry*> matchEntries(const std::vector<SurvivingEntry>& entries,
                                                    const std::vector<RunPicture>& pictures,
                                                    std::vector<bool>* sole = nullptr) const;
    // Pictures whose end the carving could not give: those whose entry places all
    // their bytes are rewritten from there; a contiguous one is cut to the
    // entry's size. A live entry that places the file in one piece gives its end
    // also where the picture's structure gave another.
    Status placeFromEntries(std::vector<RunPicture>& pictures, const std::vector<const SurvivingEntry*>& matched,
                            SearchOutcome& outcome);
    // Renames the files that have an entry to the entry's name, in place in outcome.files.
    void nameFromEntries(const std::vector<const SurvivingEntry*>& matched, SearchOutcome& outcome);
    EntryFilter pictureEntryFilter() const;

    SearchListener silent_;
    SearchListener* listener_;
    MediaCheckListener silentMedia_;
    MediaCheckListener* mediaListener_ = &silentMedia_;
    FormatList list_;
    std::vector<std::string> runFiles_;
    std::vector<bool> runExact_;  // per entry of runFiles_: closed at its structure's end
    // Per entry of runFiles_: the modification time its surviving entry gives.
    std::vector<std::optional<std::int64_t>> runTimes_;
    std::function<std::unique_ptr<RecoveredFileWriter>()> writerFactory_;
};

}  // namespace recovery
