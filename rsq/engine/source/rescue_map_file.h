// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The map of a copy as a text file in the map file format of GNU ddrescue, so that
// its tools (ddrescuelog) can read what a copy has done and the other way round.
//
//   # comment lines
//   0x00000000  ?            current position and phase
//   0x00000000  0x00100000  +    start, size and state of each area, in order

#include "rsq/engine/common/status.h"
#include "rsq/engine/source/rescue_map.h"

#include <cstdint>
#include <string>

namespace recovery {

std::string FormatRescueMap(const RescueMap& map);
// Reads the text of a map file for a source of sourceSize bytes. The areas must
// follow each other from 0 without gap or overlap and end within the source; a
// map that ends early leaves the rest of the source untried.
Result<RescueMap> ParseRescueMap(const std::string& text, std::uint64_t sourceSize);

Result<RescueMap> ReadRescueMap(const std::string& path, std::uint64_t sourceSize);
// Replaces the file at path at once, through a temporary file beside it, so that a
// stop at any moment leaves either the old map or the new one.
Status WriteRescueMap(const std::string& path, const RescueMap& map);

}  // namespace recovery
