// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/output/destination_name.h"

#include "rsq/engine/source/drive_info.h"

#include <climits>
#include <filesystem>

#include <unistd.h>

namespace recovery {
namespace fs = std::filesystem;

namespace {

// The longest file name the folder's file system takes; the usual 255 when it
// cannot be asked (the folder is made later).
std::size_t LongestFileName(const std::string& folder)
{
    // pathconf gives -1 when the limit cannot be found or there is none, so any value not above
    // zero falls back to 255.
    long most = ::pathconf(NearestExistingFolder(folder).c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t>(most) : 255;
}

}  // namespace

// The checks run in order, and only the first one that fails is reported.
std::string DestinationNameProblem(const std::string& destination, std::uint64_t highestNumber,
                                   std::size_t extensionLength)
{
    std::string base = fs::path(destination).filename().string();
    std::string folder = DestinationFolder(destination);
    // A destination that ends in a slash, such as "out/", has an empty file name and lands here.
    if (base.empty() || base == "." || base == "..")
        return "The destination needs a base name after the folder, for example " +
               (fs::path(folder) / "picture").string() + " (gives picture1.jpg, picture2.jpg, ...).";
    if (base[0] == '.')
        return "The base name \"" + base + "\" starts with a dot, so the recovered files (" + base +
               "1.jpg, ...) would be hidden. Choose a base name that does not start with a dot.";
    // The digits of the largest number, the dot and the extension: for 1234 and a 3-character
    // extension that is 4 + 1 + 3 = 8, so a 250-character base would make 258-character names.
    std::size_t added = std::to_string(highestNumber).size() + 1 + extensionLength;
    std::size_t nameLimit = LongestFileName(folder);
    if (base.size() + added > nameLimit)
        return "The base name is too long (" + std::to_string(base.size()) +
               " characters): with the running number and the extension the file names would reach " +
               std::to_string(base.size() + added) + " characters, more than the " + std::to_string(nameLimit) +
               " the destination allows. Choose a shorter base name.";
    // PATH_MAX counts the closing zero byte, so the path must stay at least one below it; the
    // message reports this as PATH_MAX - 1.
    if (destination.size() + added >= PATH_MAX)
        return "The destination path is too long (" + std::to_string(destination.size()) +
               " characters): with the running number and the extension the file paths would be longer than " +
               std::to_string(PATH_MAX - 1) + " characters. Choose a shorter path.";
    return {};
}

}  // namespace recovery
