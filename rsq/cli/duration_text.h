// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A time left as the progress lines show it: "1:02:03", or "unknown".

#include <cstdio>
#include <string>

namespace recovery::cli {

inline std::string DurationText(double seconds)
{
    if (seconds < 0) return "unknown";
    const auto s = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
    return text;
}

}  // namespace recovery::cli
