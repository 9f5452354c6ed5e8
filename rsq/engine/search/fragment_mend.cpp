// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/fragment_mend.h"

#include "rsq/engine/search/scan_data_runs.h"

#include <algorithm>
#include <iterator>
#include <set>

#include <time.h>

namespace recovery {

ClusterGrid GridFromStarts(std::span<const std::uint64_t> starts, std::uint64_t sectorBytes)
{
    const ClusterGrid sectors{0, std::max<std::uint64_t>(sectorBytes, 1)};
    if (starts.size() < 3) return sectors;
    for (std::uint64_t step = kMendMaxGuessedCluster; step > sectors.bytes; step /= 2) {
        std::map<std::uint64_t, std::size_t> onPosition;
        std::size_t most = 0;
        std::uint64_t position = 0;
        for (std::uint64_t s : starts) {
            std::size_t n = ++onPosition[s % step];
            if (n > most) {
                most = n;
                position = s % step;
            }
        }
        // A stray start in old data (one in ten) must not hide the grid. Starts
        // on a finer grid agree on a coarser one only by chance, and the more
        // starts, the less likely all of them do.
        if (most >= 2 && most + starts.size() / 10 >= starts.size()) return {position, step};
    }
    return sectors;
}

void ClaimedRanges::claim(std::uint64_t begin, std::uint64_t end)
{
    if (end <= begin) return;
    auto it = ranges_.upper_bound(begin);
    if (it != ranges_.begin()) {
        auto before = std::prev(it);
        if (before->second >= begin) {
            begin = before->first;
            end = std::max(end, before->second);
            it = ranges_.erase(before);
        }
    }
    while (it != ranges_.end() && it->first <= end) {
        end = std::max(end, it->second);
        it = ranges_.erase(it);
    }
    ranges_[begin] = end;
}

bool ClaimedRanges::claimed(std::uint64_t offset) const
{
    auto it = ranges_.upper_bound(offset);
    if (it == ranges_.begin()) return false;
    return offset < std::prev(it)->second;
}

std::uint64_t ThreadCpuNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

bool MendWork::over()
{
    if (stop_ && stop_->load(std::memory_order_relaxed)) return true;
    if (!spent_ && sinceLook_ >= kBytesBetweenLooks) {
        sinceLook_ = 0;
        spent_ = spentNs() >= allowanceNs_;
    }
    return spent_;
}

namespace {

// Decoder input that gives no more once the time is spent or a stop is asked for.
class MeteredInput final : public DecodeInput {
public:
    MeteredInput(SourceCache& cache, std::vector<SourceExtent> pieces, MendWork& work)
        : cache_(cache), pieces_(std::move(pieces)), work_(work)
    {
    }
    std::span<const std::uint8_t> next() override
    {
        if (work_.over()) {
            cut = true;
            return {};
        }
        while (piece_ < pieces_.size() && pieces_[piece_].length == 0) ++piece_;
        if (piece_ == pieces_.size()) return {};
        SourceExtent& piece = pieces_[piece_];
        std::span<const std::uint8_t> bytes = cache_.bytesAt(piece.offset, piece.offset + piece.length);
        if (bytes.empty()) return {};  // past the end of the source
        piece.offset += bytes.size();
        piece.length -= bytes.size();
        work_.handled(bytes.size());
        return bytes;
    }
    bool cut = false;

private:
    SourceCache& cache_;
    std::vector<SourceExtent> pieces_;  // what is still to come
    std::size_t piece_ = 0;
    MendWork& work_;
};

}  // namespace

std::optional<DecodeVerdict> DecodePieces(SourceCache& source, std::vector<SourceExtent> pieces, MendWork& work)
{
    MeteredInput input(source, std::move(pieces), work);
    DecodeVerdict verdict = CheckJpegDecode(input);
    if (input.cut) return std::nullopt;
    return verdict;
}

namespace {

// What the walk from one candidate cluster comes to.
struct Candidate {
    enum class Kind {
        Nothing,  // neither an end nor a piece that could be part of the picture
        Ends,     // the picture ends at `end`
        Piece,    // the run goes on elsewhere: a middle piece up to `end`
    };
    Kind kind = Kind::Nothing;
    std::uint64_t end = 0;
};

class Mender {
public:
    Mender(SourceCache& cache, std::uint64_t sourceBytes, const ClusterGrid& grid, const ClaimedRanges& claimed,
           std::uint64_t maxBytes, MendWork& work)
        : sourceBytes_(sourceBytes), grid_(grid), claimed_(claimed), maxBytes_(maxBytes), work_(work), cache_(cache)
    {
    }

    std::optional<MendedPicture> run(std::uint64_t start, std::uint64_t breakAt)
    {
        if (breakAt <= start || breakAt >= sourceBytes_ || breakAt - start >= maxBytes_) return std::nullopt;
        windowLimit_ = std::min(sourceBytes_, breakAt + kMendLookAheadBytes);
        runs_.emplace(cache_, grid_, claimed_, grid_.nextClusterStart(breakAt), windowLimit_, work_);
        StructureWalk prefix;
        if (!runs_->feed(prefix, start, breakAt) || prefix.walker.status() != WalkStatus::Walking) return std::nullopt;
        std::vector<SourceExtent> pieces{{start, breakAt - start}};
        if (!search(prefix, pieces, breakAt, 1)) return std::nullopt;
        return MendedPicture{std::move(pieces)};
    }

private:
    // A cluster of one byte value over and over (zeroed or erased space) is
    // never the middle of a picture's compressed data.
    bool uniform(std::uint64_t cluster)
    {
        const std::uint64_t end = runs_->clusterEnd(cluster);
        std::span<const std::uint8_t> first = cache_.bytesAt(cluster, end);
        if (first.empty()) return false;
        const std::uint8_t value = first.front();
        for (std::uint64_t at = cluster; at < end;) {
            std::span<const std::uint8_t> bytes = cache_.bytesAt(at, end);
            if (bytes.empty()) break;
            if (bytes.back() != value ||
                !std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; }))
                return false;
            at += bytes.size();
        }
        return true;
    }

    // Decodes the picture's pieces followed by extra.
    std::optional<DecodeVerdict> decode(const std::vector<SourceExtent>& pieces, SourceExtent extra)
    {
        std::vector<SourceExtent> all(pieces);
        all.push_back(extra);
        return DecodePieces(cache_, std::move(all), work_);
    }

    // What the walk from cluster next comes to, the picture having taken
    // sizeSoFar bytes (walk) before it. Nothing when the work ran out.
    std::optional<Candidate> follow(const StructureWalk& walk, std::uint64_t next)
    {
        const std::uint64_t sizeSoFar = walk.walker.consumed();
        if (sizeSoFar >= maxBytes_) return Candidate{};
        const std::uint64_t room = maxBytes_ - sizeSoFar;  // bytes the run may add
        auto fits = [&](std::uint64_t cluster) { return runs_->clusterEnd(cluster) - next <= room; };
        auto pieceTo = [&](std::uint64_t end) {
            return end > next ? Candidate{Candidate::Kind::Piece, end} : Candidate{};
        };
        // Walked here until the walk stands in plain scan data at a boundary;
        // from there it goes as every walk that stands there.
        StructureWalk trial = walk;
        std::uint64_t pos = next;
        for (;;) {
            if (pos >= windowLimit_) return Candidate{};
            if (pos != next && claimed_.claimed(pos)) return pieceTo(pos);
            if (trial.inPlainScanData()) break;
            if (!fits(pos)) return Candidate{};
            if (!runs_->feed(trial, pos, runs_->clusterEnd(pos))) return std::nullopt;
            if (trial.walker.status() == WalkStatus::Ended)
                return Candidate{Candidate::Kind::Ends, next + (trial.walker.end() - sizeSoFar)};
            if (trial.walker.status() == WalkStatus::Malformed) {
                const std::uint64_t brokenFrom = trial.walker.brokenFrom();
                return brokenFrom < sizeSoFar ? Candidate{}
                                              : pieceTo(grid_.clusterStart(next + (brokenFrom - sizeSoFar)));
            }
            pos = runs_->clusterEnd(pos);
        }
        RunEvent event;
        if (!runs_->eventFrom(trial, pos, event)) return std::nullopt;
        switch (event.kind) {
            case RunEvent::Kind::Ended:
                if (!fits(grid_.clusterStart(event.at - 1))) return Candidate{};
                return Candidate{Candidate::Kind::Ends, event.at};
            case RunEvent::Kind::Broke:
                if (!fits(grid_.clusterStart(event.at)) || event.brokenFrom < next) return Candidate{};
                return pieceTo(grid_.clusterStart(event.brokenFrom));
            case RunEvent::Kind::Claimed:
                return event.at - next <= room ? pieceTo(event.at) : Candidate{};
            case RunEvent::Kind::WindowEnd:
                break;
        }
        return Candidate{};
    }

    // Tries each cluster from `from` on as the start of the next piece. walk
    // has been fed the picture up to the end of pieces. First every cluster is
    // tried as the start of the picture's last piece; only when none completes
    // it are runs that break off again taken as middle pieces, the longest
    // first: a run of the picture's own data goes on for clusters, while old
    // bytes pass for the picture's data only briefly. False when nothing made
    // the picture whole, or the work ran out.
    bool search(const StructureWalk& walk, std::vector<SourceExtent>& pieces, std::uint64_t from, int fragments)
    {
        std::vector<SourceExtent> middles;
        // Runs that start apart but end at the same place carry the same bytes
        // at their end. A few of them are decoded (old bytes just before the
        // continuation can pass for data and lead into it), not every one:
        // the clusters of another picture's lost part would each lead to the
        // same end.
        std::map<std::uint64_t, int> triedEnds;
        std::set<std::uint64_t> triedMiddleEnds;
        for (std::uint64_t next = grid_.nextClusterStart(from); next < windowLimit_; next += grid_.bytes) {
            if (work_.over()) return false;
            if (claimed_.claimed(next) || uniform(next)) continue;
            std::optional<Candidate> candidate = follow(walk, next);
            if (!candidate) return false;
            if (candidate->kind == Candidate::Kind::Piece) {
                // The file system puts a file's next part in the first free
                // cluster after the break or after the files in the way: such a
                // run is tried as a middle piece at once, before the search
                // goes on through the whole look-ahead.
                const SourceExtent middle{next, candidate->end - next};
                const bool firstFree = next == grid_.nextClusterStart(from) || claimed_.claimed(next - grid_.bytes);
                if (firstFree && fragments + 1 < kMendMaxFragments) {
                    triedMiddleEnds.insert(middle.offset + middle.length);
                    std::optional<bool> whole = tryMiddle(walk, pieces, middle, fragments);
                    if (!whole) return false;
                    if (*whole) return true;
                } else {
                    middles.push_back(middle);
                }
            } else if (candidate->kind == Candidate::Kind::Ends && ++triedEnds[candidate->end] <= kDecodesPerEnd) {
                const SourceExtent last{next, candidate->end - next};
                std::optional<DecodeVerdict> verdict = decode(pieces, last);
                if (!verdict) return false;
                if (*verdict == DecodeVerdict::Whole) {
                    pieces.push_back(last);
                    return true;
                }
            }
        }
        if (fragments + 1 >= kMendMaxFragments) return false;
        std::stable_sort(middles.begin(), middles.end(),
                         [](const SourceExtent& a, const SourceExtent& b) { return a.length > b.length; });
        for (const SourceExtent& middle : middles) {
            if (work_.over()) return false;
            if (!triedMiddleEnds.insert(middle.offset + middle.length).second)
                continue;  // a shorter run to the same end
            std::optional<bool> whole = tryMiddle(walk, pieces, middle, fragments);
            if (!whole) return false;
            if (*whole) return true;
        }
        return false;
    }

    // Takes middle as the picture's next piece and searches on after it: true
    // when that made the picture whole (pieces then hold it), nothing when the
    // time ran out.
    std::optional<bool> tryMiddle(const StructureWalk& walk, std::vector<SourceExtent>& pieces,
                                  const SourceExtent& middle, int fragments)
    {
        // The picture goes on past this run: the run must decode cleanly
        // before another piece is looked for.
        std::optional<DecodeVerdict> verdict = decode(pieces, middle);
        if (!verdict) return std::nullopt;
        if (*verdict != DecodeVerdict::SoundSoFar) return false;
        StructureWalk further = walk;
        if (!runs_->feed(further, middle.offset, middle.offset + middle.length)) return std::nullopt;
        if (further.walker.status() != WalkStatus::Walking) return false;
        pieces.push_back(middle);
        if (search(further, pieces, middle.offset + middle.length, fragments + 1)) return true;
        pieces.pop_back();
        if (work_.over()) return std::nullopt;
        return false;
    }

    const std::uint64_t sourceBytes_;
    const ClusterGrid& grid_;
    const ClaimedRanges& claimed_;
    const std::uint64_t maxBytes_;
    MendWork& work_;
    SourceCache& cache_;
    std::uint64_t windowLimit_ = 0;  // the end of the look-ahead
    std::optional<ScanDataRuns> runs_;
};

}  // namespace

std::optional<MendedPicture> MendFragmentedJpeg(SourceCache& source, std::uint64_t sourceBytes, const ClusterGrid& grid,
                                                const ClaimedRanges& claimed, std::uint64_t start,
                                                std::uint64_t breakAt, std::uint64_t maxBytes, MendWork& work)
{
    return Mender(source, sourceBytes, grid, claimed, maxBytes, work).run(start, breakAt);
}

}  // namespace recovery
