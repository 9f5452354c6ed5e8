// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Blanks around a value read from a file: spaces, tabs and line ends.

#include <string>
#include <string_view>

namespace recovery {

inline std::string Trim(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

}  // namespace recovery
