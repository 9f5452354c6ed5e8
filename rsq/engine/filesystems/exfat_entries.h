// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The surviving file entries of an exFAT volume.

#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/source/raw_source.h"

#include <vector>

namespace recovery {

// Reads, read-only, the file entries (in use and deleted) of the exFAT volume
// that begins at the start of source, keeping those keep accepts. A source that
// holds no exFAT volume, or one too damaged to read, gives an empty list.
std::vector<SurvivingEntry> ReadExfatEntries(RawSource& source, const EntryFilter& keep);

}  // namespace recovery
