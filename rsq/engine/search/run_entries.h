// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The work after the pass that uses what survives of the source's file system:
// matching each picture of the run to its entry, writing a picture from the
// placement its entry gives, renaming the files to their entries' names and,
// last, giving them their entries' dates.

#include "rsq/engine/common/status.h"
#include "rsq/engine/filesystems/surviving_entries.h"
#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/output/recovered_files.h"
#include "rsq/engine/output/run_outcome.h"
#include "rsq/engine/source/raw_source.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace recovery {

// Keeps only entries named like pictures (the extensions of the format list,
// and the usual longer spellings) that begin on the source.
EntryFilter PictureEntryFilter(const FormatTable& records, std::uint64_t sourceBytes);

// The surviving entry for each picture of the run (or none), by where it
// begins; sole tells, per picture, whether it was the only entry there.
std::vector<const SurvivingEntry*> MatchEntries(const std::vector<SurvivingEntry>& entries,
                                                const std::vector<RunPicture>& pictures, std::uint64_t sourceBytes,
                                                std::vector<bool>* sole = nullptr);

// Pictures whose end the carving could not give: those whose entry places all
// their bytes are rewritten from there; a contiguous one is cut to the entry's
// size. A live entry that places the file in one piece gives its end also where
// the picture's structure gave another. No file grows past maxFileSize.
Status PlaceFromEntries(RawSource& source, const std::function<std::unique_ptr<RecoveredFileWriter>()>& makeWriter,
                        std::uint64_t maxFileSize, std::vector<RunPicture>& pictures,
                        const std::vector<const SurvivingEntry*>& matched, SearchOutcome& outcome);

// Renames the files that have an entry to the entry's name (under destination's
// base name), in place in outcome.files, and notes the entry's date with the picture.
void NameFromEntries(const std::string& destination, const std::vector<const SurvivingEntry*>& matched,
                     std::vector<RunPicture>& pictures, SearchOutcome& outcome);

// Gives each file that took an original name its entry's modification time;
// what cannot be set is passed over.
void SetFileTimesFromEntries(const std::vector<std::string>& files, const std::vector<RunPicture>& pictures);

}  // namespace recovery
