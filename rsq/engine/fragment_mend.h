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

#include "rsq/engine/raw_source.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace recovery {

// How far past the break the continuation is looked for: the clusters read for
// one picture are held in memory, so this also bounds what mending costs.
constexpr std::uint64_t kMendLookAheadBytes = 64ull << 20;
// The most parts one picture is put together from.
constexpr int kMendMaxFragments = 4;
// The bytes decoded for one picture at most, over all candidate runs: each
// decode goes through the picture's beginning again, and old random bytes hold
// a look-alike end marker every few hundred kilobytes, so this bounds the time
// one picture that cannot be mended takes (about a second or two).
constexpr std::uint64_t kMendMaxDecodedBytes = 256ull << 20;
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

// One stretch of the source that is part of a mended picture.
struct SourceExtent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct MendedPicture {
    std::vector<SourceExtent> pieces;  // in the order of the picture, the first from its start
    std::vector<std::uint8_t> bytes;   // the whole picture
};

// Looks for the continuation of the JPEG that begins at start and whose first
// part ends at breakAt (a cluster boundary). Nothing when no run of clusters
// within the look-ahead makes the picture whole, or when it would exceed
// maxBytes. sourceBytes is the size of the source; reads that fail count as zeros.
std::optional<MendedPicture> MendFragmentedJpeg(RawSource& source, std::uint64_t sourceBytes, const ClusterGrid& grid,
                                                const ClaimedRanges& claimed, std::uint64_t start,
                                                std::uint64_t breakAt, std::uint64_t maxBytes);

}  // namespace recovery
