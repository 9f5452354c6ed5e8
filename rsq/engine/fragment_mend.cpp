#include "rsq/engine/fragment_mend.h"

#include "rsq/engine/jpeg_decode_check.h"
#include "rsq/engine/jpeg_structure.h"

#include <algorithm>
#include <iterator>
#include <set>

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

namespace {

// Reads len bytes at offset; what the source cannot deliver reads as zeros.
void ReadSource(RawSource& source, std::uint64_t offset, std::uint8_t* out, std::size_t len)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = source.readAt(offset + done, out + done, len - done);
        if (n <= 0) {
            std::fill(out + done, out + len, std::uint8_t{0});
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

class Mender {
public:
    Mender(RawSource& source, const ClusterGrid& grid, const ClaimedRanges& claimed, std::uint64_t maxBytes)
        : source_(source), grid_(grid), claimed_(claimed), maxBytes_(maxBytes)
    {
    }

    std::optional<MendedPicture> run(std::uint64_t sourceBytes, std::uint64_t start, std::uint64_t breakAt)
    {
        if (breakAt <= start || breakAt >= sourceBytes || breakAt - start >= maxBytes_) return std::nullopt;
        prefix_.resize(static_cast<std::size_t>(breakAt - start));
        ReadSource(source_, start, prefix_.data(), prefix_.size());
        JpegWalker walker;
        if (walker.feed(prefix_) != WalkStatus::Walking) return std::nullopt;
        windowStart_ = breakAt;
        windowLimit_ = std::min(sourceBytes, breakAt + kMendLookAheadBytes);

        std::vector<SourceExtent> pieces{{start, breakAt - start}};
        if (!search(walker, pieces, breakAt, 1)) return std::nullopt;
        return MendedPicture{std::move(pieces), std::move(found_)};
    }

private:
    // The look-ahead is read as far as the search gets, not at once: most
    // continuations lie a few clusters after the break.
    std::uint64_t reach(std::uint64_t end)
    {
        end = std::min(end, windowLimit_);
        const std::uint64_t held = windowStart_ + window_.size();
        if (end > held) {
            std::uint64_t grown = std::max<std::uint64_t>({end - windowStart_, 2 * window_.size(), 1u << 20});
            grown = std::min(grown, windowLimit_ - windowStart_);
            window_.resize(static_cast<std::size_t>(grown));
            ReadSource(source_, held, window_.data() + (held - windowStart_),
                       static_cast<std::size_t>(windowStart_ + grown - held));
        }
        return end;
    }
    const std::uint8_t* at(std::uint64_t offset) const { return window_.data() + (offset - windowStart_); }

    // A cluster of one byte value over and over (zeroed or erased space) is
    // never the middle of a picture's compressed data.
    bool uniform(std::uint64_t cluster)
    {
        std::uint64_t end = reach(cluster + grid_.bytes);
        const std::uint8_t* first = at(cluster);
        return std::all_of(first, at(end), [first](std::uint8_t b) { return b == *first; });
    }

    // The picture's first part, the further pieces found so far, then the
    // window's bytes [from, from + length).
    std::vector<std::uint8_t> assemble(const std::vector<SourceExtent>& pieces, std::uint64_t from,
                                       std::uint64_t length) const
    {
        std::vector<std::uint8_t> bytes(prefix_);
        for (std::size_t k = 1; k < pieces.size(); ++k)
            bytes.insert(bytes.end(), at(pieces[k].offset), at(pieces[k].offset + pieces[k].length));
        bytes.insert(bytes.end(), at(from), at(from + length));
        return bytes;
    }

    // Tries each cluster from `from` on as the start of the next piece. walker
    // has been fed the picture up to the end of pieces. First every cluster is
    // tried as the start of the picture's last piece; only when none completes
    // it are runs that break off again taken as middle pieces, the longest
    // first: a run of the picture's own data goes on for clusters, while old
    // bytes pass for the picture's data only briefly.
    bool search(const JpegWalker& walker, std::vector<SourceExtent>& pieces, std::uint64_t from, int fragments)
    {
        const std::uint64_t sizeSoFar = walker.consumed();
        std::vector<SourceExtent> middles;
        // Runs that start apart but end at the same place carry the same bytes
        // at their end. A few of them are decoded (old bytes just before the
        // continuation can pass for data and lead into it), not every one:
        // the clusters of another picture's lost part would each lead to the
        // same end.
        std::map<std::uint64_t, int> triedEnds;
        for (std::uint64_t next = grid_.nextClusterStart(from); next < windowLimit_; next += grid_.bytes) {
            if (decodedBytes_ >= kMendMaxDecodedBytes) return false;
            if (claimed_.claimed(next) || uniform(next)) continue;
            // Walks the clusters from next on until the picture ends, its
            // structure breaks, or a cluster of another picture comes.
            JpegWalker trial = walker;
            std::uint64_t pieceEnd = 0;  // where this run stops when the picture goes on elsewhere
            for (std::uint64_t pos = next; pos < windowLimit_; pos += grid_.bytes) {
                if (pos != next && claimed_.claimed(pos)) {
                    pieceEnd = pos;
                    break;
                }
                std::uint64_t length = reach(pos + grid_.bytes) - pos;
                if (sizeSoFar + (pos + length - next) > maxBytes_) break;
                WalkStatus status = trial.feed({at(pos), static_cast<std::size_t>(length)});
                if (status == WalkStatus::Ended) {
                    std::uint64_t end = next + (trial.end() - sizeSoFar);
                    if (++triedEnds[end] > kDecodesPerEnd) break;
                    std::vector<std::uint8_t> whole = assemble(pieces, next, end - next);
                    decodedBytes_ += whole.size();
                    if (CheckJpegDecode(whole) == DecodeVerdict::Whole) {
                        pieces.push_back({next, end - next});
                        found_ = std::move(whole);
                        return true;
                    }
                    break;
                }
                if (status == WalkStatus::Malformed) {
                    std::uint64_t broken = grid_.clusterStart(next + (trial.brokenFrom() - sizeSoFar));
                    if (broken > next) pieceEnd = broken;
                    break;
                }
            }
            if (pieceEnd != 0) middles.push_back({next, pieceEnd - next});
        }
        if (fragments + 1 >= kMendMaxFragments) return false;
        std::stable_sort(middles.begin(), middles.end(),
                         [](const SourceExtent& a, const SourceExtent& b) { return a.length > b.length; });
        std::set<std::uint64_t> triedMiddleEnds;
        for (const SourceExtent& middle : middles) {
            if (decodedBytes_ >= kMendMaxDecodedBytes) return false;
            if (!triedMiddleEnds.insert(middle.offset + middle.length).second)
                continue;  // a shorter run to the same end
            // The picture goes on past this run: the run must decode cleanly
            // before another piece is looked for.
            std::vector<std::uint8_t> sofar = assemble(pieces, middle.offset, middle.length);
            decodedBytes_ += sofar.size();
            if (CheckJpegDecode(sofar) != DecodeVerdict::SoundSoFar) continue;
            JpegWalker further = walker;
            if (further.feed({at(middle.offset), static_cast<std::size_t>(middle.length)}) != WalkStatus::Walking)
                continue;
            pieces.push_back(middle);
            if (search(further, pieces, middle.offset + middle.length, fragments + 1)) return true;
            pieces.pop_back();
        }
        return false;
    }

    RawSource& source_;
    const ClusterGrid& grid_;
    const ClaimedRanges& claimed_;
    const std::uint64_t maxBytes_;
    std::vector<std::uint8_t> prefix_;
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowLimit_ = 0;  // the end of the look-ahead
    std::vector<std::uint8_t> window_;
    std::vector<std::uint8_t> found_;
    std::uint64_t decodedBytes_ = 0;
};

}  // namespace

std::optional<MendedPicture> MendFragmentedJpeg(RawSource& source, std::uint64_t sourceBytes, const ClusterGrid& grid,
                                                const ClaimedRanges& claimed, std::uint64_t start,
                                                std::uint64_t breakAt, std::uint64_t maxBytes)
{
    return Mender(source, grid, claimed, maxBytes).run(sourceBytes, start, breakAt);
}

}  // namespace recovery
