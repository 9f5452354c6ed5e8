// SPDX-License-Identifier: GPL-3.0-or-later
// The repair step of a scan: JPEGs whose data broke off at a cluster boundary
// are put back together from the clusters that continue them.

#include "rsq/engine/pictures/jpeg_decode_check.h"
#include "rsq/engine/search/recovered_file_rewrite.h"
#include "rsq/engine/search/run_scan.h"

#include <algorithm>

namespace recovery {

using Ending = RunPicture::Ending;

namespace {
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

bool IsBroken(const RunPicture& picture)
{
    return picture.ending == Ending::Broken;
}
}  // namespace

Status RunScan::repair(std::uint64_t passNs)
{
    RawSource& source = *volume_.source();
    // Every step of the stage (reading, walking, decoding) counts against
    // its processor time, a share of the pass's: the stage never takes much
    // longer than the pass, whatever the source holds.
    std::uint64_t timeLeftNs = std::max(kRepairFloorNs, passNs / 100 * kRepairPercentOfPass);
    // The bytes read for one picture are often read again for the next one.
    SourceCache cache(source, source.sizeBytes());
    recheckEnds(cache, timeLeftNs);
    if (std::none_of(pictures_.begin(), pictures_.end(), IsBroken)) return Status();

    std::optional<ClusterGrid> fallback;
    const ClusterGrid grid = repairGrid(fallback);
    ClaimedRanges claimed = claimedRanges(grid);

    std::vector<std::size_t> toMend;
    for (std::size_t k = 0; k < pictures_.size(); ++k)
        if (IsBroken(pictures_[k])) toMend.push_back(k);
    std::size_t done = 0;
    const std::uint64_t stageNs = std::max<std::uint64_t>(timeLeftNs, 1);
    auto report = [&] {
        const std::uint64_t byTime = (stageNs - timeLeftNs) * 100 / stageNs;
        const std::uint64_t byPictures = toMend.empty() ? 100 : done * 100 / toMend.size();
        listener_.repairProgress(done, toMend.size(), static_cast<int>(std::max(byTime, byPictures)));
    };
    report();
    // Kept as found: after a stop, out of time, or when the destination cannot
    // take the whole picture.
    auto keepAsFound = [&](std::size_t k) {
        ++outcome_.incomplete;
        outcome_.states[k] = FileState::Incomplete;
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
            MendWork work(allowance, &stop_);
            // The size of the one entry that begins where the picture does
            // bounds it: no continuation may make it take more clusters. (With
            // several, an older file's size may be the one that matched.)
            const std::uint64_t entrySize =
                k < runEntries_.size() && k < soleEntry_.size() && soleEntry_[k] && runEntries_[k]
                    ? runEntries_[k]->size
                    : 0;
            std::optional<MendedPicture> mended =
                allowance == 0 ? std::nullopt
                               : mendPicture(cache, pictures_[k], entrySize, grid, fallback, claimed, work);
            timeLeftNs -= std::min(work.spentNs(), timeLeftNs);
            if (!mended && allowance == shareNs && work.spent() && !stop_.load()) {
                outOfTime.push_back(k);
                report();
                continue;
            }
            if (!mended) {
                keepAsFound(k);
                continue;
            }
            if (Status rewritten = RewriteRecoveredFile(source, *makeWriter_(), outcome_.files[k], mended->pieces);
                !rewritten) {
                // The run ends here: this picture and those not tried yet stay as found.
                for (std::size_t other : toMend)
                    if (outcome_.states[other] != FileState::Reassembled &&
                        outcome_.states[other] != FileState::Incomplete)
                        keepAsFound(other);
                return rewritten;
            }
            for (const SourceExtent& piece : mended->pieces)
                claimed.claim(piece.offset, grid.nextClusterStart(piece.offset + piece.length));
            ++outcome_.reassembled;
            outcome_.states[k] = FileState::Reassembled;
            pictures_[k].exact = true;
            ++done;
            report();
        }
        left = std::move(outOfTime);
    }
    return Status();
}

void RunScan::recheckEnds(SourceCache& cache, std::uint64_t& timeLeftNs)
{
    for (std::size_t k = 0; k < pictures_.size(); ++k) {
        RunPicture& picture = pictures_[k];
        if (picture.ending == Ending::Open && (picture.breakAt != 0 || picture.failedAt != 0))
            picture.ending = Ending::Broken;
        if (picture.ending == Ending::CutOff) {
            ++outcome_.incomplete;
            outcome_.states[k] = FileState::Incomplete;
        }
        // A JPEG that reached its end across a uniform unit is whole only if it
        // decodes; otherwise its data broke off there. Without work left for
        // the decode (or after a stop) it stays as its structure closed it.
        if (picture.ending == Ending::Exact && picture.uniformAt > picture.start && picture.uniformAt < picture.end) {
            MendWork work(timeLeftNs, &stop_);
            std::optional<DecodeVerdict> verdict =
                DecodePieces(cache, {{picture.start, picture.end - picture.start}}, work);
            timeLeftNs -= std::min(work.spentNs(), timeLeftNs);
            if (!verdict || *verdict == DecodeVerdict::Whole) continue;
            picture.ending = Ending::Broken;
            picture.breakAt = picture.uniformAt;
            --outcome_.exactEnds;
            outcome_.states[k] = FileState::EndNotFound;
            picture.exact = false;
        }
    }
}

// Where clusters begin: the file system's own grid when the source has one,
// else the grid the starts found sit on. A grid guessed from few starts may
// be coarser than the real one (they can agree on a larger step by chance),
// so a picture it cannot mend is tried once more sector by sector (fallback).
ClusterGrid RunScan::repairGrid(std::optional<ClusterGrid>& fallback) const
{
    ClusterGrid grid{plan_.firstSector * plan_.sectorBytes,
                     static_cast<std::uint64_t>(plan_.unitSectors) * plan_.sectorBytes};
    if (plan_.method != SearchMethod::Intensive) return grid;
    const PictureVolume& pictureVolume = volume_.pictureVolume();
    const BootSectorInfo& boot = pictureVolume.boot;
    if (boot.recognised() && boot.bytesPerSector != 0 && boot.sectorsPerCluster != 0)
        return {pictureVolume.clusterAreaStart(), pictureVolume.clusterBytes()};
    std::vector<std::uint64_t> starts;
    for (const RunPicture& picture : pictures_) starts.push_back(picture.start);
    grid = GridFromStarts(starts, plan_.sectorBytes);
    if (grid.bytes > plan_.sectorBytes && starts.size() < kFewStarts) fallback = ClusterGrid{0, plan_.sectorBytes};
    return grid;
}

// The clusters of the pictures accounted for: a continuation is never there.
// A start off the grid without a known end is a look-alike in old bytes:
// it claims no more than the rest of its own cluster.
ClaimedRanges RunScan::claimedRanges(const ClusterGrid& grid) const
{
    ClaimedRanges claimed;
    for (const RunPicture& picture : pictures_) {
        std::uint64_t end = grid.nextClusterStart(picture.start + 1);
        if (picture.ending == Ending::Exact)
            end = grid.nextClusterStart(picture.end);
        else if (picture.breakAt != 0)
            end = std::max(end, grid.clusterStart(picture.breakAt));
        else if (picture.failedAt != 0)
            end = std::max(end, grid.clusterStart(picture.failedAt));
        claimed.claim(picture.start, end);
    }
    return claimed;
}

std::optional<MendedPicture> RunScan::mendPicture(SourceCache& cache, const RunPicture& picture,
                                                  std::uint64_t entrySize, const ClusterGrid& grid,
                                                  const std::optional<ClusterGrid>& fallback,
                                                  const ClaimedRanges& claimed, MendWork& work)
{
    const std::uint64_t sourceBytes = volume_.source()->sizeBytes();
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
        std::uint64_t mostBytes = settings_.MaxFileSize;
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

}  // namespace recovery
