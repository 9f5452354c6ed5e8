// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common walk of the end finders for formats made of fields of known size
// and runs of bytes whose length the fields give (PNG, GIF).

#include "rsq/engine/pictures/picture_end.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace recovery {

// The walker either gathers the next few bytes (a header, a length field) or
// passes over a run; when either is complete, step() reads what was gathered
// and says what comes next.
class BlockWalker : public PictureEndFinder {
public:
    WalkStatus feed(std::span<const std::uint8_t> bytes) override;
    WalkStatus status() const override { return status_; }
    std::uint64_t end() const override { return end_; }

protected:
    void gather(std::size_t n)
    {
        want_ = n;
        have_ = 0;
    }
    void pass(std::uint64_t n)
    {
        skipping_ = true;
        left_ = n;
    }
    void finish()
    {
        status_ = WalkStatus::Ended;
        end_ = offset_;
    }
    void fail() { status_ = WalkStatus::Malformed; }
    const std::uint8_t* field() const { return field_.data(); }
    // Acts on the gathered field or the end of a run.
    virtual void step() = 0;
    // The bytes of a run as they pass.
    virtual void passed(std::span<const std::uint8_t>) {}

private:
    WalkStatus status_ = WalkStatus::Walking;
    std::array<std::uint8_t, 16> field_{};
    std::size_t want_ = 0, have_ = 0;
    bool skipping_ = false;
    std::uint64_t left_ = 0;
    std::uint64_t offset_ = 0;
    std::uint64_t end_ = 0;
};

}  // namespace recovery
