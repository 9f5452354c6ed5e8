// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers as the window shows them: byte counts with a binary unit and shares
// with two decimals, written with the user's decimal separator.

#include <cstdint>
#include <string>

namespace recovery {

// The decimal separator of the user's locale (from the environment); '.' when
// the locale cannot be determined. The program's own C locale is not changed.
char LocaleDecimalSeparator();

// value rounded to two decimals, without thousands separators and without
// trailing zeros ("1,5", "64", "0,03").
std::string FormatDecimal(double value, char separator);

// A byte count with a binary unit: "64 MByte", "1024 MByte", "1,5 KByte".
std::string FormatSize(std::uint64_t bytes, char separator);
inline std::string FormatSize(std::uint64_t bytes)
{
    return FormatSize(bytes, LocaleDecimalSeparator());
}

}  // namespace recovery
