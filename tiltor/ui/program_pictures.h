// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own pictures: the icon and the splash picture, compiled into the program
// from resources/tiltor.

#include <QPixmap>

namespace tiltor::ui {

// The icon, `size` pixels square; the program carries it in 64 and 256 pixels.
QPixmap ProgramIcon(int size);
QPixmap SplashPicture();

}  // namespace tiltor::ui
