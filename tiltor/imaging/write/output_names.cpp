// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/write/output_names.h"

#include <set>

namespace tiltor::imaging {

namespace {

std::size_t LastComponentStart(const std::string& path)
{
    // Only '/' is treated as a separator.
    const std::size_t slash = path.rfind('/');
    // For example, "a/b.jpg" gives 2, and a path without '/' gives 0.
    return slash == std::string::npos ? 0 : slash + 1;
}

bool LastComponentHasDot(const std::string& path)
{
    // A dot in a folder name does not count: "dir.v2/pic" has none in its last component.
    return path.find('.', LastComponentStart(path)) != std::string::npos;
}

}  // namespace

const char* OutputExtension(int typeBit)
{
    switch (typeBit) {
        case kOutputTiff:
            return "tif";
        case kOutputBmp:
            return "bmp";
        // Every other value, kOutputJpeg and combined bits such as kOutputAll alike, gives "jpg".
        default:
            return "jpg";
    }
}

std::string OutputBaseName(const std::string& picturePath, const std::string& suffix)
{
    std::string name = picturePath;
    // The appended ".bmp" makes sure rfind finds a dot in the last component. For example, "a/pic"
    // with suffix "_t" becomes "a/pic.bmp", is cut to "a/pic" and gives "a/pic_t.bmp".
    if (!LastComponentHasDot(name)) name += ".bmp";
    name.erase(name.rfind('.'));
    return name + suffix + ".bmp";
}

std::string BatchOutputBaseName(const std::string& picturePath, const std::string& folder, const std::string& suffix)
{
    std::string placed = folder;
    // A separator is added unless the folder already ends with '/'.
    if (placed.empty() || placed.back() != '/') placed += '/';
    placed += picturePath.substr(LastComponentStart(picturePath));
    return OutputBaseName(placed, suffix);
}

std::vector<std::string> PlanOutputBaseNames(const std::vector<std::string>& pictures, const std::string& folder,
                                             const std::string& suffix)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& picture : pictures) {
        const std::string usual = BatchOutputBaseName(picture, folder, suffix);
        std::string name = usual;
        // The base name ends in the placeholder ".bmp"; the number goes before it.
        const std::string stem = usual.substr(0, usual.size() - 4);
        // Names are compared as exact strings: a second "x.jpg" with suffix "_t" in "out" gives
        // "out/x_t_2.bmp", and a third gives "_3".
        for (int number = 2; taken.count(name) != 0; ++number) name = stem + "_" + std::to_string(number) + ".bmp";
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

std::string CommandLineOutputName(const std::string& outputPath)
{
    // For example, "out/result" becomes "out/result.bmp", while "out/result.png" stays as it is.
    return LastComponentHasDot(outputPath) ? outputPath : outputPath + ".bmp";
}

std::string OutputNameForType(const std::string& baseName, int typeBit)
{
    // For example, "x_t.bmp" gives "x_t.tif"; a name shorter than 3 characters is replaced whole.
    const std::size_t keep = baseName.size() >= 3 ? baseName.size() - 3 : 0;
    return baseName.substr(0, keep) + OutputExtension(typeBit);
}

}  // namespace tiltor::imaging
