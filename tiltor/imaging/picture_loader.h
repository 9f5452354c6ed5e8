#pragma once
// Reads a picture file (BMP, JPEG or TIFF) into a session's working image, and keeps
// what the output side needs from a JPEG source: its colour profile, its metadata
// text, its orientation and the fact that it was a JPEG.

#include "exif_reader.h"

#include "tiltor/engine/progress.h"
#include "tiltor/engine/session.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tiltor::imaging {

// Per-picture values kept beside the working image from one load to the next.
struct PictureSource {
    std::string picturePath;            // the file the picture came from
    bool sourceIsJpeg = false;          // decoded as JPEG and its metadata read
    int loadOrientation = 1;            // orientation applied while decoding, 1 = none
    bool iccPresent = false;
    std::vector<std::uint8_t> iccProfile;
    std::string exifInfoText;           // metadata summary for the view; empty without
    int exifFocal35 = 0;                // 35-mm focal length from the metadata, 0 = unknown
    int focalOrigin = 0;                // a FocalOrigin value: which metadata source gave it
    bool damaged = false;               // the file broke off or its picture data was corrupt:
                                        // the picture loaded, but part of it is filler
};

// Clears the per-picture values as every load does first.
void ResetPictureSource(PictureSource& source);

enum class PictureFormat { None, Bmp, Jpeg, Tiff };

enum class BmpStatus {
    NotBitmap,  // not a bitmap of the supported kind: try the other readers
    Loaded,
    Failed,     // a supported bitmap that cannot be loaded; no other reader is tried
};

struct LoadResult {
    bool ok = false;
    PictureFormat format = PictureFormat::None;
    std::string error;  // readable reason when !ok
};

// Loads the picture at `path` into `session` (releasing the previous one) and fills
// `source`. Readers are tried in the order BMP, JPEG, TIFF. On success the working image
// holds the picture and rawGray (grayBits follows on first use, see PrepareGrayBits),
// pictureLoaded is set and currentFocalLength follows the metadata; the caller then runs
// DeriveAnalysisGray. Progress advances once per source row. Never shows anything; library messages go to the metadata sink.
LoadResult LoadPicture(const std::string& path, TiltorSession& session, PictureSource& source, Progress& progress,
                       const MetadataContext& context = {});

// The single readers, for tests and tools. Each releases everything it opened.
BmpStatus DecodeBmp(const std::string& path, TiltorSession& session, Progress& progress, std::string& error);
// The bitmap reader on an open stream (positioned at the start of the file).
BmpStatus DecodeBmpStream(std::FILE* file, TiltorSession& session, Progress& progress, std::string& error);
bool DecodeJpeg(const std::string& path, TiltorSession& session, PictureSource& source, Progress& progress,
                std::string& error, const MetadataContext& context = {});
bool DecodeTiff(const std::string& path, TiltorSession& session, Progress& progress, std::string& error);

// Where source column x, source row t (top-down) of a W × H picture lands under an
// orientation of 1..8; W and H are the destination's size.
struct Position {
    int x = 0;
    int t = 0;
};
Position OrientedPosition(int orientation, int x, int t, int width, int height);

}  // namespace tiltor::imaging
