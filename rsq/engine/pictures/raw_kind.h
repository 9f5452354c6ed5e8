// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which camera raw a TIFF-structured file is, from the tags of its first
// directory, so that it is written under the extension raw developers expect.

#include <cstdint>
#include <span>
#include <string>

namespace recovery {

// How many leading bytes of a file RawExtension looks at, at most.
constexpr std::size_t kRawKindBytes = 64 * 1024;

// The lower-case extension of the raw type the file's first bytes show (a
// DNGVersion tag, or the maker in Make with the model in Model): "dng", "nef",
// "nrw", "arw", "sr2", "pef", "srw", "iiq", "mos", "3fr", "erf", "orf", "rw2",
// "rwl", "cr2", "mef". Empty for a plain TIFF, for a maker without a raw type of
// its own, and when the directory or its strings lie beyond the bytes given.
std::string RawExtension(std::span<const std::uint8_t> head);

}  // namespace recovery
