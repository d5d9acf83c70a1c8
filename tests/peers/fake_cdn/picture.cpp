#include "picture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kolvex::peer {

namespace {

// FNV-1a, then a splitmix64 step so neighbouring seeds spread over every bit.
quint64 seedHash(const QByteArray &seed)
{
    quint64 h = 1469598103934665603ULL;
    for (const char c : seed) {
        h ^= quint8(c);
        h *= 1099511628211ULL;
    }
    h += 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    return h ^ (h >> 31);
}

// Takes `count` values from the hash, low bits first.
int take(quint64 &bits, int count)
{
    const int value = int(bits % quint64(count));
    bits /= quint64(count);
    return value;
}

}  // namespace

QImage seededPicture(const QByteArray &seed, int side)
{
    quint64 bits = seedHash(seed);
    const int hue = take(bits, 360);
    const int hue2 = (hue + 35 + take(bits, 70)) % 360;
    const int shape = take(bits, 4);
    const qreal angle = take(bits, 90) - 45;
    const qreal cx = side * (0.38 + take(bits, 25) / 100.0);
    const qreal cy = side * (0.38 + take(bits, 25) / 100.0);
    const qreal r = side * (0.18 + take(bits, 10) / 100.0);
    const bool diagonal = take(bits, 2) == 1;

    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient ground(0, 0, diagonal ? side : 0, side);
    ground.setColorAt(0, QColor::fromHsl(hue, 170, 205));
    ground.setColorAt(1, QColor::fromHsl(hue2, 150, 140));
    p.fillRect(image.rect(), ground);

    // A soft glow behind the shape keeps it from looking pasted on.
    QRadialGradient glow(QPointF(cx, cy), r * 1.9);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);

    const QColor ink = QColor::fromHsl((hue2 + 180) % 360, 120, 225);
    p.translate(cx, cy);
    p.rotate(angle);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (shape) {
    case 0:
        p.drawEllipse(QPointF(0, 0), r, r);
        break;
    case 1:
        p.drawRoundedRect(QRectF(-r, -r, 2 * r, 2 * r), r * 0.25, r * 0.25);
        break;
    case 2: {
        QPainterPath triangle;
        triangle.moveTo(0, -r * 1.1);
        triangle.lineTo(r * 1.05, r * 0.75);
        triangle.lineTo(-r * 1.05, r * 0.75);
        triangle.closeSubpath();
        p.drawPath(triangle);
        break;
    }
    default: {
        QPainterPath ring;
        ring.addEllipse(QPointF(0, 0), r, r);
        ring.addEllipse(QPointF(0, 0), r * 0.55, r * 0.55);
        p.drawPath(ring);  // odd-even fill leaves the hole
        break;
    }
    }
    p.end();
    return image;
}

QByteArray seededPng(const QByteArray &seed, int side)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(seededPicture(seed, side));
    return out;
}

}  // namespace kolvex::peer
