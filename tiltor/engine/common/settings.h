// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/status.h"

#include <filesystem>
#include <iosfwd>
#include <string>

namespace tiltor {

// Every tunable value of the engine and the output, with the run-time values kept beside them.
struct Settings {
    // The 27 values of Tiltor.ini, in file order.
    int redWeight = 30;
    int greenWeight = 59;
    int blueWeight = 11;
    int orientationSegments = 10;
    int preprocessing = 1;
    int trimPictures = 1;
    int bicubicResampling = 1;
    int minLineLength = 0;
    int minLineContrast = 3;
    int minRegionSize = 0;
    int neighborhoodType = 0;
    int jpegQuality = 100;
    int resultTypes = 1;
    int sharpen = 1;
    double correctionAmount = 1.0;
    double sharpenParameter = 1.3;
    double minGradientMagnitude = 1.5;
    double minRegionSupport = 0.6;
    double maxTangentialDeviation = 0.5;
    int correctRotations = 1;
    // Phones store upright photos sideways with an orientation tag: turning them on load
    // is what the user expects, so it is on unless the settings file says otherwise.
    int useExifOrientation = 1;
    double distortion = 0.0;
    int defaultFocalLength = 28;
    std::string fileNameSuffix = "_Tiltor";
    int showGrid = 0;
    int useExifDate = 1;
    double horizontalParameter = 0.0;

    // Run-time values, never written to the file. The distortion in force lives in
    // CorrectionState::currentDistortion.
    int currentFocalLength = 28;
    bool focalFromExif = false;
    int effectiveMinLineLength = 0;
    // Threads the engine may use for one picture; 0: one per core of the machine. The
    // results are the same for every count.
    int threads = 0;
};

inline constexpr const char* kSettingsFileName = "Tiltor.ini";

// The file the build puts beside the programs it makes. A program whose folder holds it
// runs from its build tree and keeps Tiltor.ini next to itself; any other program is
// installed (under /usr, /usr/local or any other prefix) and never writes into its own
// folder, even when it could (as root).
inline constexpr const char* kBuildTreeMarker = ".build-tree";
bool RunsFromBuildTree(const std::filesystem::path& executableFolder);

// The folder Tiltor.ini is written to: the executable's folder in the build tree, else
// $XDG_CONFIG_HOME/Tiltor (by default ~/.config/Tiltor of $HOME or, without it, of the
// account's home folder). Empty when an installed program finds no such folder: the
// settings are then not kept.
std::filesystem::path SettingsFolder(const std::filesystem::path& executableFolder);
std::filesystem::path SettingsFilePath(const std::filesystem::path& executableFolder);

// The file the settings are read from: SettingsFilePath when that file exists or the program
// runs from its build tree. An installed program without a copy of its own reads the
// defaults installed for every user: the first Tiltor.ini in the folders "Tiltor" of
// $XDG_CONFIG_DIRS (by default /etc/xdg), else one beside the program. Without any of
// them, SettingsFilePath (missing: the built-in defaults).
std::filesystem::path SettingsFileToRead(const std::filesystem::path& executableFolder);

// Reads the file into `settings`. A missing file leaves the defaults; a line that does not
// start with a value of the expected type ends the reading and keeps the later defaults.
// Values the engine cannot use (gray weights without a positive sum, orientationSegments
// outside 1..127, a line length outside 0..32767, a focal length outside 8..200, and reals
// that are not finite or lie outside the ranges the dialogs accept) are replaced by their
// defaults. Finally currentFocalLength is set from
// defaultFocalLength. Fails only when an existing file could not be read; the defaults are
// then in force and the status says why.
Status ReadSettings(const std::filesystem::path& file, Settings& settings);

// The reading of ReadSettings on text already open (no file access): the values found,
// then the replacement of unusable values and currentFocalLength.
void ParseSettings(std::istream& in, Settings& settings);

// The 27 lines of the file, exactly as WriteSettings stores them.
std::string FormatSettings(const Settings& settings);

// Replaces the file atomically: the text goes to a temporary file in the same folder,
// which is flushed and then renamed over the old file. Creates the folder if needed.
Status WriteSettings(const std::filesystem::path& file, const Settings& settings);

// Writes a real in the shortest general form with six significant digits ("1.3", "1", "0"),
// or with as many digits as it takes to read back the same value.
std::string FormatSettingsReal(double value);

}  // namespace tiltor
