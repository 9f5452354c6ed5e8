// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/run_scan.h"

#include "rsq/engine/filesystems/volume_entries.h"
#include "rsq/engine/output/recovered_files.h"
#include "rsq/engine/pictures/iso_media_end.h"
#include "rsq/engine/pictures/picture_end.h"
#include "rsq/engine/pictures/raw_kind.h"
#include "rsq/engine/search/run_entries.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace recovery {

using Ending = RunPicture::Ending;

// A cheap exact test before the full signature match. A candidate that must agree
// at every position its list gives can only match when its first given byte
// agrees. When no candidate passes, the full match would find no start and only
// clear startFlag, so the intensive search can skip most sectors after one compare.
class StartPrefilter {
public:
    explicit StartPrefilter(const SignatureSet& signatures)
    {
        for (const Signature& sig : signatures) {
            if (sig.record < 0 || sig.strlength < 0 || sig.strlength > sig.given) continue;  // never matches
            auto first = std::find_if(sig.bytes.begin(), sig.bytes.end(), [](int b) { return b >= 0; });
            if (sig.strlength != sig.given || first == sig.bytes.end()) {
                always_ = true;  // matched by a count of positions: no shortcut
                return;
            }
            firstBytes_.emplace_back(static_cast<std::size_t>(first - sig.bytes.begin()),
                                     static_cast<std::uint8_t>(*first));
        }
    }
    bool mayStart(std::span<const std::uint8_t> unit) const
    {
        if (always_) return true;
        for (const auto& [at, byte] : firstBytes_)
            if (at < unit.size() && unit[at] == byte) return true;
        return false;
    }

private:
    bool always_ = false;
    std::vector<std::pair<std::size_t, std::uint8_t>> firstBytes_;
};

namespace {
constexpr std::uint64_t kChunkSectors = 1024;

// Every byte the same: first, middle and last compared before the whole.
bool IsUniform(std::span<const std::uint8_t> unit)
{
    if (unit.size() < 2 || unit.front() != unit.back() || unit.front() != unit[unit.size() / 2]) return false;
    return std::all_of(unit.begin(), unit.end(), [first = unit.front()](std::uint8_t b) { return b == first; });
}

// Whether a signature match at the start of unit begins a picture of its own
// while another one is being written, as far as the open picture's structure
// tells; nothing where it does not.
std::optional<bool> StartByStructure(const OpenPicture& open, std::span<const std::uint8_t> unit)
{
    const PictureEndFinder& finder = open.finder;
    // The open JPEG's structure broke before this unit, so the bytes here are
    // not its own: a JPEG start cannot be its thumbnail.
    if (finder.status() == WalkStatus::Malformed)
        return open.jpeg && BeginsLikeJpeg(unit) ? std::optional<bool>(true) : std::nullopt;
    if (finder.status() != WalkStatus::Walking) return std::nullopt;
    // FF D8 cannot occur inside a JPEG's compressed data: the open picture's
    // data broke off here, and the new one is not its thumbnail.
    if (finder.inCompressedData()) return BeginsLikeJpeg(unit) ? std::optional<bool>(true) : std::nullopt;
    if (!finder.insidePart()) return std::nullopt;
    if (!BeginsLikeJpeg(unit)) {
        // A picture of another kind inside the data blocks the structure
        // placed: that structure claims more than the card holds of it (a file
        // cut short, clusters given to another file).
        if (BeginsLikeIsoMedia(unit)) return finder.inDataRegion();
        return finder.inDataRegion() && !open.carriesPreviews ? std::optional<bool>(true) : std::optional<bool>(false);
    }
    // A preview the structure points at is the picture's own, as is any JPEG in
    // the media data of a CR3; otherwise a thumbnail or preview inside one of the
    // picture's parts (a HEIC's media data among them) is its own, and a start
    // with Exif data of its own is a camera picture, as the thumbnail rule of the
    // signatures has it: a phone's photo that lost its clusters to another file.
    if (finder.placesDataAt(open.offset)) return false;
    if (open.jpegsInMediaData && finder.inDataRegion() && !open.jpeg) return false;
    return BeginsWithExif(unit);
}

int percentDone(std::uint64_t sector, std::uint64_t end)
{
    if (end == 0) return 100;
    return static_cast<int>(std::min<std::uint64_t>(100, (sector * 100 + end / 2) / end));
}
}  // namespace

RunScan::RunScan(const ScanContext& context, RunSettings settings, const ScanPlan& plan,
                 const std::vector<std::string>& FormatType)
    : volume_(context.volume),
      records_(context.records),
      match_(context.match),
      listener_(context.listener),
      stop_(context.stop),
      makeWriter_(context.makeWriter),
      settings_(std::move(settings)),
      plan_(plan),
      formatType_(FormatType)
{
}

RunScan::~RunScan() = default;

SearchOutcome RunScan::run()
{
    const std::uint64_t passStartNs = ThreadCpuNanoseconds();
    begin();
    if (std::optional<SearchStatus> ended = search()) return finish(*ended);
    if (!settings_.plainCarving) {
        if (Status closed = file_->close(); !closed) return finish(cutShort(closed));
        if (settings_.originalNames)
            if (Status placed = placeFromEntries(); !placed) return finish(failed(placed));
        if (Status mended = repair(ThreadCpuNanoseconds() - passStartNs); !mended) return finish(failed(mended));
        if (stop_.load()) {
            listener_.RecoCanceled();
            return finish(SearchStatus::Stopped);
        }
    }
    listener_.progress(endSector_, 100);
    return finish(SearchStatus::Finished);
}

void RunScan::begin()
{
    outcome_.method = plan_.method;
    // Nothing past the end of the source is data, whatever the boot sector claims.
    sourceBytes_ = volume_.source() ? volume_.source()->sizeBytes() : 0;
    endSector_ = std::min(plan_.endSector, (sourceBytes_ + plan_.sectorBytes - 1) / plan_.sectorBytes);
    listener_.totalSectors(endSector_);
    number_ = HighestRecoveredNumber(settings_.destination);
    signatures_ = BuildSignatureSet(records_, formatType_);
    prefilter_ = std::make_unique<StartPrefilter>(signatures_);
    file_ = makeWriter_();
    if (settings_.originalNames && volume_.source())
        volumeEntries_ = std::make_unique<VolumeEntries>(*volume_.source(), volume_.bootSector(),
                                                         PictureEntryFilter(records_, sourceBytes_));
}

std::optional<SearchStatus> RunScan::search()
{
    const std::uint64_t unitBytes = static_cast<std::uint64_t>(plan_.unitSectors) * plan_.sectorBytes;
    const std::uint64_t chunkSectors = std::max<std::uint64_t>(kChunkSectors, plan_.unitSectors);
    std::vector<std::uint8_t> chunk;
    std::uint64_t reportedErrors = 0;
    for (std::uint64_t s = plan_.firstSector; s < endSector_; s += chunkSectors) {
        if (stop_.load()) {
            listener_.RecoCanceled();
            return SearchStatus::Stopped;
        }
        std::uint64_t sectors = std::min(chunkSectors, endSector_ - s);
        if (!volume_.ReadVolumeBytes(s, 0, chunkSectors * plan_.sectorBytes, chunk, plan_.sectorBytes)) {
            outcome_.error = "The sector size of " + volume_.path() + " cannot be determined.";
            return SearchStatus::Failed;
        }
        listener_.progress(s, percentDone(s, endSector_));
        if (volume_.readErrorCount() != reportedErrors) {
            reportedErrors = volume_.readErrorCount();
            listener_.readErrors(reportedErrors);
        }
        if (fileOpen_ && !file_->stillExists()) fileOpen_ = false;  // deleted meanwhile: write nothing more

        // Only the bytes inside the source: the zeros read past its end are not
        // data. The last unit may be partial.
        std::uint64_t usable = std::min(sectors * plan_.sectorBytes, sourceBytes_ - s * plan_.sectorBytes);
        for (std::uint64_t p = 0; p < usable; p += unitBytes) {
            std::span<const std::uint8_t> unit(chunk.data() + p, std::min(unitBytes, usable - p));
            if (std::optional<SearchStatus> ended = searchUnit(unit, s * plan_.sectorBytes + p)) return ended;
        }
    }
    if (Status ended = endIfComplete(); !ended) return cutShort(ended);
    if (fileOpen_ && finder_ && pictures_.back().jpeg && finder_->status() == WalkStatus::Walking)
        pictures_.back().ending = Ending::CutOff;
    markCutMediaFile();
    return std::nullopt;
}

void RunScan::markCutMediaFile()
{
    if (fileOpen_ && finder_ && pictures_.back().iso && finder_->status() == WalkStatus::Walking)
        pictures_.back().ending = Ending::CutOff;
}

std::optional<SearchStatus> RunScan::searchUnit(std::span<const std::uint8_t> unit, std::uint64_t unitOffset)
{
    const bool start = startsPicture(unit, unitOffset);
    if (volumeEntries_) volumeEntries_->look(unit, unitOffset);
    if (start) return beginFile(unit, unitOffset);
    if (!fileOpen_) return std::nullopt;
    const bool runsOn = finder_ && finder_->status() == WalkStatus::Walking && finder_->runsOnByStructure();
    if (file_->size() >= settings_.MaxFileSize && !runsOn) {
        fileOpen_ = false;
        if (Status closed = file_->close(); !closed) return cutShort(closed);
    } else if (Status appended = appendUpToEnd(unit, unitOffset); !appended) {
        return cutShort(appended);
    }
    return std::nullopt;
}

bool RunScan::startsPicture(std::span<const std::uint8_t> unit, std::uint64_t unitOffset)
{
    bool start = false, matched = false;
    if (prefilter_->mayStart(unit))
        start = MatchSignatures(records_, signatures_, formatType_, unit, settings_.pictureChoice, settings_.thumbnails,
                                match_, &matched);
    else
        match_.startFlag = false;
    // A start the thumbnail rule declines belongs inside the picture being
    // written. With no file open (the previous one was closed at its true
    // end, or at the size limit) it cannot: it is a picture of its own.
    if (!start && matched && !fileOpen_ && !settings_.plainCarving) start = true;
    if (matched && fileOpen_ && finder_ && !settings_.plainCarving)
        if (std::optional<bool> own = StartByStructure(openPicture(unitOffset), unit)) start = *own;
    return start;
}

std::optional<SearchStatus> RunScan::beginFile(std::span<const std::uint8_t> unit, std::uint64_t unitOffset)
{
    // A JPEG still in its data when another picture begins lost its
    // continuation to the file system's allocation.
    if (fileOpen_ && finder_ && pictures_.back().jpeg && finder_->status() == WalkStatus::Walking)
        pictures_.back().breakAt = unitOffset;
    if (Status ended = endIfComplete(); !ended) return cutShort(ended);
    markCutMediaFile();
    ++outcome_.found;
    listener_.picturesFound(outcome_.found);
    // The next number whose name is free, so that nothing is replaced.
    std::string path;
    std::error_code ec;
    do {
        path = RecoveredFileName(settings_.destination, ++number_, match_.CurrentFormat.ext);
    } while (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec);
    if (Status closed = file_->close(); !closed) return cutShort(closed);
    if (Status begun = file_->begin(path); !begun) return failed(begun);
    outcome_.files.push_back(path);
    outcome_.states.push_back(settings_.plainCarving ? FileState::Unchecked : FileState::EndNotFound);
    RunPicture picture;
    picture.start = unitOffset;
    picture.jpeg = BeginsLikeJpeg(unit);
    picture.tiff = match_.CurrentFormat.ext == "tif";
    picture.iso = BeginsLikeIsoMedia(unit);
    pictures_.push_back(picture);
    fileOpen_ = true;
    // Still pictures in ISO files carry JPEG previews in their media data; clips do not.
    const std::string& ext = match_.CurrentFormat.ext;
    openIsStillIso_ = BeginsLikeIsoMedia(unit) && ext != "mp4" && ext != "mov" && ext != "3gp";
    openIsCanonRaw_ = BeginsLikeIsoMedia(unit) && ext == "cr3";
    // A structure that gives its end may run past the size limit, up to the
    // end of the source.
    if (!settings_.plainCarving) finder_ = MakePictureEndFinder(unit, sourceBytes_ - unitOffset);
    if (Status appended = appendUpToEnd(unit, unitOffset); !appended) return cutShort(appended);
    return std::nullopt;
}

Status RunScan::appendUpToEnd(std::span<const std::uint8_t> unit, std::uint64_t unitOffset)
{
    if (!finder_ || finder_->status() != WalkStatus::Walking) return file_->append(unit.data(), unit.size());
    RunPicture& picture = pictures_.back();
    // Zeroed or erased clusters pass for entropy-coded data, so the walk
    // does not break there: note the first such unit for a decode later.
    // (Padding inside a header segment is no such sign.)
    if (picture.uniformAt == 0 && finder_->inCompressedData() && IsUniform(unit)) picture.uniformAt = unitOffset;
    const std::uint64_t before = file_->size();
    WalkStatus walked = finder_->feed(unit);
    if (walked == WalkStatus::Malformed && picture.jpeg && picture.breakAt == 0)
        picture.failedAt = picture.start + finder_->brokenFrom();
    if (walked != WalkStatus::Ended) return file_->append(unit.data(), unit.size());
    // The end may lie at this unit's first byte: the structure learnt only
    // from what follows that nothing more was its own.
    const std::uint64_t end = std::max(finder_->end(), before);
    std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(end - before, unit.size()));
    if (Status appended = file_->append(unit.data(), keep); !appended) return appended;
    return closeAtEnd(end);
}

Status RunScan::closeAtEnd(std::uint64_t end)
{
    RunPicture& picture = pictures_.back();
    fileOpen_ = false;
    ++outcome_.exactEnds;
    outcome_.states.back() = FileState::Whole;
    picture.exact = true;
    picture.ending = Ending::Exact;
    picture.end = picture.start + end;
    return file_->close();
}

Status RunScan::endIfComplete()
{
    if (!fileOpen_ || !finder_ || finder_->status() != WalkStatus::Walking) return Status();
    const std::uint64_t end = finder_->completeAt();
    return end != 0 && end == file_->size() ? closeAtEnd(end) : Status();
}

OpenPicture RunScan::openPicture(std::uint64_t unitOffset) const
{
    const RunPicture& picture = pictures_.back();
    return {*finder_, picture.jpeg, openIsStillIso_, openIsCanonRaw_, unitOffset - picture.start};
}

void RunScan::nameRawFiles()
{
    for (std::size_t k = 0; k < pictures_.size() && k < outcome_.files.size(); ++k) {
        if (!pictures_[k].tiff) continue;
        const std::string& from = outcome_.files[k];
        std::vector<std::uint8_t> head(kRawKindBytes);
        std::ifstream in(from, std::ios::binary);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        const std::string ext = RawExtension(head);
        if (ext.empty()) continue;
        const std::string to = std::filesystem::path(from).replace_extension(ext).string();
        if (RenameWithoutReplacing(from, to) == 0) outcome_.files[k] = to;
    }
}

Status RunScan::placeFromEntries()
{
    matchRunEntries();
    return PlaceFromEntries(*volume_.source(), makeWriter_, settings_.MaxFileSize, pictures_, runEntries_, outcome_);
}

void RunScan::matchRunEntries()
{
    if (volumeEntries_) {
        entries_ = volumeEntries_->take();
        volumeEntries_.reset();
    }
    if (runEntries_.size() != pictures_.size())
        runEntries_ =
            MatchEntries(entries_, pictures_, volume_.source() ? volume_.source()->sizeBytes() : 0, &soleEntry_);
}

void RunScan::names()
{
    if (!settings_.originalNames || entriesUsed_) return;
    entriesUsed_ = true;
    matchRunEntries();
    NameFromEntries(settings_.destination, runEntries_, pictures_, outcome_);
}

void RunScan::dropCutFile()
{
    const std::string cut = outcome_.files.back();
    std::error_code ec;
    std::filesystem::remove(cut, ec);
    if (outcome_.states.back() == FileState::Whole) --outcome_.exactEnds;
    outcome_.files.pop_back();
    outcome_.states.pop_back();
    pictures_.pop_back();
    --outcome_.found;
    listener_.picturesFound(outcome_.found);
    outcome_.error += ". " + cut +
                      " could not be written whole and was removed; make room on the destination (or choose "
                      "another) and search again.";
}

// Ends the run on a failure, saying which file and why: one that left nothing
// cut short (a file that could not be created, a picture that could not be
// rewritten whole)...
SearchStatus RunScan::failed(const Status& failure)
{
    outcome_.error = failure.error();
    return SearchStatus::Failed;
}

// ...or one that cut the file being written.
SearchStatus RunScan::cutShort(const Status& failure)
{
    lastFileCut_ = true;
    return failed(failure);
}

SearchOutcome RunScan::finish(SearchStatus status)
{
    if (Status closed = file_->close(); !closed) {
        if (status != SearchStatus::Failed) outcome_.error = closed.error();
        status = SearchStatus::Failed;
        lastFileCut_ = true;
    }
    if (lastFileCut_ && !outcome_.files.empty()) dropCutFile();
    // Every file of the run ended where its structure ends, was put back
    // together, was left incomplete, or its end was not found.
    if (!settings_.plainCarving)
        outcome_.endNotFound = outcome_.files.size() - outcome_.exactEnds - outcome_.reassembled - outcome_.incomplete;
    if (!settings_.plainCarving) nameRawFiles();
    names();
    outcome_.status = status;
    outcome_.readErrors = volume_.readErrorCount();
    return outcome_;
}

}  // namespace recovery
