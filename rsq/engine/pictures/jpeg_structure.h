// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Walks the marker structure of a JPEG stream to find where its main image ends.
//
// A camera JPEG carries an embedded thumbnail inside its Exif APP1 segment: a
// complete JPEG with its own end-of-image marker (FF D9). Searching for the last
// or the first FF D9 can therefore end a picture at its thumbnail. The walker
// instead follows the segments by their lengths (so APPn segments and whatever
// they hold are skipped whole), reads the entropy-coded data after each start of
// scan (stuffed FF 00 bytes, restart markers, fill bytes), follows the further
// scans of a progressive picture, and stops at the FF D9 that closes the stream.
// Like a decoder, it passes over a few stray bytes before a marker.
//
// It is fed the stream in pieces of any size, so a caller can run it over a file
// block by block, or over a volume as the sectors come.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace recovery {

// Where the walk of a picture's structure stands.
enum class WalkStatus {
    Walking,    // the structure is sound so far; the end has not come yet
    Ended,      // the end is known: see end()
    Malformed,  // the bytes broke the structure; the end cannot be known
};

class JpegWalker {
public:
    // Ended: the main image's end marker was read. Malformed: see failedAt().
    using Status = WalkStatus;

    // Feeds the next bytes of the stream, continuing where the previous call
    // stopped. Once the walk has ended or failed, further bytes are ignored.
    Status feed(std::span<const std::uint8_t> bytes);

    Status status() const { return status_; }
    // Offset just after the FF D9 that closes the main image (when Ended).
    std::uint64_t end() const { return end_; }
    // Offset of the first byte that does not fit the structure (when Malformed).
    std::uint64_t failedAt() const { return failedAt_; }
    // Where the bytes that broke the structure most likely begin (when
    // Malformed): the failure itself when it came inside a scan's data; else
    // the marker that ended the last scan, since foreign bytes that pose as a
    // marker and a segment can pass for a while before they fail.
    std::uint64_t brokenFrom() const { return scanEndAt_ > dataAt_ ? scanEndAt_ : failedAt_; }
    // Bytes taken in so far (up to the end or the failure, once the walk stops).
    std::uint64_t consumed() const { return offset_; }
    // The next byte belongs to a scan's entropy-coded data.
    bool inScanData() const { return step_ == Step::Entropy || step_ == Step::EntropyFF; }
    // The next byte lies inside a segment that is being passed over by its length.
    bool inSegment() const { return step_ == Step::Skip && status_ == Status::Walking; }
    // Start-of-scan segments read: 1 for a baseline picture, more for a progressive one.
    int scans() const { return scans_; }

private:
    enum class Step {
        Soi0,        // expects FF
        Soi1,        // expects D8
        MarkerFF,    // between segments: expects FF
        MarkerCode,  // after FF: the marker code (FF is a fill byte)
        Length0,     // high byte of a segment length
        Length1,     // low byte of a segment length
        Skip,        // the rest of a segment
        Entropy,     // entropy-coded data of a scan
        EntropyFF,   // an FF inside entropy-coded data
    };

    void fail()
    {
        status_ = Status::Malformed;
        failedAt_ = offset_;
    }
    // Fails where the stray bytes before the marker at hand began, if any: a
    // run of them that ends in no marker was never part of the picture.
    void failAfterStrayBytes()
    {
        fail();
        if (stray_ > 0) failedAt_ = strayFrom_;
    }
    void marker(std::uint8_t code);

    Status status_ = Status::Walking;
    Step step_ = Step::Soi0;
    std::uint8_t segment_ = 0;     // marker code of the segment being read
    std::uint32_t length_ = 0;     // its length field
    std::uint64_t remaining_ = 0;  // bytes of the segment still to skip
    std::uint64_t offset_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t failedAt_ = 0;
    std::uint64_t dataAt_ = 0;     // where the last scan's entropy-coded data began
    std::uint64_t scanEndAt_ = 0;  // the FF of the marker that ended it
    std::uint32_t stray_ = 0;      // bytes passed over before the marker being looked for
    std::uint64_t strayFrom_ = 0;  // where they began
    int scans_ = 0;
};

// The whole of a JPEG file in memory: the offset just after the FF D9 that closes
// its main image, or nothing when the bytes hold no such end (the picture lost its
// tail, or the structure is broken before the end).
std::optional<std::uint64_t> FindJpegEnd(std::span<const std::uint8_t> bytes);

// The bytes begin with the JPEG start-of-image marker FF D8.
inline bool BeginsLikeJpeg(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// The bytes begin like a camera picture with Exif data of its own: the start
// of image followed by an APP1 segment that holds "Exif", at once or after a
// JFIF APP0 segment (as some cameras and most editors write them).
inline bool BeginsWithExif(std::span<const std::uint8_t> bytes)
{
    if (!BeginsLikeJpeg(bytes)) return false;
    std::size_t at = 2;
    if (bytes.size() >= at + 4 && bytes[at] == 0xFF && bytes[at + 1] == 0xE0)
        at += 2 + ((std::size_t{bytes[at + 2]} << 8) | bytes[at + 3]);
    return bytes.size() >= at + 8 && bytes[at] == 0xFF && bytes[at + 1] == 0xE1 && bytes[at + 4] == 'E' &&
           bytes[at + 5] == 'x' && bytes[at + 6] == 'i' && bytes[at + 7] == 'f';
}

}  // namespace recovery
