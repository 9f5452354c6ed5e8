// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A time left as the windows show it: "1:02:03", or "onbekend" while unknown.

#include <QCoreApplication>
#include <QLatin1Char>
#include <QString>

namespace recovery::ui {

inline QString TimeLeftText(double seconds)
{
    if (seconds < 0) return QCoreApplication::translate("RSQ", "onbekend");
    const auto s = static_cast<qulonglong>(seconds + 0.5);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace recovery::ui
