// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A read of a source that either gets every byte asked for or says it did not.

#include "rsq/engine/source/raw_source.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace recovery {

// Reads len bytes at offset. Whatever could not be read (the end of the source, a
// read error) is left as zeros; the result says whether every byte was read.
inline bool ReadFully(RawSource& source, std::uint64_t offset, std::uint8_t* buf, std::size_t len)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = source.readAt(offset + done, buf + done, len - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done < len) std::memset(buf + done, 0, len - done);
    return done == len;
}

}  // namespace recovery
