#include "rsq/engine/rsq.h"

#include "rsq/engine/format_cipher.h"
#include "rsq/engine/picture_end.h"
#include "rsq/engine/size_format.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace recovery {

namespace {
constexpr std::uint64_t kChunkSectors = 1024;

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
    ClusterFigures figures = volume.clusterFigures();
    const BootSectorInfo& boot = volume.bootSector();
    bool fatWithRootArea = figures.ok && boot.rootEntries != 0 && boot.sectorsPerFat != 0;
    if (!fatWithRootArea) {
        SearchQuestion offer =
            volume.GetFileSystemName() == "NTFS" ? SearchQuestion::NtfsFastUnavailable : SearchQuestion::TooDamaged;
        if (listener_->confirm(offer)) return SectorSearch(FormatType);
        SearchOutcome declined;
        declined.status = SearchStatus::Declined;
        return declined;
    }

    // The data area begins after the reserved sectors, the FATs and the root
    // directory, as the boot sector describes them.
    volume.FirstDataSector = boot.firstDataSector;
    ScanPlan plan;
    plan.method = SearchMethod::Fast;
    plan.sectorBytes = figures.bytesPerSector;
    plan.unitSectors = figures.sectorsPerCluster;
    plan.firstSector = boot.firstDataSector;
    plan.endSector = boot.firstDataSector + figures.totalClusters * figures.sectorsPerCluster;
    SearchOutcome outcome = scan(plan, FormatType);
    if (outcome.status == SearchStatus::Finished && outcome.found == 0) {
        listener_->inform(SearchNotice::NoFilesFound);
        return SectorSearch(FormatType);
    }
    return outcome;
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
    SearchOutcome outcome;
    outcome.method = plan.method;
    runFiles_.clear();
    runExact_.clear();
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

    auto finish = [&](SearchStatus status) {
        // Every file of the run either ended where its structure ends or did not.
        if (!plainCarving) outcome.endNotFound = outcome.files.size() - outcome.exactEnds;
        runFiles_ = outcome.files;
        if (Status closed = file->close(); !closed && status != SearchStatus::Failed) {
            status = SearchStatus::Failed;
            outcome.error = closed.error;
        }
        outcome.status = status;
        outcome.readErrors = volume.readErrorCount();
        return outcome;
    };

    // Ends the run on a file that could not be written, saying which and why.
    auto fail = [&](const Status& failure) {
        outcome.error = failure.error;
        return finish(SearchStatus::Failed);
    };

    // Appends a unit to the open file; when the file's structure ends inside it,
    // only the bytes up to that end, and the file is closed there.
    auto appendUpToEnd = [&](std::span<const std::uint8_t> unit) {
        if (!finder || finder->status() != WalkStatus::Walking) return file->append(unit.data(), unit.size());
        const std::uint64_t before = file->size();
        if (finder->feed(unit) != WalkStatus::Ended || finder->end() <= before)
            return file->append(unit.data(), unit.size());
        std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(finder->end() - before, unit.size()));
        if (Status appended = file->append(unit.data(), keep); !appended) return appended;
        fileOpen = false;
        ++outcome.exactEnds;
        runExact_.back() = true;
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
            if (start) {
                ++outcome.found;
                listener_->picturesFound(outcome.found);
                // The next number whose name is free, so that nothing is replaced.
                std::string path;
                std::error_code ec;
                do {
                    path = RecoveredFileName(destination, ++number, match.CurrentFormat.ext);
                } while (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
                         !ec);
                if (Status begun = file->begin(path); !begun) return fail(begun);
                runExact_.push_back(false);
                outcome.files.push_back(path);
                fileOpen = true;
                if (!plainCarving) finder = MakePictureEndFinder(unit, MaxFileSize);
                if (Status appended = appendUpToEnd(unit); !appended) return fail(appended);
            } else if (fileOpen) {
                if (file->size() >= MaxFileSize) {
                    fileOpen = false;
                    if (Status closed = file->close(); !closed) return fail(closed);
                } else if (Status appended = appendUpToEnd(unit); !appended) {
                    return fail(appended);
                }
            }
        }
    }
    listener_->progress(endSector, 100);
    return finish(SearchStatus::Finished);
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
