// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One search over the source, as steps: the pass that writes a file for each
// picture start (search), the placement and names from what survives of the
// file system (names), and the mending of broken JPEGs (repair). A scan is
// made for one run and reads only the settings it was given.

#include "rsq/engine/common/status.h"
#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/output/recovered_files.h"
#include "rsq/engine/output/run_outcome.h"
#include "rsq/engine/search/fragment_mend.h"
#include "rsq/engine/search/run_settings.h"
#include "rsq/engine/search/search_listener.h"
#include "rsq/engine/source/volume.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recovery {

class PictureEndFinder;
class VolumeEntries;
class StartPrefilter;

// What the search knows of the picture being written when a signature
// matches at the start of a unit inside it.
struct OpenPicture {
    const PictureEndFinder& finder;
    bool jpeg = false;
    // A raw or a still ISO picture (HEIC, AVIF, CR3), whose parts hold JPEG previews.
    bool carriesPreviews = false;
    // A Canon CR3, whose media data holds its full-size JPEG: there, even a JPEG with
    // Exif data of its own is the raw's.
    bool jpegsInMediaData = false;
    std::uint64_t offset = 0;  // of the unit, from the picture's start
};

// Which part of the source a search reads, and in which units.
struct ScanPlan {
    std::uint64_t firstSector = 0;
    std::uint64_t endSector = 0;  // exclusive
    std::uint32_t sectorBytes = 512;
    std::uint32_t unitSectors = 1;  // a cluster or a sector
    SearchMethod method = SearchMethod::Fast;
};

// What a scan works with besides its settings: the engine's volume, format
// table, match state, listener, stop flag and file writer.
struct ScanContext {
    Volume& volume;
    const FormatTable& records;
    MatchState& match;
    SearchListener& listener;
    const std::atomic<bool>& stop;
    const std::function<std::unique_ptr<RecoveredFileWriter>()>& makeWriter;
};

class RunScan {
public:
    // FormatType holds the candidate names.
    RunScan(const ScanContext& context, RunSettings settings, const ScanPlan& plan,
            const std::vector<std::string>& FormatType);
    ~RunScan();

    // Runs the steps in order and gives the run's outcome.
    SearchOutcome run();
    // The record of each file the run wrote, in the order of outcome.files.
    const std::vector<RunPicture>& pictures() const { return pictures_; }

private:
    // Sets up the pass: the source's extent, the numbering, the signatures and
    // the reader of the surviving entries.
    void begin();
    // The pass over the source; a status when it ended the run before its end.
    std::optional<SearchStatus> search();
    std::optional<SearchStatus> searchUnit(std::span<const std::uint8_t> unit, std::uint64_t unitOffset);
    // Whether the unit begins a picture of its own.
    bool startsPicture(std::span<const std::uint8_t> unit, std::uint64_t unitOffset);
    std::optional<SearchStatus> beginFile(std::span<const std::uint8_t> unit, std::uint64_t unitOffset);
    // Appends a unit to the open file; when the file's structure ends inside it,
    // only the bytes up to that end, and the file is closed there.
    Status appendUpToEnd(std::span<const std::uint8_t> unit, std::uint64_t unitOffset);
    // Closes the open file at the end its structure gives.
    Status closeAtEnd(std::uint64_t end);
    // The open file's structure is complete where it was last fed, and what
    // follows is not its own: it ended there.
    Status endIfComplete();
    // An ISO media file still inside its boxes when it has to be closed (the
    // next start, the end of the source) lost its rest: counted incomplete.
    void markCutMediaFile();
    // What the search knows of the open picture at a unit inside it.
    OpenPicture openPicture(std::uint64_t unitOffset) const;
    // Gives each TIFF-structured file the extension of its raw type.
    void nameRawFiles();
    // After the pass: the pictures whose entries place them are written from there.
    Status placeFromEntries();
    // After the pass: puts the broken JPEGs of the run back together and
    // rewrites their files; counts those mended and those left incomplete.
    // Reports its progress, heeds the stop flag, and takes no more processor
    // time in all than a share of the pass's (passNs): what it cannot mend in
    // time stays as found.
    Status repair(std::uint64_t passNs);
    // A JPEG closed across a uniform unit that does not decode broke off there.
    void recheckEnds(SourceCache& cache, std::uint64_t& timeLeftNs);
    ClusterGrid repairGrid(std::optional<ClusterGrid>& fallback) const;
    ClaimedRanges claimedRanges(const ClusterGrid& grid) const;
    // Looks for the continuation of one broken picture on grid (then on
    // fallback), its size bounded by its entry's (entrySize, or 0), within work.
    std::optional<MendedPicture> mendPicture(SourceCache& cache, const RunPicture& picture, std::uint64_t entrySize,
                                             const ClusterGrid& grid, const std::optional<ClusterGrid>& fallback,
                                             const ClaimedRanges& claimed, MendWork& work);
    // Renames the files that have an entry (also after a failure: the files
    // written whole before it keep their names).
    void names();
    void matchRunEntries();
    // Removes the file the destination refused more of; it is neither counted nor listed.
    void dropCutFile();
    SearchStatus failed(const Status& failure);
    SearchStatus cutShort(const Status& failure);
    SearchOutcome finish(SearchStatus status);

    Volume& volume_;
    const FormatTable& records_;
    MatchState& match_;
    SearchListener& listener_;
    const std::atomic<bool>& stop_;
    const std::function<std::unique_ptr<RecoveredFileWriter>()>& makeWriter_;
    const RunSettings settings_;
    const ScanPlan plan_;
    const std::vector<std::string>& formatType_;

    SearchOutcome outcome_;
    std::vector<RunPicture> pictures_;  // per file of the run, in order
    std::uint64_t sourceBytes_ = 0;
    std::uint64_t endSector_ = 0;
    std::uint64_t number_ = 0;  // the number of the last file's name
    SignatureSet signatures_;
    std::unique_ptr<StartPrefilter> prefilter_;
    std::unique_ptr<RecoveredFileWriter> file_;
    bool fileOpen_ = false;
    // The structure walk of the file being written; nothing in plain carving.
    std::unique_ptr<PictureEndFinder> finder_;
    bool openIsStillIso_ = false;
    bool openIsCanonRaw_ = false;
    // The file being written when the destination refused more (a full disk).
    bool lastFileCut_ = false;

    // What survives of the file system: the fixed structures are read at the
    // start, the FAT directory clusters nothing points to any more as the pass
    // meets them.
    std::vector<SurvivingEntry> entries_;
    std::unique_ptr<VolumeEntries> volumeEntries_;
    bool entriesUsed_ = false;
    std::vector<const SurvivingEntry*> runEntries_;  // per picture of the run
    std::vector<bool> soleEntry_;                    // per picture: the only entry at its start
};

}  // namespace recovery
