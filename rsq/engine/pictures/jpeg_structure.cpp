// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/jpeg_structure.h"

#include <algorithm>
#include <cstring>

namespace recovery {

namespace {
constexpr std::uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01;
// Encoders that leave stray bytes between segments (a length field a little
// short, padding) leave a few; decoders pass over them to the next marker. A
// longer run without a marker is not part of the picture: a zeroed sector, or
// another file's bytes where a segment's length led the walk.
constexpr std::uint32_t kMostStrayBytes = 64;
bool isRestart(std::uint8_t code)
{
    return code >= 0xD0 && code <= 0xD7;
}
}  // namespace

// Acts on the marker code just read (the byte at offset_).
void JpegWalker::marker(std::uint8_t code)
{
    if (code == kEoi) {
        status_ = Status::Ended;
        end_ = offset_ + 1;
        offset_ = end_;
    } else if (code == kSoi || code == 0x00) {
        failAfterStrayBytes();  // a second start of image, or a stuffed zero outside entropy-coded data
    } else if (isRestart(code) || code == kTem) {
        step_ = Step::MarkerFF;  // markers without a length
    } else if (code < 0xC0) {
        failAfterStrayBytes();  // reserved codes never appear in a picture
    } else {
        segment_ = code;
        step_ = Step::Length0;
    }
}

JpegWalker::Status JpegWalker::feed(std::span<const std::uint8_t> bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n && status_ == Status::Walking) {
        switch (step_) {
            case Step::Skip: {
                std::uint64_t take = std::min<std::uint64_t>(remaining_, n - i);
                i += static_cast<std::size_t>(take);
                offset_ += take;
                remaining_ -= take;
                if (remaining_ == 0) {
                    if (segment_ == kSos) {
                        ++scans_;
                        dataAt_ = offset_;
                        step_ = Step::Entropy;
                    } else {
                        step_ = Step::MarkerFF;
                    }
                }
                continue;
            }
            case Step::Entropy: {
                const void* ff = std::memchr(bytes.data() + i, 0xFF, n - i);
                std::size_t at = ff ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - bytes.data()) : n;
                offset_ += at - i;
                i = at;
                if (i < n) {
                    step_ = Step::EntropyFF;
                    ++i;
                    ++offset_;
                }
                continue;
            }
            default:
                break;
        }

        const std::uint8_t b = bytes[i];
        switch (step_) {
            case Step::Soi0:
                if (b != 0xFF)
                    fail();
                else
                    step_ = Step::Soi1;
                break;
            case Step::Soi1:
                if (b != kSoi)
                    fail();
                else
                    step_ = Step::MarkerFF;
                break;
            case Step::MarkerFF:
                if (b == 0xFF) {
                    step_ = Step::MarkerCode;
                } else if (stray_ < kMostStrayBytes) {
                    if (stray_++ == 0) strayFrom_ = offset_;
                } else {
                    failAfterStrayBytes();
                }
                break;
            case Step::MarkerCode:
                if (b != 0xFF) {  // FF FF: fill bytes before the code
                    marker(b);
                    stray_ = 0;
                }
                break;
            case Step::Length0:
                length_ = static_cast<std::uint32_t>(b) << 8;
                step_ = Step::Length1;
                break;
            case Step::Length1:
                length_ |= b;
                if (length_ < 2) {
                    fail();
                    break;
                }
                remaining_ = length_ - 2;
                step_ = Step::Skip;
                if (remaining_ == 0) {
                    // An empty segment; a start of scan always has a header.
                    if (segment_ == kSos)
                        fail();
                    else
                        step_ = Step::MarkerFF;
                }
                break;
            case Step::EntropyFF:
                if (b == 0x00 || isRestart(b))
                    step_ = Step::Entropy;  // a stuffed zero or a restart marker
                else if (b != 0xFF) {       // a marker ends the scan
                    scanEndAt_ = offset_ - 1;
                    marker(b);
                }
                break;
            case Step::Skip:
            case Step::Entropy:
                break;  // handled above
        }
        if (status_ == Status::Walking) ++offset_;
        ++i;
    }
    return status_;
}

std::optional<std::uint64_t> FindJpegEnd(std::span<const std::uint8_t> bytes)
{
    JpegWalker walker;
    if (walker.feed(bytes) != JpegWalker::Status::Ended) return std::nullopt;
    return walker.end();
}

}  // namespace recovery
