// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/exif_reader.h"

#include "tiltor/imaging/metadata/exif_block_parser.h"
#include "tiltor/imaging/metadata/exif_text.h"

#include <algorithm>

#include <sys/stat.h>

namespace tiltor::imaging {

namespace {

// Turns the sections of a JPEG file, or a single EXIF segment built from a PNG or HEIF block, into
// PictureMetadata. parseMetadataSections walks the sections in file order and routes them: comment
// segments to parseComment, EXIF APP1 segments to ExifBlockParser and frame segments to
// parseFrame, all writing into one ParsedMetadata. metadataFromList runs that pass and takes the
// size and colour from a caller-supplied frame when there is one. It then adds the file's
// modification time and renders the text. kMaxComment caps the segment bytes scanned for a
// comment, length bytes included.
constexpr std::size_t kMaxComment = 2000;

// Comment segment: line ends kept, CR of a CR LF pair dropped, other control
// characters shown as '?'.
void parseComment(const JpegSection& section, ExifInfo& info)
{
    const std::size_t end = std::min(section.data.size(), kMaxComment);
    std::string comment;
    // Starts at 2 to skip the segment's two length bytes; the kMaxComment cap includes them, so at
    // most 1998 comment bytes are read.
    for (std::size_t i = 2; i < end; ++i) {
        const std::uint8_t c = section.data[i];
        // A CR is dropped only when an LF follows within the scanned range. So "a\r\nb" becomes
        // "a\nb", while a lone CR becomes '?'.
        if (c == '\r' && i + 1 < end && section.data[i + 1] == '\n') {
            continue;
        }
        comment += c < 32 && c != '\n' && c != '\t' ? '?' : static_cast<char>(c);
    }
    info.comment = comment;
}

void parseFrame(const JpegSection& section, ExifInfo& info)
{
    const std::vector<std::uint8_t>& d = section.data;
    // Needs bytes 0 to 7: two length bytes, the sample precision, height at 3 and 4, width at 5
    // and 6, and the component count at 7.
    if (d.size() < 8) {
        return;
    }
    info.height = (d[3] << 8) | d[4];
    info.width = (d[5] << 8) | d[6];
    // Only three components count as colour; one, or any other count, is reported as black and
    // white.
    info.isColor = d[7] == 3;
    info.process = section.marker;
}

}  // namespace

ParsedMetadata parseMetadataSections(SectionList& list, const CameraTable& table, Diagnostics& diagnostics)
{
    ParsedMetadata out;
    out.info.fileName = diagnostics.path();
    for (std::size_t i = 0; i < list.sections.size(); ++i) {
        JpegSection& section = list.sections[i];
        if (section.marker == kMarkerCom) {
            parseComment(section, out.info);
        } else if (section.marker == kMarkerApp1 && isExifSegment(section)) {
            ExifBlockParser(section.data, static_cast<int>(i), out, table, diagnostics).parse();
        } else if (isFrameMarker(section.marker)) {
            parseFrame(section, out.info);
        }
    }
    return out;
}

namespace {

PictureMetadata metadataFromList(SectionList& list, const std::string& path, Diagnostics& diagnostics,
                                 const MetadataContext& context, ExifInfo* frame = nullptr)
{
    PictureMetadata result;
    // A null camera table in the context falls back to the standard one.
    const CameraTable& table = context.cameraTable ? *context.cameraTable : CameraTable::standard();
    ParsedMetadata parsed = parseMetadataSections(list, table, diagnostics);
    // Overrides whatever the EXIF block set, since a list built from a lone segment has no frame
    // marker to give the size.
    if (frame) {
        parsed.info.width = frame->width;
        parsed.info.height = frame->height;
        parsed.info.isColor = frame->isColor;
    }
    struct stat status {};
    // A failed stat leaves fileTime at 0, and the text then shows the local date of time 0.
    if (::stat(path.c_str(), &status) == 0) {
        parsed.info.fileTime = status.st_mtime;
    }
    result.haveMetadata = true;
    result.info = std::move(parsed.info);
    result.exifInfoText = exifInfoText(result.info);
    // Values outside 2..8, including 0 when no orientation was read, load as 1.
    result.loadOrientation = result.info.orientation >= 2 && result.info.orientation <= 8 ? result.info.orientation : 1;
    result.exifFocal35 = result.info.focalLength35mm;
    return result;
}

}  // namespace

std::vector<std::uint8_t> exifSegmentFromBlock(std::span<const std::uint8_t> block)
{
    static constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    // The "Exif\0\0" prefix is optional in the input but always written to the output, so both
    // forms of a block give the same segment.
    if (block.size() >= 6 && std::equal(kExifHeader, kExifHeader + 6, block.begin())) block = block.subspan(6);
    // Requires the full 8-byte TIFF header with a matching byte-order mark, II followed by 42
    // little-endian or MM followed by 42 big-endian.
    const bool tiff = block.size() >= 8 && ((block[0] == 'I' && block[1] == 'I' && block[2] == 42 && block[3] == 0) ||
                                            (block[0] == 'M' && block[1] == 'M' && block[2] == 0 && block[3] == 42));
    // The segment's length field counts itself, the header and the structure.
    const std::size_t length = 2 + 6 + block.size();
    // For example, a 100-byte structure gives length 108, written big-endian as 0x00, 0x6C. A
    // structure over 65527 bytes is refused.
    if (!tiff || length > 0xFFFF) return {};
    std::vector<std::uint8_t> segment;
    segment.reserve(length);
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length & 0xFF));
    segment.insert(segment.end(), kExifHeader, kExifHeader + 6);
    segment.insert(segment.end(), block.begin(), block.end());
    return segment;
}

PictureMetadata readExifSegmentMetadata(const std::vector<std::uint8_t>& segment, const std::string& path, int width,
                                        int height, bool isColor, const MetadataContext& context)
{
    Diagnostics diagnostics(path, context.sink);
    SectionList list;
    // The segment is the only section, so no frame marker is seen and info.process stays 0.
    list.sections.push_back({kMarkerApp1, segment});
    ExifInfo frame;
    frame.width = width;
    frame.height = height;
    frame.isColor = isColor;
    return metadataFromList(list, path, diagnostics, context, &frame);
}

PictureMetadata readPictureMetadata(const std::string& path, const MetadataContext& context)
{
    PictureMetadata result;
    Diagnostics diagnostics(path, context.sink);
    SectionList list;
    // An unreadable file returns haveMetadata false and empty text.
    if (!readJpegSections(path, kReadMetadata, list, diagnostics)) {
        return result;
    }
    return metadataFromList(list, path, diagnostics, context);
}

}  // namespace tiltor::imaging
