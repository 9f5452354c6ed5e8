// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Puts a JPEG back together whose clusters the file system did not store one
// after the other.
//
// On a card where deleted pictures left holes, a new picture fills the first
// hole and continues in the next free clusters: between its parts lie other
// pictures or clusters of old data. A search that writes the picture from its
// start sees its entropy-coded data break at a cluster boundary (another
// picture starts there, or bytes follow that no JPEG holds). The mender looks
// at the clusters after the break, passes over those that belong to pictures
// already accounted for, and takes the run of clusters with which the picture
// decodes without a complaint up to its end marker.

#include "rsq/engine/pictures/jpeg_decode_check.h"
#include "rsq/engine/source/raw_source.h"
#include "rsq/engine/source/source_cache.h"
#include "rsq/engine/source/source_pieces.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace recovery {

// How far past the break the continuation is looked for.
constexpr std::uint64_t kMendLookAheadBytes = 64ull << 20;
// The most parts one picture is put together from.
constexpr int kMendMaxFragments = 4;
// Candidate runs decoded at most that reach the same end marker: old bytes
// just before the continuation can pass for data and lead into it, so a few
// are tried; the clusters of another picture's lost part all lead to its end,
// and trying each would cost a decode per cluster.
constexpr int kDecodesPerEnd = 16;
// The largest cluster size guessed from the alignment of the starts found.
constexpr std::uint64_t kMendMaxGuessedCluster = 64 * 1024;
// Where clusters begin on the source: at origin and every bytes after it.
struct ClusterGrid {
    std::uint64_t origin = 0;
    std::uint64_t bytes = 512;

    // The start of the cluster holding the byte at offset.
    std::uint64_t clusterStart(std::uint64_t offset) const
    {
        if (offset < origin) return offset;
        return origin + (offset - origin) / bytes * bytes;
    }
    // The first cluster start at or after offset.
    std::uint64_t nextClusterStart(std::uint64_t offset) const
    {
        std::uint64_t at = clusterStart(offset);
        return at == offset ? at : at + bytes;
    }
};

// The grid that the picture starts found sit on (a search without a file
// system): the largest power-of-two step, up to kMendMaxGuessedCluster, at
// which all starts but one in ten fall on one position. sectorBytes when there
// are too few starts to tell (fewer than three).
ClusterGrid GridFromStarts(std::span<const std::uint64_t> starts, std::uint64_t sectorBytes);

// Byte ranges of the source that belong to pictures already accounted for.
class ClaimedRanges {
public:
    void claim(std::uint64_t begin, std::uint64_t end);
    bool claimed(std::uint64_t offset) const;

private:
    std::map<std::uint64_t, std::uint64_t> ranges_;  // begin -> end, not overlapping
};

// The processor time the calling thread has taken, in nanoseconds.
std::uint64_t ThreadCpuNanoseconds();

// What one picture's mending may do: every step (reading the source, walking
// the structure, decoding) counts against its processor time. Once that is
// spent, or once stop is set, the mending gives up and the picture stays as
// found. The clock is looked at every so many bytes handled, not at each step.
class MendWork {
public:
    MendWork(std::uint64_t allowanceNs, const std::atomic<bool>* stop)
        : allowanceNs_(allowanceNs), stop_(stop), startNs_(ThreadCpuNanoseconds())
    {
    }
    // Bytes read, walked or decoded since the last look at the clock.
    void handled(std::uint64_t bytes) { sinceLook_ += bytes; }
    bool over();
    // The time ran out (not a stop).
    bool spent() const { return spent_; }
    std::uint64_t spentNs() const { return ThreadCpuNanoseconds() - startNs_; }

private:
    static constexpr std::uint64_t kBytesBetweenLooks = 64 * 1024;
    const std::uint64_t allowanceNs_;
    const std::atomic<bool>* stop_;
    const std::uint64_t startNs_;
    std::uint64_t sinceLook_ = kBytesBetweenLooks;
    bool spent_ = false;
};

// Decodes the picture that lies on the source in pieces, on work's time. Nothing when the work ran out or a stop came
// before the verdict.
std::optional<DecodeVerdict> DecodePieces(SourceCache& source, std::vector<SourceExtent> pieces, MendWork& work);

struct MendedPicture {
    std::vector<SourceExtent> pieces;  // in the order of the picture, the first from its start
};

// Looks for the continuation of the JPEG that begins at start and whose first
// part ends at breakAt (a cluster boundary). Nothing when no run of clusters
// within the look-ahead makes the picture whole, when it would exceed maxBytes,
// or when work runs out first. The source is read through its cache (kept
// from one picture to the next); sourceBytes is its size; reads that fail
// count as zeros.
std::optional<MendedPicture> MendFragmentedJpeg(SourceCache& source, std::uint64_t sourceBytes, const ClusterGrid& grid,
                                                const ClaimedRanges& claimed, std::uint64_t start,
                                                std::uint64_t breakAt, std::uint64_t maxBytes, MendWork& work);

}  // namespace recovery
