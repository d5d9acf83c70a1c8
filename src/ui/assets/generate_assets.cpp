// Draws the app's own images: the logo (mark + wordmark) and the smile mark, light and white.
// Usage: kolvex_ui_assetgen <output dir> <Work Sans Bold TTF>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor brand(0x2B, 0x06, 0xAD);
const QColor violet(0x6B, 0x10, 0xD6);
const QColor brandTint(0xEF, 0xEB, 0xFE);
const QColor ink(0x1A, 0x0E, 0x3B);

// The smile mark in a unit box of side `side` at `origin`: a ring, two eyes and a smile.
void drawSmile(QPainter &p, const QPointF &origin, qreal side, const QColor &color)
{
    // At side 256 the stroke is 21.76. A pen is centred on its path, so insetting the ring by a
    // full stroke keeps its outer edge 10.88 inside the box; with no inset, half the line would be
    // cut off.
    const qreal stroke = side * 0.085;
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(origin.x() + stroke, origin.y() + stroke, side - 2 * stroke, side - 2 * stroke);
    p.drawEllipse(ring);

    // The eyes are pure fill: with the ring's pen still set, each would grow by half a stroke all
    // round.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal eye = side * 0.085;
    p.drawEllipse(QPointF(origin.x() + side * 0.36, origin.y() + side * 0.40), eye, eye * 1.25);
    p.drawEllipse(QPointF(origin.x() + side * 0.64, origin.y() + side * 0.40), eye, eye * 1.25);

    // The brush has to be cleared again, or drawPath would also fill the area between the curve
    // and the line joining its ends.
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath smile;
    smile.moveTo(origin.x() + side * 0.30, origin.y() + side * 0.60);
    // Both control points sit at 0.76, and a cubic covers three quarters of that drop, so the
    // lowest point is 0.60 + 0.75 * 0.16 = 0.72 of the side.
    smile.cubicTo(origin.x() + side * 0.40, origin.y() + side * 0.76, origin.x() + side * 0.60,
                  origin.y() + side * 0.76, origin.x() + side * 0.70, origin.y() + side * 0.60);
    p.drawPath(smile);
}

QImage smileImage(int side, bool white)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (white) {
        drawSmile(p, QPointF(0, 0), side, Qt::white);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(brandTint);
        p.drawEllipse(QRectF(0, 0, side, side));
        // On 256 pixels the inset is 35.84, which leaves a mark of 184.32 centred on the tinted
        // disc.
        const qreal inset = side * 0.14;
        drawSmile(p, QPointF(inset, inset), side - 2 * inset, brand);
    }
    return image;
}

// The logo: a rounded square in the brand gradient holding a white "K" of strokes with a small
// smile under its arms, followed by the wordmark.
QImage logoImage(const QString &family)
{
    const qreal h = 96;
    QFont font(family);
    // Sizing in pixels keeps the output independent of screen resolution; 96 * 0.62 = 59.52 is cut
    // to 59.
    font.setPixelSize(int(h * 0.62));
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::PercentageSpacing, 98);
    const QString word = QStringLiteral("kolvex");
    // The metrics take the font as it is now, so size, weight and spacing must be set before this
    // line or the measured width won't match the drawn word.
    const QFontMetricsF fm(font);
    const qreal gap = h * 0.22;
    // Mark (96), gap (21.12), word and a right margin (7.68); the margin also absorbs the fraction
    // lost in the cast.
    const int w = int(h + gap + fm.horizontalAdvance(word) + h * 0.08);

    QImage image(w, int(h), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient fill(QPointF(0, 0), QPointF(h, h));
    fill.setColorAt(0, violet);
    fill.setColorAt(1, brand);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, h, h), h * 0.24, h * 0.24);

    QPen pen(Qt::white, h * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(QPointF(h * 0.33, h * 0.24), QPointF(h * 0.33, h * 0.76));
    p.drawLine(QPointF(h * 0.36, h * 0.52), QPointF(h * 0.68, h * 0.24));
    p.drawLine(QPointF(h * 0.47, h * 0.43), QPointF(h * 0.70, h * 0.76));

    p.setPen(ink);
    p.setFont(font);
    // Centres the span from ascent to descent: with ascent 56 and descent 14 the baseline is 69,
    // leaving 13 pixels above and below.
    const qreal baseline = (h + fm.ascent() - fm.descent()) / 2;
    p.drawText(QPointF(h + gap, baseline), word);
    return image;
}

}  // namespace

// Exits with 2 for missing arguments and 1 when the font can't be loaded or an image can't be
// written.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output dir> <Work Sans Bold TTF>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    if (id < 0) {
        std::fprintf(stderr, "cannot load font %s\n", argv[2]);
        return 1;
    }
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);

    // The output folder must already exist, since saving an image doesn't create it.
    bool ok = logoImage(family).save(out + QStringLiteral("/logo-kolvex.png"));
    // The call stands left of `&& ok` so that this image is still written after an earlier one
    // failed.
    ok = smileImage(256, false).save(out + QStringLiteral("/smile.png")) && ok;
    ok = smileImage(256, true).save(out + QStringLiteral("/smile-white.png")) && ok;
    if (!ok) {
        std::fprintf(stderr, "could not write the images to %s\n", qPrintable(out));
        return 1;
    }
    std::printf("[Assets] wrote logo-kolvex.png, smile.png, smile-white.png to %s\n", qPrintable(out));
    return 0;
}
