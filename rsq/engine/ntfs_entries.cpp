#include "rsq/engine/ntfs_entries.h"

namespace recovery {

std::vector<SurvivingEntry> ReadNtfsEntries(RawSource& /*source*/, const EntryFilter& /*keep*/)
{
    return {};
}

}  // namespace recovery
