// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/block_walker.h"

#include <algorithm>
#include <cstring>

namespace recovery {

WalkStatus BlockWalker::feed(std::span<const std::uint8_t> bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Runs until the walk ends or fails, or until the input runs out; a step() can start a new
    // gather or pass, so the loop checks again before it asks for more bytes.
    while (status_ == WalkStatus::Walking) {
        if (skipping_) {
            // A run that is complete, including one of zero bytes, calls step() even when no input
            // is left, so it finishes within the same feed.
            if (left_ == 0) {
                skipping_ = false;
                step();
                continue;
            }
            if (i == n) break;
            std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, n - i));
            passed(bytes.subspan(i, take));
            i += take;
            offset_ += take;
            left_ -= take;
            continue;
        }
        if (have_ == want_) {
            step();
            continue;
        }
        if (i == n) break;
        std::size_t take = std::min(want_ - have_, n - i);
        std::memcpy(field_.data() + have_, bytes.data() + i, take);
        have_ += take;
        i += take;
        offset_ += take;
    }
    return status_;
}

}  // namespace recovery
