// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/cli/commands.h"
#include "rsq/cli/duration_text.h"
#include "rsq/cli/interrupt.h"
#include "rsq/engine/common/size_format.h"
#include "rsq/engine/source/rescue_copy.h"
#include "rsq/engine/source/rescue_map_file.h"
#include "rsq/engine/source/rescue_target_check.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace recovery::cli {

namespace {

// Gives the phase word at the start of the progress line. Any phase not listed is also shown as
// "copying".
const char* phaseName(CopyPhase phase)
{
    switch (phase) {
        case CopyPhase::Copying:
            return "copying";
        case CopyPhase::Trimming:
            return "trimming";
        case CopyPhase::Scraping:
            return "scraping";
        case CopyPhase::Finished:
            return "finished";
        default:
            return "copying";
    }
}

// One progress line on stderr: redrawn on a terminal, one line per tenth of the
// way in a log.
class RescueConsole : public RescueListener {
public:
    // Whether stderr is a terminal is decided once here. That choice picks between redrawing one
    // line and logging one line per tenth.
    explicit RescueConsole(std::uint64_t total) : total_(total), terminal_(::isatty(STDERR_FILENO) != 0) {}

    void rescueProgress(const RescueProgress& p) override
    {
        const auto now = std::chrono::steady_clock::now();
        // Progress counts the bytes no longer left; for example, a total of 1000 with 250 left
        // gives 75. A zero total counts as 100 and avoids dividing by zero.
        const int percent = total_ == 0 ? 100 : static_cast<int>((total_ - p.leftBytes) * 100 / total_);
        // On a terminal the line is redrawn at most once every 100 ms. In a log a line is written
        // only when the percent enters a new tenth: 37 then 39 is skipped, 40 is printed.
        // lastPercent_ starts at -10, which gives -1 after division, so the first report at 0 to 9
        // % is always logged.
        if (terminal_ ? now - lastDraw_ < std::chrono::milliseconds(100) : percent / 10 == lastPercent_ / 10) return;
        lastDraw_ = now;
        lastPercent_ = percent;
        // On a terminal, "\r\x1b[K" moves to the start of the line and clears it, and a trailing
        // space instead of a newline leaves the line open for the next redraw.
        std::fprintf(stderr, "%s%s  %3d %%  copied %s  unreadable %s  left %s  at %llu  time left %s%s",
                     terminal_ ? "\r\x1b[K" : "", phaseName(p.phase), percent, FormatSize(p.goodBytes).c_str(),
                     FormatSize(p.badBytes).c_str(), FormatSize(p.leftBytes).c_str(),
                     static_cast<unsigned long long>(p.position), DurationText(p.secondsLeft).c_str(),
                     terminal_ ? " " : "\n");
        // Only a terminal line stays open; each log line already ends with its own newline.
        lineOpen_ = terminal_;
    }
    void finishLine()
    {
        // Writes the newline only when a terminal line is open, so calling this after a logged run
        // adds no blank line.
        if (lineOpen_) std::fputc('\n', stderr);
        lineOpen_ = false;
    }

private:
    std::uint64_t total_;
    bool terminal_;
    bool lineOpen_ = false;
    int lastPercent_ = -10;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// The map to go on from: the one beside the image, or a fresh one. An image
// without its map is refused, as copying over it would lose what it holds.
Result<RescueMap> startingMap(const ImageOptions& options, std::uint64_t sourceSize)
{
    // With an error code, exists returns false instead of throwing, so a path that cannot be
    // checked counts as absent.
    std::error_code ec;
    const bool imageExists = std::filesystem::exists(options.image, ec);
    const bool mapExists = std::filesystem::exists(options.map, ec);
    // There are four cases. An image without a map is refused. With neither file, a fresh map is
    // sized to the source. A map without an image is refused. With both, the map is read so that
    // the copy goes on.
    if (imageExists && !mapExists)
        return Status::Failure("The image " + options.image + " exists and has no map file " + options.map +
                               "; copying into it would overwrite it. Choose another image name, or give its map "
                               "with --map to go on with it.");
    if (!mapExists) return RescueMap(sourceSize);
    if (!imageExists)
        return Status::Failure("The map file " + options.map + " exists but the image " + options.image +
                               " does not; remove the map to start a new copy.");
    return ReadRescueMap(options.map, sourceSize);
}

}  // namespace

// The steps run in a fixed order: choose the default map name, open the source, check the targets,
// choose the starting map, then copy. Any failure before the copy returns kBadInput.
int RunImage(ImageOptions options)
{
    // For example, the image "card.img" gets the map "card.img.map".
    if (options.map.empty()) options.map = options.image + ".map";
    Result<std::unique_ptr<RawSource>> opened = OpenRawSource(options.source);
    if (!opened) {
        std::cerr << opened.error() << "\n";
        return kBadInput;
    }
    std::unique_ptr<RawSource> source = std::move(opened).value();
    if (Status targets = CheckRescueTargets(*source, options.source, options.image, options.map); !targets) {
        std::cerr << targets.error() << "\n";
        return kBadInput;
    }
    Result<RescueMap> map = startingMap(options, source->sizeBytes());
    if (!map) {
        std::cerr << map.error() << "\n";
        return kBadInput;
    }
    // A map that already has finished or unreadable bytes comes from an earlier run, and the user
    // is told that the copy resumes.
    if (map.value().bytesIn(AreaState::Finished) + map.value().bytesIn(AreaState::BadSector) > 0)
        std::cerr << "Going on with the copy recorded in " << options.map << "\n";

    RescueConsole console(source->sizeBytes());
    // The same flag is set by the interrupt guard and polled by the copy. The guard lives only for
    // the copy's block.
    std::atomic<bool> stop{false};
    RescueOutcome out;
    {
        StopOnInterrupt interrupt(stop);
        out = CopyForRescue(*source, options.image, options.map, std::move(map).value(), RescueSettings{}, &stop,
                            &console);
    }
    console.finishLine();
    // A failure during the copy returns kRunFailed, which keeps it apart from the setup errors
    // above that return kBadInput.
    if (out.end == RescueEnd::Failed) {
        std::cerr << out.error << "\n";
        return kRunFailed;
    }
    std::cout << "Copied:      " << out.map.bytesIn(AreaState::Finished) << " bytes\n";
    std::cout << "Unreadable:  " << out.map.bytesIn(AreaState::BadSector) << " bytes\n";
    // For example, a 1000-byte map with 600 bytes copied and 50 unreadable leaves 350 bytes not
    // yet read.
    const std::uint64_t left =
        out.map.size() - out.map.bytesIn(AreaState::Finished) - out.map.bytesIn(AreaState::BadSector);
    std::cout << "Not yet read: " << left << " bytes\n";
    // A stopped copy still prints its totals and returns kInterrupted.
    if (out.end == RescueEnd::Stopped) {
        std::cerr << "Stopped. The image and its map " << options.map
                  << " are consistent; the same command goes on where this one stopped.\n";
        return kInterrupted;
    }
    return kOk;
}

}  // namespace recovery::cli
