// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/jpeg_end.h"

#include "rsq/engine/pictures/jpeg_structure.h"

namespace recovery {
namespace {

// Answers each end-finder question by forwarding to one JpegWalker, which keeps all the state
// between feed calls.
class JpegEndFinder final : public PictureEndFinder {
public:
    WalkStatus feed(std::span<const std::uint8_t> bytes) override { return walker_.feed(bytes); }
    WalkStatus status() const override { return walker_.status(); }
    std::uint64_t end() const override { return walker_.end(); }
    // The failure offset itself when it came inside scan data, else the marker that ended the last
    // scan.
    std::uint64_t brokenFrom() const override { return walker_.brokenFrom(); }
    bool inCompressedData() const override { return walker_.inScanData(); }
    // True only while a segment is skipped by its length and the walk still goes on.
    bool insidePart() const override { return walker_.inSegment(); }

private:
    JpegWalker walker_;
};

}  // namespace

std::unique_ptr<PictureEndFinder> MakeJpegEndFinder()
{
    return std::make_unique<JpegEndFinder>();
}

}  // namespace recovery
