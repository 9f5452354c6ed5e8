// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 35-mm equivalent focal length of a picture, from its EXIF values, and the
// focal length the correction then uses.

#include "tiltor/imaging/metadata/camera_table.h"

#include <string_view>

namespace tiltor::imaging {

// Which of the three sources gave the 35-mm focal length.
enum class FocalOrigin { None, Tag, CameraTable, SensorWidth };

// "tag", "camera table", "sensor width" or "none".
const char* focalOriginName(FocalOrigin origin);

// The values of one EXIF block that bear on the focal length.
struct FocalEvidence {
    float focalLength = 0;         // mm, tag FocalLength
    int focalLength35FromTag = 0;  // tag FocalLengthIn35mmFilm, 0 when absent
    std::string_view cameraModel;
    double focalPlaneXResolution = 0;
    double focalPlaneUnit = 0;  // mm per focal-plane resolution unit
    int exifImageWidth = 0;     // the longer side in pixels
};

struct Focal35 {
    int exifFocal35 = 0;  // 0 when the block does not tell
    float ccdWidth = 0;   // mm, 0 when unknown
    FocalOrigin origin = FocalOrigin::None;
};

// The tag value, replaced by a camera-table match, else derived from the sensor
// width when still unknown.
Focal35 deriveFocal35(const FocalEvidence& evidence, const CameraTable& table);

struct FocalChoice {
    int currentFocalLength = 0;
    bool focalFromExif = false;
};

// The picture's own value when it lies in 8..200 mm, else the default.
FocalChoice chooseFocalLength(int exifFocal35, int defaultFocalLength);

// Converts to int, truncating toward zero; NaN gives 0 and values beyond the int
// range are clamped (metadata can hold any number).
int truncateToInt(double value);
// Converts to float; values beyond the float range become infinite.
float toFloat(double value);

}  // namespace tiltor::imaging
