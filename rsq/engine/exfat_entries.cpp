#include "rsq/engine/exfat_entries.h"

namespace recovery {

std::vector<SurvivingEntry> ReadExfatEntries(RawSource& /*source*/, const EntryFilter& /*keep*/)
{
    return {};
}

}  // namespace recovery
