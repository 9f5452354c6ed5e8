// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/program_pictures.h"

#include <QString>

// The pictures live in a static library: registering them here, where the window asks for
// them, keeps the linker from dropping them.
static void RegisterPictureResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(tiltor_pictures);
        return true;
    }();
    (void)registered;
}

namespace tiltor::ui {

QPixmap ProgramIcon(int size)
{
    RegisterPictureResources();
    return QPixmap(QStringLiteral(":/tiltor/tiltor-%1.png").arg(size));
}

QPixmap SplashPicture()
{
    RegisterPictureResources();
    return QPixmap(QStringLiteral(":/tiltor/splash.png"));
}

}  // namespace tiltor::ui
