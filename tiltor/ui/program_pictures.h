#pragma once
// The program's own pictures, drawn by code: the icon, the splash picture and the
// picture of the About box.

#include <QPixmap>

namespace tiltor::ui {

QPixmap ProgramIcon(int size);
QPixmap SplashPicture();

}  // namespace tiltor::ui
