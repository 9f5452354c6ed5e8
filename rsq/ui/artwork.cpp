#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <cmath>

namespace {

const QColor kNavy(10, 36, 104);
const QColor kSky(208, 229, 246);
const QColor kOrange(251, 102, 0);

// A memory card seen from the front: cut corner, contacts, label with a small landscape.
void PaintCard(QPainter& p, const QRectF& r) {
    p.save();
    QPainterPath card;
    qreal cut = r.width() * 0.28;
    card.moveTo(r.left() + cut, r.top());
    card.lineTo(r.right() - 4, r.top());
    card.quadTo(r.right(), r.top(), r.right(), r.top() + 4);
    card.lineTo(r.right(), r.bottom() - 4);
    card.quadTo(r.right(), r.bottom(), r.right() - 4, r.bottom());
    card.lineTo(r.left() + 4, r.bottom());
    card.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 4);
    card.lineTo(r.left(), r.top() + cut);
    card.closeSubpath();
    QLinearGradient body(r.topLeft(), r.bottomRight());
    body.setColorAt(0, QColor(60, 66, 80));
    body.setColorAt(1, QColor(25, 28, 36));
    p.setPen(QPen(QColor(15, 15, 20), std::max<qreal>(1, r.width() / 60)));
    p.setBrush(body);
    p.drawPath(card);
    // contacts
    qreal cw = r.width() * 0.08, top = r.top() + r.height() * 0.05;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 180, 60));
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(r.left() + cut + i * cw * 1.35, top, cw, r.height() * 0.16), 1, 1);
    // label with a photo
    QRectF label(r.left() + r.width() * 0.12, r.top() + r.height() * 0.34, r.width() * 0.76, r.height() * 0.56);
    p.setBrush(QColor(245, 248, 252));
    p.drawRoundedRect(label, 3, 3);
    QRectF photo = label.adjusted(label.width() * 0.1, label.height() * 0.12, -label.width() * 0.1,
                                  -label.height() * 0.12);
    QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
    sky.setColorAt(0, QColor(120, 180, 235));
    sky.setColorAt(1, QColor(200, 225, 245));
    p.setBrush(sky);
    p.drawRect(photo);
    p.setBrush(QColor(255, 200, 60));
    p.drawEllipse(QPointF(photo.right() - photo.width() * 0.22, photo.top() + photo.height() * 0.3),
                  photo.height() * 0.14, photo.height() * 0.14);
    QPolygonF hills;
    hills << photo.bottomLeft() << QPointF(photo.left() + photo.width() * 0.35, photo.top() + photo.height() * 0.4)
          << QPointF(photo.left() + photo.width() * 0.55, photo.top() + photo.height() * 0.7)
          << QPointF(photo.left() + photo.width() * 0.75, photo.top() + photo.height() * 0.5) << photo.bottomRight();
    p.setBrush(QColor(60, 140, 80));
    p.drawPolygon(hills);
    p.restore();
}

// A circular arrow: the picture brought back.
void PaintReturnArrow(QPainter& p, const QPointF& c, qreal radius, const QColor& colour, qreal width) {
    p.save();
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    p.drawArc(box, 100 * 16, 280 * 16);
    qreal a = 100 * M_PI / 180;
    QPointF tip(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
    QPolygonF head;
    head << tip + QPointF(-width * 1.8, -width * 0.6) << tip + QPointF(width * 0.9, width * 1.6)
         << tip + QPointF(width * 1.4, -width * 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
    p.restore();
}

QImage Blank(int w, int h, const QColor& fill = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

}  // namespace

QImage DrawBanner(int width, int height, const QString& title) {
    QImage img = Blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, kNavy);
    g.setColorAt(1, QColor(38, 92, 170));
    p.fillRect(img.rect(), g);
    // light streaks
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 10 + 4 * i));
        p.drawEllipse(QPointF(width * (0.55 + 0.08 * i), height * 1.4), height * (1.6 - 0.15 * i), height * 1.3);
    }
    p.fillRect(QRectF(0, height - 4, width, 4), kOrange);
    qreal cardH = height * 0.72;
    PaintCard(p, QRectF(18, (height - cardH) / 2 - 2, cardH * 0.78, cardH));
    PaintReturnArrow(p, QPointF(18 + cardH * 0.78, height * 0.3), height * 0.14, kOrange, 3.5);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(height * 0.32));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    qreal x = 30 + cardH * 0.78 + 24;
    p.drawText(QRectF(x, height * 0.14, width - x, height * 0.45), Qt::AlignLeft | Qt::AlignVCenter, title);
    f.setPixelSize(int(height * 0.17));
    f.setBold(false);
    p.setFont(f);
    p.setPen(kSky);
    p.drawText(QRectF(x, height * 0.55, width - x, height * 0.3), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Foto's terughalen van geheugenkaarten en schijven"));
    return img;
}

QImage DrawSponsorPicture(int width, int height, const QString& site) {
    QImage img = Blank(width, height, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(180, 200, 220), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 6, 6);
    // aperture mark
    QPointF c(height * 0.55, height / 2.0);
    qreal r = height * 0.32;
    for (int i = 0; i < 6; ++i) {
        p.setBrush(i % 2 ? kNavy : QColor(38, 92, 170));
        p.setPen(Qt::NoPen);
        p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), i * 60 * 16, 60 * 16);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(c, r * 0.38, r * 0.38);
    p.setBrush(kOrange);
    p.drawEllipse(c, r * 0.18, r * 0.18);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(height * 0.24));
    f.setBold(true);
    p.setFont(f);
    p.setPen(kNavy);
    qreal x = height * 1.05;
    p.drawText(QRectF(x, height * 0.12, width - x - 4, height * 0.4), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Projectpagina"));
    f.setPixelSize(int(height * 0.17));
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(38, 92, 170));
    QString shown = QString(site).remove(QStringLiteral("https://")).remove(QStringLiteral("http://"));
    p.drawText(QRectF(x, height * 0.5, width - x - 4, height * 0.38), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(shown, Qt::ElideRight, int(width - x - 4)));
    return img;
}

QImage DrawSplash(int width, int height, const QString& title) {
    QImage img = Blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(width * 0.3, height * 0.35), width * 0.9);
    g.setColorAt(0, QColor(48, 108, 190));
    g.setColorAt(1, kNavy);
    p.fillRect(img.rect(), g);
    p.fillRect(QRectF(0, height - 8, width, 8), kOrange);
    qreal cardH = height * 0.55;
    QRectF card(width * 0.08, height * 0.2, cardH * 0.78, cardH);
    PaintCard(p, card);
    PaintReturnArrow(p, QPointF(card.right(), card.top() + 6), cardH * 0.2, kOrange, 6);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(height * 0.11));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    qreal x = card.right() + width * 0.08;
    p.drawText(QRectF(x, height * 0.22, width - x - 10, height * 0.3), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
               title);
    f.setPixelSize(int(height * 0.055));
    f.setBold(false);
    p.setFont(f);
    p.setPen(kSky);
    p.drawText(QRectF(x, height * 0.56, width - x - 10, height * 0.2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Verloren foto's terugvinden op kaarten en schijven"));
    p.setPen(QColor(255, 255, 255, 170));
    p.drawText(QRectF(x, height * 0.8, width - x - 10, height * 0.1), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Programma wordt gestart..."));
    return img;
}

QImage DrawAboutPicture(int width, int height) {
    QImage img = Blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(48, 108, 190));
    g.setColorAt(1, kNavy);
    p.fillRect(img.rect(), g);
    qreal cardH = height * 0.6;
    QRectF card((width - cardH * 0.78) / 2, height * 0.22, cardH * 0.78, cardH * 0.9);
    PaintCard(p, card);
    PaintReturnArrow(p, QPointF(card.right(), card.top() + 4), cardH * 0.2, kOrange, 5);
    return img;
}

QImage DrawIcon(int size) {
    QImage img = Blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(48, 108, 190));
    g.setColorAt(1, kNavy);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, size * 0.18, size * 0.18);
    qreal cardH = size * 0.62;
    QRectF card(size * 0.2, size * 0.22, cardH * 0.78, cardH);
    PaintCard(p, card);
    PaintReturnArrow(p, QPointF(size * 0.7, size * 0.3), size * 0.14, kOrange, std::max(2.0, size * 0.045));
    return img;
}

QVector<QImage> WaitFrames(int size) {
    QVector<QImage> frames;
    const int dots = 12;
    for (int f = 0; f < dots; ++f) {
        QImage img = Blank(size, size, kSky);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < dots; ++i) {
            int age = (f - i + dots) % dots;  // 0: the leading dot
            qreal a = 2 * M_PI * i / dots;
            QColor c = age < 6 ? kNavy : QColor(150, 175, 205);
            if (age == 0) c = kOrange;
            qreal rr = size * (age < 3 ? 0.085 : 0.065);
            p.setBrush(c);
            p.drawEllipse(QPointF(size / 2.0 + std::sin(a) * size * 0.36, size / 2.0 - std::cos(a) * size * 0.36), rr,
                          rr);
        }
        frames.push_back(img);
    }
    return frames;
}

QVector<QImage> UpdateFrames(int size) {
    QVector<QImage> frames;
    const int steps = 10;
    for (int f = 0; f < steps; ++f) {
        QImage img = Blank(size, size, kSky);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // the list sheet
        QRectF sheet(size * 0.22, size * 0.34, size * 0.56, size * 0.6);
        p.setPen(QPen(kNavy, 2));
        p.setBrush(Qt::white);
        p.drawRect(sheet);
        p.setPen(QPen(QColor(120, 150, 190), 2));
        for (int l = 0; l < 4; ++l) {
            qreal y = sheet.top() + sheet.height() * (0.2 + 0.2 * l);
            p.drawLine(QPointF(sheet.left() + 6, y), QPointF(sheet.right() - 6, y));
        }
        // the arrow coming down
        qreal y = size * (0.02 + 0.03 * f);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawRect(QRectF(size * 0.44, y, size * 0.12, size * 0.2));
        QPolygonF head;
        head << QPointF(size * 0.32, y + size * 0.2) << QPointF(size * 0.68, y + size * 0.2)
             << QPointF(size * 0.5, y + size * 0.36);
        p.drawPolygon(head);
        frames.push_back(img);
    }
    return frames;
}

QCursor HandCursor() {
    const int s = 32;
    QImage img = Blank(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    // index finger pointing up, three folded fingers, thumb to the left
    hand.addRoundedRect(QRectF(10, 1, 6, 16), 3, 3);
    hand.addRoundedRect(QRectF(15, 10, 5, 9), 2.5, 2.5);
    hand.addRoundedRect(QRectF(19, 11, 5, 9), 2.5, 2.5);
    hand.addRoundedRect(QRectF(23, 12, 5, 9), 2.5, 2.5);
    hand.addRoundedRect(QRectF(10, 14, 18, 13), 5, 5);
    hand.addRoundedRect(QRectF(4, 13, 9, 5), 2.5, 2.5);
    hand = hand.simplified();
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    return QCursor(QPixmap::fromImage(img), 13, 1);
}
