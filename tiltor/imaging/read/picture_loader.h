// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a picture file (BMP, JPEG, TIFF, PNG or HEIF) into a session's working image, and
// keeps what the output side needs from a source with metadata: its colour profile, its
// metadata text and EXIF block, its orientation and the fact that it was a JPEG.

#include "tiltor/engine/common/picture_sink.h"
#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/common/status.h"
#include "tiltor/engine/session/session.h"
#include "tiltor/imaging/metadata/exif_reader.h"
#include "tiltor/imaging/metadata/lens_database.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace tiltor::imaging {

// Per-picture values kept beside the working image from one load to the next.
struct PictureSource {
    std::string picturePath;    // the file the picture came from
    bool sourceIsJpeg = false;  // decoded as JPEG and its metadata read
    int loadOrientation = 1;    // orientation applied while decoding, 1 = none
    bool iccPresent = false;
    std::vector<std::uint8_t> iccProfile;
    std::string exifInfoText;  // metadata summary for the view; empty without
    int exifFocal35 = 0;       // 35-mm focal length from the metadata, 0 = unknown
    int focalOrigin = 0;       // a FocalOrigin value: which metadata source gave it
    LensFacts lens;            // camera, lens and focal length as the metadata names them
    bool damaged = false;      // the file broke off or its picture data was corrupt:
                               // the picture loaded, but part of it is filler
    // The EXIF block of a PNG or HEIF source as an APP1 segment (two length bytes,
    // "Exif\0\0", the TIFF structure), carried into JPEG output; empty without one.
    std::vector<std::uint8_t> exifSegment;
    // Reset the orientation tag of JPEG output even when no turn was applied at load: a
    // HEIF's own rotation and mirror properties have already turned its pixels.
    bool orientationApplied = false;
};

// Clears the per-picture values as every load does first.
void ResetPictureSource(PictureSource& source);

// Keeps what a picture's metadata tells the correction: its summary, the 35-mm focal length
// and where it came from, and the camera and lens.
void KeepMetadata(PictureSource& source, const PictureMetadata& metadata);

enum class PictureFormat { None, Bmp, Jpeg, Tiff, Png, Heif };

// How many first bytes SniffPictureFormat needs to tell every format apart.
inline constexpr std::size_t kSniffBytes = 12;

// The kind of picture a file's first bytes announce: "BM" a bitmap, FF D8 FF a JPEG,
// "II*\0" or "MM\0*" (or their BigTIFF forms) a TIFF, the eight-byte PNG signature a
// PNG, an ISO file-type box with a HEIF brand (heic, heix, heim, heis, mif1, msf1) a HEIF;
// None for anything else.
PictureFormat SniffPictureFormat(std::span<const std::uint8_t> firstBytes);

// Loads the picture at `path` into `session` (releasing the previous one) and fills
// `source`. The reader is chosen by the file's first bytes; a file of any other kind
// fails with a readable reason. On success the working image holds the picture and
// rawGray (grayBits follows on first use, see PrepareGrayBits), pictureLoaded is set and
// currentFocalLength follows the metadata; the caller then runs DeriveAnalysisGray.
// Progress advances once per source row. Never shows anything; library messages go to
// the metadata sink. On failure no picture is left loaded.
Result<PictureFormat> LoadPicture(const std::string& path, TiltorSession& session, PictureSource& source,
                                  Progress& progress, const MetadataContext& context = {});

// The single readers, for tests and tools. Each hands the picture to `sink` and releases
// everything it opened.
// A bitmap from an open stream positioned at the start of the file.
Status ReadBmp(std::FILE* file, PictureSink& sink, Progress& progress);
// A JPEG, with its profile, metadata summary and focal length in `source`; with
// `applyOrientation` the pixels are turned upright as the metadata orientation says.
Status ReadJpeg(const std::string& path, PictureSink& sink, PictureSource& source, bool applyOrientation,
                Progress& progress, const MetadataContext& context = {});
Status ReadTiff(const std::string& path, PictureSink& sink, Progress& progress);
// The ICC profile of the TIFF at `path` into `source` (iccPresent, iccProfile); nothing
// when it has none. Kept for pictures loaded at full depth, whose output carries it.
void ReadTiffProfile(const std::string& path, PictureSource& source);
// A PNG from an open stream positioned at the start of the file, named `name` in
// messages. Every bit depth and colour type loads; transparent pixels are laid on white.
// An eXIf block gives the metadata summary and focal length, and with `applyOrientation`
// its orientation turns the pixels as for a JPEG; the block and an ICC profile are kept
// in `source` for JPEG output.
Status ReadPng(std::FILE* file, const std::string& name, PictureSink& sink, PictureSource& source,
               bool applyOrientation, Progress& progress, const MetadataContext& context = {});
// A HEIF held in memory: its primary picture, turned and mirrored by its own rotation
// and mirror properties (an orientation tag in its EXIF block is not applied again),
// with its EXIF block and ICC profile kept in `source`.
Status ReadHeif(std::span<const std::uint8_t> file, const std::string& name, PictureSink& sink, PictureSource& source,
                Progress& progress, const MetadataContext& context = {});
// Lays a pixel with coverage `alpha` (0 transparent .. 255 opaque) on white.
inline std::uint8_t OnWhite(std::uint8_t value, std::uint8_t alpha)
{
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Where source column x, source row t (top-down) lands in a picture turned or mirrored by
// a metadata orientation of 1..8; width and height are those of the turned picture.
struct Position {
    int x = 0;
    int t = 0;
};
Position OrientedPosition(int orientation, int x, int t, int width, int height);

}  // namespace tiltor::imaging
