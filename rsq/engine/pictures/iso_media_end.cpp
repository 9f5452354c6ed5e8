// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/iso_media_end.h"

#include "rsq/engine/common/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace recovery {
namespace {

// Box types met at the top level of the files this walker follows. Anything
// else after a complete file is what follows it on the volume.
constexpr std::array<std::string_view, 20> kTopLevelTypes = {
    "ftyp", "moov", "mdat", "meta", "free", "skip", "wide", "uuid", "moof", "mfra",
    "udta", "pnot", "pdin", "styp", "sidx", "ssix", "prft", "emsg", "jumb", "idat",
};

bool KnownTopLevelType(const std::uint8_t* type)
{
    const std::string_view name(reinterpret_cast<const char*>(type), 4);
    return std::find(kTopLevelTypes.begin(), kTopLevelTypes.end(), name) != kTopLevelTypes.end();
}

class IsoMediaEndFinder final : public PictureEndFinder {
public:
    explicit IsoMediaEndFinder(std::uint64_t limit) : limit_(limit) {}

    WalkStatus feed(std::span<const std::uint8_t> bytes) override
    {
        while (status_ == WalkStatus::Walking && !bytes.empty()) {
            if (consumed_ < boxAt_) {  // inside a box: passed over by its size
                const std::uint64_t skip = std::min<std::uint64_t>(boxAt_ - consumed_, bytes.size());
                consumed_ += skip;
                bytes = bytes.subspan(static_cast<std::size_t>(skip));
                continue;
            }
            const std::size_t take = std::min(headerWanted() - header_.size(), bytes.size());
            header_.insert(header_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            consumed_ += take;
            bytes = bytes.subspan(take);
            if (header_.size() == headerWanted()) readHeader();
        }
        return status_;
    }
    WalkStatus status() const override { return status_; }
    std::uint64_t end() const override { return end_; }
    bool insidePart() const override { return status_ == WalkStatus::Walking && consumed_ < boxAt_; }
    bool inDataRegion() const override { return insidePart() && inMdat_; }
    bool runsOnByStructure() const override { return status_ == WalkStatus::Walking && seenFtyp_; }
    std::uint64_t completeAt() const override
    {
        return status_ == WalkStatus::Walking && complete() && consumed_ == boxAt_ && header_.empty() ? boxAt_ : 0;
    }

private:
    // 8 bytes (size and type), 16 when the size is in a 64-bit field.
    std::size_t headerWanted() const { return header_.size() >= 8 && Be32(header_.data()) == 1 ? 16 : 8; }
    bool complete() const { return seenFtyp_ && seenMdat_ && (seenMoov_ || seenMeta_); }

    void readHeader()
    {
        const std::uint8_t* type = header_.data() + 4;
        if (!KnownTopLevelType(type) || (!seenFtyp_ && std::memcmp(type, "ftyp", 4) != 0)) {
            stop();
            return;
        }
        const std::uint64_t small = Be32(header_.data());
        const std::uint64_t size = small == 1 ? Be64(header_.data() + 8) : small;
        // Size 0: the box runs to the end of the source, which is no end here.
        if (size < header_.size() || size > limit_ - boxAt_) {
            status_ = WalkStatus::Malformed;
            return;
        }
        seenFtyp_ = seenFtyp_ || std::memcmp(type, "ftyp", 4) == 0;
        inMdat_ = std::memcmp(type, "mdat", 4) == 0;
        seenMdat_ = seenMdat_ || inMdat_;
        seenMoov_ = seenMoov_ || std::memcmp(type, "moov", 4) == 0;
        seenMeta_ = seenMeta_ || std::memcmp(type, "meta", 4) == 0;
        boxAt_ += size;
        header_.clear();
    }

    // The walk met what is no box of this file: it ended before it if complete.
    void stop()
    {
        if (complete()) {
            end_ = boxAt_;
            status_ = WalkStatus::Ended;
        } else {
            status_ = WalkStatus::Malformed;
        }
    }

    WalkStatus status_ = WalkStatus::Walking;
    std::uint64_t limit_;
    std::uint64_t consumed_ = 0;
    std::uint64_t boxAt_ = 0;  // where the next top-level box begins
    std::vector<std::uint8_t> header_;
    std::uint64_t end_ = 0;
    bool inMdat_ = false;  // the box being passed over is media data
    bool seenFtyp_ = false, seenMdat_ = false, seenMoov_ = false, seenMeta_ = false;
};

}  // namespace

bool BeginsLikeIsoMedia(std::span<const std::uint8_t> head)
{
    return head.size() >= 12 && std::memcmp(head.data() + 4, "ftyp", 4) == 0;
}

std::unique_ptr<PictureEndFinder> MakeIsoMediaEndFinder(std::uint64_t limit)
{
    return std::make_unique<IsoMediaEndFinder>(limit);
}

}  // namespace recovery
