// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Load, automatic correction, render and write for one picture, with its own session,
// so that several pictures can run side by side.

#include "tiltor/engine/common/memory_budget.h"
#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/common/settings.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/render_result.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace tiltor::cli {

// The picture's lens as the lens database knows it, and the radial distortion the
// correction used.
struct LensReport {
    std::string name;                // empty when the database does not know the lens
    std::optional<double> database;  // the database's coefficient for the lens
    double used = 0;                 // the coefficient in force (the settings' or the lens's)
};

struct LineCounts {
    int usable = 0;
    int rejected = 0;
    int shortLines = 0;
    int oblique = 0;
    int excluded = 0;
};

struct PictureReport {
    std::string input;
    bool loaded = false;
    bool corrected = false;  // at least two usable lines
    bool writeFailed = false;
    // The stop request ended the work on the picture: nothing more was written for it.
    bool stopped = false;
    std::string error;  // load or write error
    std::vector<imaging::WrittenFile> outputs;
    double rotation = 0;  // radians
    double keystone = 0;  // the keystone part of the correction, which makes converging verticals parallel
    // The line estimation's rotation and keystone before the refinement, and whether the
    // refinement ran (rotation and keystone above are then its result).
    double estimatedRotation = 0;
    double estimatedKeystone = 0;
    bool refined = false;
    int focalLength = 0;      // used by the correction
    std::string focalSource;  // "default" or the metadata source
    LensReport lens;
    LineCounts lines;
    int outputWidth = 0;
    int outputHeight = 0;

    bool Failed() const { return !loaded || writeFailed; }
};

struct BatchOptions {
    std::string outputFolder;
    // Threads each picture's detection, rendering and sharpening use; 0: one per core.
    int threads = 1;
    // With an empty suffix an output may fall on another file than the picture itself
    // (photo.tif written as photo.jpg beside a photo.jpg); that file is replaced only
    // when this is set.
    bool overwrite = false;
    // The line estimation is followed by the refinement that fits the lines directly.
    bool refine = true;
    // The lens database's distortion stands in while the settings give none.
    bool lensDistortion = true;
    // Bits a sample of TIFF output.
    imaging::OutputDepth depth = imaging::OutputDepth::Source;
    // Shared by the pictures of a run that are corrected side by side; none: no limit.
    MemoryBudget* memoryBudget = nullptr;
    // A stop request for the whole run (Ctrl+C): each picture looks at it after loading
    // and the engine between the phases of the correction and the rendering; none: never.
    const std::atomic<bool>* stop = nullptr;
};

// Where the focal length in force comes from: the metadata source when it was taken
// from the picture, otherwise "default".
std::string FocalSourceText(const Settings& settings, const imaging::PictureSource& source);

PictureReport CorrectPicture(const std::string& input, const Settings& settings, const BatchOptions& options,
                             Progress& progress, const imaging::MetadataContext& context = {});
// The same with the output base name chosen by the caller (see imaging::PlanOutputBaseNames).
PictureReport CorrectPicture(const std::string& input, const std::string& outputBaseName, const Settings& settings,
                             const BatchOptions& options, Progress& progress,
                             const imaging::MetadataContext& context = {});

// The metadata summary and the focal length a correction would use; corrects nothing.
struct InfoReport {
    std::string input;
    bool loaded = false;
    std::string error;
    std::string exifInfoText;
    int focalLength = 0;
    std::string focalSource;
    LensReport lens;
};

// `lensDistortion`: whether the lens database's distortion would stand in (BatchOptions).
InfoReport PictureInfo(const std::string& input, const Settings& settings, bool lensDistortion = true,
                       const imaging::MetadataContext& context = {});

}  // namespace tiltor::cli
