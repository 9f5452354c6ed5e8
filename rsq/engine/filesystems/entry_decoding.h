// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the exFAT and NTFS entry readers: extents the source
// cannot hold and calendar arithmetic.

#include "rsq/engine/filesystems/surviving_entries.h"

#include <cstdint>
#include <vector>

namespace recovery::entries {

// Extents that reach past the end of the source cannot be read back: a card image
// cut short keeps its entries, but only their first byte.
inline void DropUnreadableExtents(std::vector<FileExtent>& extents, std::uint64_t sourceSize)
{
    for (const FileExtent& x : extents) {
        if (x.offset > sourceSize || x.length > sourceSize - x.offset) {
            extents.clear();
            return;
        }
    }
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
inline std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

inline unsigned DaysInMonth(std::int64_t year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace recovery::entries
