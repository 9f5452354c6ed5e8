#include "tiltor/ui/program_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tiltor::ui {
namespace {

// A facade whose walls lean together (as a camera tilted upward sees it), drawn in a
// rounded tile, with the upright outline of the corrected facade over it.
void DrawFacade(QPainter& p, const QRectF& box)
{
    const double w = box.width();
    const double h = box.height();
    auto at = [&](double fx, double fy) { return QPointF(box.left() + fx * w, box.top() + fy * h); };

    QLinearGradient sky(box.topLeft(), box.bottomLeft());
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(180, 215, 245));
    QPainterPath tile;
    tile.addRoundedRect(box, w * 0.16, h * 0.16);
    p.fillPath(tile, sky);

    QPolygonF leaning;
    leaning << at(0.30, 0.16) << at(0.70, 0.16) << at(0.86, 0.88) << at(0.14, 0.88);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 226, 205));
    p.drawPolygon(leaning);

    // Windows in three rows, following the lean.
    p.setBrush(QColor(90, 110, 140));
    for (int row = 0; row < 3; ++row) {
        const double fy = 0.26 + row * 0.21;
        const double inset = 0.30 - (fy - 0.16) / 0.72 * 0.16;
        const double span = 1.0 - 2 * inset;
        for (int col = 0; col < 3; ++col) {
            const double fx = inset + span * (0.14 + col * 0.29);
            p.drawRect(QRectF(at(fx, fy), QSizeF(span * w * 0.16, h * 0.10)));
        }
    }

    QPen upright(QColor(0, 200, 70), std::max(1.0, w * 0.045));
    upright.setCapStyle(Qt::RoundCap);
    p.setPen(upright);
    p.setBrush(Qt::NoBrush);
    p.drawLine(at(0.20, 0.10), at(0.20, 0.92));
    p.drawLine(at(0.80, 0.10), at(0.80, 0.92));
    QPen border(QColor(30, 60, 110), std::max(1.0, w * 0.02));
    p.setPen(border);
    p.drawPath(tile);
}

}  // namespace

QPixmap ProgramIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double margin = size * 0.04;
    DrawFacade(p, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    return pixmap;
}

QPixmap SplashPicture()
{
    QPixmap pixmap(480, 270);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 270);
    back.setColorAt(0, QColor(28, 52, 92));
    back.setColorAt(1, QColor(60, 110, 170));
    p.fillRect(pixmap.rect(), back);
    DrawFacade(p, QRectF(28, 35, 200, 200));

    p.setPen(Qt::white);
    QFont title(QStringLiteral("Sans Serif"), 34, QFont::Bold);
    p.setFont(title);
    p.drawText(QRectF(250, 60, 220, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tiltor"));
    QFont sub(QStringLiteral("Sans Serif"), 11);
    p.setFont(sub);
    p.drawText(QRectF(252, 120, 220, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Converging lines made upright\nVersion 2.6"));
    p.setPen(QColor(190, 210, 235));
    QFont small(QStringLiteral("Sans Serif"), 9);
    p.setFont(small);
    p.drawText(QRectF(252, 222, 220, 20), Qt::AlignLeft, QStringLiteral("Harnwick Freeware"));
    p.setPen(QPen(QColor(120, 160, 210), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pixmap.rect().adjusted(1, 1, -2, -2));
    return pixmap;
}

}  // namespace tiltor::ui
