// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/volume.h"

#include "rsq/engine/source/source_pieces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace recovery {

// Tries sectors per track from large to small and, for each, heads from large to small, and takes
// the first pair whose product divides the sector count. For example, 1,000,000 sectors has no
// factor of 63, and with 32 sectors per track only 2 heads divide it, giving 15625 cylinders.
DriveGeometry GeometryForSize(std::uint64_t sizeBytes, std::uint32_t sectorSize, bool removable)
{
    DriveGeometry g;
    // A zero sector size, or a size below one sector, gives the all-zero geometry.
    if (sectorSize == 0) return g;
    std::uint64_t sectors = sizeBytes / sectorSize;
    if (sectors == 0) return g;
    static constexpr std::uint32_t kSectorsPerTrack[] = {63, 32, 16, 8, 4, 2, 1};
    static constexpr std::uint32_t kTracks[] = {255, 128, 64, 32, 16, 8, 4, 2, 1};
    for (std::uint32_t spt : kSectorsPerTrack) {
        for (std::uint32_t heads : kTracks) {
            if (sectors % (static_cast<std::uint64_t>(spt) * heads) == 0) {
                g.cylinders = static_cast<std::int64_t>(sectors / (static_cast<std::uint64_t>(spt) * heads));
                g.tracksPerCylinder = heads;
                g.sectorsPerTrack = spt;
                g.bytesPerSector = sectorSize;
                g.mediaType = removable ? kRemovableMedium : kFixedMedium;
                return g;
            }
        }
    }
    return g;  // unreachable: spt = heads = 1 always divides
}

Status Volume::OpenVolume(const std::string& path)
{
    Result<std::unique_ptr<RawSource>> opened = OpenRawSource(path);
    if (!opened) {
        // On failure the source and the figures are cleared, but path_ is kept, so path() still
        // names the path that was tried.
        source_.reset();
        path_ = path;
        boot_ = {};
        picture_ = {};
        geometry_ = {};
        return opened.status();
    }
    Attach(std::move(opened).value(), path);
    return Status();
}

void Volume::Attach(std::unique_ptr<RawSource> source, std::string path)
{
    // The source is wrapped so that every read goes through the one map of unreadable areas.
    source_ = std::make_unique<MappedSource>(std::move(source));
    path_ = std::move(path);
    position_ = 0;
    readErrors_ = 0;
    geometry_ = {};
    // At least 512 bytes are read, so the boot sector parser gets a full sector even from a source
    // that reports a smaller sector size.
    std::vector<std::uint8_t> first(std::max<std::uint32_t>(source_->sectorSize(), 512), 0);
    readRun(0, first.data(), first.size());
    readErrors_ = 0;  // a bad boot sector is counted by the scan itself
    boot_ = ParseBootSector(first);
    // The picture volume is looked for only after boot_ is parsed, since the search is given it.
    picture_ = FindPictureVolume(*source_, boot_);
}

DriveGeometry Volume::QueryDriveGeometry()
{
    // The geometry is derived from size and sector size and always reported as a fixed medium. It
    // is kept so driveGeometry() returns the last answer.
    geometry_ = source_ ? GeometryForSize(source_->sizeBytes(), source_->sectorSize(), false) : DriveGeometry{};
    return geometry_;
}

std::uint64_t Volume::VolumeSizeFromGeometry()
{
    DriveGeometry g = QueryDriveGeometry();
    // The product of the geometry is exactly the whole sectors of the source, so this is the
    // source size rounded down to a sector. It is 0 with no source open.
    return static_cast<std::uint64_t>(g.cylinders) * g.tracksPerCylinder * g.sectorsPerTrack * g.bytesPerSector;
}

ClusterFigures Volume::clusterFigures() const
{
    ClusterFigures f;
    if (!source_ || !boot_.recognised()) return f;
    f.ok = true;
    f.sectorsPerCluster = boot_.sectorsPerCluster;
    f.bytesPerSector = boot_.bytesPerSector;
    f.totalClusters = boot_.totalClusters;
    return f;
}

ByteFigures Volume::byteFigures() const
{
    ByteFigures f;
    if (!source_ || !boot_.recognised()) return f;
    f.ok = true;
    // A damaged or crafted boot sector can claim any size: the product saturates
    // instead of wrapping, and the file system cannot hold more than the source.
    std::uint64_t clusterBytes = static_cast<std::uint64_t>(boot_.sectorsPerCluster) * boot_.bytesPerSector;
    // The product only saturates when clusterBytes is non-zero. A boot sector with 0 sectors per
    // cluster or 0 bytes per sector claims 0 bytes.
    std::uint64_t claimed = clusterBytes != 0 && boot_.totalClusters > UINT64_MAX / clusterBytes
                                ? UINT64_MAX
                                : boot_.totalClusters * clusterBytes;
    f.totalBytes = std::min(claimed, source_->sizeBytes());
    return f;
}

std::uint32_t Volume::sectorSizeForReads()
{
    ClusterFigures f = clusterFigures();
    // The boot sector's sector size wins. Without one the geometry's is used, which is 0 with no
    // source and makes ReadVolumeBytes return false.
    if (f.ok && f.bytesPerSector != 0) return f.bytesPerSector;
    return QueryDriveGeometry().bytesPerSector;
}

// Reads len bytes at position into buf, counting the unreadable sectors (read as zeros).
void Volume::readRun(std::uint64_t position, std::uint8_t* buf, std::size_t len)
{
    readErrors_ += ReadSourceBytes(*source_, position, buf, len);
}

bool Volume::ReadVolumeBytes(std::uint64_t startSector, std::uint64_t offset, std::uint64_t count,
                             std::vector<std::uint8_t>& out, std::uint32_t sectorSize)
{
    std::uint32_t bps = sectorSize != 0 ? sectorSize : sectorSizeForReads();
    if (bps == 0) return false;
    // BytesPerSector records the sector size the latest read used.
    BytesPerSector = bps;
    out.assign(count, 0);
    if (count == 0) return true;
    // Whole sectors that cover offset up to offset+count. For example, offset 100, count 600 and
    // 512-byte sectors give (699/512)+1 = 2 sectors, or 1024 bytes.
    std::uint64_t sectors = (offset + count - 1) / bps + 1;
    std::uint64_t runBytes = sectors * bps;

    // Only these two sector numbers reset the position; any other number reads on from position_,
    // whatever its value.
    if (startSector == 0 || startSector == FirstDataSector) position_ = startSector * bps;
    // With no source, out stays all zeros and position_ does not advance.
    if (!source_) return true;  // an invalid handle delivers zeros

    // A request of exactly whole sectors from the start is read straight into out. Any other
    // request goes through scratch_ and copies out the wanted part.
    if (offset == 0 && count == runBytes) {
        readRun(position_, out.data(), runBytes);
    } else {
        scratch_.assign(runBytes, 0);
        readRun(position_, scratch_.data(), runBytes);
        std::memcpy(out.data(), scratch_.data() + offset, count);
    }
    // The position moves by whole sectors, so a following call that continues reads the sector
    // right after this run.
    position_ += runBytes;
    return true;
}

}  // namespace recovery
