// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/focal_length.h"

#include <cmath>
#include <limits>

namespace tiltor::imaging {

namespace {

// Focal lengths at or below this count as absent, so a zero tag reaches neither the table lookup
// nor the division.
constexpr double kMinFocalLength = 0.0001;
constexpr double kFilmWidth35 = 36.0;
constexpr int kMinUsableFocal = 8;
constexpr int kMaxUsableFocal = 200;

}  // namespace

int truncateToInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // INT_MAX converts exactly to double, so 3e9 clamps to INT_MAX and -3e9 to INT_MIN instead of
    // overflowing the cast.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

float toFloat(double value)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    // NaN fails both comparisons and stays NaN.
    if (value > kLargest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -kLargest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

const char* focalOriginName(FocalOrigin origin)
{
    switch (origin) {
        case FocalOrigin::Tag:
            return "tag";
        case FocalOrigin::CameraTable:
            return "camera table";
        case FocalOrigin::SensorWidth:
            return "sensor width";
        case FocalOrigin::None:
            break;
    }
    // Reached for None and for any value outside the enum.
    return "none";
}

Focal35 deriveFocal35(const FocalEvidence& evidence, const CameraTable& table)
{
    Focal35 result;
    result.exifFocal35 = evidence.focalLength35FromTag;
    if (result.exifFocal35 != 0) result.origin = FocalOrigin::Tag;
    if (evidence.focalLength > kMinFocalLength) {
        // A table match overrides the tag, even when the tag gave a value.
        if (const auto fromTable = table.focal35(evidence.cameraModel, evidence.focalLength)) {
            result.exifFocal35 = *fromTable;
            result.origin = FocalOrigin::CameraTable;
        }
    }
    if (evidence.focalPlaneXResolution != 0) {
        // Sensor width in mm: pixels across times mm per unit over pixels per unit, e.g. 4000 ×
        // 25.4 / 4000 = 25.4.
        result.ccdWidth = toFloat(evidence.exifImageWidth * evidence.focalPlaneUnit / evidence.focalPlaneXResolution);
        if (result.ccdWidth > 0 && evidence.focalLength > kMinFocalLength && result.exifFocal35 == 0) {
            // Only when neither tag nor table gave a value, though ccdWidth is set either way: 5
            // mm on a 6 mm sensor gives 5 / 6 × 36 + 0.5 = 30.5, truncated to 30.
            result.exifFocal35 = truncateToInt(evidence.focalLength / result.ccdWidth * kFilmWidth35 + 0.5);
            result.origin = FocalOrigin::SensorWidth;
        }
    }
    return result;
}

FocalChoice chooseFocalLength(int exifFocal35, int defaultFocalLength)
{
    // Both ends are included: 8 and 200 are taken, while 7 falls back to the default with
    // focalFromExif false.
    if (exifFocal35 >= kMinUsableFocal && exifFocal35 <= kMaxUsableFocal) {
        return {exifFocal35, true};
    }
    return {defaultFocalLength, false};
}

}  // namespace tiltor::imaging
