// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the metadata of one JPEG file tells: the EXIF block, the frame header and
// the first comment.

#include <ctime>
#include <string>
#include <vector>

namespace tiltor::imaging {

struct ExifInfo {
    static constexpr std::size_t kMaxDateFields = 10;

    std::string fileName;
    std::time_t fileTime = 0;
    std::string cameraMake;   // up to 31 characters
    std::string cameraModel;  // up to 39 characters, not trimmed
    std::string dateTime;     // up to 19 characters
    std::string lensMake;     // up to 63 characters, trailing blanks removed
    std::string lensModel;    // up to 63 characters, trailing blanks removed
    int height = 0;
    int width = 0;
    bool isColor = false;
    int process = 0;  // marker code of the start-of-frame segment
    int orientation = 0;
    int flash = -1;  // -1: absent
    float focalLength = 0;
    float exposureTime = 0;
    float aperture = 0;
    float subjectDistance = 0;
    float ccdWidth = 0;
    float exposureBias = 0;
    float digitalZoomRatio = 0;
    int focalLength35mm = 0;
    int focal35Origin = 0;  // a FocalOrigin value: where focalLength35mm came from
    int whiteBalance = -1;  // -1: absent
    int meteringMode = -1;  // -1: absent
    int exposureProgram = 0;
    int exposureMode = 0;
    int isoEquivalent = 0;
    int lightSource = 0;
    std::string comment;  // up to 2000 characters
    bool gpsPresent = false;
    std::string gpsLatitude;   // up to 31 characters
    std::string gpsLongitude;  // up to 31 characters
    std::string gpsAltitude;   // up to 20 characters
    int thumbnailOffset = 0;
    int thumbnailSize = 0;
    // Offsets from the start of the TIFF header of every date value met (at most 10).
    std::vector<std::size_t> dateFieldOffsets;
};

}  // namespace tiltor::imaging
