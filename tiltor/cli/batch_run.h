#pragma once
// Load, automatic correction, render and write for one picture, with its own session,
// so that several pictures can run side by side.

#include "picture_loader.h"
#include "render_result.h"

#include "tiltor/engine/progress.h"
#include "tiltor/engine/settings.h"

#include <string>
#include <vector>

namespace tiltor::cli {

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
    bool corrected = false;     // at least two usable lines
    bool writeFailed = false;
    std::string error;          // load or write error
    std::vector<imaging::WrittenFile> outputs;
    double rotation = 0;        // radians
    double keystone = 0;        // S
    int focalLength = 0;        // used by the correction
    std::string focalSource;    // "default" or the metadata source
    LineCounts lines;
    int outputWidth = 0;
    int outputHeight = 0;

    bool Failed() const { return !loaded || writeFailed; }
};

struct BatchOptions {
    std::string outputFolder;
    int renderThreads = 1;
};

// Where the focal length in force comes from: the metadata source when it was taken
// from the picture, otherwise "default".
std::string FocalSourceText(const Settings& settings, const imaging::PictureSource& source);

PictureReport CorrectPicture(const std::string& input, const Settings& settings, const BatchOptions& options,
                             Progress& progress, const imaging::MetadataContext& context = {});

// The metadata summary and the focal length a correction would use; corrects nothing.
struct InfoReport {
    std::string input;
    bool loaded = false;
    std::string error;
    std::string exifInfoText;
    int focalLength = 0;
    std::string focalSource;
};

InfoReport PictureInfo(const std::string& input, const Settings& settings, const imaging::MetadataContext& context = {});

}  // namespace tiltor::cli
