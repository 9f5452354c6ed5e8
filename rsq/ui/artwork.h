// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's pictures. The fixed ones (banner, splash, about picture, window
// icon, hand cursor) are files compiled into the program; only the sponsor
// picture, which shows the configured web site, is drawn at run time.

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace recovery::ui {

QPixmap BannerPicture();
QPixmap SplashPicture();
QPixmap AboutPicture();
QIcon WindowIcon();
QCursor HandCursor();
// The sponsor picture: an aperture mark beside "Projectpagina" and the site.
QImage DrawSponsorPicture(int width, int height, const QString& site);

}  // namespace recovery::ui
