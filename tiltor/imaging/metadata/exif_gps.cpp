// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/exif_gps.h"

#include "tiltor/imaging/metadata/exif_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tiltor::imaging {

namespace {

enum GpsTag : unsigned {
    kGpsLatitudeRef = 1,
    kGpsLatitude = 2,
    kGpsLongitudeRef = 3,
    kGpsLongitude = 4,
    kGpsAltitudeRef = 5,
    kGpsAltitude = 6,
};

constexpr std::size_t kGpsCoordinateLength = 29;

// An altitude in metres rounded to whole metres (halves away from zero); a value beyond
// any altitude is held at a trillion metres, and one that is no number gives 0.
long long wholeMetres(double metres)
{
    constexpr double kLargest = 1e12;
    if (std::isnan(metres)) return 0;
    return std::llround(std::clamp(metres, -kLargest, kLargest));
}

// Three values printed as degrees, minutes and seconds with as many decimals as
// each rational's denominator has powers of ten.
std::string gpsCoordinate(const ExifValues& values, const ExifEntry& entry, Diagnostics& diagnostics)
{
    if (entry.format != kExifUnsignedRational) {
        diagnostics.nonfatal("Inappropriate format (%d) for GPS coordinates!", entry.format);
    }
    const std::size_t size = exifFormatSize(entry.format);
    const bool rational = entry.format == kExifUnsignedRational || entry.format == kExifSignedRational;
    std::array<double, 3> numbers{};
    std::array<int, 3> decimals{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t pos = entry.value + i * size;
        if (size == 0 || (i + 1) * size > entry.byteCount) {
            continue;
        }
        numbers[i] = values.number(pos, entry.format);
        if (rational) {
            for (std::uint32_t denominator = values.get32(pos + 4); denominator > 1; denominator /= 10) {
                ++decimals[i];
            }
        }
    }
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%%%d.%dfd %%%d.%dfm %%%d.%dfs", 2 + decimals[0] + (decimals[0] > 0 ? 1 : 0),
                  decimals[0], 2 + decimals[1] + (decimals[1] > 0 ? 1 : 0), decimals[1],
                  2 + decimals[2] + (decimals[2] > 0 ? 1 : 0), decimals[2]);
    char result[kGpsCoordinateLength + 1];
    std::snprintf(result, sizeof result, pattern, numbers[0], numbers[1], numbers[2]);
    return result;
}

}  // namespace

void readGpsDirectory(ExifDirectoryWalker& walker, std::size_t position, ExifInfo& info)
{
    const ExifValues& values = walker.values();
    info.gpsPresent = true;
    // Kept as C strings: a zero reference letter ends the text, as it does in the file.
    std::array<char, 32> latitude{"? ?"};
    std::array<char, 32> longitude{"? ?"};
    std::array<char, 21> altitude{};
    if (const std::optional<ExifDirectory> directory = walker.open(position)) {
        walker.forEachEntry(*directory, [&](const ExifEntry& entry) {
            switch (entry.tag) {
                case kGpsLatitudeRef:
                    latitude[0] = static_cast<char>(values.byte(entry.value));
                    break;
                case kGpsLongitudeRef:
                    longitude[0] = static_cast<char>(values.byte(entry.value));
                    break;
                case kGpsLatitude:
                    std::snprintf(latitude.data() + 2, latitude.size() - 2, "%s",
                                  gpsCoordinate(values, entry, walker.diagnostics()).c_str());
                    break;
                case kGpsLongitude:
                    std::snprintf(longitude.data() + 2, longitude.size() - 2, "%s",
                                  gpsCoordinate(values, entry, walker.diagnostics()).c_str());
                    break;
                case kGpsAltitudeRef:
                    altitude[0] = values.byte(entry.value) != 0 ? '-' : ' ';
                    break;
                case kGpsAltitude:
                    // The altitude is a rational in metres: its value, rounded to whole metres.
                    std::snprintf(altitude.data() + 1, altitude.size() - 1, "%lldm",
                                  wholeMetres(values.number(entry.value, entry.format)));
                    break;
                default:
                    break;
            }
        });
    }
    info.gpsLatitude = latitude.data();
    info.gpsLongitude = longitude.data();
    info.gpsAltitude = altitude.data();
}

}  // namespace tiltor::imaging
