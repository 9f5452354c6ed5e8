// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers of the EXIF tags the metadata reader uses, in the main directories and the
// EXIF sub-directory.

namespace tiltor::imaging {

// Tag numbers matched against the tag field of directory entries. Most name a single value.
// kTagExifOffset, kTagGpsInfo and kTagInteropOffset instead hold the offset of another directory,
// and kTagMakerNote holds a maker note that can itself be laid out as a directory.
enum ExifTag : unsigned {
    kTagMake = 0x010F,
    kTagModel = 0x0110,
    kTagOrientation = 0x0112,
    kTagDateTime = 0x0132,
    kTagThumbnailOffset = 0x0201,
    kTagThumbnailLength = 0x0202,
    kTagExposureTime = 0x829A,
    kTagFNumber = 0x829D,
    kTagExifOffset = 0x8769,
    kTagExposureProgram = 0x8822,
    kTagGpsInfo = 0x8825,
    kTagIsoSpeedRatings = 0x8827,
    kTagExifVersion = 0x9000,
    kTagDateTimeOriginal = 0x9003,
    kTagDateTimeDigitized = 0x9004,
    kTagShutterSpeedValue = 0x9201,
    kTagApertureValue = 0x9202,
    kTagExposureBiasValue = 0x9204,
    kTagMaxApertureValue = 0x9205,
    kTagSubjectDistance = 0x9206,
    kTagMeteringMode = 0x9207,
    kTagLightSource = 0x9208,
    kTagFlash = 0x9209,
    kTagFocalLength = 0x920A,
    kTagMakerNote = 0x927C,
    kTagUserComment = 0x9286,
    // Pixel dimensions as the EXIF block states them, separate from the frame header's.
    kTagExifImageWidth = 0xA002,
    kTagExifImageLength = 0xA003,
    kTagInteropOffset = 0xA005,
    kTagFocalPlaneXResolution = 0xA20E,
    kTagFocalPlaneResolutionUnit = 0xA210,
    kTagExposureIndex = 0xA215,
    kTagExposureMode = 0xA402,
    kTagWhiteBalance = 0xA403,
    kTagDigitalZoomRatio = 0xA404,
    // A focal length already converted to 35 mm film, in whole millimetres.
    kTagFocalLengthIn35mmFilm = 0xA405,
    kTagLensMake = 0xA433,
    kTagLensModel = 0xA434,
};

}  // namespace tiltor::imaging
