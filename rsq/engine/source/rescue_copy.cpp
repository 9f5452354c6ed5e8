// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/rescue_copy.h"

#include "rsq/engine/source/rescue_map_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

using Clock = std::chrono::steady_clock;

enum class Step { Go, Stop, Fail };

class RescueRun {
public:
    RescueRun(RawSource& source, int image, const std::string& mapPath, RescueMap& map, const RescueSettings& settings,
              const std::atomic<bool>* stop, RescueListener* listener)
        : source_(source),
          image_(image),
          mapPath_(mapPath),
          map_(map),
          settings_(settings),
          stop_(stop),
          listener_(listener),
          sector_(source.sectorSize() > 0 ? source.sectorSize() : 512),
          buffer_(std::max({settings.largeRead, settings.smallRead, std::size_t{sector_}})),
          lastSave_(Clock::now())
    {
        good_ = map.bytesIn(AreaState::Finished);
        bad_ = map.bytesIn(AreaState::BadSector);
    }

    RescueEnd run();
    std::string error;

private:
    Step copyPass();
    Step copyBackPass();
    Step trimPass();
    Step scrapePass();
    bool scrapeIsWorthIt() const;
    // Reads [at, at + len) into the image; what fails is marked failState.
    // bad tells whether the read failed.
    Step copy(std::uint64_t at, std::size_t len, AreaState failState, bool& bad);
    bool writeImage(std::uint64_t at, std::size_t len);
    bool saveMap();
    void report();
    double estimateSecondsLeft() const;

    RawSource& source_;
    int image_;
    const std::string& mapPath_;
    RescueMap& map_;
    const RescueSettings& settings_;
    const std::atomic<bool>* stop_;
    RescueListener* listener_;
    const std::uint32_t sector_;
    std::vector<std::uint8_t> buffer_;
    Clock::time_point lastSave_;
    std::uint64_t good_ = 0, bad_ = 0;
    // The reads of this run, for the estimate of the time left.
    double goodSeconds_ = 0, failedSeconds_ = 0;
    std::uint64_t goodReadBytes_ = 0, failedReads_ = 0;
    double secondsLeft_ = -1;
    Clock::time_point lastEstimate_{};
};

RescueEnd RescueRun::run()
{
    // The map is there from the start, so that the image never stands without one.
    if (!saveMap()) return RescueEnd::Failed;
    // A map stopped after the first pass (or written by another tool in a later
    // phase) still has its untried areas read, by the smaller reads.
    Step step = map_.phase == CopyPhase::Copying ? copyPass() : Step::Go;
    if (step == Step::Go) step = copyBackPass();
    if (step == Step::Go) {
        map_.phase = CopyPhase::Trimming;
        step = trimPass();
    }
    if (step == Step::Go && scrapeIsWorthIt()) {
        map_.phase = CopyPhase::Scraping;
        step = scrapePass();
    } else if (step == Step::Go) {
        bad_ += map_.bytesIn(AreaState::NonScraped);  // left unread: taken for unreadable
    }
    if (step == Step::Go) {
        map_.phase = CopyPhase::Finished;
        map_.position = map_.size();
    }
    report();
    if (!saveMap() || step == Step::Fail) return RescueEnd::Failed;
    return step == Step::Stop ? RescueEnd::Stopped : RescueEnd::Done;
}

// Forward over the untried areas with large reads. After a failed read the copy
// jumps ahead, further while the errors go on, and leaves the failed read and what
// it jumped over untried, for the pass that comes back with smaller reads.
Step RescueRun::copyPass()
{
    std::uint64_t skip = 0;
    while (const MapArea* area = map_.nextArea(map_.position, AreaState::NonTried)) {
        const std::uint64_t at = std::max(map_.position, area->start);
        // Reads keep to a grid of their size, so that an unreadable run is not
        // split between two reads because the pass began off the grid.
        const std::size_t len = static_cast<std::size_t>(
            std::min<std::uint64_t>(settings_.largeRead - at % settings_.largeRead, area->end() - at));
        // A failed read no larger than those of the pass that comes back is not
        // read again whole: only its edges are.
        const AreaState failState =
            settings_.largeRead <= settings_.smallRead ? AreaState::NonTrimmed : AreaState::NonTried;
        bool bad = false;
        if (Step step = copy(at, len, failState, bad); step != Step::Go) return step;
        std::uint64_t next = at + len;
        if (bad) {
            skip = skip == 0 ? settings_.firstSkip : std::min(skip * 2, settings_.largestSkip);
            next += skip - skip % sector_;
        } else {
            skip = 0;
        }
        map_.position = std::min(next, map_.size());
    }
    map_.position = map_.size();
    return Step::Go;
}

// The areas the first pass jumped over, from both ends with smaller reads: from
// the front until a read fails, then from the back until one fails, and so on.
Step RescueRun::copyBackPass()
{
    while (const MapArea* area = map_.nextArea(0, AreaState::NonTried)) {
        std::uint64_t lo = area->start, hi = area->end();
        bool forward = true;
        while (lo < hi) {
            const std::uint64_t grid = settings_.smallRead;
            const std::uint64_t at = forward ? lo : std::max(lo, (hi - 1) / grid * grid);
            const std::size_t len = static_cast<std::size_t>(forward ? std::min(grid - lo % grid, hi - lo) : hi - at);
            map_.position = at;
            bool bad = false;
            if (Step step = copy(at, len, AreaState::NonTrimmed, bad); step != Step::Go) return step;
            if (forward)
                lo += len;
            else
                hi -= len;
            if (bad) forward = !forward;
        }
    }
    return Step::Go;
}

// The areas of failed reads, one sector at a time from each end up to the first
// unreadable sector; what lies between is left for the scraping.
Step RescueRun::trimPass()
{
    while (const MapArea* area = map_.nextArea(0, AreaState::NonTrimmed)) {
        std::uint64_t lo = area->start, hi = area->end();
        bool bad = false;
        while (lo < hi && !bad) {
            const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(sector_, hi - lo));
            map_.position = lo;
            if (Step step = copy(lo, len, AreaState::BadSector, bad); step != Step::Go) return step;
            lo += len;
        }
        bad = false;
        while (lo < hi && !bad) {
            const std::uint64_t at = std::max(lo, (hi - 1) / sector_ * sector_);
            map_.position = at;
            if (Step step = copy(at, static_cast<std::size_t>(hi - at), AreaState::BadSector, bad); step != Step::Go)
                return step;
            hi = at;
        }
        if (lo < hi) map_.mark(lo, hi - lo, AreaState::NonScraped);
    }
    return Step::Go;
}

bool RescueRun::scrapeIsWorthIt() const
{
    if (settings_.scrapeWithinSeconds < 0 || failedReads_ == 0) return true;
    const std::uint64_t sectors = (map_.bytesIn(AreaState::NonScraped) + sector_ - 1) / sector_;
    return static_cast<double>(sectors) * failedSeconds_ / static_cast<double>(failedReads_) <=
           settings_.scrapeWithinSeconds;
}

// Every sector left between trimmed edges, read alone.
Step RescueRun::scrapePass()
{
    while (const MapArea* area = map_.nextArea(0, AreaState::NonScraped)) {
        const std::uint64_t at = area->start;
        const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(sector_, area->end() - at));
        map_.position = at;
        bool bad = false;
        if (Step step = copy(at, len, AreaState::BadSector, bad); step != Step::Go) return step;
    }
    return Step::Go;
}

Step RescueRun::copy(std::uint64_t at, std::size_t len, AreaState failState, bool& bad)
{
    if (stop_ && stop_->load()) return Step::Stop;
    const auto began = Clock::now();
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = source_.readAt(at + done, buffer_.data() + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    // The sectors read whole before the failure are kept.
    if (done < len) done -= done % sector_;
    if (done > 0) {
        if (!writeImage(at, done)) return Step::Fail;
        map_.mark(at, done, AreaState::Finished);
        good_ += done;
    }
    bad = done < len;
    if (bad) {
        map_.mark(at + done, len - done, failState);
        if (failState == AreaState::BadSector) bad_ += len - done;
        failedSeconds_ += seconds;
        ++failedReads_;
    } else {
        goodSeconds_ += seconds;
        goodReadBytes_ += done;
    }
    report();
    if (Clock::now() - lastSave_ >= std::chrono::duration<double>(settings_.mapSeconds) && !saveMap())
        return Step::Fail;
    return Step::Go;
}

bool RescueRun::writeImage(std::uint64_t at, std::size_t len)
{
    if (image_ < 0) return true;  // only mapping
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::pwrite(image_, buffer_.data() + done, len - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("Cannot write the image: ") + (n < 0 ? std::strerror(errno) : "disk full");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The image's bytes reach the disk before the map that says they are there.
bool RescueRun::saveMap()
{
    lastSave_ = Clock::now();
    if (image_ < 0) return true;  // only mapping
    if (::fdatasync(image_) != 0) {
        error = std::string("Cannot write the image: ") + std::strerror(errno);
        return false;
    }
    Status saved = WriteRescueMap(mapPath_, map_);
    if (!saved) error = saved.error();
    return saved.ok();
}

void RescueRun::report()
{
    if (!listener_) return;
    RescueProgress p;
    p.goodBytes = good_;
    p.badBytes = bad_;
    p.leftBytes = map_.size() - good_ - bad_;
    p.position = map_.position;
    p.phase = map_.phase;
    // Going over the map takes a while when it has many areas: five times a second is enough.
    const auto now = Clock::now();
    if (p.leftBytes == 0 || now - lastEstimate_ >= std::chrono::milliseconds(200)) {
        secondsLeft_ = p.leftBytes == 0 ? 0 : estimateSecondsLeft();
        lastEstimate_ = now;
    }
    p.secondsLeft = secondsLeft_;
    listener_->rescueProgress(p);
}

// Untried bytes at the speed of the good reads; each untrimmed area ends in two
// failing reads, and each sector left for scraping is taken for unreadable.
double RescueRun::estimateSecondsLeft() const
{
    if (goodReadBytes_ == 0 && failedReads_ == 0) return -1;
    const double perByte = goodReadBytes_ > 0 ? goodSeconds_ / static_cast<double>(goodReadBytes_) : 0;
    const double perFailure = failedReads_ > 0 ? failedSeconds_ / static_cast<double>(failedReads_) : perByte * sector_;
    const bool scrape = scrapeIsWorthIt();
    double seconds = 0;
    for (const auto& area : map_.areas()) {
        if (area.state == AreaState::NonTried)
            seconds += static_cast<double>(area.size) * perByte;
        else if (area.state == AreaState::NonTrimmed)
            seconds += static_cast<double>(area.size) * perByte + 2 * perFailure;
        else if (area.state == AreaState::NonScraped && scrape)
            seconds += static_cast<double>((area.size + sector_ - 1) / sector_) * perFailure;
    }
    return seconds;
}

}  // namespace

RescueOutcome CopyForRescue(RawSource& source, const std::string& imagePath, const std::string& mapPath, RescueMap map,
                            const RescueSettings& settings, const std::atomic<bool>* stop, RescueListener* listener)
{
    RescueOutcome outcome;
    if (map.size() != source.sizeBytes()) {
        outcome.end = RescueEnd::Failed;
        outcome.error = "The map does not fit the source: it covers " + std::to_string(map.size()) +
                        " bytes, the source holds " + std::to_string(source.sizeBytes());
        outcome.map = std::move(map);
        return outcome;
    }
    int image = ::open(imagePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct stat st {};
    if (image < 0 || ::fstat(image, &st) != 0 ||
        (static_cast<std::uint64_t>(st.st_size) < map.size() &&
         ::ftruncate(image, static_cast<off_t>(map.size())) != 0)) {
        outcome.end = RescueEnd::Failed;
        outcome.error = "Cannot write the image " + imagePath + ": " + std::strerror(errno);
        if (image >= 0) ::close(image);
        outcome.map = std::move(map);
        return outcome;
    }
    RescueRun run(source, image, mapPath, map, settings, stop, listener);
    outcome.end = run.run();
    outcome.error = run.error;
    if (::close(image) != 0 && outcome.end != RescueEnd::Failed) {
        outcome.end = RescueEnd::Failed;
        outcome.error = "Cannot write the image " + imagePath + ": " + std::strerror(errno);
    }
    outcome.map = std::move(map);
    return outcome;
}

RescueEnd MapForRescue(RawSource& source, RescueMap& map, const RescueSettings& settings, const std::atomic<bool>* stop,
                       RescueListener* listener)
{
    static const std::string kNoMapFile;
    RescueRun run(source, -1, kNoMapFile, map, settings, stop, listener);
    return run.run();
}

}  // namespace recovery
