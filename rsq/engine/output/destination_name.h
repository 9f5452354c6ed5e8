// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a destination text (folder and base name) can name the recovered
// files, each called after the base name with its running number and extension.

#include <cstddef>
#include <cstdint>
#include <string>

namespace recovery {

// Empty when every recovered file of a run can be named after destination, else
// why not: the base name is missing or "." or "..", it starts with a dot (the
// files would be hidden), or with the longest running number (highestNumber) and
// the longest extension (extensionLength characters) a file name or path would
// be longer than the destination's file system allows.
std::string DestinationNameProblem(const std::string& destination, std::uint64_t highestNumber,
                                   std::size_t extensionLength);

}  // namespace recovery
