// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one open raw volume: sizes, geometry, file-system figures and the
// sequential sector reads that the searches are built on.

#include "rsq/engine/common/status.h"
#include "rsq/engine/source/boot_sector.h"
#include "rsq/engine/source/mapped_source.h"
#include "rsq/engine/source/picture_volume.h"
#include "rsq/engine/source/raw_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace recovery {

// The medium kinds a drive geometry reports (0 while the geometry is unknown).
constexpr std::uint32_t kRemovableMedium = 11;
constexpr std::uint32_t kFixedMedium = 12;

struct DriveGeometry {
    std::int64_t cylinders = 0;
    std::uint32_t mediaType = 0;  // kRemovableMedium or kFixedMedium
    std::uint32_t tracksPerCylinder = 0;
    std::uint32_t sectorsPerTrack = 0;
    std::uint32_t bytesPerSector = 0;
};

struct ClusterFigures {
    bool ok = false;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t bytesPerSector = 0;
    std::uint64_t freeClusters = 0;  // not derived: the searches never need it
    std::uint64_t totalClusters = 0;
};

struct ByteFigures {
    bool ok = false;
    std::uint64_t availableToCaller = 0;  // part of the figures' layout; never filled, nothing needs it
    std::uint64_t totalBytes = 0;
    std::uint64_t totalFree = 0;  // part of the figures' layout; never filled, nothing needs it
};

// Splits a sector count into cylinders x tracks x sectors so that the product is exact.
DriveGeometry GeometryForSize(std::uint64_t sizeBytes, std::uint32_t sectorSize, bool removable);

class Volume {
public:
    // Opens a block device or image file read-only, replacing any open source.
    // On failure no source is open and the error names the path and the reason.
    Status OpenVolume(const std::string& path);
    // Uses an already opened source (tests use sources that fail on purpose).
    void Attach(std::unique_ptr<RawSource> source, std::string path = {});
    bool isOpen() const { return source_ != nullptr; }
    const std::string& path() const { return path_; }
    // Every stage reads through the one map of the source's unreadable areas.
    RawSource* source() const { return source_.get(); }
    MappedSource* mappedSource() const { return source_.get(); }

    DriveGeometry QueryDriveGeometry();
    std::uint64_t VolumeSizeFromGeometry();
    const DriveGeometry& driveGeometry() const { return geometry_; }

    // Figures answered from the volume's own boot sector; ok is false when no
    // file system is recognised.
    ClusterFigures clusterFigures() const;
    ByteFigures byteFigures() const;
    std::string GetFileSystemName() const { return boot_.fileSystem; }
    const BootSectorInfo& bootSector() const { return boot_; }
    // The volume the pictures are on: the source's own, or on a whole card the
    // one in its partitions (offsets from the source's start).
    const PictureVolume& pictureVolume() const { return picture_; }

    // Reads count bytes starting at offset bytes into startSector. Only a read of
    // sector 0 or of FirstDataSector positions the volume; any other sector number
    // continues where the previous read ended. Bytes the device does not deliver
    // read as zeros. Returns false only when no sector size can be determined.
    // Sectors are those of the file system's figures, or of sectorSize when it is
    // not 0 (the intensive search counts the source's own logical sectors).
    bool ReadVolumeBytes(std::uint64_t startSector, std::uint64_t offset, std::uint64_t count,
                         std::vector<std::uint8_t>& out, std::uint32_t sectorSize = 0);

    // Sectors that could not be read so far (they were returned as zeros).
    std::uint64_t readErrorCount() const { return readErrors_; }
    void resetReadErrors() { readErrors_ = 0; }

    std::uint32_t BytesPerSector = 0;
    std::uint64_t FirstDataSector = 0;

private:
    std::uint32_t sectorSizeForReads();
    void readRun(std::uint64_t position, std::uint8_t* buf, std::size_t len);

    std::unique_ptr<MappedSource> source_;
    std::string path_;
    BootSectorInfo boot_;
    PictureVolume picture_;
    DriveGeometry geometry_;
    std::uint64_t position_ = 0;
    std::uint64_t readErrors_ = 0;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace recovery
