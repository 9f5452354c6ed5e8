// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decodes a JPEG stream with libjpeg to tell whether its bytes belong together.
//
// A picture split by the file system is put back together by trying the
// clusters that may follow its first part. Whether a candidate is right shows
// in the decode: the wrong bytes soon give a bad Huffman code, a marker in the
// middle of the data, restart markers out of order, or a scan that ends before
// or after the end-of-image marker. Any such complaint of the decoder rejects
// the candidate.

#include <cstdint>
#include <span>

namespace recovery {

enum class DecodeVerdict {
    Whole,       // decoded to the end-of-image marker without a complaint
    SoundSoFar,  // the bytes ran out before the end, with no complaint up to there
    Broken,      // the decoder complained: these bytes do not form one picture
};

// The bytes of a picture handed to the decoder piece by piece, so that a
// picture read from several places of the source need not be put together in
// memory first.
class DecodeInput {
public:
    virtual ~DecodeInput() = default;
    // The next bytes; empty when there are no more. The bytes stay valid until
    // the next call.
    virtual std::span<const std::uint8_t> next() = 0;
};

// Decodes the bytes (a whole picture, or its beginning) at the smallest scale
// the decoder offers, so that only the entropy decoding costs time.
DecodeVerdict CheckJpegDecode(DecodeInput& input);
DecodeVerdict CheckJpegDecode(std::span<const std::uint8_t> bytes);

}  // namespace recovery
