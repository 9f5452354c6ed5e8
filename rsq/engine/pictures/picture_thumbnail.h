// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small previews of recovered pictures, made one at a time with bounded memory.
//
// A camera JPEG usually carries a preview of its own (about 160 × 120 pixels) in
// its Exif block: taking that one is fast, as only the head of the file is read.
// Otherwise the picture is decoded at a reduced scale, which costs the entropy
// decoding but only a fraction of the pixel work. Bytes from a card are not to
// be trusted: every offset is checked, and a picture the decoder complains
// about comes back as broken, never as a crash or a grey half picture.

#include "rsq/engine/common/status.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recovery {

// The longest side of a preview, in pixels.
inline constexpr int kThumbnailSide = 256;

enum class ThumbnailSource {
    Embedded,     // the picture's own Exif preview
    Decoded,      // the picture itself, decoded at a reduced scale
    Broken,       // the picture (or the file) cannot be decoded
    Unsupported,  // a type this maker cannot preview
    Clip,         // a video clip: no picture, but its running time
};

struct PictureThumbnail {
    ThumbnailSource source = ThumbnailSource::Broken;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width × height pixels, three bytes each, rows top down
    double clipSeconds = 0;         // the running time of a clip

    bool usable() const { return source == ThumbnailSource::Embedded || source == ThumbnailSource::Decoded; }
};

// Where the Exif preview of a JPEG lies within bytes (the start of the file):
// offset and length of a stream that begins with a start-of-image marker and
// lies wholly inside its Exif segment. Nothing when there is none or the
// directory that points at it is damaged.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};
std::optional<ByteRange> FindExifThumbnail(std::span<const std::uint8_t> head);

// Decodes JPEG bytes at the smallest scale that still gives a preview of at most
// maxSide pixels on its longest side (reduced further by averaging when the
// decoder's scales do not reach that far). Any complaint of the decoder, the
// bytes running out included, gives a broken result.
PictureThumbnail DecodeJpegThumbnail(std::span<const std::uint8_t> bytes, int maxSide = kThumbnailSide);

// The preview of a recovered file. When embeddedTrusted is set (the file was
// closed at the end its structure gives), a JPEG's own preview is taken when it
// decodes; otherwise the picture itself is decoded, so that a damaged one shows
// as broken even when its preview survived. A JPEG is read from its start in a
// stream: a few hundred kilobytes of memory at most, whatever its size. HEIF and
// AVIF photos and video clips are handed to MakeIsoMediaThumbnail.
PictureThumbnail MakeThumbnail(const std::string& path, bool embeddedTrusted, int maxSide = kThumbnailSide);

// A clip's running time as a viewer shows it: "0:07", "12:30", "1:02:03".
std::string ClipDurationText(double seconds);

// Compresses a preview as a small JPEG file's bytes.
Result<std::vector<std::uint8_t>> EncodeThumbnailJpeg(const PictureThumbnail& thumbnail, int quality = 80);

}  // namespace recovery
