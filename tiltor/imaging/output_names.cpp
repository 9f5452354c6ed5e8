/*
 * Builds output file names from a picture path. A base name always ends in ".bmp", and
 * OutputNameForType then swaps its last three characters for the extension of the chosen type.
 * Only the last path component is searched for a dot, so dots in folder names never count as an
 * extension.
 */
#include "tiltor/imaging/output_names.h"

namespace tiltor::imaging {

namespace {

std::size_t LastComponentStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool LastComponentHasDot(const std::string& path)
{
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
        default:
            return "jpg";
    }
}

std::string OutputBaseName(const std::string& picturePath, const std::string& suffix)
{
    // "dir/photo.jpg" with suffix "_t" gives "dir/photo_t.bmp"; "a.b/photo" has no dot after its
    // slash, so it first gets ".bmp" so that rfind finds a dot to cut, giving "a.b/photo_t.bmp".
    std::string name = picturePath;
    if (!LastComponentHasDot(name)) name += ".bmp";
    name.erase(name.rfind('.'));
    return name + suffix + ".bmp";
}

std::string BatchOutputBaseName(const std::string& picturePath, const std::string& folder, const std::string& suffix)
{
    std::string placed = folder;
    if (placed.empty() || placed.back() != '/') placed += '/';
    placed += picturePath.substr(LastComponentStart(picturePath));
    return OutputBaseName(placed, suffix);
}

std::string CommandLineOutputName(const std::string& outputPath)
{
    return LastComponentHasDot(outputPath) ? outputPath : outputPath + ".bmp";
}

std::string OutputNameForType(const std::string& baseName, int typeBit)
{
    // Relies on the base name ending in a three-letter extension: "x_t.bmp" with kOutputTiff
    // becomes "x_t.tif", and a name shorter than three characters is replaced whole.
    const std::size_t keep = baseName.size() >= 3 ? baseName.size() - 3 : 0;
    return baseName.substr(0, keep) + OutputExtension(typeBit);
}

}  // namespace tiltor::imaging
