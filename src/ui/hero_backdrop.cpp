/*
 * Paints the card in layers: rounded clip, gradient, then the decoration image. The setters store
 * a changed value and emit the one shared signal, which the constructor ties to update(), so a new
 * property needs no repaint code of its own.
 */
#include "hero_backdrop.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace kolvex::ui {

KolHeroBackdrop::KolHeroBackdrop(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &KolHeroBackdrop::appearanceChanged, this, [this] { update(); });
}

// Skipping equal values keeps bindings from causing needless signals and repaints.
template <typename T>
void KolHeroBackdrop::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit appearanceChanged();
}

void KolHeroBackdrop::setRadius(qreal value) { assign(m_radius, value); }
void KolHeroBackdrop::setInnerColor(const QColor &value) { assign(m_inner, value); }
void KolHeroBackdrop::setMiddleColor(const QColor &value) { assign(m_middle, value); }
void KolHeroBackdrop::setOuterColor(const QColor &value) { assign(m_outer, value); }
void KolHeroBackdrop::setDecorationOpacity(qreal value) { assign(m_decorationOpacity, value); }
void KolHeroBackdrop::setDecorationAngle(qreal value) { assign(m_decorationAngle, value); }

void KolHeroBackdrop::setDecoration(const QString &value)
{
    if (m_decorationPath == value)
        return;
    m_decorationPath = value;
    // The image is loaded here, once per path, so paint() never reads it again. A path that can't
    // be loaded gives a null image, which paint() skips.
    m_decoration = value.isEmpty() ? QImage() : QImage(value);
    emit appearanceChanged();
}

void KolHeroBackdrop::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    QPainterPath outline;
    outline.addRoundedRect(box, m_radius, m_radius);
    painter->setClipPath(outline);

    // Centred on the top-right corner, reaching the far (bottom-left) corner.
    const qreal reach = std::hypot(box.width(), box.height());
    QRadialGradient gradient(box.topRight(), reach);
    gradient.setColorAt(0.0, m_inner);
    gradient.setColorAt(0.45, m_middle);
    gradient.setColorAt(1.0, m_outer);
    painter->fillPath(outline, gradient);

    if (!m_decoration.isNull()) {
        const qreal side = std::min(box.width(), box.height()) * 0.62;
        painter->save();
        painter->setOpacity(m_decorationOpacity);
        // On an 800 by 300 card the side is 186 and the centre lands at (762.8, 44.64), so the
        // picture overhangs the corner and the clip trims it.
        painter->translate(box.right() - side * 0.2, box.top() + side * 0.24);
        painter->rotate(m_decorationAngle);
        // Drawn centred on the moved origin, so the rotation turns the image about its own middle.
        painter->drawImage(QRectF(-side / 2, -side / 2, side, side), m_decoration);
        painter->restore();
    }
}

}  // namespace kolvex::ui
