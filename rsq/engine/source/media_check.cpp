// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/media_check.h"

#include "rsq/engine/common/size_format.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace recovery {

namespace {
constexpr std::uint64_t kChunkSectors = 1024;
}

int PercentDone(std::uint64_t sector, std::uint64_t total)
{
    if (total == 0) return 100;
    return static_cast<int>(std::min<std::uint64_t>(100, (sector * 100 + total / 2) / total));
}

std::string UsedShareText(std::uint64_t dataSectors, std::uint64_t totalSectors, char separator)
{
    double share =
        totalSectors == 0 ? 0.0 : static_cast<double>(dataSectors) / static_cast<double>(totalSectors) * 100.0;
    return FormatDecimal(share, separator) + " %";
}

MediaCheckOutcome CheckMedia(Volume& volume, const std::atomic<bool>& stop, MediaCheckListener& listener,
                             char separator)
{
    MediaCheckOutcome outcome;
    if (const RawSource* source = volume.source()) {
        std::uint32_t smallest = std::max<std::uint32_t>(source->sectorSize(), 1);
        if (source->sizeBytes() < smallest) {
            outcome.status = MediaCheckStatus::Failed;
            outcome.error = "The source " + volume.path() + " holds " + std::to_string(source->sizeBytes()) +
                            " bytes, too small to hold a sector of " + std::to_string(smallest) +
                            " bytes; there is nothing to check.";
            return outcome;
        }
    }
    ClusterFigures figures = volume.clusterFigures();
    std::uint32_t sectorBytes = figures.ok ? figures.bytesPerSector : volume.QueryDriveGeometry().bytesPerSector;
    if (sectorBytes == 0 || !volume.source()) {
        outcome.status = MediaCheckStatus::Failed;
        outcome.error = "The sector size of " + volume.path() + " cannot be determined; is the medium present?";
        return outcome;
    }
    // Every sector of the source, not only those the file system counts.
    const std::uint64_t total = volume.source()->sizeBytes() / sectorBytes;
    outcome.totalSectors = total;
    listener.totalSectors(total);
    volume.resetReadErrors();

    std::uint64_t empty = 0, data = 0;
    // The outcome keeps the figures as last shown, also when the check is stopped.
    auto show = [&](std::uint64_t sector) {
        MediaCheckFigures& shown = outcome.figures;
        shown.sector = sector;
        shown.percent = PercentDone(sector, total);
        shown.emptySectors = empty;
        shown.dataSectors = data;
        shown.usedShare = UsedShareText(data, total, separator);
        listener.mediaProgress(shown);
    };

    std::vector<std::uint8_t> chunk;
    std::vector<std::uint8_t> previous(sectorBytes);
    std::uint64_t reportedErrors = 0;
    for (std::uint64_t s = 0; s < total; s += kChunkSectors) {
        if (stop.load()) {
            listener.MediaCheckCanceled();
            outcome.status = MediaCheckStatus::Stopped;
            outcome.readErrors = volume.readErrorCount();
            return outcome;
        }
        show(s);
        std::uint64_t sectors = std::min(kChunkSectors, total - s);
        volume.ReadVolumeBytes(s, 0, sectors * sectorBytes, chunk);
        if (volume.readErrorCount() != reportedErrors) {
            reportedErrors = volume.readErrorCount();
            listener.readErrors(reportedErrors);
        }
        // Sector 0 has no sector before it and is not counted.
        for (std::uint64_t i = (s == 0 ? 1 : 0); i < sectors; ++i) {
            const std::uint8_t* sector = chunk.data() + i * sectorBytes;
            const std::uint8_t* before = i == 0 ? previous.data() : sector - sectorBytes;
            if (std::memcmp(sector, before, sectorBytes) == 0)
                ++empty;
            else
                ++data;
        }
        std::memcpy(previous.data(), chunk.data() + (sectors - 1) * sectorBytes, sectorBytes);
    }
    show(total);
    outcome.readErrors = volume.readErrorCount();
    return outcome;
}

}  // namespace recovery
