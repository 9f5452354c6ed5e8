// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/artwork.h"

#include <QCoreApplication>
#include <QPainter>

// The fixed pictures live in the program's compiled-in resources (rsq.qrc); the
// registration has to be called from the global namespace, and once is enough.
static void RegisterPictureResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(rsq);
        return true;
    }();
    (void)registered;
}

namespace recovery::ui {

namespace {

const QColor kNavy(10, 36, 104);
const QColor kOrange(251, 102, 0);

QPixmap Picture(const QString& name)
{
    RegisterPictureResources();
    return QPixmap(QStringLiteral(":/rsq/") + name);
}

}  // namespace

QPixmap BannerPicture()
{
    return Picture(QStringLiteral("banner.png"));
}
QPixmap SplashPicture()
{
    return Picture(QStringLiteral("splash.png"));
}
QPixmap AboutPicture()
{
    return Picture(QStringLiteral("about.png"));
}
QIcon WindowIcon()
{
    return QIcon(Picture(QStringLiteral("rsq-64.png")));
}

// The tip of the pointing finger is the spot that clicks.
QCursor HandCursor()
{
    return QCursor(Picture(QStringLiteral("hand-cursor.png")), 13, 1);
}

QImage DrawSponsorPicture(int width, int height, const QString& site)
{
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(180, 200, 220), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 6, 6);
    // A camera aperture: six blades in two blues, a white ring and an orange centre.
    QPointF centre(height * 0.55, height / 2.0);
    qreal radius = height * 0.32;
    for (int i = 0; i < 6; ++i) {
        p.setBrush(i % 2 ? kNavy : QColor(38, 92, 170));
        p.setPen(Qt::NoPen);
        p.drawPie(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), i * 60 * 16, 60 * 16);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius * 0.38, radius * 0.38);
    p.setBrush(kOrange);
    p.drawEllipse(centre, radius * 0.18, radius * 0.18);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(height * 0.24));
    f.setBold(true);
    p.setFont(f);
    p.setPen(kNavy);
    qreal textLeft = height * 1.05;
    p.drawText(QRectF(textLeft, height * 0.12, width - textLeft - 4, height * 0.4), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("RSQ", "Projectpagina"));
    f.setPixelSize(int(height * 0.17));
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(38, 92, 170));
    // The site without its scheme, cut short with an ellipsis when it does not fit.
    QString shown = QString(site).remove(QStringLiteral("https://")).remove(QStringLiteral("http://"));
    p.drawText(QRectF(textLeft, height * 0.5, width - textLeft - 4, height * 0.38), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(shown, Qt::ElideRight, int(width - textLeft - 4)));
    return img;
}

}  // namespace recovery::ui
