// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns the current correction into the final picture: chooses the output region
// (user rectangle, automatic trimming or the whole picture), resamples the loaded
// picture through the inverse correction and the lens distortion, and hands the result
// to the writers.

#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/correction/correction_model.h"
#include "tiltor/engine/session/session.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/output_picture.h"
#include "tiltor/imaging/write/picture_writers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tiltor::imaging {

// The view's selection rectangle in view pixels; the picture is drawn with its top-left
// corner at view pixel (13, 13) and `viewZoom` screen pixels per picture pixel.
struct SelectionInput {
    int state = 0;  // 0 none, 1 anchor set, 2 complete
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    double viewZoom = 1.0;
};

inline constexpr int kViewOrigin = 13;

// A part of the corrected picture, in corrected coordinates (top-down rows), and the
// scale at which it is written: output pixels per corrected pixel.
struct OutputRegion {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    double scale = 1.0;

    // The written picture's size: the region's size times the scale, truncated, after
    // adding 0.0005 so that a product that should be whole but comes out a hair below it
    // in floating point does not lose a pixel.
    int OutputWidth() const;
    int OutputHeight() const;
};

struct TrimRectangle {
    double rowMin = 0;
    double rowMax = 0;
    double colMin = 0;
    double colMax = 0;
};

// The axis-parallel rectangle inside the valid part of the corrected picture whose
// preimage covers the largest area of the loaded picture.
TrimRectangle FindTrimRectangle(const CorrectionMatrices& matrices, int width, int height);

OutputRegion WholePictureRegion(int width, int height);
// Region from a complete selection; the whole picture when it cannot be converted.
OutputRegion RegionFromSelection(const SelectionInput& selection, const CorrectionMatrices& matrices, int width,
                                 int height);
// Region from automatic trimming; the whole picture when the rectangle is implausible.
OutputRegion RegionFromTrim(const CorrectionMatrices& matrices, int width, int height);
// Selection when complete, else trimming when `trimPictures`, else the whole picture.
OutputRegion ChooseOutputRegion(const TiltorSession& session, const SelectionInput& selection);

// Samplers on one channel (0 blue, 1 green, 2 red) at column x, top-down row t.
double SampleBilinear(const WorkingImage& image, int channel, double x, double t);
double SampleBicubic(const WorkingImage& image, int channel, double x, double t);

// Resamples the region into `out` (bicubic or bilinear by the settings), from the
// full-depth picture into 16-bit samples when the working image has one, else from the
// 8-bit picture; positions outside the loaded picture are white. Advances `progress` once per output column in
// all. Bands of rows are shared among `threads` threads by ParallelFor (1 = the calling
// thread only, 0 = one per core). After the session's stop request the remaining bands
// are left unfilled.
void ResampleOutput(const TiltorSession& session, const OutputRegion& region, OutputPicture& out, Progress& progress,
                    int threads = 1);

// Bits a sample of TIFF output: as many as the source has (16 for a source of more than
// 8), or always 8, or always 16. JPEG and BMP output have 8 in every case.
enum class OutputDepth { Source, Eight, Sixteen };

struct RenderRequest {
    bool toFile = true;  // false: fill the clipboard bitmap instead of a JPEG file
    std::string path;    // base name whose last three characters are replaced per type
    SelectionInput selection;
    int resultTypesOverride = 0;  // replaces settings.resultTypes when not 0
    int threads = 0;              // threads for resampling and sharpening; 0: settings.threads
    OutputDepth depth = OutputDepth::Source;
};

struct RenderOutcome {
    // The written picture's size; the loaded picture's size when nothing was rendered.
    int width = 0;
    int height = 0;
    OutputRegion region;
    std::vector<WrittenFile> files;          // one per selected type, in writing order
    std::vector<std::uint8_t> clipboardDib;  // filled when toFile is false
    // The session's stop request ended the rendering: the files written before it came
    // are listed (each complete), no other file was begun, and width and height are the
    // loaded picture's when it came during the resampling.
    bool stopped = false;

    bool AllWritten() const;
};

// Renders the current correction and writes TIFF, BMP and JPEG as selected (or fills
// the clipboard bitmap). The session's preview and flags are left as they were: the
// output is built in a buffer of its own. The caller guarantees a correction exists.
RenderOutcome RenderResult(TiltorSession& session, const PictureSource& source, const RenderRequest& request,
                           Progress& progress, const MetadataContext& context = {});

}  // namespace tiltor::imaging
