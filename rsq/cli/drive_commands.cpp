// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/cli/commands.h"
#include "rsq/cli/console_listener.h"
#include "rsq/cli/interrupt.h"
#include "rsq/engine/search/rsq.h"

#include <iostream>

namespace recovery::cli {

namespace {

// Maps each DriveKind to the label on the Type line. A value outside the listed cases leaves the
// switch and also prints "Unknown".
const char* driveKindName(DriveKind kind)
{
    switch (kind) {
        case kDriveUnknown:
            return "Unknown";
        case kDriveAbsent:
            return "Absent";
        case kDriveRemovable:
            return "Removable";
        case kDriveFixed:
            return "Fixed";
        case kDriveRemote:
            return "Remote";
        case kDriveCdRom:
            return "CD-ROM";
        case kDriveRamDisk:
            return "RAM disk";
    }
    return "Unknown";
}

}  // namespace

// Prints the source's description on stdout. The Type line is printed before the open result is
// checked, so a source that cannot be opened still shows its kind. Its error then goes to stderr
// with kBadInput. After a successful open, the lines come in this order: capacity and readiness,
// the file system, the cluster figures when the volume gives them, and the geometry last.
int RunInfo(const std::string& source)
{
    rsq engine;
    Status opened = engine.OpenVolume(source);
    std::cout << "Source:              " << source << "\n";
    std::cout << "Type:                " << driveKindName(engine.DriveType()) << "\n";
    if (!opened) {
        std::cout << "Status:              Not ready\n";
        std::cerr << opened.error() << "\n";
        return kBadInput;
    }
    std::cout << "Capacity:            " << engine.DriveSpace() << " (" << engine.SourceCapacity() << " bytes)\n";
    std::cout << "Status:              " << (engine.DriveReady() ? "Ready" : "Not ready") << "\n";
    std::string fileSystem = engine.volume.GetFileSystemName();
    // An empty name stands for no recognised file system, so the line says so instead of showing a
    // blank field.
    std::cout << "File system:         " << (fileSystem.empty() ? "none recognised" : fileSystem) << "\n";
    ClusterFigures figures = engine.volume.clusterFigures();
    if (figures.ok) {
        std::cout << "Bytes per sector:    " << figures.bytesPerSector << "\n";
        std::cout << "Sectors per cluster: " << figures.sectorsPerCluster << "\n";
        std::cout << "Total clusters:      " << figures.totalClusters << "\n";
        // This figure is derived, not read: for example, 1000 clusters of 8 sectors gives 8000
        // sectors.
        std::cout << "Total sectors:       " << figures.totalClusters * figures.sectorsPerCluster << "\n";
        // A first data sector of 0 is taken as not known, and the line is left out.
        if (engine.volume.bootSector().firstDataSector != 0)
            std::cout << "First data sector:   " << engine.volume.bootSector().firstDataSector << "\n";
    } else {
        std::cout << "Cluster figures:     not available (no file system); only the intensive search applies\n";
    }
    // The geometry is printed whether or not the cluster figures were available.
    DriveGeometry g = engine.volume.QueryDriveGeometry();
    std::cout << "Geometry:            " << g.cylinders << " cylinders x " << g.tracksPerCylinder << " tracks x "
              << g.sectorsPerTrack << " sectors x " << g.bytesPerSector << " bytes\n";
    return kOk;
}

// The listener is built with Answer::No and media mode. Any question the engine asks is answered
// Cancel without waiting at the terminal, and the progress line shows the media-check figures. The
// listener is attached before OpenVolume and MediaCheck so that it receives their reports.
int RunMediaCheck(const std::string& source)
{
    ConsoleListener listener(Answer::No, true);
    rsq engine;
    engine.setMediaCheckListener(&listener);
    if (Status opened = engine.OpenVolume(source); !opened) {
        std::cerr << opened.error() << "\n";
        return kBadInput;
    }
    MediaCheckOutcome out;
    {
        // Ctrl+C or SIGTERM sets engine.StopMediaCheck only while this block runs. Leaving the
        // block restores default signal handling before anything is printed.
        StopOnInterrupt interrupt(engine.StopMediaCheck);
        out = engine.MediaCheck();
    }
    // Ends the progress line on stderr so that the error or the figures start on a fresh line.
    listener.finishLine();
    if (out.status == MediaCheckStatus::Failed) {
        std::cerr << out.error << "\n";
        return kBadInput;
    }
    std::cout << "Sectors:            " << out.totalSectors << "\n";
    std::cout << "Empty sectors:      " << out.figures.emptySectors << "\n";
    std::cout << "Sectors with data:  " << out.figures.dataSectors << "\n";
    std::cout << "Used:               " << out.figures.usedShare << "\n";
    std::cout << "Unreadable sectors: " << out.readErrors << "\n";
    // A stopped check still prints the figures for the sectors read so far. It returns
    // kInterrupted instead of kOk so that a script can tell a partial result from a full one.
    if (out.status == MediaCheckStatus::Stopped) {
        std::cout << "The check was stopped at sector " << out.figures.sector
                  << "; the figures cover the sectors read.\n";
        return kInterrupted;
    }
    return kOk;
}

}  // namespace recovery::cli
