// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recovery engine: the format list, the open volume, the searches and the
// state that carries from one run to the next. One object per open source.

#include "rsq/engine/common/status.h"
#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/output/recovered_files.h"
#include "rsq/engine/output/run_outcome.h"
#include "rsq/engine/search/fragment_mend.h"
#include "rsq/engine/search/post_check.h"
#include "rsq/engine/search/run_entries.h"
#include "rsq/engine/search/run_scan.h"
#include "rsq/engine/search/run_settings.h"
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

    // The front end's choices for the next search. A search works on a copy,
    // taken when it begins (or handed to it), so that the front end may change
    // these while a search runs on another thread.
    RunSettings settings;

    // Set from any thread to end the search or the media check at its next chunk
    // of sectors; what was written so far is kept.
    std::atomic<bool> StopReco{false};
    std::atomic<bool> StopMediaCheck{false};

    // Resets the per-run decision state; call before each search.
    void PrepareRun();
    std::vector<std::string> CandidateNames() const
    {
        return BuildCandidateNames(list_.records, settings.pictureChoice, settings.thumbnails);
    }

    // The fast search, cluster by cluster over the data area of the source's FAT
    // or exFAT volume (on a whole card, of the one in its partitions);
    // FormatType holds the candidate names. Without such a volume it asks the
    // listener whether to run the intensive search instead; when it finds
    // nothing it tells the listener and runs the intensive search.
    SearchOutcome ClusterSearch(const std::vector<std::string>& FormatType, RunSettings run);
    SearchOutcome ClusterSearch(const std::vector<std::string>& FormatType)
    {
        return ClusterSearch(FormatType, settings);
    }
    // The intensive search, sector by sector. Steps by the source's own logical sector size (512 for an image file),
    // whatever the boot sector claims, and reads the source to its last byte.
    SearchOutcome SectorSearch(const std::vector<std::string>& FormatType, RunSettings run);
    SearchOutcome SectorSearch(const std::vector<std::string>& FormatType)
    {
        return SectorSearch(FormatType, settings);
    }
    // The files the last search wrote (paths, in the order they were begun). A
    // search numbers its files on after the highest number already in the
    // destination for the base name, so it never replaces a file it did not write.
    const std::vector<std::string>& RunFiles() const { return runFiles_; }
    // The last step of a run: gives the files of the last search that took an
    // original name their original modification time. Call after the
    // post-check, which rewrites files; what cannot be set is passed over.
    void SetRecoveredFileTimes() const { SetFileTimesFromEntries(runFiles_, runPictures_); }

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
    // Fails when writing to the destination could overwrite what is being
    // recovered (the front ends refuse such a destination), saying how.
    Status CheckDestination() const;
    std::string sysfsRoot = "/sys";  // tests point it at a made-up tree

    // After a search: whether CurrentFormat asks for the post-check, and the
    // post-check set up for the last search's destination folder, the current extension and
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
    SearchOutcome scan(const ScanPlan& plan, const std::vector<std::string>& FormatType, RunSettings run);
    // The fast search's plan over the volume's clusters; none when it has no cluster area.
    std::optional<ScanPlan> clusterPlan(const PictureVolume& pictures) const;

    SearchListener silent_;
    SearchListener* listener_;
    MediaCheckListener silentMedia_;
    MediaCheckListener* mediaListener_ = &silentMedia_;
    FormatList list_;
    // The last search: its settings, its files and the record of each.
    RunSettings run_;
    std::vector<std::string> runFiles_;
    std::vector<RunPicture> runPictures_;  // per entry of runFiles_
    std::function<std::unique_ptr<RecoveredFileWriter>()> writerFactory_;
};

}  // namespace recovery
