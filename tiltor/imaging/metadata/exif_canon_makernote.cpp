// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/exif_canon_makernote.h"

namespace tiltor::imaging {

namespace {

// Camera settings: an array of shorts, the ISO code at index 16.
constexpr unsigned kTagCameraSettings = 1;
constexpr std::size_t kIsoCodeOffset = 32;
// Shot information: an array of shorts, the white balance at index 7.
constexpr unsigned kTagShotInfo = 4;
constexpr std::size_t kWhiteBalanceOffset = 14;

// ISO codes 16..24 stand for ISO 50, 100, 200, ... 12800.
std::optional<int> isoFromCode(int code)
{
    if (code >= 16 && code <= 24) {
        return 50 << (code - 16);
    }
    return std::nullopt;
}

// Canon's white-balance codes (daylight, cloudy, tungsten, fluorescent, flash) as EXIF
// LightSource codes; cloudy counts as daylight.
std::optional<int> lightSourceFromWhiteBalance(int code)
{
    switch (code) {
        case 1:
        case 2:
            return 1;
        case 3:
            return 3;
        case 4:
            return 2;
        case 5:
            return 4;
        default:
            return std::nullopt;
    }
}

}  // namespace

CanonMakerNote readCanonMakerNote(ExifDirectoryWalker& walker, const ExifEntry& note)
{
    const ExifValues& values = walker.values();
    CanonMakerNote result;
    const std::optional<ExifDirectory> directory = walker.open(note.value);
    if (!directory) {
        return result;
    }
    walker.forEachEntry(*directory, [&](const ExifEntry& entry) {
        if (entry.tag == kTagCameraSettings && entry.byteCount >= kIsoCodeOffset + 2) {
            if (const std::optional<int> iso = isoFromCode(values.get16(entry.value + kIsoCodeOffset))) {
                result.isoEquivalent = iso;
            }
        } else if (entry.tag == kTagShotInfo && entry.byteCount >= kWhiteBalanceOffset + 2) {
            if (const std::optional<int> light =
                    lightSourceFromWhiteBalance(values.get16(entry.value + kWhiteBalanceOffset))) {
                result.lightSource = light;
            }
        }
    });
    return result;
}

}  // namespace tiltor::imaging
