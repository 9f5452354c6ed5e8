// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/raf_end.h"

#include "rsq/engine/common/byte_order.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace recovery {
namespace {

// Fujifilm RAF: a big-endian header whose directory gives offset and length of
// the preview JPEG, of the raw data's description and of the raw data itself;
// the picture ends with the furthest of the three.
class RafEndFinder final : public PictureEndFinder {
public:
    explicit RafEndFinder(std::uint64_t maxBytes) : maxBytes_(maxBytes) {}

    WalkStatus feed(std::span<const std::uint8_t> bytes) override
    {
        if (status_ != WalkStatus::Walking) return status_;
        const std::uint64_t before = consumed_;
        consumed_ += bytes.size();
        if (end_ == 0) {
            std::size_t take = std::min(kHeaderBytes - header_.size(), bytes.size());
            header_.insert(header_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            if (header_.size() < kHeaderBytes) return status_;
            end_ = headerEnd();
            // The parts always lie after the header, so past the bytes that completed it.
            if (end_ == 0 || end_ <= before) return status_ = WalkStatus::Malformed;
        }
        if (consumed_ >= end_) status_ = WalkStatus::Ended;
        return status_;
    }
    WalkStatus status() const override { return status_; }
    std::uint64_t end() const override { return end_; }
    bool insidePart() const override { return status_ == WalkStatus::Walking && end_ != 0 && consumed_ < end_; }

private:
    static constexpr std::size_t kHeaderBytes = 108;
    static constexpr std::size_t kPartsAt = 84;  // three (offset, length) pairs

    std::uint64_t big32(std::size_t at) const { return Be32(header_.data() + at); }
    std::uint64_t headerEnd() const
    {
        if (std::memcmp(header_.data(), "FUJIFILMCCD-RAW", 15) != 0) return 0;
        std::uint64_t furthest = 0;
        for (std::size_t part = 0; part < 3; ++part) {
            std::uint64_t offset = big32(kPartsAt + 8 * part), length = big32(kPartsAt + 8 * part + 4);
            if (length == 0) continue;
            if (offset < kHeaderBytes || offset + length > maxBytes_) return 0;
            furthest = std::max(furthest, offset + length);
        }
        return furthest;
    }

    WalkStatus status_ = WalkStatus::Walking;
    std::uint64_t maxBytes_;
    std::vector<std::uint8_t> header_;
    std::uint64_t consumed_ = 0;
    std::uint64_t end_ = 0;
};

}  // namespace

std::unique_ptr<PictureEndFinder> MakeRafEndFinder(std::uint64_t maxBytes)
{
    return std::make_unique<RafEndFinder>(maxBytes);
}

}  // namespace recovery
