// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Canon maker note: a directory of Canon's own tags inside the EXIF sub-directory,
// laid out like any other directory of the block. Two of its arrays tell the ISO
// speed and the white balance.

#include "tiltor/imaging/metadata/exif_directory.h"

#include <optional>

namespace tiltor::imaging {

struct CanonMakerNote {
    std::optional<int> isoEquivalent;
    std::optional<int> lightSource;  // as the EXIF LightSource tag codes it
};

// Reads the maker note whose value is `note` (the note's directory starts at its value).
// What the note does not tell stays empty.
CanonMakerNote readCanonMakerNote(ExifDirectoryWalker& walker, const ExifEntry& note);

}  // namespace tiltor::imaging
