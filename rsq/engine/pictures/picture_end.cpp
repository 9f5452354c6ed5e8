// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/picture_end.h"

#include "rsq/engine/pictures/gif_end.h"
#include "rsq/engine/pictures/iso_media_end.h"
#include "rsq/engine/pictures/jpeg_end.h"
#include "rsq/engine/pictures/png_end.h"
#include "rsq/engine/pictures/raf_end.h"
#include "rsq/engine/pictures/tiff_end.h"

#include <algorithm>
#include <initializer_list>

namespace recovery {

namespace {

// True only when head is at least as long as the pattern and starts with it; a shorter head never
// matches, so std::equal never reads past its end.
bool Begins(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> bytes)
{
    return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
}

}  // namespace

// The patterns are tried in a fixed order and the first match picks the finder; only TIFF, RAF and
// ISO media get maxBytes, as their directories can place parts far ahead. No finder when nothing
// matches.
std::unique_ptr<PictureEndFinder> MakePictureEndFinder(std::span<const std::uint8_t> head, std::uint64_t maxBytes)
{
    if (Begins(head, {0xFF, 0xD8})) return MakeJpegEndFinder();
    if (Begins(head, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return MakePngEndFinder();
    if (Begins(head, {'G', 'I', 'F', '8'})) return MakeGifEndFinder();
    if (Begins(head, {'I', 'I', 0x2A, 0x00}) || Begins(head, {'M', 'M', 0x00, 0x2A}) ||
        Begins(head, {'I', 'I', 'R', 'O'}) || Begins(head, {'M', 'M', 'O', 'R'}) ||
        Begins(head, {'I', 'I', 'R', 'S'}) || Begins(head, {'I', 'I', 'U', 0x00}))
        return MakeTiffEndFinder(maxBytes);
    if (Begins(head, {'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M', 'C', 'C', 'D', '-', 'R', 'A', 'W'}))
        return MakeRafEndFinder(maxBytes);
    if (BeginsLikeIsoMedia(head)) return MakeIsoMediaEndFinder(maxBytes);
    return nullptr;
}

std::uint64_t FindPictureEnd(std::span<const std::uint8_t> bytes, std::uint64_t maxBytes)
{
    // The whole picture is in memory, so the limit is clipped to its size: a structure reaching
    // past these bytes has no end here.
    auto finder = MakePictureEndFinder(bytes, std::min<std::uint64_t>(maxBytes, bytes.size()));
    // An unrecognised kind has no structure to follow and gives 0.
    if (!finder) return 0;
    // A structure that may stop at any part's boundary ends with the bytes at hand.
    if (finder->feed(bytes) == WalkStatus::Walking) return finder->completeAt();
    // Only an Ended walk yields its end; a Malformed one gives 0, the same as an unknown kind.
    return finder->status() == WalkStatus::Ended ? finder->end() : 0;
}

}  // namespace recovery
