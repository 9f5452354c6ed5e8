// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine and the window's message texts hold UTF-8 std::strings; the
// widgets take QStrings.

#include <QString>
#include <string>

namespace recovery::ui {

inline QString ToQString(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace recovery::ui
