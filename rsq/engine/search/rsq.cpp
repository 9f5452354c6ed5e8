#include "rsq/engine/search/rsq.h"

#include "rsq/engine/common/size_format.h"
#include "rsq/engine/filesystems/volume_entries.h"
#include "rsq/engine/formats/format_cipher.h"
#include "rsq/engine/pictures/jpeg_decode_check.h"
#include "rsq/engine/pictures/picture_end.h"
#include "rsq/engine/search/fragment_mend.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace recovery {

namespace {
constexpr std::uint64_t kChunkSectors = 1024;
// Below this many picture starts, the cluster size guessed from them is not
// trusted alone.
constexpr std::size_t kFewStarts = 16;
// The processor time the stage that mends broken pictures may take after the
// pass, in percent of the pass's own: with it a run stays within twice the
// time of plain carving...
constexpr std::uint64_t kRepairPercentOfPass = 80;
// ...and at least this much on any source, so that a small card's broken
// pictures are all tried (a second is a few hundred decodes of a camera
// picture): on a card whose pass takes less, a second more is worth the
// pictures it puts back.
constexpr std::uint64_t kRepairFloorNs = 1'000'000'000;
// The time each broken picture is tried for at first; those that need more
// are tried again for twice as long while time is left.
constexpr std::uint64_t kRepairFirstShareNs = 4'000'000;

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

// Every byte the same: first, middle and last compared before the whole.
bool IsUniform(std::span<const std::uint8_t> unit)
{
    if (unit.size() < 2 || unit.front() != unit.back() || unit.front() != unit[unit.size() / 2]) return false;
    return std::all_of(unit.begin(), unit.end(), [first = unit.front()](std::uint8_t b) { return b == first; });
}

// Whether a signature match at the start of unit begins a picture of its own
// while another one is being written, as far as the open picture's structure
// tells; nothing where it does not.
std::optional<bool> StartByStructure(const PictureEndFinder& open, bool openIsJpeg, std::span<const std::uint8_t> unit)
{
    // The open JPEG's structure broke before this unit, so the bytes here are
    // not its own: a JPEG start cannot be its thumbnail.
    if (open.status() == WalkStatus::Malformed)
        return openIsJpeg && BeginsLikeJpeg(unit) ? std::optional<bool>(true) : std::nullopt;
    if (open.status() != WalkStatus::Walking) return std::nullopt;
    // FF D8 cannot occur inside a JPEG's compressed data: the open picture's
    // data broke off here, and the new one is not its thumbnail.
    if (open.inCompressedData()) return BeginsLikeJpeg(unit) ? std::optional<bool>(true) : std::nullopt;
    // A thumbnail or preview inside one of the picture's parts is the
    // picture's own; a start with Exif data of its own is a camera picture, as
    // the thumbnail rule of the signatures has it.
    if (open.insidePart()) return BeginsWithExif(unit);
    return std::nullopt;
}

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

int percentDone(std::uint64_t sector, std::uint64_t end)
{
    if (end == 0) return 100;
    return static_cast<int>(std::min<std::uint64_t>(100, (sector * 100 + end / 2) / end));
}
}  // namespace

rsq::rsq(SearchListener* listener) : listener_(listener ? listener : &silent_), writerFactory_(MakeRecoveredFileWriter)
{
}

Status rsq::ReadFormatList(const std::string& path, const std::string& passPhrase)
{
    Result<std::string> stored = ReadFormatListFile(path);
    if (!stored) return stored.status();
    Result<std::string> plain = DecipherFormatList(stored.value, passPhrase);
    if (!plain) return Status::Failure(path + ": " + plain.error);
    if (Status applied = ApplyFormatList(plain.value); !applied) return Status::Failure(path + ": " + applied.error);
    return Status::Success();
}

Status rsq::ApplyFormatList(const std::string& xml)
{
    Result<FormatList> parsed = ParseFormatList(xml);
    if (!parsed) return parsed.status();
    list_ = std::move(parsed.value);
    // Like the picture-type list, the choice starts on "JPG" when the list offers it.
    auto names = pictureTypes();
    if (std::find(names.begin(), names.end(), "JPG") != names.end()) {
        pictureChoice = "JPG";
        SelectPictureType("JPG");
    } else if (!names.empty()) {
        pictureChoice = names.front();
        SelectPictureType(names.front());
    }
    return Status::Success();
}

bool rsq::SelectPictureType(const std::string& name)
{
    for (const auto& r : list_.records) {
        if (r.name == name) {
            match.CurrentFormat = r;
            return true;
        }
    }
    return false;
}

void rsq::PrepareRun()
{
    match.ThumbnailState = 2;
    match.ThumbnailCounter = 0;
    match.startFlag = false;
    volume.resetReadErrors();
}

SearchOutcome rsq::ClusterSearch(const std::vector<std::string>& FormatType)
{
    volume.FirstDataSector = 0;
    const PictureVolume& pictures = volume.pictureVolume();
    std::optional<ScanPlan> plan = clusterPlan(pictures);
    if (!plan) {
        SearchQuestion offer =
            pictures.boot.fileSystem == "NTFS" ? SearchQuestion::NtfsFastUnavailable : SearchQuestion::TooDamaged;
        if (listener_->confirm(offer)) return SectorSearch(FormatType);
        SearchOutcome declined;
        declined.status = SearchStatus::Declined;
        return declined;
    }
    volume.FirstDataSector = plan->firstSector;
    SearchOutcome outcome = scan(*plan, FormatType);
    if (outcome.status == SearchStatus::Finished && outcome.found == 0) {
        listener_->inform(SearchNotice::NoFilesFound);
        return SectorSearch(FormatType);
    }
    return outcome;
}

// The clusters of the volume's data area (FAT12/16 after the root directory,
// FAT32's and exFAT's cluster heap), counted in sectors from the start of the
// source, which for a whole card lies before the partition.
std::optional<rsq::ScanPlan> rsq::clusterPlan(const PictureVolume& pictures) const
{
    if (!pictures.hasClusterArea()) return std::nullopt;
    const BootSectorInfo& boot = pictures.boot;
    // The plan counts in the volume's sectors unless its partition does not
    // begin on one of them; then in the 512-byte sectors partitions are made of.
    std::uint32_t sectorBytes = boot.bytesPerSector;
    if (pictures.offset % sectorBytes != 0) sectorBytes = 512;
    const std::uint64_t start = pictures.clusterAreaStart();
    const std::uint64_t clusterBytes = pictures.clusterBytes();
    if (start % sectorBytes != 0 || clusterBytes % sectorBytes != 0) return std::nullopt;
    ScanPlan plan;
    plan.method = SearchMethod::Fast;
    plan.sectorBytes = sectorBytes;
    plan.unitSectors = static_cast<std::uint32_t>(clusterBytes / sectorBytes);
    plan.firstSector = start / sectorBytes;
    // No further than the partition, whatever cluster count its boot sector claims.
    const std::uint64_t volumeEnd = (pictures.offset + pictures.length + sectorBytes - 1) / sectorBytes;
    plan.endSector = std::min(volumeEnd, plan.firstSector + boot.totalClusters * plan.unitSectors);
    return plan;
}

SearchOutcome rsq::SectorSearch(const std::vector<std::string>& FormatType)
{
    ScanPlan plan;
    plan.method = SearchMethod::Intensive;
    // The source's logical sector size: a picture can begin at any of its sectors,
    // whatever sector size a (possibly damaged) boot sector claims.
    plan.sectorBytes = volume.source() ? volume.source()->sectorSize() : 0;
    if (plan.sectorBytes == 0) plan.sectorBytes = 512;
    // Every sector of the source, also those past the end of the file system, and
    // the partial sector at the end of an image whose size is no multiple of it.
    std::uint64_t size = volume.source() ? volume.source()->sizeBytes() : 0;
    plan.endSector = (size + plan.sectorBytes - 1) / plan.sectorBytes;
    plan.unitSectors = 1;
    return scan(plan, FormatType);
}

SearchOutcome rsq::scan(const ScanPlan& plan, const std::vector<std::string>& FormatType)
{
    const std::uint64_t passStartNs = ThreadCpuNanoseconds();
    SearchOutcome outcome;
    outcome.method = plan.method;
    runFiles_.clear();
    runExact_.clear();
    runTimes_.clear();
    // Nothing past the end of the source is data, whatever the boot sector claims.
    const std::uint64_t sourceBytes = volume.source() ? volume.source()->sizeBytes() : 0;
    const std::uint64_t endSector = std::min(plan.endSector, (sourceBytes + plan.sectorBytes - 1) / plan.sectorBytes);
    listener_->totalSectors(endSector);
    std::uint64_t number = HighestRecoveredNumber(destination);
    SignatureSet signatures = BuildSignatureSet(list_.records, FormatType);
    const StartPrefilter prefilter(signatures);
    std::unique_ptr<RecoveredFileWriter> file = writerFactory_();
    const std::uint64_t unitBytes = static_cast<std::uint64_t>(plan.unitSectors) * plan.sectorBytes;
    const std::uint64_t chunkSectors = std::max<std::uint64_t>(kChunkSectors, plan.unitSectors);
    std::vector<std::uint8_t> chunk;
    std::uint64_t reportedErrors = 0;
    bool fileOpen = false;
    // The structure walk of the file being written; nothing in plain carving.
    std::unique_ptr<PictureEndFinder> finder;
    std::vector<RunPicture> pictures;  // per file of the run, in order

    // What survives of the file system: the fixed structures are read now, the
    // FAT directory clusters nothing points to any more as the pass meets them.
    std::vector<SurvivingEntry> entries;
    std::unique_ptr<VolumeEntries> volumeEntries;
    if (originalNames && volume.source())
        volumeEntries = std::make_unique<VolumeEntries>(*volume.source(), volume.bootSector(), pictureEntryFilter());
    bool entriesUsed = false;
    std::vector<const SurvivingEntry*> runEntries;  // per picture of the run
    std::vector<bool> soleEntry;                    // per picture: the only entry at its start
    auto matchRunEntries = [&] {
        if (volumeEntries) {
            entries = volumeEntries->take();
            volumeEntries.reset();
        }
        if (runEntries.size() != pictures.size()) runEntries = matchEntries(entries, pictures, &soleEntry);
    };

    // The file being written when the destination refused more (a full disk)
    // is cut short: it is removed, and neither counted nor listed.
    bool lastFileCut = false;
    auto dropCutFile = [&] {
        const std::string cut = outcome.files.back();
        std::error_code ec;
        std::filesystem::remove(cut, ec);
        if (outcome.states.back() == FileState::Whole) --outcome.exactEnds;
        outcome.files.pop_back();
        outcome.states.pop_back();
        runExact_.pop_back();
        pictures.pop_back();
        --outcome.found;
        listener_->picturesFound(outcome.found);
        outcome.error += ". " + cut +
                         " could not be written whole and was removed; make room on the destination (or choose "
                         "another) and search again.";
    };

    auto finish = [&](SearchStatus status) {
        if (Status closed = file->close(); !closed) {
            if (status != SearchStatus::Failed) outcome.error = closed.error;
            status = SearchStatus::Failed;
            lastFileCut = true;
        }
        if (lastFileCut && !outcome.files.empty()) dropCutFile();
        // Every file of the run ended where its structure ends, was put back
        // together, was left incomplete, or its end was not found.
        if (!plainCarving)
            outcome.endNotFound = outcome.files.size() - outcome.exactEnds - outcome.reassembled - outcome.incomplete;
        runTimes_.assign(outcome.files.size(), std::nullopt);
        // Also after a failure: the files written whole before it keep their names.
        if (originalNames && !entriesUsed) {
            entriesUsed = true;
            matchRunEntries();
            nameFromEntries(runEntries, outcome);
        }
        runFiles_ = outcome.files;
        outcome.status = status;
        outcome.readErrors = volume.readErrorCount();
        return outcome;
    };

    // Ends the run on a failure, saying which file and why: one that left
    // nothing cut short (a file that could not be created, a picture that
    // could not be rewritten whole), or one that cut the file being written.
    auto fail = [&](const Status& failure) {
        outcome.error = failure.error;
        return finish(SearchStatus::Failed);
    };
    auto failCut = [&](const Status& failure) {
        lastFileCut = true;
        return fail(failure);
    };

    // Appends a unit to the open file; when the file's structure ends inside it,
    // only the bytes up to that end, and the file is closed there.
    auto appendUpToEnd = [&](std::span<const std::uint8_t> unit, std::uint64_t unitOffset) {
        if (!finder || finder->status() != WalkStatus::Walking) return file->append(unit.data(), unit.size());
        // Zeroed or erased clusters pass for entropy-coded data, so the walk
        // does not break there: note the first such unit for a decode later.
        // (Padding inside a header segment is no such sign.)
        if (pictures.back().uniformAt == 0 && finder->inCompressedData() && IsUniform(unit))
            pictures.back().uniformAt = unitOffset;
        const std::uint64_t before = file->size();
        WalkStatus walked = finder->feed(unit);
        if (walked == WalkStatus::Malformed && pictures.back().jpeg && pictures.back().breakAt == 0)
            pictures.back().failedAt = pictures.back().start + finder->brokenFrom();
        if (walked != WalkStatus::Ended || finder->end() <= before) return file->append(unit.data(), unit.size());
        std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(finder->end() - before, unit.size()));
        if (Status appended = file->append(unit.data(), keep); !appended) return appended;
        fileOpen = false;
        ++outcome.exactEnds;
        outcome.states.back() = FileState::Whole;
        runExact_.back() = true;
        pictures.back().ending = Ending::Exact;
        pictures.back().end = pictures.back().start + finder->end();
        return file->close();
    };

    for (std::uint64_t s = plan.firstSector; s < endSector; s += chunkSectors) {
        if (StopReco.load()) {
            listener_->RecoCanceled();
            return finish(SearchStatus::Stopped);
        }
        std::uint64_t sectors = std::min(chunkSectors, endSector - s);
        if (!volume.ReadVolumeBytes(s, 0, chunkSectors * plan.sectorBytes, chunk, plan.sectorBytes)) {
            outcome.error = "The sector size of " + volume.path() + " cannot be determined.";
            return finish(SearchStatus::Failed);
        }
        listener_->progress(s, percentDone(s, endSector));
        if (volume.readErrorCount() != reportedErrors) {
            reportedErrors = volume.readErrorCount();
            listener_->readErrors(reportedErrors);
        }
        if (fileOpen && !file->stillExists()) fileOpen = false;  // deleted meanwhile: write nothing more

        // Only the bytes inside the source: the zeros read past its end are not
        // data. The last unit may be partial.
        std::uint64_t usable = std::min(sectors * plan.sectorBytes, sourceBytes - s * plan.sectorBytes);
        for (std::uint64_t p = 0; p < usable; p += unitBytes) {
            std::span<const std::uint8_t> unit(chunk.data() + p, std::min(unitBytes, usable - p));
            bool start = false, matched = false;
            if (prefilter.mayStart(unit))
                start = MatchSignatures(list_.records, signatures, FormatType, unit, pictureChoice, thumbnails, match,
                                        &matched);
            else
                match.startFlag = false;
            // A start the thumbnail rule declines belongs inside the picture being
            // written. With no file open (the previous one was closed at its true
            // end, or at the size limit) it cannot: it is a picture of its own.
            if (!start && matched && !fileOpen && !plainCarving) start = true;
            if (matched && fileOpen && finder && !plainCarving)
                if (std::optional<bool> own = StartByStructure(*finder, pictures.back().jpeg, unit)) start = *own;
            const std::uint64_t unitOffset = s * plan.sectorBytes + p;
            if (volumeEntries) volumeEntries->look(unit, unitOffset);
            if (start) {
                // A JPEG still in its data when another picture begins lost its
                // continuation to the file system's allocation.
                if (fileOpen && finder && pictures.back().jpeg && finder->status() == WalkStatus::Walking)
                    pictures.back().breakAt = unitOffset;
                ++outcome.found;
                listener_->picturesFound(outcome.found);
                // The next number whose name is free, so that nothing is replaced.
                std::string path;
                std::error_code ec;
                do {
                    path = RecoveredFileName(destination, ++number, match.CurrentFormat.ext);
                } while (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
                         !ec);
                if (Status closed = file->close(); !closed) return failCut(closed);
                if (Status begun = file->begin(path); !begun) return fail(begun);
                runExact_.push_back(false);
                outcome.files.push_back(path);
                outcome.states.push_back(plainCarving ? FileState::Unchecked : FileState::EndNotFound);
                RunPicture picture;
                picture.start = unitOffset;
                picture.jpeg = BeginsLikeJpeg(unit);
                pictures.push_back(picture);
                fileOpen = true;
                if (!plainCarving) finder = MakePictureEndFinder(unit, MaxFileSize);
                if (Status appended = appendUpToEnd(unit, unitOffset); !appended) return failCut(appended);
            } else if (fileOpen) {
                if (file->size() >= MaxFileSize) {
                    fileOpen = false;
                    if (Status closed = file->close(); !closed) return failCut(closed);
                } else if (Status appended = appendUpToEnd(unit, unitOffset); !appended) {
                    return failCut(appended);
                }
            }
        }
    }
    if (fileOpen && finder && pictures.back().jpeg && finder->status() == WalkStatus::Walking)
        pictures.back().ending = Ending::CutOff;
    if (!plainCarving) {
        if (Status closed = file->close(); !closed) return failCut(closed);
        if (originalNames) {
            matchRunEntries();
            if (Status placed = placeFromEntries(pictures, runEntries, outcome); !placed) return fail(placed);
        }
        if (Status mended = mendBrokenPictures(plan, ThreadCpuNanoseconds() - passStartNs, pictures, outcome,
                                               runEntries, soleEntry);
            !mended)
            return fail(mended);
        if (StopReco.load()) {
            listener_->RecoCanceled();
            return finish(SearchStatus::Stopped);
        }
    }
    listener_->progress(endSector, 100);
    return finish(SearchStatus::Finished);
}

Status rsq::mendBrokenPictures(const ScanPlan& plan, std::uint64_t passNs, std::vector<RunPicture>& pictures,
                               SearchOutcome& outcome, const std::vector<const SurvivingEntry*>& entries,
                               const std::vector<bool>& sole)
{
    RawSource& source = *volume.source();
    // Every step of the stage (reading, walking, decoding) counts against
    // its processor time, a share of the pass's: the stage never takes much
    // longer than the pass, whatever the source holds.
    std::uint64_t timeLeftNs = std::max(kRepairFloorNs, passNs / 100 * kRepairPercentOfPass);
    // The bytes read for one picture are often read again for the next one.
    SourceCache cache(source, source.sizeBytes());
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        RunPicture& picture = pictures[k];
        if (picture.ending == Ending::Open && (picture.breakAt != 0 || picture.failedAt != 0))
            picture.ending = Ending::Broken;
        if (picture.ending == Ending::CutOff) {
            ++outcome.incomplete;
            outcome.states[k] = FileState::Incomplete;
        }
        // A JPEG that reached its end across a uniform unit is whole only if it
        // decodes; otherwise its data broke off there. Without work left for
        // the decode (or after a stop) it stays as its structure closed it.
        if (picture.ending == Ending::Exact && picture.uniformAt > picture.start && picture.uniformAt < picture.end) {
            MendWork work(timeLeftNs, &StopReco);
            std::optional<DecodeVerdict> verdict =
                DecodePieces(cache, {{picture.start, picture.end - picture.start}}, work);
            timeLeftNs -= std::min(work.spentNs(), timeLeftNs);
            if (!verdict || *verdict == DecodeVerdict::Whole) continue;
            picture.ending = Ending::Broken;
            picture.breakAt = picture.uniformAt;
            --outcome.exactEnds;
            outcome.states[k] = FileState::EndNotFound;
            runExact_[k] = false;
        }
    }
    auto broken = [](const RunPicture& picture) { return picture.ending == Ending::Broken; };
    if (std::none_of(pictures.begin(), pictures.end(), broken)) return Status::Success();

    // Where clusters begin: the file system's own grid when the source has one,
    // else the grid the starts found sit on. A grid guessed from few starts may
    // be coarser than the real one (they can agree on a larger step by chance),
    // so a picture it cannot mend is tried once more sector by sector.
    ClusterGrid grid{plan.firstSector * plan.sectorBytes,
                     static_cast<std::uint64_t>(plan.unitSectors) * plan.sectorBytes};
    std::optional<ClusterGrid> fallback;
    if (plan.method == SearchMethod::Intensive) {
        const PictureVolume& pictureVolume = volume.pictureVolume();
        const BootSectorInfo& boot = pictureVolume.boot;
        if (boot.recognised() && boot.bytesPerSector != 0 && boot.sectorsPerCluster != 0) {
            grid = {pictureVolume.clusterAreaStart(), pictureVolume.clusterBytes()};
        } else {
            std::vector<std::uint64_t> starts;
            for (const RunPicture& picture : pictures) starts.push_back(picture.start);
            grid = GridFromStarts(starts, plan.sectorBytes);
            if (grid.bytes > plan.sectorBytes && starts.size() < kFewStarts)
                fallback = ClusterGrid{0, plan.sectorBytes};
        }
    }

    // The clusters of the pictures accounted for: a continuation is never there.
    // A start off the grid without a known end is a look-alike in old bytes:
    // it claims no more than the rest of its own cluster.
    ClaimedRanges claimed;
    for (const RunPicture& picture : pictures) {
        std::uint64_t end = grid.nextClusterStart(picture.start + 1);
        if (picture.ending == Ending::Exact)
            end = grid.nextClusterStart(picture.end);
        else if (picture.breakAt != 0)
            end = std::max(end, grid.clusterStart(picture.breakAt));
        else if (picture.failedAt != 0)
            end = std::max(end, grid.clusterStart(picture.failedAt));
        claimed.claim(picture.start, end);
    }

    std::vector<std::size_t> toMend;
    for (std::size_t k = 0; k < pictures.size(); ++k)
        if (broken(pictures[k])) toMend.push_back(k);
    std::size_t done = 0;
    const std::uint64_t stageNs = std::max<std::uint64_t>(timeLeftNs, 1);
    auto report = [&] {
        const std::uint64_t byTime = (stageNs - timeLeftNs) * 100 / stageNs;
        const std::uint64_t byPictures = toMend.empty() ? 100 : done * 100 / toMend.size();
        listener_->repairProgress(done, toMend.size(), static_cast<int>(std::max(byTime, byPictures)));
    };
    report();
    // Kept as found: after a stop, out of time, or when the destination cannot
    // take the whole picture.
    auto keepAsFound = [&](std::size_t k) {
        ++outcome.incomplete;
        outcome.states[k] = FileState::Incomplete;
        ++done;
        report();
    };
    // Most pictures are mended quickly or not at all, and which is which shows
    // only in the trying: every picture left gets a short time, then twice as
    // long, and so on, while the stage has time left.
    std::vector<std::size_t> left = toMend;
    for (std::uint64_t shareNs = kRepairFirstShareNs; !left.empty(); shareNs *= 2) {
        std::vector<std::size_t> outOfTime;
        for (std::size_t i = 0; i < left.size(); ++i) {
            const std::size_t k = left[i];
            const std::uint64_t allowance = std::min(shareNs, timeLeftNs / (left.size() - i));
            MendWork work(allowance, &StopReco);
            // The size of the one entry that begins where the picture does
            // bounds it: no continuation may make it take more clusters. (With
            // several, an older file's size may be the one that matched.)
            const std::uint64_t entrySize =
                k < entries.size() && k < sole.size() && sole[k] && entries[k] ? entries[k]->size : 0;
            std::optional<MendedPicture> mended =
                allowance == 0 ? std::nullopt
                               : mendPicture(cache, pictures[k], entrySize, grid, fallback, claimed, work);
            timeLeftNs -= std::min(work.spentNs(), timeLeftNs);
            if (!mended && allowance == shareNs && work.spent() && !StopReco.load()) {
                outOfTime.push_back(k);
                report();
                continue;
            }
            if (!mended) {
                keepAsFound(k);
                continue;
            }
            if (Status rewritten = rewriteRecoveredFile(outcome.files[k], mended->pieces); !rewritten) {
                // The run ends here: this picture and those not tried yet stay as found.
                for (std::size_t other : toMend)
                    if (outcome.states[other] != FileState::Reassembled &&
                        outcome.states[other] != FileState::Incomplete)
                        keepAsFound(other);
                return rewritten;
            }
            for (const SourceExtent& piece : mended->pieces)
                claimed.claim(piece.offset, grid.nextClusterStart(piece.offset + piece.length));
            ++outcome.reassembled;
            outcome.states[k] = FileState::Reassembled;
            runExact_[k] = true;
            ++done;
            report();
        }
        left = std::move(outOfTime);
    }
    return Status::Success();
}

std::optional<MendedPicture> rsq::mendPicture(SourceCache& cache, const RunPicture& picture, std::uint64_t entrySize,
                                              const ClusterGrid& grid, const std::optional<ClusterGrid>& fallback,
                                              const ClaimedRanges& claimed, MendWork& work)
{
    const std::uint64_t sourceBytes = volume.source()->sizeBytes();
    auto mendOn = [&](const ClusterGrid& clusters) -> std::optional<MendedPicture> {
        // Another picture's start is where the data broke off. Bytes that
        // broke the structure lie in the first foreign cluster or, rarely,
        // one later.
        std::vector<std::uint64_t> breaks;
        if (picture.breakAt != 0) {
            breaks.push_back(clusters.clusterStart(picture.breakAt));
        } else {
            std::uint64_t at = clusters.clusterStart(picture.failedAt);
            breaks.push_back(at);
            if (at >= picture.start + 2 * clusters.bytes) breaks.push_back(at - clusters.bytes);
        }
        std::uint64_t mostBytes = MaxFileSize;
        if (entrySize != 0)
            mostBytes = std::min(mostBytes, (entrySize + clusters.bytes - 1) / clusters.bytes * clusters.bytes);
        for (std::uint64_t breakAt : breaks) {
            if (breakAt <= picture.start) continue;
            auto found =
                MendFragmentedJpeg(cache, sourceBytes, clusters, claimed, picture.start, breakAt, mostBytes, work);
            if (found || work.over()) return found;
        }
        return std::nullopt;
    };
    std::optional<MendedPicture> mended;
    if (!work.over()) mended = mendOn(grid);
    if (!mended && fallback && !work.over()) mended = mendOn(*fallback);
    return mended;
}

// Writes the whole picture beside the file as found, then puts it in its place:
// a failure leaves the file as found, never a half-written one.
Status rsq::rewriteRecoveredFile(const std::string& path, const std::vector<SourceExtent>& pieces)
{
    const std::string whole = path + ".mended";
    std::unique_ptr<RecoveredFileWriter> writer = writerFactory_();
    Status written = writer->begin(whole);
    PieceStream stream(*volume.source(), pieces);
    for (std::span<const std::uint8_t> bytes = stream.next(); written && !bytes.empty(); bytes = stream.next())
        written = writer->append(bytes.data(), bytes.size());
    Status closed = writer->close();
    if (written) written = closed;
    std::error_code ec;
    if (written) {
        std::filesystem::rename(whole, path, ec);
        if (ec) written = Status::Failure("Cannot replace " + path + ": " + ec.message());
    }
    if (written) return written;
    std::filesystem::remove(whole, ec);
    return Status::Failure(written.error + " (" + path + " is kept as it was found)");
}

std::vector<const SurvivingEntry*> rsq::matchEntries(const std::vector<SurvivingEntry>& entries,
                                                     const std::vector<RunPicture>& pictures,
                                                     std::vector<bool>* sole) const
{
    if (sole) sole->assign(pictures.size(), false);
    const std::uint64_t sourceBytes = volume.source() ? volume.source()->sizeBytes() : 0;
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

Status rsq::placeFromEntries(std::vector<RunPicture>& pictures, const std::vector<const SurvivingEntry*>& matched,
                             SearchOutcome& outcome)
{
    RawSource& source = *volume.source();
    const std::uint64_t sourceBytes = source.sizeBytes();
    for (std::size_t k = 0; k < pictures.size() && k < matched.size(); ++k) {
        RunPicture& picture = pictures[k];
        const SurvivingEntry* e = matched[k];
        if (!e || e->size == 0 || e->size > MaxFileSize) continue;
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
            if (Status rewritten = rewriteRecoveredFile(outcome.files[k], pieces); !rewritten) return rewritten;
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
        runExact_[k] = true;
    }
    return Status::Success();
}

void rsq::nameFromEntries(const std::vector<const SurvivingEntry*>& matched, SearchOutcome& outcome)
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
                runTimes_[k] = e->modified;
                ++outcome.originalNames;
                break;
            }
            if (error != EEXIST) break;
        }
    }
}

EntryFilter rsq::pictureEntryFilter() const
{
    // Only entries named like pictures can match one: the extensions of the
    // format list, and the usual longer spellings.
    std::vector<std::string> extensions = {"jpeg", "tiff"};
    for (const FormatRecord& r : list_.records) {
        std::string ext = r.ext;
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!ext.empty()) extensions.push_back(ext);
    }
    const std::uint64_t sourceBytes = volume.source() ? volume.source()->sizeBytes() : 0;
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

void rsq::SetRecoveredFileTimes()
{
    for (std::size_t k = 0; k < runFiles_.size() && k < runTimes_.size(); ++k) {
        if (!runTimes_[k]) continue;
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(*runTimes_[k]);
        times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, runFiles_[k].c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

MediaCheckOutcome rsq::MediaCheck()
{
    return CheckMedia(volume, StopMediaCheck, *mediaListener_, LocaleDecimalSeparator());
}

DriveKind rsq::DriveType() const
{
    return static_cast<DriveKind>(SourceDriveKind(volume.source(), sysfsRoot));
}

std::uint64_t rsq::SourceCapacity()
{
    ByteFigures figures = volume.byteFigures();
    return figures.ok ? figures.totalBytes : volume.VolumeSizeFromGeometry();
}

std::string rsq::DriveSpace()
{
    return FormatSize(SourceCapacity());
}

bool rsq::DriveReady()
{
    ClusterFigures figures = volume.clusterFigures();
    std::uint32_t sectorBytes = figures.ok && figures.bytesPerSector != 0 ? figures.bytesPerSector : 512;
    std::vector<std::uint8_t> first;
    return volume.ReadVolumeBytes(0, 0, sectorBytes, first);
}

bool rsq::checkFreeDiskSpace()
{
    if (destination.empty()) return false;
    std::optional<std::uint64_t> room = FreeBytesAt(DestinationFolder(destination));
    return room && *room > SourceCapacity();
}

bool rsq::DestinationOnSource(std::string& why) const
{
    if (!volume.source()) return false;
    std::vector<std::string> extensions;
    for (const auto& r : list_.records)
        if (!r.ext.empty()) extensions.push_back(r.ext);
    return DestinationEndangersSource(*volume.source(), volume.path(), destination, extensions, why, sysfsRoot);
}

void rsq::PreparePostCheck(cPostCheck& check) const
{
    check.recoFolder = DestinationFolder(destination);
    check.formatExtension = match.CurrentFormat.ext;
    check.endString = match.CurrentFormat.endString;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < runFiles_.size(); ++i)
        if (!runExact_[i]) names.push_back(std::filesystem::path(runFiles_[i]).filename().string());
    check.onlyFiles = std::move(names);
}

}  // namespace recovery
