// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/rsq.h"

#include "rsq/engine/common/size_format.h"
#include "rsq/engine/formats/format_cipher.h"

#include <algorithm>
#include <filesystem>

namespace recovery {

rsq::rsq(SearchListener* listener) : listener_(listener ? listener : &silent_), writerFactory_(MakeRecoveredFileWriter)
{
}

Status rsq::ReadFormatList(const std::string& path, const std::string& passPhrase)
{
    Result<std::string> stored = ReadFormatListFile(path);
    if (!stored) return stored.status();
    Result<std::string> plain = DecipherFormatList(stored.value(), passPhrase);
    if (!plain) return Status::Failure(path + ": " + plain.error());
    if (Status applied = ApplyFormatList(plain.value()); !applied)
        return Status::Failure(path + ": " + applied.error());
    return Status();
}

Status rsq::ApplyFormatList(const std::string& xml)
{
    Result<FormatList> parsed = ParseFormatList(xml);
    if (!parsed) return parsed.status();
    list_ = std::move(parsed).value();
    // Like the picture-type list, the choice starts on "JPG" when the list offers it.
    auto names = pictureTypes();
    if (std::find(names.begin(), names.end(), "JPG") != names.end()) {
        settings.pictureChoice = "JPG";
        SelectPictureType("JPG");
    } else if (!names.empty()) {
        settings.pictureChoice = names.front();
        SelectPictureType(names.front());
    }
    return Status();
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

SearchOutcome rsq::ClusterSearch(const std::vector<std::string>& FormatType, RunSettings run)
{
    volume.FirstDataSector = 0;
    const PictureVolume& pictures = volume.pictureVolume();
    std::optional<ScanPlan> plan = clusterPlan(pictures);
    if (!plan) {
        SearchQuestion offer =
            pictures.boot.fileSystem == "NTFS" ? SearchQuestion::NtfsFastUnavailable : SearchQuestion::TooDamaged;
        if (listener_->confirm(offer)) return SectorSearch(FormatType, std::move(run));
        SearchOutcome declined;
        declined.status = SearchStatus::Declined;
        return declined;
    }
    volume.FirstDataSector = plan->firstSector;
    SearchOutcome outcome = scan(*plan, FormatType, run);
    if (outcome.status == SearchStatus::Finished && outcome.found == 0) {
        listener_->inform(SearchNotice::NoFilesFound);
        return SectorSearch(FormatType, std::move(run));
    }
    return outcome;
}

// The clusters of the volume's data area (FAT12/16 after the root directory,
// FAT32's and exFAT's cluster heap), counted in sectors from the start of the
// source, which for a whole card lies before the partition.
std::optional<ScanPlan> rsq::clusterPlan(const PictureVolume& pictures) const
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

SearchOutcome rsq::SectorSearch(const std::vector<std::string>& FormatType, RunSettings run)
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
    return scan(plan, FormatType, std::move(run));
}

namespace {

// Lets the source map itself at the first failed read for as long as a search or
// media check runs, telling its listener how far the mapping is.
template <typename Listener>
class MappingWhileRunning : public RescueListener {
public:
    MappingWhileRunning(Volume& volume, const std::atomic<bool>& stop, Listener& listener)
        : source_(volume.mappedSource()), listener_(listener)
    {
        if (source_) source_->arm(&stop, this);
    }
    ~MappingWhileRunning() override
    {
        if (source_) source_->disarm();
    }
    MappingWhileRunning(const MappingWhileRunning&) = delete;
    MappingWhileRunning& operator=(const MappingWhileRunning&) = delete;
    void rescueProgress(const RescueProgress& progress) override { listener_.mappingSource(progress); }

private:
    MappedSource* source_;
    Listener& listener_;
};

}  // namespace

SearchOutcome rsq::scan(const ScanPlan& plan, const std::vector<std::string>& FormatType, RunSettings run)
{
    MappingWhileRunning mapping(volume, StopReco, *listener_);
    runFiles_.clear();
    runPictures_.clear();
    run_ = run;
    RunScan scan({volume, list_.records, match, *listener_, StopReco, writerFactory_}, std::move(run), plan,
                 FormatType);
    SearchOutcome outcome = scan.run();
    runFiles_ = outcome.files;
    runPictures_ = scan.pictures();
    return outcome;
}

MediaCheckOutcome rsq::MediaCheck()
{
    MappingWhileRunning mapping(volume, StopMediaCheck, *mediaListener_);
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
    if (settings.destination.empty()) return false;
    std::optional<std::uint64_t> room = FreeBytesAt(DestinationFolder(settings.destination));
    return room && *room > SourceCapacity();
}

Status rsq::CheckDestination() const
{
    if (!volume.source()) return Status();
    std::vector<std::string> extensions;
    for (const auto& r : list_.records)
        if (!r.ext.empty()) extensions.push_back(r.ext);
    return CheckDestinationAgainstSource(*volume.source(), volume.path(), settings.destination, extensions, sysfsRoot);
}

void rsq::PreparePostCheck(cPostCheck& check) const
{
    check.recoFolder = DestinationFolder(run_.destination);
    check.formatExtension = match.CurrentFormat.ext;
    check.endString = match.CurrentFormat.endString;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < runFiles_.size(); ++i)
        if (!runPictures_[i].exact) names.push_back(std::filesystem::path(runFiles_[i]).filename().string());
    check.onlyFiles = std::move(names);
}

}  // namespace recovery
