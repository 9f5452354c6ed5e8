// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one FAT directory entry says: its short and long name, its time, and
// whether bytes read as directory entries at all.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recovery::fat {

constexpr std::uint8_t kDeletedMark = 0xE5;
constexpr std::uint8_t kLongNameAttributes = 0x0F;
constexpr std::uint8_t kDirectoryAttribute = 0x10;
constexpr std::uint8_t kVolumeLabelAttribute = 0x08;

// The checksum of an 11-byte short name that its long-name entries carry.
std::uint8_t ShortNameChecksum(const std::uint8_t* name);

// Appends the UTF-16 units of a long-name entry up to the name's terminating
// zero; ended tells that the zero was met (here or in an earlier entry).
void LongNameUnits(const std::uint8_t* entry, std::vector<std::uint16_t>& out, bool& ended);

// Whether a long-name entry holds the name's end (its terminating zero). Only the
// last part of a name of 13, 26, ... characters has none.
bool EndsName(const std::uint8_t* entry);

// The short name as text: base and extension without their padding, in lower
// case where the entry's flags say so; firstByte stands for the entry's first.
std::string ShortName(const std::uint8_t* entry, std::uint8_t firstByte);

// The long name that parts (the long-name entries met since the last short
// entry, in the order they lie) give the short entry after them, or nothing
// when they do not belong to it. For a deleted entry, firstByte becomes the
// first character of the short name that its checksum gives back.
std::string LongName(const std::uint8_t* shortEntry, const std::vector<const std::uint8_t*>& parts,
                     std::uint8_t& firstByte);

// The time of a date and time field pair, as seconds since 1970; nothing for an
// impossible date.
std::optional<std::int64_t> FatTime(std::uint32_t date, std::uint32_t time);

// Whether a cluster begins with the "." entry of the directory at cluster.
bool BeginsDirectory(const std::uint8_t* bytes, std::uint64_t cluster, bool fat32);

}  // namespace recovery::fat
