// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/common/size_format.h"

#include <array>
#include <cmath>
#include <locale>

namespace recovery {

char LocaleDecimalSeparator()
{
    static const char separator = [] {
        try {
            return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
        } catch (...) {  // an unknown locale name in the environment
            return '.';
        }
    }();
    return separator;
}

std::string FormatDecimal(double value, char separator)
{
    // Whole hundredths first, so that no binary fraction shows up in the text.
    long long signedHundredths = std::llround(value * 100.0);
    long long hundredths = signedHundredths < 0 ? -signedHundredths : signedHundredths;
    std::string text = std::to_string(hundredths / 100);
    if (signedHundredths < 0) text.insert(text.begin(), '-');
    long long fraction = hundredths % 100;
    if (fraction != 0) {
        text += separator;
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

std::string FormatSize(std::uint64_t bytes, char separator)
{
    static constexpr std::array<const char*, 5> kUnits = {" Byte", " KByte", " MByte", " GByte", " TByte"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Each division keeps four decimals; the result is rounded to two at the end.
    while (value > 1024.0) {
        value = std::round(value / 1024.0 * 10000.0) / 10000.0;
        ++unit;
    }
    return FormatDecimal(value, separator) + (unit < kUnits.size() ? kUnits[unit] : "");
}

}  // namespace recovery
