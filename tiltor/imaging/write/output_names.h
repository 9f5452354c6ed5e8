// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the names of written pictures are formed. A base name ends in a three-letter
// placeholder extension that each writer replaces with its own.

#include <string>
#include <vector>

namespace tiltor::imaging {

enum OutputTypeBits : int {
    kOutputJpeg = 1,
    kOutputBmp = 2,
    kOutputTiff = 4,
    kOutputAll = 7,
};

// "tif", "bmp" or "jpg" for one type bit.
const char* OutputExtension(int typeBit);

// The picture's name with its extension cut and `suffix` and ".bmp" appended; a last
// component without "." gets ".bmp" first, so only a dot in the file name itself counts.
std::string OutputBaseName(const std::string& picturePath, const std::string& suffix);

// The picture's file name placed in `folder` (with one separator), then as above.
std::string BatchOutputBaseName(const std::string& picturePath, const std::string& folder, const std::string& suffix);

// The output base name of every picture of one run, in order: the usual name in the
// folder, and for a picture whose name is already taken by an earlier one of the run
// (a/x.jpg and b/x.jpg) the same name with "_2", "_3", … added, so that no result of the
// run replaces another.
std::vector<std::string> PlanOutputBaseNames(const std::vector<std::string>& pictures, const std::string& folder,
                                             const std::string& suffix);

// A destination given on the command line: used as it stands, with ".bmp" appended when
// its last component has no ".".
std::string CommandLineOutputName(const std::string& outputPath);

// Replaces the last three characters with the type's extension.
std::string OutputNameForType(const std::string& baseName, int typeBit);

}  // namespace tiltor::imaging
