// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the metadata reader: the input is read as a whole JPEG
// stream and, separately, as the payload of one EXIF segment; the camera and lens names
// found are looked up in the lens database. Every path must end without a crash, a hang
// or a read outside the input.

#include "tiltor/imaging/metadata/exif_reader.h"
#include "tiltor/imaging/metadata/exif_text.h"
#include "tiltor/imaging/metadata/jpeg_sections.h"
#include "tiltor/imaging/metadata/lens_database.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace tiltor::imaging;

// Whatever the names hold, the lookup ends with a lens or without one.
void lookUpLens(const ExifInfo& info)
{
    const LensFacts facts{info.cameraMake, info.cameraModel, info.lensMake, info.lensModel, info.focalLength};
    (void)LensDatabase::standard().Distortion(facts, 640, 480);
}

void readAsJpeg(const std::uint8_t* data, std::size_t size, Diagnostics& diagnostics)
{
    MemorySource source({data, size});
    SectionList list;
    if (!readJpegSections(source, kReadAll, list, diagnostics)) {
        return;
    }
    const ParsedMetadata parsed = parseMetadataSections(list, CameraTable::standard(), diagnostics);
    (void)exifInfoText(parsed.info);
    lookUpLens(parsed.info);

    // Written back and read again, the list must still be a readable stream.
    std::vector<std::uint8_t> written;
    writeJpegSections(list, [&written](const std::uint8_t* bytes, std::size_t count) {
        written.insert(written.end(), bytes, bytes + count);
        return true;
    });
    MemorySource again(written);
    SectionList reread;
    if (!readJpegSections(again, kReadAll, reread, diagnostics)) {
        __builtin_trap();
    }
}

void readAsExifSegment(const std::uint8_t* data, std::size_t size, Diagnostics& diagnostics)
{
    constexpr std::size_t kMaxPayload = 65533;
    if (size > kMaxPayload) {
        size = kMaxPayload;
    }
    SectionList list;
    JpegSection segment;
    segment.marker = kMarkerApp1;
    const std::size_t length = size + 2;
    segment.data = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    segment.data.insert(segment.data.end(), data, data + size);
    list.sections.push_back(std::move(segment));
    const ParsedMetadata parsed = parseMetadataSections(list, CameraTable::standard(), diagnostics);
    (void)exifInfoText(parsed.info);
    lookUpLens(parsed.info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Diagnostics diagnostics("fuzz.jpg", [](const std::string&) {});
    readAsJpeg(data, size, diagnostics);
    readAsExifSegment(data, size, diagnostics);
    return 0;
}
