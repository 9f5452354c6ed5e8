// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which type of the format list an ISO base media file is, from the brands of
// its "ftyp" box.

#include "rsq/engine/formats/format_list.h"

#include <cstdint>
#include <span>

namespace recovery {

// The index of the "iso" record of table that the file beginning with head
// is, or -1. A specific major brand decides by itself. A generic one ("mif1",
// "msf1", "isom", "iso2" and the like) leaves it to the compatible brands: the
// first record, in the order of the list, that names one of them; failing
// that, the record that names the generic brand itself, the major brand first.
int IsoMediaRecord(const FormatTable& table, std::span<const std::uint8_t> head);

}  // namespace recovery
